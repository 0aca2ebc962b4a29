// Cleanup that also runs when the run is ended from outside: while a
// SignalRelease lives, SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGPIPE (a reader
// of standard output that went away) call its release function, then end the
// process by the same signal, as it would have ended without us. They are
// caught whatever the process was started with: a quit request or a signal
// the parent had set to be ignored ends the run like an interrupt.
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
