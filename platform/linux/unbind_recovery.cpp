// Reading the records in /run and putting back what their runs took.
#include "platform/linux/unbind_recovery.h"

#include <fcntl.h>
#include <sys/mman.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "platform/linux/access_diagnosis.h"
#include "platform/linux/dev_mem_memory.h"
#include "platform/linux/hardware_refusal.h"
#include "platform/linux/linux_ports.h"
#include "platform/linux/register_route.h"
#include "platform/linux/sysfs_pci.h"
#include "platform/pc_hardware.h"

namespace vornax {
namespace {

// Undoes what ended runs left behind, one record file at a time. rebind_left_drivers picks and
// sorts the record names, returns early when there are none or /proc is unreadable, and hands each
// path to a single Recovery. Its take decides whether a record may be acted on, and put_back
// handles one function: EEPROM lines at rest by the recorded method, then the command register,
// then the driver. The counts gather in outcome_, returned at the end.
bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The lines at rest through the resource file of the region that holds the
// register, as the kernel method reaches it. Throws HardwareAccessRefused.
void rest_through_resource(LinuxSystem& sys, SysfsPci& pci, const PciAddress& function, const RegisterPlace& place) {
  const bool io = place.space == RegisterSpace::kIo;
  std::optional<PciRegion> region;
  // The region's kind must match the recorded space too, so a memory region whose range happens to
  // include the port number is not taken.
  for (const PciRegion& r : pci.regions(function))
    if ((io ? r.is_io() : r.is_memory()) && r.holds(place.address, place.width)) region = r;
  const std::string what = "Register access to " + function.text();
  if (!region)
    throw HardwareAccessRefused(refusal_message(what, "sysfs", "no region of the function holds the recorded register",
                                                "The regions changed since the record was made. Look at lspci -v."));
  const std::string path = function.path("resource" + std::to_string(region->bar));
  const int fd = sys.open(path.c_str(), O_RDWR | O_SYNC);
  if (fd < 0) throw HardwareAccessRefused(refusal_message(what, "open " + path, error_text(-fd), permission_cause(sys)));
  // The resource file begins at the region's first byte: a register at 0xE00E in a region from
  // 0xE000 is at offset 0x0E.
  const uint64_t offset = place.address - region->start;
  if (io) {
    ResourceFileRoute route(sys, fd, offset, place.width);
    put_lines_at_rest(route);
  } else {
    // mmap takes only page-aligned file offsets, so the mapping runs from the page of the
    // register's first byte through the page of its last. With 4096-byte pages and width 2, offset
    // 0x100E gives page 0x1000 and size 0x1000; offset 0x0FFF gives page 0 and size 0x2000.
    const uint64_t page = offset & ~(kPageSize - 1);
    const uint64_t size = ((offset + place.width - 1) & ~(kPageSize - 1)) + kPageSize - page;
    MapResult map = sys.mmap(size, PROT_READ | PROT_WRITE, fd, page);
    if (map.address == nullptr) {
      // The throw skips the close at the end of the function, so the descriptor is closed here.
      sys.close(fd);
      throw HardwareAccessRefused(
          refusal_message(what, "mmap " + path, error_text(map.error), permission_cause(sys)));
    }
    MappedRoute route(sys, static_cast<volatile uint8_t*>(map.address) + (offset - page), place.width);
    put_lines_at_rest(route);
    sys.munmap(map.address, size);
  }
  sys.close(fd);
}

// The lines at rest through ports or /dev/mem, as the direct method reaches them.
void rest_directly(LinuxSystem& sys, PortInstructions& cpu, const RegisterPlace& place) {
  if (place.space == RegisterSpace::kIo) {
    LinuxPorts ports(sys, cpu);
    const uint16_t port = static_cast<uint16_t>(place.address);
    ports.prepare(port, place.width);
    PortRoute route(ports, port, place.width);
    put_lines_at_rest(route);
  } else {
    DevMemMemory memory(sys);
    const uint32_t address = static_cast<uint32_t>(place.address);
    memory.map_register(address, place.width);
    MemoryRoute route(memory, address, place.width);
    put_lines_at_rest(route);
  }
}

// Writes just the two command bytes, low byte first: 0x0107 goes out as 07 01. A wider write would
// reach the status register, where ones clear bits. If the config file cannot be opened, the
// caller still goes on to bind the driver.
void restore_command(LinuxSystem& sys, const PciAddress& function, uint16_t command) {
  const int fd = sys.open(function.path("config").c_str(), O_RDWR);
  if (fd < 0) return;
  const uint8_t bytes[kPciCommandBytes] = {static_cast<uint8_t>(command), static_cast<uint8_t>(command >> 8)};
  sys.pwrite(fd, bytes, kPciCommandBytes, kPciCommandOffset);
  sys.close(fd);
}

class Recovery {
 public:
  Recovery(LinuxSystem& sys, PortInstructions& cpu, bool tell_all) : sys_(sys), cpu_(cpu), pci_(sys), tell_all_(tell_all) {
    pci_.load();
  }

