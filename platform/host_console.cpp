// The console of the real backends: standard output for the screen, standard
// input for the keyboard, with the terminal switched out of line mode only
// while a key is awaited or polled.
#include "platform/host_console.h"

#include <cerrno>
#include <optional>
#include <poll.h>
#include <termios.h>

#include "platform/exit_releases.h"
#include "platform/terminal_colours.h"

namespace vornax {
namespace {

// Select graphic rendition 0;37;40 (plain, light grey on black), erase the
// whole display, cursor to row 1 column 1.
constexpr std::string_view kClearScreenSequence = "\x1b[0;37;40m\x1b[2J\x1b[H";

constexpr char kEscape = 0x1B;
// Tenths of a second to wait for the rest of a key that starts with ESC
// (cursor and function keys send a sequence of bytes).
constexpr cc_t kSequenceWaitDeciseconds = 1;

// Key-by-key input without echo for the lifetime of the object. The saved
// terminal state comes back in the destructor or, if the program ends
// meanwhile (a signal, exit), from the exit registry.
class KeyByKeyMode {
 public:
  KeyByKeyMode(int fd, cc_t min_bytes, cc_t wait_deciseconds) : fd_(fd) {
    if (tcgetattr(fd_, &saved_) != 0) return;
    line_mode_back_.emplace(restore_line_mode, this);
    termios raw = saved_;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = min_bytes;
    raw.c_cc[VTIME] = wait_deciseconds;
    tcsetattr(fd_, TCSANOW, &raw);
  }

  KeyByKeyMode(const KeyByKeyMode&) = delete;
  KeyByKeyMode& operator=(const KeyByKeyMode&) = delete;

  // Changes how long a read waits, within the mode.
  void set_wait(cc_t min_bytes, cc_t wait_deciseconds) {
    if (!line_mode_back_) return;
    termios raw{};
    if (tcgetattr(fd_, &raw) != 0) return;
    raw.c_cc[VMIN] = min_bytes;
    raw.c_cc[VTIME] = wait_deciseconds;
    tcsetattr(fd_, TCSANOW, &raw);
  }

 private:
  // tcsetattr only: it is safe inside a signal handler.
  static void restore_line_mode(void* mode) {
    const KeyByKeyMode& self = *static_cast<const KeyByKeyMode*>(mode);
    const int saved_errno = errno;
    tcsetattr(self.fd_, TCSANOW, &self.saved_);
    errno = saved_errno;
  }

  int fd_;
  termios saved_{};
  std::optional<ExitRelease> line_mode_back_;  // while the terminal is out of line mode
};

// One read of up to `size` bytes, retried when a signal interrupts it.
// Returns what read returns: the count, 0 at end of input, -1 on an error.
ssize_t read_retrying(int fd, char* buffer, size_t size) {
  for (;;) {
    const ssize_t got = ::read(fd, buffer, size);
    if (got >= 0 || errno != EINTR) return got;
  }
}

}  // namespace

bool HostConsole::input_is_terminal() const { return isatty(in_fd_) == 1; }

void HostConsole::write(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), out_);
  // A line left open is a prompt or a progress line: show it now.
  if (text.empty() || text.back() != '\n') std::fflush(out_);
}

void HostConsole::clear_screen() {
  if (isatty(fileno(out_)) != 1) return;
  std::fwrite(kClearScreenSequence.data(), 1, kClearScreenSequence.size(), out_);
  std::fflush(out_);
  // The process's own screen gets its colours back however the program ends.
  if (out_ == stdout) restore_colours_on_every_way_out();
}

bool HostConsole::key_available() {
  if (!input_is_terminal()) return false;
  // Out of line mode, a key counts before Enter is pressed; poll consumes nothing.
  KeyByKeyMode mode(in_fd_, 0, 0);
  pollfd input{in_fd_, POLLIN, 0};
  return poll(&input, 1, 0) == 1 && (input.revents & POLLIN) != 0;
}

void HostConsole::read_key() {
  std::fflush(out_);
  char key = 0;
  if (!input_is_terminal()) {
    read_retrying(in_fd_, &key, 1);  // end of input or an error: taken as the key
    return;
  }
  KeyByKeyMode mode(in_fd_, 1, 0);
  if (read_retrying(in_fd_, &key, 1) != 1 || key != kEscape) return;
  // The rest of an escape sequence belongs to the same key: swallow it so the
  // next wait is not satisfied by it.
  mode.set_wait(0, kSequenceWaitDeciseconds);
  char rest[16];
  while (read_retrying(in_fd_, rest, sizeof rest) > 0) {
  }
}

}  // namespace vornax
