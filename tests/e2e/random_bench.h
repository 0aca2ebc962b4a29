// Random production benches for comparing runs: 1 to 8 adapters of both
// families and sizes, healthy and faulty parts, boards that share a MAC
// address (so their dumps want the same file), input files, and a few
// utility command lines of every kind, selecting all or chosen adapters.
// The same seed always gives the same bench.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "e2e/sim_run.h"

namespace vornax::test {

struct Bench {
  sim::MachineConfig config;
  std::map<std::string, std::string> files;        // input files, by name
  std::vector<std::vector<std::string>> commands;  // utility command lines, run in turn
};

class BenchMaker {
 public:
  explicit BenchMaker(unsigned seed) : rng_(seed) {}

  Bench make() {
    Bench b;
    b.config.functions = {host_bridge()};
    const int adapters = 1 + pick(8);
    for (int i = 0; i < adapters; ++i) b.config.adapters.push_back(adapter(i));
    b.files["IMAGE.TXT"] = image_text();
    b.files["ADDR.TXT"] = address_text();
    if (chance(30)) b.files["eelog.dat"] = address_text();
    const int commands = 1 + pick(2);
    for (int c = 0; c < commands; ++c) b.commands.push_back(command(adapters));
    return b;
  }

 private:
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  bool chance(int percent) { return pick(100) < percent; }
  uint16_t any_word() { return static_cast<uint16_t>(pick(0x10000)); }
  std::string hex(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
  }

  sim::AdapterConfig adapter(int i) {
    const bool family_b = chance(25);
    const int words = family_b || chance(50) ? 64 : 256;
    sim::AdapterConfig a = sample_adapter(static_cast<uint8_t>(3 + i), family_b ? 0x2F21 : 0x2F11, words,
                                          static_cast<uint8_t>(i + 1));
    // Boards with one address (a blank batch) dump to one file name.
    if (chance(20)) a.eeprom.words.assign(static_cast<size_t>(words), 0xFFFF);
    else if (i > 0 && chance(20)) a.eeprom.words[2] = 0x0100;  // adapter 1's address
    for (size_t k = 11; k + 1 < a.eeprom.words.size(); ++k)
      if (chance(10)) a.eeprom.words[k] = any_word();
    static constexpr uint64_t kProgramTimes[] = {500'000, 2'000'000, 5'000'000};
    a.eeprom.program_time_ns = kProgramTimes[pick(3)];
    if (chance(15)) {
      switch (pick(5)) {
        case 0: a.eeprom.faults.bits_never_program = true; break;
        case 1: a.eeprom.faults.absent = true; break;
        case 2: a.eeprom.faults.data_out_stuck_low = true; break;
        case 3: a.eeprom.faults.ignores_ewen = true; break;
        default:
          // Every write of a part that is never ready waits out its time-out:
          // kept to small parts, so a bench stays quick.
          if (words == 64) a.eeprom.faults.never_ready = true;
          break;
      }
    }
    return a;
  }

  std::string image_text() {
    std::string text = "; random image\r\n";
    const int words = chance(80) ? 256 : 40 + pick(30);  // a short image leaves words as they were
    for (int k = 0; k < words; ++k) text += hex(any_word(), 4) + (k % 8 == 7 ? "\r\n" : " ");
    return text;
  }

  std::string address_text() {
    std::string text = "; batch\r\n";
    const int lines = pick(8);
    for (int k = 0; k < lines; ++k) {
      const std::string address = "02" + hex(static_cast<unsigned>(pick(1 << 24)), 6) + hex(k, 4);
      if (chance(25)) text += address + "\t1/2/2026\r\n";  // used
      else if (chance(10)) text += "remark\r\n";
      else text += address + (chance(30) ? " spare\r\n" : "\r\n");
    }
    return text;
  }

  std::vector<std::string> selection(int adapters) {
    if (chance(40)) return {"-all"};
    std::vector<std::string> chosen;
    for (int slot = 1; slot <= 8; ++slot)
      if (chance(slot <= adapters ? 50 : 5)) chosen.push_back("-nic=" + std::to_string(slot));
    if (chosen.empty()) chosen.push_back("-nic=" + std::to_string(1 + pick(adapters)));
    return chosen;
  }

  std::vector<std::string> operations() {
    const std::string mac = "-mac=02" + hex(static_cast<unsigned>(pick(1 << 24)), 6) + hex(any_word(), 4);
    const std::string word = "0x" + hex(static_cast<unsigned>(pick(16)), 1);
    switch (pick(9)) {
      case 0: return {"image.txt", chance(50) ? "addr.txt" : "eelog.dat"};
      case 1: return {"-a", chance(50) ? "ADDR.TXT" : "eelog.dat"};
      case 2: return {chance(50) ? "IMAGE.TXT" : "missing.txt", mac};
      case 3: return {mac, "-dump"};
      case 4: return {"-ww", word, "0x" + hex(any_word(), 4), "-cb", word, "0x00F0"};
      case 5: return {"-sb", word, "0x0101", "-rw", word, "-nochksum", "-wold"};
      case 6: return {"-d", "IMAGE.TXT", "-bd", "-dump"};
      case 7: return {"-ww", word, "0x" + hex(any_word(), 4), "-be", "-wole", "-a", "ADDR.TXT"};
      default: return {"-dump", "-rw", word, "-a", "nofile.txt"};
    }
  }

  std::vector<std::string> command(int adapters) {
    std::vector<std::string> args = operations();
    for (const std::string& s : selection(adapters)) args.push_back(s);
    if (chance(30)) args.push_back("-device=2F21");
    return args;
  }

  std::mt19937 rng_;
};

}  // namespace vornax::test
