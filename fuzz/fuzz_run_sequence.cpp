// Fuzzes whole runs of the utility: every command line (read as fuzz_args.h
// says) drives the run sequence, discovery and every operation it asks for on
// a small simulated PC with one family A adapter of 64 words, in a scratch
// directory that holds the input files.
//
// After the first NUL, the input carries the files: the image file
// "image.txt" up to the next NUL, then the address file "addr.txt". Without a
// NUL both hold a sensible default.
//
// Checked on every input:
// - the run ends with an exit code the utility gives;
// - the simulated devices saw no protocol violation, and on this faultless
//   part no write failed its verification or timed out;
// - unless "-NOCHKSUM" is on the command line, the EEPROM's words still sum
//   to the checksum target;
// - the input files are unchanged, and the only files left beside them are
//   the log and dumps (no temporary file of the log survives).
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/result_codes.h"
#include "app/run_sequence.h"
#include "eeprom/checksum.h"
#include "fuzz/fuzz_args.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/scratch_dir.h"
#include "platform/pc_hardware.h"
#include "tests/support/sample_machines.h"
#include "tests/support/test_machine.h"

namespace vornax::fuzz {
namespace {

constexpr const char* kImageFile = "image.txt";
constexpr const char* kAddressFile = "addr.txt";
constexpr const char* kLogFile = "eelog.dat";

constexpr std::string_view kDefaultImage =
    "; default image\r\n"
    "0000 0000 0000 0000 0000 0000 0000 0000\r\n"
    "1234 5678 4020\r\n";
constexpr std::string_view kDefaultAddresses =
    "025A3C000001\t1/2/2030\r\n"
    "025A3C000002\r\n"
    "025A3C000003\r\n";

constexpr int kEepromWords = 64;
// Programming cycles far shorter than a real part's: each write is ready at
// the first poll, so a run that programs the whole image stays quick.
constexpr uint64_t kFastProgramTimeNs = 20'000;

sim::MachineConfig small_pc() {
  sim::AdapterConfig adapter = test::sample_adapter(3, test::kFamilyADeviceId, kEepromWords, 1);
  adapter.eeprom.program_time_ns = kFastProgramTimeNs;
  sim::MachineConfig config = test::bench_of({adapter});  // MAC 02:5A:3C:00:00:01
  // The BIOS32 header where the search begins: the byte-by-byte search of the
  // whole BIOS area would dominate every run.
  config.bios32_headers = {sim::Bios32HeaderConfig{.address = kBiosAreaFirst}};
  return config;
}

bool equals_ignoring_case(std::string_view a, std::string_view upper) {
  if (a.size() != upper.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const char c = (a[i] >= 'a' && a[i] <= 'z') ? static_cast<char>(a[i] - 'a' + 'A') : a[i];
    if (c != upper[i]) return false;
  }
  return true;
}

// What a run may leave in its directory: the inputs, the log with the
// address pool's lock file beside it, and dumps. A temporary log never stays.
void check_files(std::string_view image, std::string_view addresses) {
  FUZZ_CHECK(scratch().read(kImageFile) == image);
  FUZZ_CHECK(scratch().read(kAddressFile) == addresses);
  for (const auto& entry : std::filesystem::directory_iterator(scratch().path())) {
    const std::string name = entry.path().filename().string();
    const bool dump = name.size() == 12 && name.ends_with(".EEP");
    const bool pool_lock = name == std::string(kLogFile) + ".lock";
    FUZZ_CHECK(name == kImageFile || name == kAddressFile || name == kLogFile || pool_lock || dump);
  }
}

void check_exit_code(int code) {
  FUZZ_CHECK(code == kResultOk || code == kResultInvalidAdapter || code == kResultBadParameter ||
             code == kResultWriteFailed || code == kResultFileError);
}

}  // namespace
}  // namespace vornax::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vornax;
  using namespace vornax::fuzz;
  auto cl = read_command_line(data, size);
  if (!cl) return -1;
  // A name reaching out of the scratch directory could read anything on the
  // host (a device that never ends, say); the utility itself is not confined.
  for (const std::string& a : cl->original) {
    if (a.find("..") != std::string::npos) return -1;
  }

  std::string_view image = kDefaultImage;
  std::string_view addresses = kDefaultAddresses;
  if (cl->has_rest) {
    const size_t nul = cl->rest.find('\0');
    image = cl->rest.substr(0, nul);
    addresses = nul == std::string_view::npos ? std::string_view() : cl->rest.substr(nul + 1);
  }
  bool no_checksum = false;
  for (const std::string& a : cl->original) no_checksum |= equals_ignoring_case(a, "-NOCHKSUM");

  scratch().empty();
  scratch().write(kImageFile, std::string(image));
  scratch().write(kAddressFile, std::string(addresses));

  test::TestMachine t(small_pc());
  sim::SimMachine& machine = t.machine;
  const RunSettings settings{false, scratch().work_dir()};
  const int code = run_program(machine.platform(), cl->argc(), cl->argv.data(), settings);
  check_exit_code(code);
  FUZZ_CHECK(machine.violations() == 0);
  FUZZ_CHECK(t.console.output.find("Error: Writing EEPROM") == std::string::npos);
  FUZZ_CHECK(t.console.output.find("timed out") == std::string::npos);
  if (!no_checksum) {
    sim::EepromModel& eeprom = *machine.adapter(0).eeprom;
    uint16_t sum = 0;
    for (int i = 0; i < eeprom.word_count(); ++i) sum = static_cast<uint16_t>(sum + eeprom.word(i));
    FUZZ_CHECK(sum == kChecksumTarget);
  }
  check_files(image, addresses);
  return 0;
}
