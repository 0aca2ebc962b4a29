// Decoding one adapter's wires of a VCD trace with the Microwire and 93xx
// protocol decoders of sigrok-cli: their annotations, and what they wrote to
// standard error.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"

namespace vornax::test {

inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline bool have_sigrok() { return std::system("command -v sigrok-cli >/dev/null 2>&1") == 0; }

struct Decoded {
  std::vector<std::string> lines;
  std::string errors;
};

// `wires` names the adapter's wires, e.g. "b00d03f0"; one sample per timer tick.
inline Decoded decode_vcd(const std::filesystem::path& vcd, const std::string& wires, int address_bits) {
  const std::filesystem::path err = vcd.string() + "." + wires + ".err";
  const std::string cmd = "sigrok-cli -I vcd:downsample=838 -i " + vcd.string() + " -P microwire:cs=" + wires +
                          "_cs:sk=" + wires + "_sk:si=" + wires + "_di:so=" + wires +
                          "_do,eeprom93xx:addresssize=" + std::to_string(address_bits) +
                          " -A eeprom93xx,microwire=status:warnings 2>" + err.string();
  Decoded d;
  if (FILE* pipe = ::popen(cmd.c_str(), "r")) {
    std::string out;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    ::pclose(pipe);
    d.lines = lines_of(out);
  }
  d.errors = read_file(err);
  std::filesystem::remove(err);
  return d;
}

}  // namespace vornax::test
