// A fake Linux kernel whose sysfs serves the simulated PC's PCI functions: the
// device directory, each function's config file (the function's configuration
// space), its resource file (regions from its BARs) and resourceN files (the
// region's registers on the simulated bus, read and written by pread/pwrite or
// through a mapping), the driver link and the network interfaces, and the
// drivers' bind and unbind files; /dev/mem maps the simulated bus's memory.
// It keeps a list of events (unbinding, binding with the adapter's EEPROM
// lines and command register as they are at that instant, files written and
// removed), which it can also stream as lines to a file descriptor (a pipe
// from a forked child), and can act at chosen instants. Everything else is
// FakeLinuxSystem's.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "linux/fake_linux_system.h"
#include "platform/linux/dev_mem_memory.h"
#include "platform/linux/port_instructions.h"
#include "platform/linux/sysfs_pci.h"
#include "programs/vornax-sim/sim_machine.h"

namespace vornax::test {

class SimKernel : public FakeLinuxSystem {
 public:
  // Region sizes the simulated adapters decode (one register in each).
  static constexpr uint64_t kIoRegionSize = 0x40;
  static constexpr uint64_t kMemRegionSize = 0x1000;
  // IORESOURCE_IO / IORESOURCE_MEM with IORESOURCE_SIZEALIGN, as sysfs shows them.
  static constexpr uint64_t kIoFlags = 0x40101;
  static constexpr uint64_t kMemFlags = 0x40200;

  SimKernel(sim::SimMachine& machine, const sim::MachineConfig& config) : machine_(machine) {
    functions_ = config.functions;
    for (const sim::AdapterConfig& a : config.adapters) functions_.push_back(a.pci);
    std::vector<std::string>& names = directories[kSysfsPciDevices];
    directories[kSysfsBus] = {"pci"};
    for (const sim::PciFunctionConfig& f : functions_) {
      PciAddress a{0, f.bus, f.device, f.function};
      names.push_back(a.text());
      files[a.path("resource")] = {true, resource_text(f), 0};
    }
  }

  // Port instructions on the simulated bus, for the direct method's ports.
  class BusInstructions : public PortInstructions {
   public:
    explicit BusInstructions(SimKernel& kernel) : kernel_(kernel) {}
    uint8_t inb(uint16_t port) override { return static_cast<uint8_t>(in(port, 1)); }
    uint16_t inw(uint16_t port) override { return static_cast<uint16_t>(in(port, 2)); }
    uint32_t inl(uint16_t port) override { return in(port, 4); }
    void outb(uint16_t port, uint8_t value) override { out(port, value, 1); }
    void outw(uint16_t port, uint16_t value) override { out(port, value, 2); }
    void outl(uint16_t port, uint32_t value) override { out(port, value, 4); }

   private:
    uint32_t in(uint16_t port, unsigned width) {
      ++kernel_.resource_accesses;
      return kernel_.machine_.bus().io_read(port, width);
    }
    void out(uint16_t port, uint32_t value, unsigned width) {
      ++kernel_.resource_accesses;
      kernel_.machine_.bus().io_write(port, value, width);
    }
    SimKernel& kernel_;
  };

  // Binds `driver` to a function, with its network interface ("" for none).
  void bind(const PciAddress& f, const std::string& driver, const std::string& interface) {
    links[f.path("driver")] = "../../../bus/pci/drivers/" + driver;
    if (!interface.empty()) directories[f.path("net")] = {interface};
  }
  bool bound(const PciAddress& f) const { return links.count(f.path("driver")) != 0; }

