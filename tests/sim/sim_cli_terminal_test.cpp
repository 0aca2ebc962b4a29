// vornax-sim at an operator's terminal (a pseudo-terminal): the banner's
// colours are put back however the run ends, and a run into a file or a pipe
// holds no terminal control at all.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "sim/sim_cli_process.h"
#include "tests/support/case_name.h"

namespace vornax::sim {
namespace {

using test::ScratchDir;

constexpr const char* kBannerColours = "\x1b[0;37;40m\x1b[2J\x1b[H";
constexpr const char* kDefaultColours = "\x1b[0m";
constexpr const char* kKeyAwaited = "-- More --";

// vornax-sim on the slave side of a pseudo-terminal (standard input, output
// and error), run in `dir`. When `signal_number` is not 0 it is sent once the
// first help page waits for a key.
struct TerminalRun {
  std::string screen;  // everything the terminal received
  int status = 0;
};

TerminalRun run_on_terminal(const ScratchDir& dir, std::vector<std::string> args, int signal_number) {
  args.insert(args.begin(), VORNAX_SIM_PATH);
  TerminalRun run;
  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    const rlimit no_core{0, 0};  // SIGQUIT would dump core
    ::setrlimit(RLIMIT_CORE, &no_core);
    if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  EXPECT_GT(pid, 0);
  if (pid <= 0) return run;
  bool signalled = false;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, 100) == 1) {
      char buffer[4096];
      const ssize_t got = ::read(master, buffer, sizeof buffer);
      if (got <= 0) break;  // EIO: the program and its terminal are gone
      run.screen.append(buffer, static_cast<size_t>(got));
    }
    if (signal_number != 0 && !signalled && run.screen.find(kKeyAwaited) != std::string::npos) {
      ::kill(pid, signal_number);
      signalled = true;
    }
    if (std::chrono::steady_clock::now() > give_up) {
      ADD_FAILURE() << "still running; the terminal shows:\n" << run.screen;
      ::kill(pid, SIGKILL);
      break;
    }
  }
  ::close(master);
  ::waitpid(pid, &run.status, 0);
  return run;
}

struct WayOut {
  const char* name;
  std::vector<std::string> args;
  int code;           // the exit code; unused when ended by a signal
  int signal_number;  // sent while a key is awaited; 0: none
};

void PrintTo(const WayOut& w, std::ostream* os) { *os << w.name; }

class ColoursPutBack : public ::testing::TestWithParam<WayOut> {};

TEST_P(ColoursPutBack, AfterTheBannerOnEveryWayOut) {
  const WayOut& w = GetParam();
  ScratchDir dir;
  const TerminalRun run = run_on_terminal(dir, w.args, w.signal_number);
  ASSERT_EQ(run.screen.find(kBannerColours), run.screen.find("\x1b")) << run.screen;
  EXPECT_TRUE(run.screen.ends_with(kDefaultColours)) << run.screen;
  if (w.signal_number != 0) {
    ASSERT_TRUE(WIFSIGNALED(run.status)) << run.status;
    EXPECT_EQ(WTERMSIG(run.status), w.signal_number);
  } else {
    ASSERT_TRUE(WIFEXITED(run.status)) << run.status;
    EXPECT_EQ(WEXITSTATUS(run.status), w.code);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ColoursPutBack,
    ::testing::Values(WayOut{"Listing", {}, 0, 0}, WayOut{"BadParameter", {"-nic=9"}, 3, 0},
                      WayOut{"StatsAfterTheRun", {"--stats", "-nic=1", "-rw", "3"}, 0, 0},
                      WayOut{"ExitCodeList", {"-exitcodes"}, 0, 0},
                      WayOut{"Interrupt", {"-?"}, 0, SIGINT}, WayOut{"Terminate", {"-?"}, 0, SIGTERM},
                      WayOut{"HangUp", {"-?"}, 0, SIGHUP}, WayOut{"Quit", {"-?"}, 0, SIGQUIT}),
    test::CaseName{});

// Before the banner nothing was changed, so nothing is put back.
TEST(SimCliTerminal, AMistakeBeforeTheBannerSendsNoTerminalControl) {
  ScratchDir dir;
  const TerminalRun run = run_on_terminal(dir, {"--bogus"}, 0);
  EXPECT_EQ(run.screen.find('\x1b'), std::string::npos) << run.screen;
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(WEXITSTATUS(run.status), 64);
}

TEST(SimCliTerminal, OutputIntoAFileHoldsNoTerminalControl) {
  ScratchDir dir;
  const auto r = cli::run_sim(dir, {"-nic=1", "-rw", "3"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << r.out;
}

}  // namespace
}  // namespace vornax::sim
