// A LinuxSystem that asks no kernel anything: it records each call, answers
// with what the test set up, backs /dev/mem mappings with buffers standing for
// physical memory, and runs a clock that moves only when it is read.
#pragma once

#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/linux/access_diagnosis.h"
#include "platform/linux/dev_mem_memory.h"
#include "platform/linux/iomem_claims.h"
#include "platform/linux/linux_system.h"

namespace vornax::test {

// /proc/self/status as the kernel writes it, with the given effective set.
inline std::string status_with_caps(uint64_t effective) {
  return format_text("Name:\tvornax\nUmask:\t0022\nCapInh:\t0000000000000000\nCapPrm:\t%016llx\nCapEff:\t%016llx\n",
                     static_cast<unsigned long long>(effective), static_cast<unsigned long long>(effective));
}
// /proc/<pid>/stat as the kernel writes it: the start time is field 22.
inline std::string stat_text(long pid, uint64_t start) {
  return format_text("%ld (vornax) R 1 %ld %ld 34816 %ld 4194560 120 0 0 0 3 1 0 0 20 0 1 0 %llu 5840896 330 "
                     "18446744073709551615 1 1 0 0 0 0 0 0 0 0 0 0 17 0 0 0 0 0 0\n",
                     pid, pid, pid, pid, static_cast<unsigned long long>(start));
}
inline constexpr long kFakePid = 4242;
inline constexpr uint64_t kFakeStart = 777000;
inline constexpr uint64_t kAllCaps = 0x000001ffffffffffull;
inline constexpr uint64_t kCapsWithoutRawio = kAllCaps & ~(1ull << 17);

class FakeLinuxSystem : public LinuxSystem {
 public:
  struct IopermCall {
    unsigned long first, count;
    int turn_on;
    bool operator==(const IopermCall&) const = default;
  };
  struct MmapCall {
    std::size_t length;
    int prot;
    uint64_t offset;
    bool operator==(const MmapCall&) const = default;
  };
  struct Window {
    uint64_t first;
    std::vector<uint8_t> bytes;
  };

  // Setup: a root process holding every capability on an unlocked x86_64 kernel.
  FakeLinuxSystem() {
    files[kProcStatusPath] = {true, status_with_caps(kAllCaps), 0};
    files[kLockdownPath] = {true, "[none] integrity confidentiality\n", 0};
    be_process(kFakePid, kFakeStart);
  }

  // This process from now on: /proc/self/stat and /proc/<pid>/stat.
  void be_process(long pid, uint64_t start) {
    files["/proc/self/stat"] = {true, stat_text(pid, start), 0};
    files[format_text("/proc/%ld/stat", pid)] = {true, stat_text(pid, start), 0};
  }
  // A process that no longer runs: its /proc directory is gone.
  void end_process(long pid) { files.erase(format_text("/proc/%ld/stat", pid)); }

  // Physical memory the fake /dev/mem can map, filled with a byte pattern.
  std::vector<uint8_t>& add_window(uint64_t first, std::size_t size, uint8_t fill = 0) {
    windows.push_back({first, std::vector<uint8_t>(size, fill)});
    return windows.back().bytes;
  }
  uint8_t& phys(uint64_t address) {
    for (Window& w : windows) {
      if (address >= w.first && address < w.first + w.bytes.size()) return w.bytes[address - w.first];
    }
    ADD_FAILURE() << "no fake physical memory at " << address;
    static uint8_t nowhere;
    return nowhere;
  }

