// Fuzzes the command line: the override pre-scan and the parser, on argument
// vectors made from the input (see fuzz_args.h). The byte after the NUL, if
// any, is the number of adapters discovery "found" (what "-ALL" selects).
//
// Checked on every input:
// - the numeric conversions agree with the C library's strtol/strtoul family,
//   narrowed to the 32-bit library's results, on every argument (a word
//   command's operand must hold nothing after its number);
// - the parser changes an argument only by upper-casing it;
// - a run ends only with exit code 0, 3 or 8, and each with its own closing
//   text; otherwise the options it leaves are consistent.
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "app/command_line.h"
#include "app/help_text.h"
#include "app/number_conversion.h"
#include "app/program_exit.h"
#include "common/result_codes.h"
#include "fuzz/fuzz_args.h"
#include "fuzz/fuzz_check.h"
#include "pci/adapter_ids.h"
#include "tests/support/test_console.h"

namespace vornax::fuzz {
namespace {

// --- Reference conversions: the host C library, narrowed to 32 bits. ---

// "%i" for a word command's operand: what strtoll reads, when the text holds
// nothing else but white space; with its sign and magnitude told apart.
std::optional<ScannedNumber> reference_whole_int(const std::string& text) {
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(text.c_str(), &end, 0);
  if (end == text.c_str()) return std::nullopt;
  for (const char* rest = end; *rest != '\0'; ++rest) {
    if (!std::isspace(static_cast<unsigned char>(*rest))) return std::nullopt;
  }
  ScannedNumber n;
  n.negative = value < 0 || (errno == ERANGE && value == LLONG_MIN);
  const unsigned long long magnitude = n.negative ? 0ull - static_cast<unsigned long long>(value)
                                                  : static_cast<unsigned long long>(value);
  n.over_32_bits = errno == ERANGE || magnitude > UINT32_MAX;
  n.magnitude = n.over_32_bits ? 0 : static_cast<uint32_t>(magnitude);
  return n;
}

bool same(const std::optional<ScannedNumber>& a, const std::optional<ScannedNumber>& b) {
  if (a.has_value() != b.has_value()) return false;
  if (!a) return true;
  if (a->over_32_bits != b->over_32_bits || a->magnitude != b->magnitude) return false;
  // The sign of zero does not matter.
  return a->negative == b->negative || (!a->over_32_bits && a->magnitude == 0);
}

struct ReferenceHex {
  bool found = false;
  bool negative = false;
  bool wide = false;         // the magnitude does not fit in 32 bits
  uint32_t magnitude = 0;    // when not wide
};

// "%lx" read by the 64-bit strtoull, with its sign and magnitude told apart.
ReferenceHex reference_hex(const std::string& text) {
  ReferenceHex r;
  char* end = nullptr;
  errno = 0;
  const unsigned long long value = std::strtoull(text.c_str(), &end, 16);
  if (end == text.c_str()) return r;
  r.found = true;
  const char* s = text.c_str();
  while (std::isspace(static_cast<unsigned char>(*s))) ++s;
  r.negative = *s == '-';
  const unsigned long long magnitude = r.negative ? 0ull - value : value;  // strtoull negates
  r.wide = errno == ERANGE || magnitude > UINT32_MAX;
  r.magnitude = r.wide ? 0 : static_cast<uint32_t>(magnitude);
  return r;
}

// The 32-bit strtoul: saturates beyond 32 bits, wraps a negative value.
std::optional<uint32_t> reference_hex_32_wrapping(const std::string& text) {
  const ReferenceHex r = reference_hex(text);
  if (!r.found) return std::nullopt;
  if (r.wide) return UINT32_MAX;
  return r.negative ? 0u - r.magnitude : r.magnitude;
}

void check_conversions(const std::string& text) {
  FUZZ_CHECK(same(scan_whole_int(text), reference_whole_int(text)));
  FUZZ_CHECK(scan_hex_32_wrapping(text) == reference_hex_32_wrapping(text));

  const ReferenceHex r = reference_hex(text);
  const StrictHex strict = scan_hex_32_strict(text);
  FUZZ_CHECK(strict.found == r.found);
  if (r.found) {
    FUZZ_CHECK(strict.refused == (r.wide || (r.negative && r.magnitude != 0)));
    if (!strict.refused) FUZZ_CHECK(strict.value == r.magnitude);
  }
}

// --- The parser. ---

char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string upper_cased(std::string_view text) {
  std::string s(text);
  for (char& c : s) c = ascii_upper(c);
  return s;
}

bool ends_with(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

bool device_id_accepted(uint32_t id, uint32_t override_id) {
  if (id <= 0xFFFF && is_supported_device_id(static_cast<uint16_t>(id))) return true;
  return override_id != 0 && id == (override_id >> 16);
}

void check_exit(int code, const std::string& output, int argc) {
  switch (code) {
    case kResultOk:
      FUZZ_CHECK(argc < 2 ? output == kEmptyCommandLineHint : ends_with(output, kExitCodeList));
      return;
    case kResultBadParameter:
      FUZZ_CHECK(ends_with(output, "ERROR: Bad Parameter!\n") || ends_with(output, kHelpPage3));
      return;
    case kResultFileError:
      FUZZ_CHECK(ends_with(output, "ERROR: No Map file supplied. \n") ||
                 ends_with(output, "ERROR: No Map file or MAC address supplied. \n") ||
                 ends_with(output, "ERROR: Incorrect length on MAC address. \n") ||
                 ends_with(output, "ERROR: No Address file supplied.\n"));
      return;
    default:
      FUZZ_CHECK(!"an exit code the command line never gives");
  }
}

void check_options(const RunOptions& o) {
  FUZZ_CHECK(!(o.boot_enable && o.boot_disable));
  FUZZ_CHECK(!(o.wol_enable && o.wol_disable));
  for (uint16_t s : o.selected) FUZZ_CHECK(s == 0 || s == 1);
  FUZZ_CHECK(device_id_accepted(o.selected_device_id, o.override_id));
  if (o.mac_given) FUZZ_CHECK(o.address_only || o.image_and_address);
  if (o.image_and_address && !o.image_only) {
    // The plain argument's name, upper-cased and never empty.
    FUZZ_CHECK(!o.image_path.empty() && o.image_path == upper_cased(o.image_path));
  }
}

}  // namespace
}  // namespace vornax::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vornax;
  using namespace vornax::fuzz;
  auto cl = read_command_line(data, size);
  if (!cl) return -1;  // too many arguments: not worth keeping

