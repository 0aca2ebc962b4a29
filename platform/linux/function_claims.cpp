// Driver look-up, unbinding and binding again, and the command registers kept.
#include "platform/linux/function_claims.h"

#include <fcntl.h>

#include <algorithm>

#include "platform/linux/access_diagnosis.h"
#include "platform/linux/hardware_refusal.h"
#include "platform/linux/signal_release.h"

namespace vornax {
namespace {

constexpr uint64_t kCommandOffset = 0x04;
constexpr std::size_t kCommandBytes = 2;  // the command half only: status bits clear when written with ones
constexpr std::size_t kExpectedClaims = 64;  // room enough that claiming never moves the list

std::string interfaces_text(const std::vector<std::string>& names) {
  if (names.empty()) return "no network interface";
  std::string text = names.size() == 1 ? "network interface " : "network interfaces ";
  for (std::size_t i = 0; i < names.size(); ++i) text += (i ? ", " : "") + names[i];
  return text;
}

std::string driver_file(const std::string& driver, const char* file) {
  return std::string(kSysfsPciDrivers) + "/" + driver + "/" + file;
}

std::string bound_refusal(const std::string& address, const PciBinding& binding) {
  return refusal_message(
      "Access to adapter " + address, "driver",
      binding.driver + " is bound, " + interfaces_text(binding.interfaces),
      "The driver owns the adapter: it would drive the EEPROM register along with this tool, and would go on "
      "using the old MAC address. Unbind it (echo " + address + " > " + driver_file(binding.driver, "unbind") +
          "), or run vornax with --unbind, which unbinds it for the run and binds it again afterwards.");
}

}  // namespace

FunctionClaims::FunctionClaims(LinuxSystem& sys, SysfsPci& pci, bool unbind_allowed)
    : sys_(sys), pci_(pci), unbind_allowed_(unbind_allowed) {
  claims_.reserve(kExpectedClaims);
}

FunctionClaims::~FunctionClaims() {
  release();
  for (const Claim& claim : claims_)
    if (claim.config_fd >= 0) sys_.close(claim.config_fd);
}

void FunctionClaims::claim(const PciAddress& function) {
  auto known = [&](const Claim& c) { return c.function == function; };
  if (std::find_if(claims_.begin(), claims_.end(), known) != claims_.end()) return;
  Claim claim;
  claim.function = function;
  claim.address = function.text();
  PciBinding binding = pci_.binding(function);
  if (!binding.driver.empty()) {
    if (!unbind_allowed_) throw HardwareAccessRefused(bound_refusal(claim.address, binding));
    unbind(claim, binding);
  }
  claim.config_fd = sys_.open(function.path("config").c_str(), O_RDWR);
  if (claim.config_fd >= 0) {
    uint8_t bytes[kCommandBytes] = {};
    claim.command_known =
        sys_.pread(claim.config_fd, bytes, kCommandBytes, kCommandOffset) == static_cast<long>(kCommandBytes);
    claim.command = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
  }
  SignalsHeld held;  // a release from a signal handler sees the list whole
  claims_.push_back(std::move(claim));
}

void FunctionClaims::unbind(Claim& claim, const PciBinding& binding) {
  // Noted before the write: should the bind path be needed, it must be there.
  std::string unbind_path = driver_file(binding.driver, "unbind");
  int rc = sys_.write_small_file(unbind_path.c_str(), claim.address);
  if (rc != 0) {
    throw HardwareAccessRefused(refusal_message("Unbinding " + binding.driver + " from " + claim.address,
                                                "write " + unbind_path, error_text(-rc), permission_cause(sys_)));
  }
  claim.bind_path = driver_file(binding.driver, "bind");
  claim.bound_note = "vornax: " + claim.address + ": driver " + binding.driver + " bound again\n";
  claim.failed_note = "vornax: " + claim.address + ": the kernel did not bind driver " + binding.driver +
                      " again; bind it by hand: echo " + claim.address + " > " + claim.bind_path + "\n";
  sys_.write_stderr("vornax: " + claim.address + ": unbound driver " + binding.driver + " (" +
                    interfaces_text(binding.interfaces) + ") for this run\n");
}

void FunctionClaims::release() {
  if (released_) return;
  released_ = true;
  for (auto claim = claims_.rbegin(); claim != claims_.rend(); ++claim) {
    if (claim->command_known) {
      uint8_t now[kCommandBytes] = {};
      bool read = sys_.pread(claim->config_fd, now, kCommandBytes, kCommandOffset) == static_cast<long>(kCommandBytes);
      uint8_t found[kCommandBytes] = {static_cast<uint8_t>(claim->command), static_cast<uint8_t>(claim->command >> 8)};
      if (!read || now[0] != found[0] || now[1] != found[1])
        sys_.pwrite(claim->config_fd, found, kCommandBytes, kCommandOffset);
    }
    if (!claim->bind_path.empty()) {
      int rc = sys_.write_small_file(claim->bind_path.c_str(), claim->address);
      sys_.write_stderr(rc == 0 ? claim->bound_note : claim->failed_note);
    }
  }
}

}  // namespace vornax
