// The help pages and the exit-code list as the run shows them: the pages in
// order with a key wait after each "-- More --" prompt (and none after the
// last page), the next page overwriting the prompt, and the exit code each
// ends with. The texts themselves are pinned byte for byte by the golden cases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/help_text.h"
#include "app/program_exit.h"
#include "tests/support/test_console.h"

namespace vornax::test {
namespace {

constexpr std::string_view kMorePrompt = "-- More --";

// Runs a routine that ends the run; gives its exit code.
template <typename Show>
int exit_code_of(Show show) {
  try {
    show();
  } catch (const ProgramExit& exit) {
    return exit.code;
  }
  ADD_FAILURE() << "the routine must end the run";
  return -1;
}

TEST(HelpText, PagesWithAKeyWaitAfterEachPromptThenExitCode3) {
  TestConsole console;
  EXPECT_EQ(exit_code_of([&] { show_help_pages(console); }), 3);
  EXPECT_EQ(console.output, std::string(kHelpPage1) + kHelpPage2 + kHelpPage3);

  // Each wait sits right after a prompt, and the page after it starts by
  // going back over the prompt.
  std::vector<size_t> prompt_ends;
  for (size_t at = console.output.find(kMorePrompt); at != std::string::npos;
       at = console.output.find(kMorePrompt, at + 1))
    prompt_ends.push_back(at + kMorePrompt.size());
  ASSERT_EQ(prompt_ends.size(), 2u);
  EXPECT_EQ(console.key_waits, prompt_ends);
  for (size_t end : prompt_ends) EXPECT_EQ(console.output.substr(end, 1), "\r");
}

TEST(HelpText, ExitCodeListWithoutAKeyWaitThenExitCode0) {
  TestConsole console;
  EXPECT_EQ(exit_code_of([&] { show_exit_codes(console); }), 0);
  EXPECT_EQ(console.output, kExitCodeList);
  EXPECT_TRUE(console.key_waits.empty());
}

}  // namespace
}  // namespace vornax::test
