// The exit registry on its own: releases run newest first and each once, on
// exit() and on every ending signal, after which the process ends by that
// signal; an ignored signal stays ignored unless a release asks otherwise.
// Each case runs in a forked child whose releases write their letters to a
// pipe, so the parent sees their order and how the child ended.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>

#include "platform/exit_releases.h"
#include "tests/support/case_name.h"

namespace vornax {
namespace {

int g_notes_fd = -1;  // the child's end of the pipe

// A release: its letter, by write(2) alone as a signal handler allows.
void note(void* letter) {
  ssize_t ignored = ::write(g_notes_fd, static_cast<const char*>(letter), 1);
  (void)ignored;
}
void* letter(const char* text) { return const_cast<char*>(text); }

struct ChildEnd {
  std::string notes;
  int signal = 0;  // the signal that ended the child, or 0
  int code = -1;   // its exit code otherwise
};

ChildEnd run_in_child(const std::function<void()>& body) {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    const rlimit no_core{0, 0};  // SIGQUIT's default action would leave a core file
    ::setrlimit(RLIMIT_CORE, &no_core);
    g_notes_fd = fds[1];
    body();
    ::_exit(0);
  }
  ::close(fds[1]);
  ChildEnd end;
  char buffer[64];
  for (ssize_t got; (got = ::read(fds[0], buffer, sizeof buffer)) > 0;) end.notes.append(buffer, static_cast<size_t>(got));
  ::close(fds[0]);
  int status = 0;
  EXPECT_EQ(::waitpid(pid, &status, 0), pid);
  if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
  if (WIFEXITED(status)) end.code = WEXITSTATUS(status);
  return end;
}

struct WayOut {
  const char* name;
  int signal;  // raised to end the process; 0: exit(3)
};

class ExitReleases : public ::testing::TestWithParam<WayOut> {};

TEST_P(ExitReleases, RunNewestFirstEachOnceThenTheProcessEndsAsItWould) {
  const WayOut& way = GetParam();
  const ChildEnd end = run_in_child([&] {
    ExitRelease oldest(note, letter("A"));
    release_on_every_way_out(note, letter("P"));
    { ExitRelease scoped(note, letter("B")); }  // its owner lets go: runs now, and not again
    ExitRelease newest(note, letter("C"));
    ExitRelease early(note, letter("D"));
    early.release_now();
    if (way.signal != 0) std::raise(way.signal);
    std::exit(3);
  });
  EXPECT_EQ(end.notes, "BDCPA");
  EXPECT_EQ(end.signal, way.signal);
  EXPECT_EQ(end.code, way.signal != 0 ? -1 : 3);
}

INSTANTIATE_TEST_SUITE_P(EveryWayOut, ExitReleases,
                         ::testing::Values(WayOut{"Exit", 0}, WayOut{"Sigint", SIGINT}, WayOut{"Sigterm", SIGTERM},
                                           WayOut{"Sighup", SIGHUP}, WayOut{"Sigquit", SIGQUIT},
                                           WayOut{"Sigpipe", SIGPIPE}),
                         test::CaseName{});

// A signal that comes while the releases run at exit waits for them, then
// ends the process without running any of them again.
TEST(ExitReleasesAtExit, ASignalMeanwhileRunsNothingTwice) {
  const ChildEnd end = run_in_child([] {
    ExitRelease oldest(note, letter("A"));
    ExitRelease signalling([](void*) { std::raise(SIGTERM); }, nullptr);
    ExitRelease newest(note, letter("C"));
    std::exit(3);
  });
  EXPECT_EQ(end.notes, "CA");
  EXPECT_EQ(end.signal, SIGTERM);
}

struct IgnoredCase {
  const char* name;
  IgnoredSignals ignored;
  const char* notes;  // "I": the signal is ignored again once the release has left
  int signal;
};

class IgnoredSignal : public ::testing::TestWithParam<IgnoredCase> {};

TEST_P(IgnoredSignal, EndsTheRunOnlyWhenAReleaseAsks) {
  const IgnoredCase& c = GetParam();
  const ChildEnd end = run_in_child([&] {
    std::signal(SIGHUP, SIG_IGN);
    { ExitRelease release(note, letter("X"), c.ignored); std::raise(SIGHUP); }
    struct sigaction now {};
    sigaction(SIGHUP, nullptr, &now);
    if (now.sa_handler == SIG_IGN) note(letter("I"));
  });
  EXPECT_EQ(end.notes, c.notes);
  EXPECT_EQ(end.signal, c.signal);
}

INSTANTIATE_TEST_SUITE_P(
    StartedIgnored, IgnoredSignal,
    ::testing::Values(IgnoredCase{"StaysIgnored", IgnoredSignals::kStayIgnored, "XI", 0},
                      IgnoredCase{"EndsTheRun", IgnoredSignals::kEndTheRun, "X", SIGHUP}),
    test::CaseName{});

}  // namespace
}  // namespace vornax