  int open(const char* path, int flags) override {
    if (process_gone) return -ESRCH;
    opens.push_back({path, flags});
    std::string p = path;
    if (p == kDevMemPath) return add_fd({{}, kDevMem, 0, false});
    for (const sim::PciFunctionConfig& f : functions_) {
      PciAddress a{0, f.bus, f.device, f.function};
      if (p == a.path("config")) return add_fd({a, kConfig, 0, false});
      for (int bar = 0; bar < 6; ++bar) {
        if (p != a.path("resource" + std::to_string(bar))) continue;
        std::optional<PciRegion> region = region_of(f, bar);
        if (!region) return -ENOENT;
        if (resource_open_error != 0) return resource_open_error;
        return add_fd({a, bar, region->start, region->is_io()});
      }
    }
    return -ENOENT;
  }
  int close(int fd) override {
    closes.push_back(fd);
    return fds_.erase(fd) ? 0 : -EBADF;
  }
  long pread(int fd, void* buffer, std::size_t size, uint64_t offset) override {
    if (process_gone) return -ESRCH;
    auto it = fds_.find(fd);
    if (it == fds_.end()) return -EBADF;
    uint32_t value = it->second.bar == kConfig ? space(it->second.function).read(static_cast<uint32_t>(offset), size_of(size))
                                        : io_read(it->second, offset, size);
    for (std::size_t i = 0; i < size; ++i) static_cast<uint8_t*>(buffer)[i] = static_cast<uint8_t>(value >> (8 * i));
    return static_cast<long>(size);
  }
  long pwrite(int fd, const void* buffer, std::size_t size, uint64_t offset) override {
    if (process_gone) return -ESRCH;
    auto it = fds_.find(fd);
    if (it == fds_.end()) return -EBADF;
    uint32_t value = 0;
    for (std::size_t i = 0; i < size; ++i) value |= uint32_t{static_cast<const uint8_t*>(buffer)[i]} << (8 * i);
    if (it->second.bar == kConfig) {
      space(it->second.function).write(static_cast<uint32_t>(offset), value, size_of(size));
    } else {
      EXPECT_TRUE(it->second.io) << "pwrite on a memory resource";
      machine_.bus().io_write(static_cast<uint16_t>(it->second.start + offset), value, size_of(size));
      ++resource_accesses;
      if (after_register_write) after_register_write(it->second.function, value);
    }
    return static_cast<long>(size);
  }
  MapResult mmap(std::size_t length, int prot, int fd, uint64_t offset) override {
    if (process_gone) return {nullptr, ESRCH};
    mmaps.push_back({length, prot, offset});
    auto it = fds_.find(fd);
    if (it == fds_.end() || it->second.io) return {nullptr, EINVAL};
    EXPECT_EQ(offset % kPageSize, 0u);
    tokens_.emplace_back(length);
    maps_.push_back({tokens_.back().data(), it->second.start + offset, length});
    return {tokens_.back().data(), 0};
  }
  uint32_t mapped_read(const volatile uint8_t* at, unsigned width_bytes) override {
    if (process_gone) return 0xFFFFFFFF;
    ++resource_accesses;
    return machine_.bus().mem_read(physical(at), width_bytes);
  }
  void mapped_write(volatile uint8_t* at, uint32_t value, unsigned width_bytes) override {
    if (process_gone) return;
    ++resource_accesses;
    machine_.bus().mem_write(physical(at), value, width_bytes);
  }
  int write_small_file(const char* path, const std::string& text) override {
    if (process_gone) return -ESRCH;
    written.push_back({path, text});
    std::string p = path;
    std::optional<PciAddress> a = parse_pci_address(text);
    if (!a || write_result != 0) return write_result != 0 ? write_result : -ENODEV;
    const std::string drivers = std::string(kSysfsPciDrivers) + "/";
    const std::size_t slash = p.rfind('/');
    const std::string driver = p.substr(drivers.size(), slash - drivers.size());
    if (p.compare(slash, std::string::npos, "/unbind") == 0) {
      links.erase(a->path("driver"));
      event("unbind " + a->text() + " " + driver);
      if (after_unbind) after_unbind(*a);
    }
    if (p.compare(slash, std::string::npos, "/bind") == 0) {
      event("bind " + a->text() + " " + driver + " " + adapter_state(*a));
      links[a->path("driver")] = "../../../bus/pci/drivers/" + driver;
    }
    return 0;
  }
  int replace_file(const char* path, const std::string& text) override {
    return process_gone ? -ESRCH : FakeLinuxSystem::replace_file(path, text);
  }
  int remove_file(const char* path) override { return process_gone ? -ESRCH : FakeLinuxSystem::remove_file(path); }
  void write_stderr(const std::string& text) override {
    if (!process_gone) FakeLinuxSystem::write_stderr(text);
  }
  void note_file_event(const std::string& what) override { event(what); }

