// Driver look-up, unbinding and binding again, the record in /run, the
// command registers kept and the EEPROM lines put at rest.
#include "platform/linux/function_claims.h"

#include <fcntl.h>

#include <algorithm>

#include "platform/linux/access_diagnosis.h"
#include "platform/linux/hardware_refusal.h"
#include "platform/pc_hardware.h"

namespace vornax {
namespace {

// Keeps what is needed to undo the run's effect on each PCI function, from its claim to its
// release. claim lists the function, unbinds its driver where allowed and saves the command
// register; note_register adds the route to the register whose lines must be rested. put_back
// undoes this from the newest claim to the oldest, started by the destructor or the exit registry,
// possibly inside a signal handler. For that reason the entries in claims_ are changed only while
// signals are held.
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

FunctionClaims::FunctionClaims(LinuxSystem& sys, SysfsPci& pci, bool unbind_allowed, std::string record_directory)
    : sys_(sys),
      pci_(pci),
      unbind_allowed_(unbind_allowed),
      record_file_(sys, std::move(record_directory)),
      on_way_out_(release, this, IgnoredSignals::kEndTheRun) {
  claims_.reserve(kExpectedClaims);
}

FunctionClaims::~FunctionClaims() {
  on_way_out_.release_now();  // while the configuration files are open
  for (const Claim& claim : claims_)
    if (claim.config_fd >= 0) sys_.close(claim.config_fd);
}

// The pointer leads into claims_ and is good only as long as the list does not move.
FunctionClaims::Claim* FunctionClaims::find(const PciAddress& function) {
  auto known = [&](const Claim& c) { return c.function == function; };
  auto at = std::find_if(claims_.begin(), claims_.end(), known);
  return at == claims_.end() ? nullptr : &*at;
}

// Null for a function whose driver was not unbound, since only unbind adds entries; the record
// file is therefore rewritten only for unbound functions.
RecordedFunction* FunctionClaims::recorded(const PciAddress& function) {
  for (RecordedFunction& f : record_.functions)
    if (f.function == function) return &f;
  return nullptr;
}

// The driver check comes before anything is opened or listed, so a refusal leaves nothing to undo.
// The entry is listed before the unbinding so that a release can find it, and the command register
// is read after it, since unbinding may change that register. A second claim of the same function
// returns at once.
void FunctionClaims::claim(const PciAddress& function) {
  if (find(function) != nullptr) return;
  Claim claim;
  claim.function = function;
  claim.address = function.text();
  PciBinding binding = pci_.binding(function);
  if (!binding.driver.empty() && !unbind_allowed_) throw HardwareAccessRefused(bound_refusal(claim.address, binding));
  // A failed open is not reported here: config_fd stays negative, read_command returns early, and
  // put_back leaves the command register alone.
  claim.config_fd = sys_.open(function.path("config").c_str(), O_RDWR);
  {
    SignalsHeld held;  // a release from a signal handler sees the list whole
    claims_.push_back(std::move(claim));
  }
  Claim& claimed = claims_.back();
  if (!binding.driver.empty()) unbind(claimed, binding);
  read_command(claimed);
}

// The record is written before the driver is unbound; if that fails, the exception leaves the
// driver bound and bind_path empty. The path and both notes are built in advance and then moved
// in, so that put_back has no strings to build.
void FunctionClaims::unbind(Claim& claim, const PciBinding& binding) {
  record_.functions.push_back({claim.function, binding.driver, {}, {}});
  write_record("Unbinding " + binding.driver + " from " + claim.address);
  const std::string unbind_path = driver_file(binding.driver, "unbind");
  std::string bind_path = driver_file(binding.driver, "bind");
  std::string bound_note = "vornax: " + claim.address + ": driver " + binding.driver + " bound again\n";
  std::string failed_note = "vornax: " + claim.address + ": the kernel did not bind driver " + binding.driver +
                            " again; bind it by hand: echo " + claim.address + " > " + bind_path + "\n";
  int rc = 0;
  {
    // From the unbinding on, a release must bind it again: the bind path is
    // in place before the write, and a signal meanwhile waits for its outcome.
    SignalsHeld held;
    claim.bind_path = std::move(bind_path);
    claim.bound_note = std::move(bound_note);
    claim.failed_note = std::move(failed_note);
    rc = sys_.write_small_file(unbind_path.c_str(), claim.address);
    // The driver is still bound, so put_back must not bind it again.
    if (rc != 0) claim.bind_path.clear();
  }
  if (rc != 0) {
    throw HardwareAccessRefused(refusal_message("Unbinding " + binding.driver + " from " + claim.address,
                                                "write " + unbind_path, error_text(-rc), permission_cause(sys_)));
  }
  sys_.write_stderr("vornax: " + claim.address + ": unbound driver " + binding.driver + " (" +
                    interfaces_text(binding.interfaces) + ") for this run\n");
}

void FunctionClaims::read_command(Claim& claim) {
  if (claim.config_fd < 0) return;
  uint8_t bytes[kPciCommandBytes] = {};
  // A short or failed read leaves command_known false, so no made-up value is ever written back.
  if (sys_.pread(claim.config_fd, bytes, kPciCommandBytes, kPciCommandOffset) != static_cast<long>(kPciCommandBytes)) return;
  // Configuration space is little-endian: bytes 07 01 give 0x0107.
  const uint16_t command = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
  if (RecordedFunction* entry = recorded(claim.function)) {
    entry->command = command;
    write_record("Access to adapter " + claim.address);
  }
  SignalsHeld held;
  claim.command = command;
  claim.command_known = true;
}

void FunctionClaims::note_register(const PciAddress& function, const RegisterPlace& place,
                                   std::unique_ptr<RegisterRoute> route) {
  Claim* claim = find(function);
  // The first route wins, and one handed in later is simply destroyed. place_noted stays true
  // after rest_registers drops the route, so a function never gets a second one.
  if (claim == nullptr || claim->place_noted) return;
  if (RecordedFunction* entry = recorded(function)) {
    entry->place = place;
    write_record("Register access to " + claim->address);
  }
  SignalsHeld held;
  claim->route = std::move(route);
  claim->place_noted = true;
}

void FunctionClaims::write_record(const std::string& what) {
  std::string failure;
  bool written = false;
  {
    SignalsHeld held;  // never cut short by our own release, which removes it
    written = record_file_.write(record_, failure);
  }
  if (!written) {
    // The text is split at its first ": ", so "open x: y" becomes the step "open x" and the error
    // "y".
    const std::size_t colon = failure.find(": ");
    throw HardwareAccessRefused(refusal_message(
        what, failure.substr(0, colon), failure.substr(colon + 2),
        std::string("vornax keeps a record of the drivers it unbinds in ") + kUnbindRecordDirectory +
            ", so that the next run binds them again should this one be killed. Make /run a writable tmpfs "
            "(mount -t tmpfs tmpfs /run), as the system's start-up normally does, and run again."));
  }
}

// Dropping the route makes put_back skip this step later, when the ports or mappings behind it may
// be closed. Signals are held so that a release cannot fall between the resting and the dropping.
void FunctionClaims::rest_registers() {
  SignalsHeld held;
  for (auto claim = claims_.rbegin(); claim != claims_.rend(); ++claim) {
    if (!claim->route) continue;
    put_lines_at_rest(*claim->route);
    claim->route.reset();
  }
}

// No step stops the ones after it: the result of the command write is not looked at, and a failed
// binding only changes the note that is printed.
void FunctionClaims::put_back() {
  for (auto claim = claims_.rbegin(); claim != claims_.rend(); ++claim) {
    if (claim->route) put_lines_at_rest(*claim->route);
    if (claim->command_known) {
      uint8_t now[kPciCommandBytes] = {};
      bool read = sys_.pread(claim->config_fd, now, kPciCommandBytes, kPciCommandOffset) == static_cast<long>(kPciCommandBytes);
      uint8_t found[kPciCommandBytes] = {static_cast<uint8_t>(claim->command), static_cast<uint8_t>(claim->command >> 8)};
      // Written only when the register differs or could not be read. If 0x0007 was found at the
      // start and 0x0003 is there now, bytes 07 00 go back.
      if (!read || now[0] != found[0] || now[1] != found[1])
        sys_.pwrite(claim->config_fd, found, kPciCommandBytes, kPciCommandOffset);
    }
    if (!claim->bind_path.empty()) {
      int rc = sys_.write_small_file(claim->bind_path.c_str(), claim->address);
      sys_.write_stderr(rc == 0 ? claim->bound_note : claim->failed_note);
    }
  }
  // Removed last, so that a run killed during the loop still leaves its record for the next one.
  record_file_.remove();
}

}  // namespace vornax
