// The command-line parser: options in their order of testing, their operands,
// and every command-line error with its message and exit code.
#include "app/command_line.h"

#include <string>
#include <string_view>

#include "app/help_text.h"
#include "app/number_conversion.h"
#include "app/program_exit.h"
#include "app/word_operands.h"
#include "common/result_codes.h"
#include "pci/adapter_ids.h"
#include "platform/console_print.h"

namespace vornax {
namespace {

constexpr const char* kBadParameter = kBadParameterLine;
constexpr const char* kNoMapFile = "ERROR: No Map file supplied. \n";
constexpr const char* kNoMapFileOrMac = "ERROR: No Map file or MAC address supplied. \n";
constexpr const char* kBadMacLength = "ERROR: Incorrect length on MAC address. \n";
constexpr const char* kNoAddressFile = "ERROR: No Address file supplied.\n";

constexpr std::string_view kOverridePrefix = "-OVERRIDE=";
constexpr std::string_view kMacPrefix = "-MAC=";
constexpr size_t kMacTextLength = 12;  // twelve hexadecimal digits, no separators

// "-" starts an option. "/" started one on the system the options come from,
// but on Linux it starts every absolute path: an argument that begins with "/"
// and holds a further "/" (/srv/line/image.txt) names a file, while one
// without ("/ALL", "/?") is still an option that matches nothing.
bool starts_option(std::string_view arg) {
  if (arg.empty()) return false;
  if (arg.front() == '-') return true;
  return arg.front() == '/' && arg.find('/', 1) == std::string_view::npos;
}

void upper_case_in_place(char* arg) {
  for (char* c = arg; *c != '\0'; ++c) {
    if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
  }
}

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Compares the leading characters of text with an upper-case prefix, without
// regard to letter case.
bool starts_with_ignoring_case(std::string_view text, std::string_view upper_prefix) {
  if (text.size() < upper_prefix.size()) return false;
  for (size_t i = 0; i < upper_prefix.size(); ++i) {
    if (upper(text[i]) != upper_prefix[i]) return false;
  }
  return true;
}

class CommandLineParser {
 public:
  CommandLineParser(Console& console, int argc, char** argv, RunOptions& options,
                    uint8_t adapter_count)
      : console_(console), argc_(argc), argv_(argv), options_(options), adapter_count_(adapter_count) {}

  void parse() {
    if (argc_ < 2) end_with(kEmptyCommandLineHint, kResultOk);
    next_ = 1;
    while (next_ < argc_) {
      char* arg = argv_[next_++];
      upper_case_in_place(arg);
      if (arg[0] == '\0') end_with(kBadParameter, kResultBadParameter);
      if (!starts_option(arg)) {
        image_file_name(arg);
        continue;
      }
      const OptionForm* form = find_option(arg);
      if (form == nullptr) end_with(kBadParameter, kResultBadParameter);
      (this->*(form->handler))(arg + (form->prefix ? form->text.size() : 0));
    }
  }

 private:
  // The handler gets the text after a prefix form, or the whole argument.
  using Handler = void (CommandLineParser::*)(const char* rest);
  struct OptionForm {
    std::string_view text;  // upper case
    bool prefix;            // compare only the leading text.size() characters
    Handler handler;
  };
  static const OptionForm kOptionTable[];

  // The first form that matches wins.
  static const OptionForm* find_option(std::string_view arg);

  [[noreturn]] void end_with(const char* message, int exit_code) {
    con_printf(console_, "%s", message);
    throw ProgramExit{exit_code};
  }

  // The next argument as an operand (consumed, never examined), or null when
  // the command line has ended.
  char* take_operand() { return next_ < argc_ ? argv_[next_++] : nullptr; }

  // A "%i" operand; the help pages when it is missing.
  const char* numeric_operand() {
    const char* text = take_operand();
    if (text == nullptr) show_help_pages(console_);
    return text;
  }

