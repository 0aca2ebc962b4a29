// What both programs do with their command lines: their own long options come
// first, and the rest is the utility's command line, handed on untouched in
// buffers the utility may upper-case in place.
#pragma once

#include <string>
#include <vector>

namespace vornax {

// Splits argv after the program name: the leading arguments that start with
// "--" (each passed to check_form, which throws on a mistaken one) are the
// program's own, returned after the program name as a parser wants them; a
// lone "--" ends them and is dropped; the rest goes to utility_args.
template <typename CheckForm>
std::vector<const char*> split_front_options(int argc, const char* const* argv, const char* program,
                                             CheckForm check_form, std::vector<std::string>& utility_args) {
  std::vector<const char*> own = {argc > 0 ? argv[0] : program};
  int i = 1;
  for (; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") {
      ++i;
      break;
    }
    if (arg.size() <= 2 || arg.compare(0, 2, "--") != 0) break;
    check_form(arg);
    own.push_back(argv[i]);
  }
  for (; i < argc; ++i) utility_args.emplace_back(argv[i]);
  return own;
}

// The utility's exit codes, as both programs list them (--help, the manual
// pages and the README give one table each, these lines first). The codes
// each program adds come from sysexits.h, above the utility's.
inline constexpr const char* kUtilityExitCodeLines =
    "   0  all EEPROM operations completed successfully\n"
    "   1  operator termination\n"
    "   2  invalid adapter selected\n"
    "   3  bad command line parameter\n"
    "   4  EEPROM checksum failed\n"
    "   5  EEPROM read operation failed\n"
    "   6  EEPROM write operation failed\n"
    "   7  EEPROM dump operation failed\n"
    "   8  image file is missing or corrupted\n"
    "   9  out of memory\n"
    "  10  no supported PCI network adapters detected\n";

// The utility's argument vector: a program name and the arguments as given.
struct UtilityArgs {
  UtilityArgs(const char* program, const std::vector<std::string>& args) {
    text.push_back(program);
    text.insert(text.end(), args.begin(), args.end());
    for (std::string& t : text) argv.push_back(t.data());
    argv.push_back(nullptr);
  }
  int argc() const { return static_cast<int>(text.size()); }
  std::vector<std::string> text;
  std::vector<char*> argv;
};

}  // namespace vornax
