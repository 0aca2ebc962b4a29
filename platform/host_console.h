// HostConsole: the operator's screen and keyboard on a host operating system,
// through standard output and standard input. Shared by the real backends.
#pragma once

#include <cstdio>
#include <string_view>
#include <unistd.h>

#include "platform/platform.h"

namespace vornax {

class HostConsole : public Console {
 public:
  // The streams are injectable for tests; the utility uses stdout and stdin.
  explicit HostConsole(std::FILE* out = stdout, int in_fd = STDIN_FILENO) : out_(out), in_fd_(in_fd) {}

  void write(std::string_view text) override;
  // On a terminal: light grey on black, clear, cursor home; on the process's
  // standard output the terminal's own colours come back however the program
  // ends (platform/terminal_colours.h). Otherwise nothing, so redirected
  // output holds only the utility's text.
  void clear_screen() override;
  // On a terminal: whether a key is waiting, without waiting or consuming it.
  // Otherwise false.
  bool key_available() override;
  // On a terminal: one key, with echo and line editing off for the wait (the
  // terminal is restored afterwards, also when a signal ends the program).
  // Otherwise one byte of input; end of input or an error counts as a key, so
  // a script never hangs here.
  void read_key() override;

 private:
  bool input_is_terminal() const;

  std::FILE* out_;
  int in_fd_;
};

}  // namespace vornax
