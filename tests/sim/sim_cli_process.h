// Running the vornax-sim executable as a child process in a scratch
// directory: its exit status, its standard output and its standard error.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"

#ifndef VORNAX_SIM_PATH
#error "VORNAX_SIM_PATH must name the vornax-sim executable"
#endif

namespace vornax::sim::cli {

// One vornax-sim process started in `dir` (or its subdirectory `subdir`)
// with stdin from /dev/null; its output goes to files in `dir` named after `tag`.
class SimProcess {
 public:
  SimProcess(const test::ScratchDir& dir, std::vector<std::string> args, const std::string& tag = "sim",
             const std::string& subdir = "")
      : out_(dir / (tag + ".out")), err_(dir / (tag + ".err")) {
    args.insert(args.begin(), VORNAX_SIM_PATH);
    const std::filesystem::path cwd = subdir.empty() ? dir.path() : dir / subdir;
    pid_ = ::fork();
    if (pid_ == 0) {
      if (::chdir(cwd.c_str()) != 0) ::_exit(126);
      const int in = ::open("/dev/null", O_RDONLY);
      const int out = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = ::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (in < 0 || out < 0 || err < 0) ::_exit(126);
      ::dup2(in, STDIN_FILENO);
      ::dup2(out, STDOUT_FILENO);
      ::dup2(err, STDERR_FILENO);
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
  }
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;
  ~SimProcess() { wait(); }

  // Waits for the end; returns the raw wait status.
  int wait() {
    if (pid_ > 0) {
      while (::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
      }
      pid_ = -1;
    }
    return status_;
  }
  // Sends a signal, as long as the process runs.
  void signal(int number) {
    if (running()) ::kill(pid_, number);
  }
  bool running() {
    if (pid_ <= 0) return false;
    if (::waitpid(pid_, &status_, WNOHANG) == pid_) pid_ = -1;
    return pid_ > 0;
  }
  // The exit code, or -signal when a signal ended it.
  int code() {
    const int s = wait();
    return WIFEXITED(s) ? WEXITSTATUS(s) : -WTERMSIG(s);
  }
  std::string out() { return test::read_file(out_); }
  std::string err() { return test::read_file(err_); }

 private:
  std::filesystem::path out_, err_;
  pid_t pid_ = -1;
  int status_ = 0;
};

// Runs to the end; returns the exit code (or -signal).
struct SimResult {
  int code;
  std::string out, err;
};
inline SimResult run_sim(const test::ScratchDir& dir, std::vector<std::string> args) {
  SimProcess p(dir, std::move(args));
  const int code = p.code();
  return {code, p.out(), p.err()};
}

// Holds the machine file's lock the way a run does.
class HeldLock {
 public:
  explicit HeldLock(const std::string& machine_file)
      : fd_(::open((machine_file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    if (fd_ < 0 || ::flock(fd_, LOCK_EX) != 0) std::abort();
  }
  ~HeldLock() { release(); }
  void release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

}  // namespace vornax::sim::cli