  // The adapter's EEPROM lines and command register now, as events show them.
  std::string adapter_state(const PciAddress& a) {
    for (size_t i = 0; i < machine_.adapter_count(); ++i) {
      const sim::PciFunctionConfig& f = machine_.adapter(i).config.pci;
      if (f.bus != a.bus || f.device != a.device || f.function != a.function) continue;
      const uint32_t lines = machine_.adapter(i).control->written();
      return format_text("select=%u clock=%u data-in=%u command=0x%04X",
                         (lines & sim::EepromControlRegister::kSelect) ? 1u : 0u,
                         (lines & sim::EepromControlRegister::kClock) ? 1u : 0u,
                         (lines & sim::EepromControlRegister::kDataIn) ? 1u : 0u,
                         machine_.adapter(i).function->command());
    }
    return "not an adapter";
  }
  void event(const std::string& what) {
    events.push_back(what);
    if (event_fd >= 0) {
      const std::string line = what + "\n";
      EXPECT_EQ(::write(event_fd, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    }
  }

  uint64_t resource_accesses = 0;
  int resource_open_error = 0;  // -errno for every resourceN open, or 0
  std::vector<std::string> events;
  int event_fd = -1;  // events are also written here, a line each, when set
  // Instants to act at: after each write to an adapter's register, after an unbinding.
  std::function<void(const PciAddress&, uint32_t)> after_register_write;
  std::function<void(const PciAddress&)> after_unbind;
  // The process that used this kernel was killed: from now on nothing it asks
  // for has any effect, as nothing a dead process would still do.
  bool process_gone = false;

 private:
  static constexpr int kConfig = -1;
  static constexpr int kDevMem = -2;
  struct OpenFile {
    PciAddress function;
    int bar;  // -1: the config file, kDevMem: /dev/mem
    uint64_t start;
    bool io;
  };
  struct Map {
    uint8_t* base;
    uint64_t physical;
    std::size_t size;
  };

  static std::optional<PciRegion> region_of(const sim::PciFunctionConfig& f, int bar) {
    uint32_t value = f.bars[static_cast<size_t>(bar)];
    if (value == 0) return {};
    if (value & 1) return PciRegion{bar, value & 0xFFFCu, (value & 0xFFFCu) + kIoRegionSize - 1, kIoFlags};
    return PciRegion{bar, value & 0xFFFFFFF0u, (value & 0xFFFFFFF0u) + kMemRegionSize - 1, kMemFlags};
  }
  static std::string resource_text(const sim::PciFunctionConfig& f) {
    std::string text;
    char line[80];
    for (int bar = 0; bar < 7; ++bar) {
      std::optional<PciRegion> r = bar < 6 ? region_of(f, bar) : std::nullopt;
      // An unassigned region starts at 0 and keeps its size, as the kernel shows it.
      uint64_t start = r ? r->start : 0, end = r ? (r->start ? r->end : r->size() - 1) : 0, flags = r ? r->flags : 0;
      std::snprintf(line, sizeof line, "0x%016llx 0x%016llx 0x%016llx\n", static_cast<unsigned long long>(start),
                    static_cast<unsigned long long>(end), static_cast<unsigned long long>(flags));
      text += line;
    }
    return text;
  }
  sim::PciConfigSpace& space(const PciAddress& a) { return *machine_.pci_host().find(a.bus, a.device, a.function); }
  static unsigned size_of(std::size_t size) { return static_cast<unsigned>(size); }
  int add_fd(OpenFile file) {
    fds_[next_fd_] = file;
    return next_fd_++;
  }
  uint32_t io_read(const OpenFile& file, uint64_t offset, std::size_t size) {
    EXPECT_TRUE(file.io) << "pread on a memory resource";
    ++resource_accesses;
    return machine_.bus().io_read(static_cast<uint16_t>(file.start + offset), size_of(size));
  }
  uint64_t physical(const volatile uint8_t* at) {
    for (const Map& m : maps_) {
      if (at >= m.base && at < m.base + m.size) return m.physical + static_cast<uint64_t>(at - m.base);
    }
    ADD_FAILURE() << "access outside every mapping";
    return 0;
  }

  sim::SimMachine& machine_;
  std::vector<sim::PciFunctionConfig> functions_;
  std::map<int, OpenFile> fds_;
  int next_fd_ = 20;
  std::deque<std::vector<uint8_t>> tokens_;
  std::vector<Map> maps_;
};

}  // namespace vornax::test
