// Runs the command-line parser as the run would, on an argument vector as the
// start-up hands it over, and keeps what it left: the exit code if it ended
// the run, the screen, our notes, the options and the arguments afterwards.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/program_exit.h"
#include "tests/support/test_console.h"

namespace vornax::test {

// argv as the start-up hands it over: writable strings, program name first.
class ArgumentVector {
 public:
  explicit ArgumentVector(const std::vector<std::string>& args) {
    storage_.push_back(std::vector<char>{'v', 'o', 'r', 'n', 'a', 'x', '\0'});
    for (const std::string& arg : args) {
      std::vector<char> chars(arg.begin(), arg.end());
      chars.push_back('\0');
      storage_.push_back(std::move(chars));
    }
    for (auto& chars : storage_) pointers_.push_back(chars.data());
    pointers_.push_back(nullptr);
  }
  int argc() const { return static_cast<int>(storage_.size()); }
  char** argv() { return pointers_.data(); }
  std::vector<std::string> args_after() const {
    std::vector<std::string> args;
    for (size_t i = 1; i < storage_.size(); ++i) args.emplace_back(storage_[i].data());
    return args;
  }

 private:
  std::vector<std::vector<char>> storage_;
  std::vector<char*> pointers_;
};

struct ParseOutcome {
  std::optional<int> exit_code;  // set when the parser ended the run
  std::string output;
  std::string notes;
  RunOptions options;
  std::vector<std::string> args_after;
};

inline ParseOutcome parse(const std::vector<std::string>& args, uint8_t adapter_count = 2,
                          uint32_t override_id = 0) {
  ArgumentVector vector(args);
  TestConsole console;
  ParseOutcome outcome;
  outcome.options.override_id = override_id;
  try {
    EXPECT_EQ(parse_options(console, vector.argc(), vector.argv(), outcome.options, adapter_count), 0);
  } catch (const ProgramExit& exit) {
    outcome.exit_code = exit.code;
  }
  outcome.output = console.output;
  outcome.notes = console.notes;
  outcome.args_after = vector.args_after();
  return outcome;
}

// The arguments as a failure shows them, each in brackets.
inline std::string joined(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& arg : args) text += "[" + arg + "]";
  return text;
}

}  // namespace vornax::test