  // A word command's operand that is not a number or does not fit its field
  // is refused like a bad option, with a note naming it: taken as it stands,
  // it would work on another word or write another value.
  [[noreturn]] void refuse_operand(const char* option, const std::string& problem) {
    con_printf(console_, "%s", kBadParameter);
    con_note(console_, "vornax: %s: %s.\n", option, problem.c_str());
    throw ProgramExit{kResultBadParameter};
  }

  void word_number_operand(const char* option) {
    const char* text = numeric_operand();
    uint32_t word = 0;
    if (const std::string problem = word_number_problem(text, word); !problem.empty()) refuse_operand(option, problem);
    options_.word_offset = word;
    options_.word_option = option;
    options_.word_operand = text;
  }

  void value_operand(const char* option, const char* role, uint16_t& field) {
    const char* text = numeric_operand();
    if (const std::string problem = word_value_problem(text, role, field); !problem.empty())
      refuse_operand(option, problem);
  }

  // A plain argument names the image file; its operand names the address file
  // or carries a "-MAC=" text.
  void image_file_name(const char* arg) {
    options_.image_and_address = 1;
    options_.image_path = arg;
    const char* operand = take_operand();
    if (operand == nullptr) end_with(kNoMapFile, kResultFileError);
    if (!starts_option(operand)) {
      options_.address_arg = operand;
      return;
    }
    if (!starts_with_ignoring_case(operand, kMacPrefix)) end_with(kNoMapFileOrMac, kResultFileError);
    options_.address_arg = operand + kMacPrefix.size();
    if (options_.address_arg.size() != kMacTextLength) end_with(kBadMacLength, kResultFileError);
    options_.mac_given = 1;
  }

  void select_all(const char*) {
    for (int slot = 0; slot < adapter_count_ && slot < kAdapterSlots; ++slot) {
      options_.selected[static_cast<size_t>(slot)] = 1;
    }
  }
  void boot_enable(const char*) {
    options_.boot_enable = 1;
    options_.boot_disable = 0;
  }
  void boot_disable(const char*) {
    options_.boot_disable = 1;
    options_.boot_enable = 0;
  }
  void wol_disable(const char*) {
    options_.wol_disable = 1;
    options_.wol_enable = 0;
  }
  void wol_enable(const char*) {
    options_.wol_enable = 1;
    options_.wol_disable = 0;
  }
  void no_checksum(const char*) { options_.no_checksum = 1; }
  void dump(const char*) { options_.dump = 1; }
  void help(const char*) { show_help_pages(console_); }
  void override_help(const char*) { con_printf(console_, "%s", kOverrideHelp); }
  void exit_codes(const char*) { show_exit_codes(console_); }

  void select_slot(const char* rest) {
    const int16_t number = scan_decimal_16(rest);
    if (number < 1 || number > kAdapterSlots) end_with(kBadParameter, kResultBadParameter);
    options_.selected[static_cast<size_t>(number - 1)] = 1;
    options_.named[static_cast<size_t>(number - 1)] = 1;
  }

  void choose_device(const char* rest) {
    const StrictHex scanned = scan_hex_32_strict(rest);
    if (scanned.found) {
      if (scanned.refused) end_with(kBadParameter, kResultBadParameter);
      options_.selected_device_id = scanned.value;
    }
    if (!device_id_accepted(options_.selected_device_id)) end_with(kBadParameter, kResultBadParameter);
  }

  bool device_id_accepted(uint32_t id) const {
    if ((id >> 16) == 0 && is_supported_device_id(static_cast<uint16_t>(id))) return true;
    return options_.override_id != 0 && id == (options_.override_id >> 16);
  }

  // The override is taken by the pre-scan of the first argument only; here it
  // is echoed wherever it stands.
  void echo_override(const char*) {
    con_printf(console_, "Override = %lx\n", static_cast<unsigned long>(options_.override_id));
  }

  // The handlers of exact forms get the whole argument: the option's name.
  void clear_bits(const char* option) {
    options_.clear_bits = 1;
    word_number_operand(option);
    value_operand(option, "the mask", options_.bit_mask);
  }
  void read_word(const char* option) {
    options_.read_word = 1;
    word_number_operand(option);
  }
  void set_bits(const char* option) {
    options_.set_bits = 1;
    word_number_operand(option);
    value_operand(option, "the mask", options_.bit_mask);
  }
  void write_word(const char* option) {
    options_.write_word = 1;
    word_number_operand(option);
    value_operand(option, "the value", options_.word_value);
  }

