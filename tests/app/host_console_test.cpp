// The host console on a pipe (as in a script) and on a pseudo-terminal (as at
// an operator's screen): what reaches the output, how keys are taken, and that
// the terminal gets its line mode back.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/host_console.h"

namespace vornax {
namespace {

// Everything that can be read from fd right now (waiting at most wait_ms for the first byte).
std::string read_available(int fd, int wait_ms = 0) {
  std::string text;
  pollfd p{fd, POLLIN, 0};
  while (poll(&p, 1, text.empty() ? wait_ms : 0) == 1 && (p.revents & POLLIN) != 0) {
    char buffer[256];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) break;
    text.append(buffer, static_cast<size_t>(got));
  }
  return text;
}

class Pipe {
 public:
  Pipe() { EXPECT_EQ(pipe(fds_), 0); }
  ~Pipe() {
    close_write();
    if (fds_[0] >= 0) close(fds_[0]);
  }
  int read_fd() const { return fds_[0]; }
  int write_fd() const { return fds_[1]; }
  void close_write() {
    if (fds_[1] >= 0) close(fds_[1]);
    fds_[1] = -1;
  }
  // The write end as a fully buffered stream, as stdout is when redirected.
  std::FILE* release_write_as_stream() {
    std::FILE* stream = fdopen(fds_[1], "w");
    fds_[1] = -1;
    return stream;
  }

 private:
  int fds_[2] = {-1, -1};
};

TEST(HostConsoleOnPipes, ShowsOpenLinesAtOnceAndNoScreenControl) {
  Pipe screen;
  Pipe keyboard;
  std::FILE* out = screen.release_write_as_stream();
  HostConsole console(out, keyboard.read_fd());

  console.clear_screen();
  console.write(" 1  Updating checksum...");
  EXPECT_EQ(read_available(screen.read_fd()), " 1  Updating checksum...");
  console.write("Done.\n");
  std::fflush(out);
  EXPECT_EQ(read_available(screen.read_fd()), "Done.\n");
  std::fclose(out);
}

TEST(HostConsoleOnPipes, ReadKeyTakesOneByteAndEndOfInputCountsAsAKey) {
  Pipe screen;
  Pipe keyboard;
  std::FILE* out = screen.release_write_as_stream();
  HostConsole console(out, keyboard.read_fd());
  ASSERT_EQ(write(keyboard.write_fd(), "ab", 2), 2);

  EXPECT_FALSE(console.key_available()) << "not a terminal";
  console.read_key();
  EXPECT_EQ(read_available(keyboard.read_fd()), "b");
  keyboard.close_write();
  console.read_key();  // returns at end of input instead of waiting
  std::fclose(out);
}

// A pseudo-terminal pair: the program's side (slave) and the operator's (master).
class PseudoTerminal : public testing::Test {
 protected:
  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave_, 0);
    out_ = fdopen(dup(slave_), "w");
    ASSERT_NE(out_, nullptr);
    console_ = std::make_unique<HostConsole>(out_, slave_);
  }
  void TearDown() override {
    console_.reset();
    if (out_ != nullptr) std::fclose(out_);
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }

  tcflag_t local_modes() const {
    termios state{};
    EXPECT_EQ(tcgetattr(slave_, &state), 0);
    return state.c_lflag;
  }
  void type(const std::string& keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  int master_ = -1;
  int slave_ = -1;
  std::FILE* out_ = nullptr;
  std::unique_ptr<HostConsole> console_;
};

TEST_F(PseudoTerminal, ClearScreenIsLightGreyOnBlackClearAndHome) {
  console_->clear_screen();
  EXPECT_EQ(read_available(master_, 5000), "\x1b[0;37;40m\x1b[2J\x1b[H");
}

TEST_F(PseudoTerminal, ReadKeyWaitsForOneKeyWithoutEchoThenRestoresLineMode) {
  const tcflag_t before = local_modes();
  ASSERT_NE(before & ICANON, 0u);
  ASSERT_NE(before & ECHO, 0u);

  std::thread waiting([&] { console_->read_key(); });
  // Type only once the terminal is out of line mode, so an echo would show.
  for (int i = 0; i < 5000 && (local_modes() & ICANON) != 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  type("k");  // no Enter: one key is enough
  waiting.join();

  EXPECT_EQ(read_available(master_), "") << "the key must not be echoed";
  EXPECT_EQ(local_modes(), before);
}

TEST_F(PseudoTerminal, KeyPollConsumesNothingAndAMultiByteKeyIsOneKey) {
  EXPECT_FALSE(console_->key_available());
  type("\x1b[A");  // cursor up: three bytes, one key
  console_->read_key();
  EXPECT_FALSE(console_->key_available()) << "the rest of the sequence was left for the next wait";

  type("z");  // without Enter
  EXPECT_TRUE(console_->key_available());
  EXPECT_TRUE(console_->key_available());
  console_->read_key();
  EXPECT_FALSE(console_->key_available());
}

// A signal that ends the program while it waits for a key puts the terminal
// back in line mode first, then ends it as that signal would have.
class PseudoTerminalSignals : public PseudoTerminal, public testing::WithParamInterface<int> {};

TEST_P(PseudoTerminalSignals, EndTheWaitWithTheTerminalInLineMode) {
  const tcflag_t before = local_modes();
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    console_->read_key();
    _exit(0);
  }
  for (int i = 0; i < 5000 && (local_modes() & ICANON) != 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(local_modes() & ICANON, 0u) << "the wait never began";
  kill(child, GetParam());
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == GetParam()) << status;
  EXPECT_EQ(local_modes(), before);
}

INSTANTIATE_TEST_SUITE_P(Terminating, PseudoTerminalSignals, testing::Values(SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE),
                         [](const testing::TestParamInfo<int>& info) { return std::string(sigabbrev_np(info.param)); });

}  // namespace
}  // namespace vornax
