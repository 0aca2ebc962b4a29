// Restoring the terminal's default rendition at exit and on the signals that
// end a program.
#include "platform/terminal_colours.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace vornax {
namespace {

// Select graphic rendition 0: the terminal's own colours and attributes.
constexpr std::string_view kDefaultRendition = "\x1b[0m";

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr size_t kSignalCount = sizeof kEndingSignals / sizeof kEndingSignals[0];

bool g_armed = false;
// Set while the rendition is still to be restored; a signal handler reads it.
volatile std::sig_atomic_t g_pending = 0;
struct sigaction g_previous[kSignalCount] {};

// Only write(2) here: it is safe inside a signal handler.
void write_default_rendition() {
  if (!g_pending) return;
  g_pending = 0;
  const int saved_errno = errno;
  ssize_t ignored = ::write(STDOUT_FILENO, kDefaultRendition.data(), kDefaultRendition.size());
  (void)ignored;
  errno = saved_errno;
}

extern "C" void restore_at_exit() {
  std::fflush(stdout);  // the utility's last text first
  write_default_rendition();
}

extern "C" void restore_and_reraise(int signal_number) {
  write_default_rendition();
  for (size_t i = 0; i < kSignalCount; ++i)
    if (kEndingSignals[i] == signal_number) sigaction(signal_number, &g_previous[i], nullptr);
  std::raise(signal_number);  // delivered to the previous action when this handler returns
}

}  // namespace

void restore_colours_on_every_way_out() {
  if (g_armed) return;
  g_armed = true;
  g_pending = 1;
  std::atexit(restore_at_exit);
  for (size_t i = 0; i < kSignalCount; ++i) {
    sigaction(kEndingSignals[i], nullptr, &g_previous[i]);
    if (g_previous[i].sa_handler == SIG_IGN) continue;
    struct sigaction ours {};
    ours.sa_handler = restore_and_reraise;
    sigemptyset(&ours.sa_mask);
    sigaction(kEndingSignals[i], &ours, nullptr);
  }
}

}  // namespace vornax