  int open(const char* path, int flags) override {
    opens.push_back({path, flags});
    return open_result;
  }
  int close(int fd) override {
    closes.push_back(fd);
    return 0;
  }
  MapResult mmap(std::size_t length, int prot, int fd, uint64_t offset) override {
    EXPECT_EQ(fd, open_result);
    mmaps.push_back({length, prot, offset});
    if (mmap_error != 0) return {nullptr, mmap_error};
    EXPECT_EQ(offset % kPageSize, 0u) << "mmap offset not page-aligned";
    EXPECT_EQ(length % kPageSize, 0u) << "mmap length not whole pages";
    for (Window& w : windows) {
      if (offset >= w.first && offset + length <= w.first + w.bytes.size()) return {&w.bytes[offset - w.first], 0};
    }
    ADD_FAILURE() << "mmap outside the fake physical memory at " << offset;
    return {nullptr, EINVAL};
  }
  long pread(int, void*, std::size_t, uint64_t) override { return -EBADF; }
  long pwrite(int, const void*, std::size_t, uint64_t) override { return -EBADF; }
  uint32_t mapped_read(const volatile uint8_t* at, unsigned width_bytes) override {
    uint32_t value = 0;
    for (unsigned i = 0; i < width_bytes; ++i) value |= uint32_t{at[i]} << (8 * i);
    return value;
  }
  void mapped_write(volatile uint8_t* at, uint32_t value, unsigned width_bytes) override {
    for (unsigned i = 0; i < width_bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
  }
  int munmap(void* address, std::size_t length) override {
    munmaps.push_back({address, length});
    return 0;
  }
  int ioperm(unsigned long first, unsigned long count, int turn_on) override {
    ioperm_calls.push_back({first, count, turn_on});
    return ioperm_result;
  }
  int iopl(int level) override {
    iopl_calls.push_back(level);
    return iopl_result;
  }
  uint64_t monotonic_ns() override {
    now_ns += clock_step ? clock_step() : 0;
    ++clock_reads;
    return now_ns;
  }
  uid_t geteuid() override { return euid; }
  FileText read_small_file(const char* path) override {
    auto it = files.find(path);
    if (it == files.end()) return {false, "", ENOENT};
    return it->second;
  }
  DirectoryList list_directory(const char* path) override {
    auto it = directories.find(path);
    if (it == directories.end()) return {false, {}, ENOENT};
    return {true, it->second, 0};
  }
  FileText read_link(const char* path) override {
    auto it = links.find(path);
    if (it == links.end()) return {false, "", ENOENT};
    return {true, it->second, 0};
  }
  int write_small_file(const char* path, const std::string& text) override {
    written.push_back({path, text});
    return write_result;
  }
  void write_stderr(const std::string& text) override { stderr_text += text; }
  int make_directory(const char* path, unsigned) override {
    if (directories.count(path)) return -EEXIST;
    directories[path];
    return 0;
  }
  // The file appears whole in its directory, as the rename makes it.
  int replace_file(const char* path, const std::string& text) override {
    if (replace_result != 0) return replace_result;
    const std::string p = path;
    auto dir = directories.find(p.substr(0, p.rfind('/')));
    if (dir == directories.end()) return -ENOENT;
    const std::string name = p.substr(p.rfind('/') + 1);
    if (std::find(dir->second.begin(), dir->second.end(), name) == dir->second.end()) dir->second.push_back(name);
    files[p] = {true, text, 0};
    note_file_event("write " + p);
    return 0;
  }
  int remove_file(const char* path) override {
    const std::string p = path;
    if (!files.erase(p)) return -ENOENT;
    auto dir = directories.find(p.substr(0, p.rfind('/')));
    if (dir != directories.end()) std::erase(dir->second, p.substr(p.rfind('/') + 1));
    note_file_event("remove " + p);
    return 0;
  }
  // Told of every file written or removed (SimKernel keeps them in its events).
  virtual void note_file_event(const std::string& event) { (void)event; }
  std::string machine() override { return machine_name; }
  std::string node_name() override { return node_name_text; }

  // Answers.
  std::string machine_name = "x86_64";
  std::string node_name_text = "station-7";
  uid_t euid = 0;
  std::map<std::string, FileText> files;
  std::map<std::string, std::vector<std::string>> directories;
  std::map<std::string, std::string> links;
  int write_result = 0;
  int replace_result = 0;  // replace_file: 0 or -errno
  int open_result = 7;  // a file descriptor, or -errno
  int mmap_error = 0;
  int ioperm_result = 0;
  int iopl_result = 0;
  std::deque<Window> windows;  // a deque: mapped bytes stay where they are
  uint64_t now_ns = 1'000'000'000;
  std::function<uint64_t()> clock_step;  // nanoseconds added at each clock reading

  // Records.
  std::vector<std::pair<std::string, int>> opens;
  std::vector<int> closes;
  std::vector<MmapCall> mmaps;
  std::vector<std::pair<void*, std::size_t>> munmaps;
  std::vector<IopermCall> ioperm_calls;
  std::vector<int> iopl_calls;
  uint64_t clock_reads = 0;
  std::vector<std::pair<std::string, std::string>> written;  // write_small_file: path, text
  std::string stderr_text;
};

}  // namespace vornax::test