  void address_file(const char*) {
    const char* operand = take_operand();
    if (operand == nullptr || starts_option(operand)) end_with(kNoAddressFile, kResultFileError);
    options_.address_only = 1;
    options_.address_arg = operand;
  }

  void image_file(const char*) {
    const char* operand = take_operand();
    if (operand == nullptr || starts_option(operand)) end_with(kNoMapFile, kResultFileError);
    options_.image_only = 1;
    options_.image_path = operand;
  }

  // Only the length is tested here; the digits are read when the address is
  // programmed.
  void mac_text(const char* rest) {
    options_.address_arg = rest;
    con_printf(console_, "Mac address = %s\n", options_.address_arg.c_str());
    if (options_.address_arg.size() != kMacTextLength) end_with(kBadMacLength, kResultFileError);
    options_.mac_given = 1;
    options_.address_only = 1;
  }

  Console& console_;
  int argc_;
  char** argv_;
  RunOptions& options_;
  uint8_t adapter_count_;
  int next_ = 1;
};

const CommandLineParser::OptionForm CommandLineParser::kOptionTable[] = {
    {"-ALL", false, &CommandLineParser::select_all},
    {"-BOOTENABLE", false, &CommandLineParser::boot_enable},
    {"-BE", false, &CommandLineParser::boot_enable},
    {"-BOOTDISABLE", false, &CommandLineParser::boot_disable},
    {"-BD", false, &CommandLineParser::boot_disable},
    {"-WOLDISABLE", false, &CommandLineParser::wol_disable},
    {"-WOLD", false, &CommandLineParser::wol_disable},
    {"-WOLENABLE", false, &CommandLineParser::wol_enable},
    {"-WOLE", false, &CommandLineParser::wol_enable},
    {"-NOCHKSUM", false, &CommandLineParser::no_checksum},
    {"-DUMP", false, &CommandLineParser::dump},
    {"-?", false, &CommandLineParser::help},
    {"-?!", false, &CommandLineParser::override_help},
    {"-HELP", false, &CommandLineParser::help},
    {"-EXITCODES", false, &CommandLineParser::exit_codes},
    {"-NIC=", true, &CommandLineParser::select_slot},
    {"-DEVICE=", true, &CommandLineParser::choose_device},
    {kOverridePrefix, true, &CommandLineParser::echo_override},
    {"-CB", false, &CommandLineParser::clear_bits},
    {"-RW", false, &CommandLineParser::read_word},
    {"-SB", false, &CommandLineParser::set_bits},
    {"-WW", false, &CommandLineParser::write_word},
    {"-A", false, &CommandLineParser::address_file},
    {"-ADDRESS", false, &CommandLineParser::address_file},
    {"-D", false, &CommandLineParser::image_file},
    {"-DATA", false, &CommandLineParser::image_file},
    {kMacPrefix, true, &CommandLineParser::mac_text},
};

const CommandLineParser::OptionForm* CommandLineParser::find_option(std::string_view arg) {
  for (const OptionForm& form : kOptionTable) {
    const bool match = form.prefix ? arg.substr(0, form.text.size()) == form.text : arg == form.text;
    if (match) return &form;
  }
  return nullptr;
}

}  // namespace

uint32_t prescan_override_id(int argc, char** argv) {
  if (argc < 2) return 0;
  const std::string_view first = argv[1];
  if (!starts_with_ignoring_case(first, kOverridePrefix)) return 0;
  return scan_hex_32_wrapping(first.substr(kOverridePrefix.size())).value_or(0);
}

int parse_options(Console& console, int argc, char** argv, RunOptions& options,
                  uint8_t adapter_count) {
  CommandLineParser(console, argc, argv, options, adapter_count).parse();
  return 0;
}

}  // namespace vornax
