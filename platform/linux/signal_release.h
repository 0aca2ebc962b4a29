// Cleanup that also runs when the operator interrupts the run: while a
// SignalRelease lives, SIGINT, SIGTERM and SIGHUP call its release function,
// then end the process by the same signal, as it would have ended without us.
#pragma once

#include <csignal>

namespace vornax {

// The release function runs inside a signal handler: it may only make system
// calls on data prepared beforehand (no allocation, no stdio).
class SignalRelease {
 public:
  using Release = void (*)(void* context);
  SignalRelease(Release release, void* context);
  ~SignalRelease();
  SignalRelease(const SignalRelease&) = delete;
  SignalRelease& operator=(const SignalRelease&) = delete;
};

// Holds the signals back for a scope, so that the data a release function
// reads is never seen half changed.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace vornax
