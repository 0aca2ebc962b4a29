// The registry behind ExitRelease: a chain of registrations changed only with
// the ending signals held, one handler for those signals while the chain is
// not empty, and one hook at exit.
#include "platform/exit_releases.h"

#include <cstdio>
#include <cstdlib>

namespace vornax {
namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};
constexpr std::size_t kSignalCount = sizeof kEndingSignals / sizeof kEndingSignals[0];

ExitRelease::Link* g_newest = nullptr;
bool g_armed = false;                       // the actions below were taken from the process
struct sigaction g_found[kSignalCount]{};   // each signal's action before the first registration
bool g_caught[kSignalCount]{};              // our handler is in place for the signal
bool g_exit_hook = false;

sigset_t ending_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kEndingSignals) sigaddset(&set, signal);
  return set;
}

// Newest first, each once; with the signals held or inside their handler.
void run_remaining() {
  for (ExitRelease::Link* link = g_newest; link != nullptr; link = link->older) {
    if (link->ran) continue;
    link->ran = true;
    link->release(link->data);
  }
}

extern "C" void on_ending_signal(int signal) {
  run_remaining();
  // Then the end the signal would have brought without us.
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  sigaction(signal, &plain, nullptr);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, signal);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  raise(signal);
}

extern "C" void at_exit() {
  bool pending = false;
  for (ExitRelease::Link* link = g_newest; link != nullptr; link = link->older) pending = pending || !link->ran;
  if (!pending) return;
  std::fflush(stdout);  // the program's own text before anything a release writes
  SignalsHeld held;
  run_remaining();
}

bool ignored_signals_end_the_run() {
  for (ExitRelease::Link* link = g_newest; link != nullptr; link = link->older)
    if (link->ignored == IgnoredSignals::kEndTheRun) return true;
  return false;
}

// Puts our handler in place, or the action found, as the chain now asks.
void place_handlers() {
  if (g_newest != nullptr && !g_armed) {
    for (std::size_t i = 0; i < kSignalCount; ++i) sigaction(kEndingSignals[i], nullptr, &g_found[i]);
    g_armed = true;
  }
  if (!g_armed) return;
  const bool end_on_ignored = ignored_signals_end_the_run();
  for (std::size_t i = 0; i < kSignalCount; ++i) {
    const bool ignored = !(g_found[i].sa_flags & SA_SIGINFO) && g_found[i].sa_handler == SIG_IGN;
    const bool catch_it = g_newest != nullptr && (!ignored || end_on_ignored);
    if (catch_it == g_caught[i]) continue;
    if (catch_it) {
      struct sigaction ours {};
      ours.sa_handler = on_ending_signal;
      ours.sa_mask = ending_signals();  // one handler at a time
      sigaction(kEndingSignals[i], &ours, nullptr);
    } else {
      sigaction(kEndingSignals[i], &g_found[i], nullptr);
    }
    g_caught[i] = catch_it;
  }
  if (g_newest == nullptr) g_armed = false;
}

void join(ExitRelease::Link& link) {
  SignalsHeld held;
  if (!g_exit_hook) g_exit_hook = std::atexit(at_exit) == 0;
  link.older = g_newest;
  if (g_newest != nullptr) g_newest->newer = &link;
  g_newest = &link;
  link.joined = true;
  place_handlers();
}

}  // namespace

ExitRelease::ExitRelease(ExitReleaseFunction release, void* data, IgnoredSignals ignored)
    : link_{release, data, ignored} {
  join(link_);
}

void ExitRelease::release_now() {
  SignalsHeld held;
  if (!link_.joined) return;
  if (!link_.ran) {
    link_.ran = true;
    link_.release(link_.data);
  }
  if (link_.newer != nullptr) link_.newer->older = link_.older;
  if (link_.older != nullptr) link_.older->newer = link_.newer;
  if (g_newest == &link_) g_newest = link_.older;
  link_.joined = false;
  place_handlers();
}

void release_on_every_way_out(ExitReleaseFunction release, void* data, IgnoredSignals ignored) {
  new ExitRelease(release, data, ignored);  // never let go: it stays in the chain until the process ends
}

SignalsHeld::SignalsHeld() {
  const sigset_t set = ending_signals();
  sigprocmask(SIG_BLOCK, &set, &previous_);
}

SignalsHeld::~SignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace vornax
