// The handlers behind SignalRelease: one release at a time, run at most once.
#include "platform/linux/signal_release.h"

#include <csignal>

namespace vornax {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

SignalRelease::Release g_release = nullptr;
void* g_context = nullptr;
struct sigaction g_previous[sizeof kSignals / sizeof kSignals[0]];

void on_signal(int signal) {
  SignalRelease::Release release = g_release;
  // Cleared before the call, so that the release cannot be started a second time.
  g_release = nullptr;
  if (release != nullptr) release(g_context);
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  sigaction(signal, &plain, nullptr);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, signal);
  // The signal being handled is blocked until the handler returns. With the default action
  // restored and the signal unblocked, raise ends the process here, and the parent sees the true
  // signal as the cause.
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  raise(signal);
}

sigset_t release_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kSignals) sigaddset(&set, signal);
  return set;
}

}  // namespace

SignalRelease::SignalRelease(Release release, void* context) {
  // A signal that arrives during the setup stays pending until this scope ends, so the handler
  // finds the function and its context both set. The globals hold one release, so two objects must
  // not overlap.
  SignalsHeld held;
  g_release = release;
  g_context = context;
  struct sigaction action {};
  action.sa_handler = on_signal;
  action.sa_mask = release_signals();  // one handler at a time
  for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) sigaction(kSignals[i], &action, &g_previous[i]);
}

SignalRelease::~SignalRelease() {
  SignalsHeld held;
  // The old actions return before the globals are cleared. Leaving the scope normally does not
  // call the release function.
  for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) sigaction(kSignals[i], &g_previous[i], nullptr);
  g_release = nullptr;
  g_context = nullptr;
}

SignalsHeld::SignalsHeld() {
  sigset_t set = release_signals();
  sigprocmask(SIG_BLOCK, &set, &previous_);
}

// Restores the saved mask rather than unblocking the set, so an inner hold does not end an outer
// one.
SignalsHeld::~SignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace vornax
