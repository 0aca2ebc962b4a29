// A fuzz input read as a command line, shared by the command-line targets so
// an input that fails one reproduces with the other.
//
// The bytes before the first NUL are the arguments, one per line: each '\n'
// ends an argument (a last argument needs none, so "a\n" is one argument and
// "a\n\n" two, the second empty). The bytes after that NUL, if any, belong to
// the target (the run-sequence target takes its input files from them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vornax::fuzz {

inline constexpr size_t kMaxArguments = 40;  // past this the input is skipped
inline constexpr const char* kProgramName = "vornax";

struct FuzzCommandLine {
  std::vector<std::string> original;           // the arguments as given (argv[1..])
  std::vector<std::unique_ptr<char[]>> blocks;  // one exact-size heap block per argument,
                                                // so any read past a terminator is caught
  std::vector<char*> argv;                      // program name, arguments, null
  bool has_rest = false;                        // the input has a NUL
  std::string_view rest;                        // the bytes after the first NUL

  int argc() const { return static_cast<int>(argv.size()) - 1; }
  // The arguments as the parser left them (upper-cased in place where examined).
  std::string_view arg(size_t i) const { return argv[i + 1]; }
};

inline char* copy_to_block(std::vector<std::unique_ptr<char[]>>& blocks, std::string_view text) {
  auto block = std::make_unique<char[]>(text.size() + 1);
  std::memcpy(block.get(), text.data(), text.size());
  block[text.size()] = '\0';
  blocks.push_back(std::move(block));
  return blocks.back().get();
}

// Nullopt for an input of more than kMaxArguments arguments.
inline std::optional<FuzzCommandLine> read_command_line(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t nul = input.find('\0');
  std::string_view args = input.substr(0, nul);

  FuzzCommandLine cl;
  if (nul != std::string_view::npos) {
    cl.has_rest = true;
    cl.rest = input.substr(nul + 1);
  }
  while (!args.empty()) {
    const size_t lf = args.find('\n');
    cl.original.emplace_back(args.substr(0, lf));
    if (cl.original.size() > kMaxArguments) return std::nullopt;
    args = lf == std::string_view::npos ? std::string_view() : args.substr(lf + 1);
  }

  cl.argv.push_back(copy_to_block(cl.blocks, kProgramName));
  for (const std::string& a : cl.original) cl.argv.push_back(copy_to_block(cl.blocks, a));
  cl.argv.push_back(nullptr);
  return cl;
}

}  // namespace vornax::fuzz