  // A file that cannot be read or parsed, or whose process still runs, stays in place. Otherwise
  // each function is tried and the record is removed, whatever came of each.
  void take(const std::string& path) {
    FileText text = sys_.read_small_file(path.c_str());
    if (!text.ok) return;  // gone meanwhile: its run ended, or another run took it
    std::optional<UnbindRecord> record = parse_record(text.text);
    if (!record) {
      sys_.write_stderr("vornax: " + path + " is not a record vornax can read; left as it is\n");
      return;
    }
    if (still_runs(sys_, record->process)) {
      ++outcome_.still_running;
      if (tell_all_) {
        for (const RecordedFunction& f : record->functions)
          sys_.write_stderr(format_text("vornax: %s: left unbound: vornax process %ld, which unbound driver %s, "
                                        "still runs\n",
                                        f.function.text().c_str(), record->process.pid, f.driver.c_str()));
      }
      return;
    }
    // Last unbound, first bound: A, B, C are put back as C, B, A. The record goes only after the
    // loop, so if this run is killed midway a later one finds it again, and put_back passes over
    // functions that already have a driver.
    for (auto f = record->functions.rbegin(); f != record->functions.rend(); ++f) put_back(*f, record->process.pid);
    sys_.remove_file(path.c_str());
    sys_.remove_file((path + kTemporarySuffix).c_str());  // a rewrite the kill cut short
  }

  const RebindOutcome& outcome() const { return outcome_; }

 private:
  void put_back(const RecordedFunction& f, long pid) {
    const std::string address = f.function.text();
    if (!pci_.listed(f.function)) {
      sys_.write_stderr("vornax: " + address + ": not on the bus any more; driver " + f.driver + " not bound again\n");
      return;
    }
    // Checked before any register is touched, since changing the EEPROM lines or the command
    // register would disturb a driver at work. Such a function adds to neither count.
    const std::string now = pci_.binding(f.function).driver;
    if (!now.empty()) {
      sys_.write_stderr("vornax: " + address + ": driver " + now + " is bound already; left as it is\n");
      return;
    }
    // Without a recorded place this step is skipped. A refusal is told but does not stop the rest:
    // the bind is still tried.
    if (f.place) {
      try {
        if (f.place->method == RegisterMethod::kKernel)
          rest_through_resource(sys_, pci_, f.function, *f.place);
        else
          rest_directly(sys_, cpu_, *f.place);
      } catch (const HardwareAccessRefused& refusal) {
        sys_.write_stderr("vornax: " + address + ": the EEPROM lines could not be put at rest: " + refusal.message());
      }
    }
    // After the lines, not before: the recorded command may have I/O or memory decoding off, and
    // the register could then no longer be reached.
    if (f.command) restore_command(sys_, f.function, *f.command);
    const std::string bind_path = std::string(kSysfsPciDrivers) + "/" + f.driver + "/bind";
    if (sys_.write_small_file(bind_path.c_str(), address) == 0) {
      ++outcome_.bound_again;
      sys_.write_stderr(format_text("vornax: %s: driver %s bound again; vornax process %ld unbound it and ended "
                                    "without binding it again\n",
                                    address.c_str(), f.driver.c_str(), pid));
    } else {
      ++outcome_.not_bound;
      sys_.write_stderr(format_text("vornax: %s: vornax process %ld unbound driver %s and ended without binding it "
                                    "again, and the kernel did not bind it now; bind it by hand: echo %s > %s\n",
                                    address.c_str(), pid, f.driver.c_str(), address.c_str(), bind_path.c_str()));
    }
  }

  LinuxSystem& sys_;
  PortInstructions& cpu_;
  SysfsPci pci_;
  bool tell_all_;
  RebindOutcome outcome_;
};

}  // namespace

RebindOutcome rebind_left_drivers(LinuxSystem& sys, PortInstructions& cpu, bool tell_all, const std::string& directory) {
  DirectoryList list = sys.list_directory(directory.c_str());
  std::vector<std::string> records;
  if (list.ok) {
    // Takes a name such as unbound-812-4400 but not unbound-812-4400.tmp, which may hold only part
    // of a record.
    for (const std::string& name : list.names)
      if (name.rfind(kUnbindRecordPrefix, 0) == 0 && !ends_with(name, kTemporarySuffix)) records.push_back(name);
  }
  // Makes the order repeatable, since a directory lists names in no fixed order. It goes by text:
  // unbound-1000-5 comes before unbound-999-5.
  std::sort(records.begin(), records.end());
  if (records.empty()) {
    if (tell_all) sys.write_stderr("vornax: no driver was left unbound by an earlier run\n");
    return {};
  }
  if (!own_process(sys)) {
    // Without /proc no run can be told apart from a dead one.
    sys.write_stderr("vornax: /proc cannot be read, so the records in " + directory +
                     " of drivers left unbound are left as they are\n");
    return {};
  }
  Recovery recovery(sys, cpu, tell_all);
  for (const std::string& name : records) recovery.take(directory + "/" + name);
  return recovery.outcome();
}

}  // namespace vornax
