// HardwareAccessRefused: the kernel or the machine will not let this process
// reach the ports or physical memory it needs. Carries the message for the
// operator and the process exit code; the vornax main catches it, prints the
// message and exits with the code.
#pragma once

#include <string>
#include <utility>

namespace vornax {

// One exit code for every refusal of hardware access; the utility's own exit
// codes are 0 to 10.
inline constexpr int kExitHardwareRefused = 12;

// Not derived from std::exception on purpose: nothing between the hardware
// access and main may swallow it with a catch of standard exceptions.
class HardwareAccessRefused {
 public:
  explicit HardwareAccessRefused(std::string message, int code = kExitHardwareRefused)
      : message_(std::move(message)), code_(code) {}
  const std::string& message() const { return message_; }
  int code() const { return code_; }

 private:
  std::string message_;
  int code_;
};

}  // namespace vornax
