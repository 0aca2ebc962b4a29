// A run with --unbind ended by a signal puts back what it took, in order: the
// EEPROM lines at rest, the command register as found, then the driver bound
// again, and the record in /run goes; then the process ends by that signal.
// Each case runs the utility over the fake kernel in a forked child, which
// sends itself the signal at the chosen instant; the fake kernel streams its
// events (the record written and removed, the unbinding, the binding with the
// part's lines and the command register as they were when the bind was
// written) through a pipe, so the parent sees their order and how the child
// ended.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "linux/kernel_run.h"

namespace vornax::test {
namespace {

const std::string kRecord = "/run/vornax/unbound-4242-777000";
constexpr int kSelectedWriteToStopAt = 40;  // well inside discovery's reading of adapter 1's EEPROM

struct ChildEnd {
  int signal = 0;  // the signal that ended the child, or 0
  int code = -1;   // its exit code when no signal ended it
  std::vector<std::string> events;
};

// Runs `-nic=1 -rw 3` with --unbind in a child, adapter 1 bound to nicdrv;
// `arrange` sets the instant at which the child signals itself.
ChildEnd run_in_child(const std::function<void(KernelRun&)>& arrange) {
  int pipe_fds[2];
  EXPECT_EQ(::pipe(pipe_fds), 0);
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipe_fds[0]);
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);  // SIGQUIT's default action would leave a core file
    KernelRun kernel(sample_bench());
    kernel.check_violations = false;  // a command cut short counts as one
    kernel.sys.bind(kFirstAdapter, "nicdrv", "eth0");
    kernel.sys.event_fd = pipe_fds[1];
    arrange(kernel);
    ::_exit(kernel.run({"-nic=1", "-rw", "3"}, /*unbind=*/true));
  }
  ::close(pipe_fds[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(got));
  ::close(pipe_fds[0]);
  ChildEnd end;
  int status = 0;
  EXPECT_EQ(::waitpid(pid, &status, 0), pid);
  if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
  if (WIFEXITED(status)) end.code = WEXITSTATUS(status);
  for (size_t at = 0, line_end; (line_end = text.find('\n', at)) != std::string::npos; at = line_end + 1)
    end.events.push_back(text.substr(at, line_end - at));
  return end;
}

struct Instant {
  const char* name;
  // Sets the signal to come at the instant; what the fake kernel shows up to it.
  std::function<void(KernelRun&, int signal)> arrange;
  std::vector<std::string> events_before;
};

void PrintTo(const Instant& c, std::ostream* out) { *out << c.name; }

const Instant kInstants[] = {
    {"RightAfterTheUnbinding",
     [](KernelRun& kernel, int signal) {
       kernel.sys.after_unbind = [signal](const PciAddress&) { ::kill(::getpid(), signal); };
     },
     {"write " + kRecord, "unbind 0000:00:03.0 nicdrv"}},
    {"WithTheEepromSelected",
     [](KernelRun& kernel, int signal) {
       kernel.sys.after_register_write = [&kernel, signal, writes = 0](const PciAddress& f, uint32_t value) mutable {
         if (f != kFirstAdapter || !(value & sim::EepromControlRegister::kSelect)) return;
         if (++writes != kSelectedWriteToStopAt) return;
         kernel.sys.event("signalled with " + kernel.sys.adapter_state(f));
         ::kill(::getpid(), signal);
       };
     },
     // The record gains the command register as found, then the register and its route.
     {"write " + kRecord, "unbind 0000:00:03.0 nicdrv", "write " + kRecord, "write " + kRecord,
      "signalled with select=1 clock=0 data-in=0 command=0x0007"}},
};

struct SignalCase {
  const char* name;
  int signal;
};

void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }

const SignalCase kSignals[] = {{"Sigint", SIGINT},   {"Sigterm", SIGTERM}, {"Sighup", SIGHUP},
                               {"Sigquit", SIGQUIT}, {"Sigpipe", SIGPIPE}};

class SignalledUnbindRun : public ::testing::TestWithParam<std::tuple<SignalCase, Instant>> {};

TEST_P(SignalledUnbindRun, PutsBackTheLinesTheCommandRegisterAndTheDriverThenEndsBySignal) {
  const auto& [signal, instant] = GetParam();
  const ChildEnd end = run_in_child([&](KernelRun& kernel) { instant.arrange(kernel, signal.signal); });

  EXPECT_EQ(end.signal, signal.signal) << "exit code " << end.code;
  std::vector<std::string> expected = instant.events_before;
  expected.push_back("bind 0000:00:03.0 nicdrv select=0 clock=0 data-in=0 command=0x0000");
  expected.push_back("remove " + kRecord);
  EXPECT_EQ(end.events, expected);
}

INSTANTIATE_TEST_SUITE_P(
    EveryCatchableSignal, SignalledUnbindRun, ::testing::Combine(::testing::ValuesIn(kSignals), ::testing::ValuesIn(kInstants)),
    [](const ::testing::TestParamInfo<std::tuple<SignalCase, Instant>>& info) {
      return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
    });

}  // namespace
}  // namespace vornax::test