  for (const std::string& a : cl->original) check_conversions(a);

  // The pre-scan reads the first argument only and changes nothing.
  const uint32_t override_id = prescan_override_id(cl->argc(), cl->argv.data());
  if (cl->argc() >= 2 && upper_cased(cl->original[0].substr(0, 10)) == "-OVERRIDE=") {
    FUZZ_CHECK(override_id == reference_hex_32_wrapping(cl->original[0].substr(10)).value_or(0));
  } else {
    FUZZ_CHECK(override_id == 0);
  }
  for (size_t i = 0; i < cl->original.size(); ++i) FUZZ_CHECK(cl->arg(i) == cl->original[i]);

  const uint8_t adapter_count = cl->rest.empty() ? 1 : static_cast<uint8_t>(cl->rest[0]);
  test::TestConsole console;
  RunOptions options;
  options.override_id = override_id;
  try {
    FUZZ_CHECK(parse_options(console, cl->argc(), cl->argv.data(), options, adapter_count) == 0);
    FUZZ_CHECK(cl->argc() >= 2);
    check_options(options);
  } catch (const ProgramExit& exit) {
    check_exit(exit.code, console.output, cl->argc());
  }

  for (size_t i = 0; i < cl->original.size(); ++i) {
    FUZZ_CHECK(cl->arg(i) == cl->original[i] || cl->arg(i) == upper_cased(cl->original[i]));
  }
  return 0;
}
