// vornax's own options before the utility's arguments: what they set, what is
// passed on untouched, and the mistakes refused with a usage error.
#include "programs/vornax/vornax_command_line.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/case_name.h"

namespace vornax::test {
namespace {

// The program name goes in front because the parser takes an argv-shaped list, and none of the
// expected utility_args below contains it. The vector is taken by value, so the insertion leaves
// the caller's list alone. A usage error is not caught here: VornaxUsageError passes straight
// through to the test.
VornaxOptions parse(std::vector<const char*> args) {
  args.insert(args.begin(), "vornax");
  return parse_vornax_command_line(static_cast<int>(args.size()), args.data());
}

TEST(VornaxCommandLine, OwnOptionsComeFirstAndTheRestIsPassedOnUntouched) {
  // "image.txt" is the first argument that is not an own option, and it ends their reading. The
  // later --pci=kernel is therefore the utility's: it stays in utility_args and does not replace
  // the earlier choice of direct.
  VornaxOptions o = parse({"--pci=direct", "--unbind", "--parallel", "image.txt", "--pci=kernel", "-NIC=1"});
  EXPECT_EQ(o.pci->name, "direct");
  EXPECT_TRUE(o.unbind);
  EXPECT_TRUE(o.parallel);
  EXPECT_EQ(o.utility_args, (std::vector<std::string>{"image.txt", "--pci=kernel", "-NIC=1"}));

  // A single dash already marks a utility argument, so no own option is read here. The result is
  // kept in `plain`, whose untouched fields serve as the expected defaults in the checks further
  // down.
  VornaxOptions plain = parse({"-nic=1", "-rw", "0x0A"});
  EXPECT_EQ(plain.pci->name, "kernel");  // the default
  EXPECT_FALSE(plain.unbind);
  EXPECT_FALSE(plain.parallel);
  EXPECT_EQ(plain.utility_args, (std::vector<std::string>{"-nic=1", "-rw", "0x0A"}));

  // "--" ends the own options and is itself dropped. The --help after it goes to the utility, so
  // vornax's own help flag stays false; without the separator the same word sets it, as the next
  // parse shows.
  VornaxOptions separated = parse({"--unbind", "--", "--help"});
  EXPECT_FALSE(separated.help);
  EXPECT_EQ(separated.utility_args, (std::vector<std::string>{"--help"}));
  EXPECT_TRUE(parse({"--help"}).help);
  EXPECT_TRUE(parse({"--rebind"}).rebind);
  EXPECT_FALSE(plain.rebind);
  EXPECT_EQ(plain.capture, "");

  // A capture run takes no utility arguments except an override in first place, so this is the
  // accepted counterpart of the refused Capture cases in the table of mistakes.
  VornaxOptions capture = parse({"--unbind", "--capture=pc.json", "-override=0x00051B36"});
  EXPECT_EQ(capture.capture, "pc.json");
  EXPECT_TRUE(capture.unbind);
  EXPECT_EQ(capture.utility_args, (std::vector<std::string>{"-override=0x00051B36"}));

  VornaxOptions station = parse({"--record=/mnt/line/records.jsonl", "--verify=image.txt", "-nic=1"});
  EXPECT_EQ(station.record_file, "/mnt/line/records.jsonl");
  EXPECT_EQ(station.verify_image, "image.txt");
  EXPECT_EQ(station.utility_args, (std::vector<std::string>{"-nic=1"}));
  EXPECT_EQ(plain.record_file, "");
  EXPECT_EQ(plain.verify_image, "");
}

// --pci=help lists every method of the table, a line each in the table's
// order (the default first), and ends the run with 0.
TEST(VornaxCommandLine, PciHelpListsTheMethods) {
  const char* args[] = {"vornax", "--pci=help"};
  char* out_text = nullptr;
  size_t out_size = 0;
  // open_memstream sets the buffer pointer and the size only on a flush or a close, so the stream
  // must be closed before either is read. The buffer then belongs to the caller and is released
  // with free, after its text has been copied.
  std::FILE* out = open_memstream(&out_text, &out_size);
  VornaxOptions options;
  const std::optional<int> code = own_options_end_run(2, args, options, out, stderr);
  std::fclose(out);
  const std::string shown(out_text, out_size);
  std::free(out_text);
  EXPECT_EQ(code, std::optional<int>(0));
  std::vector<std::string> lines;
  // Only text that ends in a newline becomes a line. If the last row lacked its newline it would
  // be dropped here, and the count below would be one short.
  for (size_t at = 0, end; (end = shown.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(shown.substr(at, end - at));
  // One heading plus a row for each method. This has to be an ASSERT: the checks after it index
  // `lines` up to pci_methods().size() and would run past the end of a shorter listing.
  ASSERT_EQ(lines.size(), pci_methods().size() + 1) << shown;
  EXPECT_EQ(lines[0], "PCI access methods (--pci=METHOD; the first is the default):");
  EXPECT_EQ(lines[1], "  kernel  configuration space and the adapters' registers through sysfs");
  for (size_t i = 0; i < pci_methods().size(); ++i) {
    const PciMethod& method = pci_methods()[i];
    // rfind with position 0 can match only at the start, so this is a "starts with" check. The
    // space after the name keeps a longer name with the same beginning from passing. The padding
    // between name and help text is left unchecked.
    EXPECT_EQ(lines[i + 1].rfind("  " + std::string(method.name) + " ", 0), 0u) << lines[i + 1];
    EXPECT_TRUE(lines[i + 1].ends_with(" " + std::string(method.help))) << lines[i + 1];
  }
}

struct BadCase {
  const char* name;
  std::vector<const char*> args;
  std::string says;  // a part of the message
};

class VornaxCommandLineErrors : public ::testing::TestWithParam<BadCase> {};

// Calls the parser directly. The failure line is reached only when parse returns, that is, when
// the mistake was accepted; an exception of another type is not caught here, and GoogleTest
// reports it as a failure.
TEST_P(VornaxCommandLineErrors, AreUsageErrors) {
  try {
    parse(GetParam().args);
    ADD_FAILURE() << "accepted";
  } catch (const VornaxUsageError& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().says), std::string::npos) << e.what();
  }
}

// What the process shows and ends with: the message and a hint on standard
// error, nothing on standard output, and 64 (EX_USAGE), which is none of the
// utility's own codes.
TEST_P(VornaxCommandLineErrors, EndTheRunWithCode64) {
  // Copied because the parameter is const and shared with the other test of this suite, and the
  // program name still has to go in front.
  std::vector<const char*> args = GetParam().args;
  args.insert(args.begin(), "vornax");
  char* out_text = nullptr;
  char* err_text = nullptr;
  size_t out_size = 0, err_size = 0;
  std::FILE* out = open_memstream(&out_text, &out_size);
  std::FILE* err = open_memstream(&err_text, &err_size);
  VornaxOptions options;
  const std::optional<int> code = own_options_end_run(static_cast<int>(args.size()), args.data(), options, out, err);
  // Both streams are closed before their buffers and sizes are read. Each is captured separately,
  // so a message sent to the wrong stream is noticed.
  std::fclose(out);
  std::fclose(err);
  const std::string shown_out(out_text, out_size), shown_err(err_text, err_size);
  std::free(out_text);
  std::free(err_text);
  EXPECT_EQ(code, std::optional<int>(64));
  EXPECT_EQ(shown_out, "");
  EXPECT_EQ(shown_err.rfind("vornax: ", 0), 0u) << shown_err;
  EXPECT_NE(shown_err.find(GetParam().says), std::string::npos) << shown_err;
  // The newline before "Try" puts the hint on a line of its own, after whatever message came
  // between it and the "vornax: " prefix.
  EXPECT_TRUE(shown_err.ends_with("\nTry 'vornax --help'.\n")) << shown_err;
}

// Each row runs through both tests above, so a new mistake needs only one entry. `says` should be
// specific enough to tell the refusal apart from others: for "--capture=pc.json -nic=1
// -OVERRIDE=00051B36" it names -nic=1, because the override is accepted only as the first utility
// argument.
INSTANTIATE_TEST_SUITE_P(
    Mistakes, VornaxCommandLineErrors,
    ::testing::Values(BadCase{"UnknownMethod", {"--pci=bios"}, "--pci=bios is not a PCI access method: write --pci=kernel"},
                      BadCase{"MethodWithoutValue", {"--pci"}, "--pci needs a method"},
                      BadCase{"UnknownOption", {"--nic=1"}, "single \"-\""},
                      BadCase{"UnbindWithValue", {"--unbind=yes"}, "--unbind takes no value"},
                      BadCase{"ParallelWithValue", {"--parallel=8"}, "--parallel takes no value"},
                      BadCase{"RebindWithValue", {"--rebind=all"}, "--rebind takes no value"},
                      BadCase{"RebindWithUtilityArguments", {"--rebind", "-nic=1"},
                              "--rebind does not run the utility; leave out its arguments (\"-nic=1\" ...)"},
                      BadCase{"CaptureWithoutFile", {"--capture"}, "--capture needs the machine file to write"},
                      BadCase{"CaptureWithEmptyFile", {"--capture="}, "--capture needs the machine file to write"},
                      BadCase{"CaptureWithOperations", {"--capture=pc.json", "-nic=1", "-rw", "3"},
                              "takes no utility arguments but -OVERRIDE=<ID> as the first; leave out \"-nic=1\""},
                      BadCase{"CaptureWithOverrideNotFirst", {"--capture=pc.json", "-nic=1", "-OVERRIDE=00051B36"},
                              "leave out \"-nic=1\""},
                      BadCase{"CaptureAndRebind", {"--capture=pc.json", "--rebind"}, "give one of them"},
                      BadCase{"CaptureInParallel", {"--parallel", "--capture=pc.json"},
                              "--parallel does not apply to --capture"},
                      BadCase{"RecordWithoutValue", {"--record"}, "--record needs a value: --record=..."},
                      BadCase{"VerifyWithEmptyValue", {"--verify="}, "--verify needs a value after \"=\""},
                      BadCase{"RebindWithRecord", {"--rebind", "--record=r.jsonl"},
                              "--rebind does not run the utility; leave out --record"},
                      BadCase{"CaptureWithRecord", {"--capture=pc.json", "--record=r.jsonl"}, "leave out --record"}),
    CaseName{});

}  // namespace
}  // namespace vornax::test
