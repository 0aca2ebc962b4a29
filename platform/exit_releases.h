// What the program must put back on its way out (drivers it unbound, the
// terminal's line mode, the terminal's colours), in one registry. Each resource
// joins where it is taken, with a release function and the data it needs,
// prepared beforehand. Every release runs once, the newest first: when its
// owner lets go, when the process ends by returning from main or by exit(),
// or when SIGINT, SIGTERM, SIGHUP, SIGQUIT or SIGPIPE (a reader of standard
// output that went away) ends it; after a signal's releases the process ends
// by that same signal, as it would have without them.
#pragma once

#include <csignal>

namespace vornax {

// A release may run inside a signal handler: it makes only async-signal-safe
// system calls on data prepared beforehand (no allocation, no stdio) and
// leaves errno as it found it.
using ExitReleaseFunction = void (*)(void* data);

// What a signal the process was started with ignored does while a release is
// registered.
enum class IgnoredSignals {
  kStayIgnored,  // it stays ignored: a run under nohup goes on
  kEndTheRun,    // it ends the run like any other (a parent that ignores interrupts
                 // must not make hardware work impossible to stop)
};

// A release held for a scope: joins on construction. The destructor, or
// release_now() before it, runs the release unless a way out already did,
// and leaves the registry.
class ExitRelease {
 public:
  ExitRelease(ExitReleaseFunction release, void* data, IgnoredSignals ignored = IgnoredSignals::kStayIgnored);
  ~ExitRelease() { release_now(); }
  ExitRelease(const ExitRelease&) = delete;
  ExitRelease& operator=(const ExitRelease&) = delete;

  void release_now();

  // The registry's chain, oldest to newest; read by the signal handler.
  struct Link {
    ExitReleaseFunction release;
    void* data;
    IgnoredSignals ignored;
    bool ran = false;
    bool joined = false;
    Link* older = nullptr;
    Link* newer = nullptr;
  };

 private:
  Link link_;
};

// Joins for the rest of the process: the release runs on its way out.
void release_on_every_way_out(ExitReleaseFunction release, void* data,
                              IgnoredSignals ignored = IgnoredSignals::kStayIgnored);

// Holds the ending signals back for a scope, so that data a release reads is
// never seen half changed (and a release begun is never cut in two).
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
