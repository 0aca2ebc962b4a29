// DevMemMemory over a fake /dev/mem whose mappings are buffers: the page
// arithmetic of the mappings, that each access moves exactly its width, that
// mappings are kept and released once, and the refusals of /dev/mem.
#include "platform/linux/dev_mem_memory.h"

#include <fcntl.h>
#include <sys/mman.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "linux/fake_linux_system.h"
#include "platform/linux/hardware_refusal.h"
#include "platform/linux/iomem_claims.h"
#include "tests/support/case_name.h"

namespace vornax::test {
namespace {

using Mmap = FakeLinuxSystem::MmapCall;
// Register pages are expected readable and writable through one mapping; the BIOS area test below
// expects PROT_READ alone.
constexpr int kReadWrite = PROT_READ | PROT_WRITE;
constexpr uint64_t kBar = 0xFEB00000;  // a family B adapter's memory base

// Six accesses must end in three mappings. An access reuses a mapping only if that mapping holds
// all of its bytes, so the order of the calls matters: each builds on the mappings made before it.
TEST(DevMemMemory, MapsEachRegisterPageOnceAndKeepsItForTheRun) {
  FakeLinuxSystem sys;
  // Four pages leave room for the two-page mapping below, which ends at kBar + 0x3000; the fake
  // fails the test on a mapping outside its windows.
  sys.add_window(kBar, 4 * kPageSize);
  {
    // The inner scope destroys the object before the checks on munmap and close, since the release
    // happens at destruction.
    DevMemMemory memory(sys);
    memory.read32(kBar + 0x10);
    memory.write32(kBar + 0x10, 1);
    memory.read8(kBar + 0xFFF);           // same page
    memory.read16(kBar + 0x1000);         // next page
    // Four bytes from 0x1FFE end at 0x2001. The mapping of the second page stops at 0x1FFF, so a
    // new one of 0x2000 bytes is made from the same page start, 0x1000.
    memory.read32(kBar + 0x1FFE);         // straddles into the third page
    // The last byte read is 0x1FFF, still inside the one-page mapping at 0x1000, so no fourth mmap
    // may follow.
    memory.read32(kBar + 0x1FFC);         // already under the second page's mapping
    EXPECT_EQ(sys.mmaps, (std::vector<Mmap>{{0x1000, kReadWrite, kBar},
                                            {0x1000, kReadWrite, kBar + 0x1000},
                                            {0x2000, kReadWrite, kBar + 0x1000}}));
    // One open serves all three mappings. O_SYNC asks /dev/mem for uncached access, which device
    // registers need.
    EXPECT_EQ(sys.opens, (std::vector<std::pair<std::string, int>>{{"/dev/mem", O_RDWR | O_SYNC}}));
  }
  // An assertion that stops the test here, because the lines below index into the list.
  ASSERT_EQ(sys.munmaps.size(), 3u);
  EXPECT_EQ(sys.munmaps[0].second, 0x1000u);
  EXPECT_EQ(sys.munmaps[2].second, 0x2000u);
  // The fake maps by handing out a pointer into the window's own bytes, so the address released
  // can be compared with the buffer. It also shows that the first mapping made is the first
  // released.
  EXPECT_EQ(sys.munmaps[0].first, &sys.phys(kBar));
  EXPECT_EQ(sys.closes, std::vector<int>{sys.open_result});
}

// Opening is put off until the first access, so a run that touches no physical memory needs no
// right to /dev/mem.
TEST(DevMemMemory, UntouchedMemoryIsNeverOpened) {
  FakeLinuxSystem sys;
  { DevMemMemory memory(sys); }
  EXPECT_TRUE(sys.opens.empty());
  EXPECT_TRUE(sys.closes.empty());
}

struct WidthCase {
  const char* name;
  uint32_t offset;  // from kBar
  // Reads and writes share this signature: a read's value is widened to 32 bits, and a write
  // returns 0, which its case expects as the result.
  std::function<uint32_t(DevMemMemory&, uint32_t)> access;
  uint32_t result;
  // Six bytes cover the widest access, four bytes, with one guard byte on each side, so a write
  // that is too wide or misplaced shows up.
  std::vector<uint8_t> bytes_after;  // offset - 1 .. offset + 4
};

// Found by GoogleTest through the argument's namespace; a failing case is then shown by name
// instead of as raw bytes of the struct.
void PrintTo(const WidthCase& c, std::ostream* out) { *out << c.name; }

class AccessWidths : public ::testing::TestWithParam<WidthCase> {};

// Memory around the access holds 0x10, 0x11, 0x12...; a read must return the
// little-endian value of exactly its bytes, a write change exactly its bytes.
TEST_P(AccessWidths, MoveExactlyTheirBytesAtTheirAddress) {
  FakeLinuxSystem sys;
  // Two pages, because the case at 0xFFE reads up to 0x1001.
  std::vector<uint8_t>& bytes = sys.add_window(kBar, 2 * kPageSize);
  const WidthCase& c = GetParam();
  // The guard byte at offset - 1 gets 0x10, so the access itself starts at 0x11: two bytes read as
  // 0x1211, four as 0x14131211.
  for (uint32_t i = 0; i < 6; ++i) bytes[c.offset - 1 + i] = static_cast<uint8_t>(0x10 + i);
  DevMemMemory memory(sys);
  EXPECT_EQ(c.access(memory, static_cast<uint32_t>(kBar) + c.offset), c.result);
  // The buffer is checked after reads too: a read must leave all six bytes as they were.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + c.offset - 1, bytes.begin() + c.offset + 5), c.bytes_after);
}

// Offsets 0x27 and 0xFFE are not multiples of four; the second also crosses a page. Writes store
// the low byte first: 0xBEEF at 0x22 leaves 0xEF, then 0xBE.
const WidthCase kWidthCases[] = {
    {"Read8", 0x21, [](DevMemMemory& m, uint32_t a) -> uint32_t { return m.read8(a); }, 0x11,
     {0x10, 0x11, 0x12, 0x13, 0x14, 0x15}},
    {"Read16", 0x22, [](DevMemMemory& m, uint32_t a) -> uint32_t { return m.read16(a); }, 0x1211,
     {0x10, 0x11, 0x12, 0x13, 0x14, 0x15}},
    {"Read32", 0x24, [](DevMemMemory& m, uint32_t a) -> uint32_t { return m.read32(a); }, 0x14131211,
     {0x10, 0x11, 0x12, 0x13, 0x14, 0x15}},
    {"Read32Unaligned", 0x27, [](DevMemMemory& m, uint32_t a) -> uint32_t { return m.read32(a); }, 0x14131211,
     {0x10, 0x11, 0x12, 0x13, 0x14, 0x15}},
    {"Read32AcrossPages", 0xFFE, [](DevMemMemory& m, uint32_t a) -> uint32_t { return m.read32(a); }, 0x14131211,
     {0x10, 0x11, 0x12, 0x13, 0x14, 0x15}},
    {"Write8", 0x21, [](DevMemMemory& m, uint32_t a) -> uint32_t { m.write8(a, 0xA5); return 0; }, 0,
     {0x10, 0xA5, 0x12, 0x13, 0x14, 0x15}},
    {"Write16", 0x22, [](DevMemMemory& m, uint32_t a) -> uint32_t { m.write16(a, 0xBEEF); return 0; }, 0,
     {0x10, 0xEF, 0xBE, 0x13, 0x14, 0x15}},
    {"Write32", 0x24, [](DevMemMemory& m, uint32_t a) -> uint32_t { m.write32(a, 0xCAFEF00D); return 0; }, 0,
     {0x10, 0x0D, 0xF0, 0xFE, 0xCA, 0x15}},
};

INSTANTIATE_TEST_SUITE_P(Linux, AccessWidths, ::testing::ValuesIn(kWidthCases),
                         CaseName{});

TEST(DevMemMemory, BiosAreaIsMappedWholeAndReadOnlyOnce) {
  FakeLinuxSystem sys;
  std::vector<uint8_t>& bios = sys.add_window(kBiosAreaFirst, 0x20000, 0xFF);
  // The first and last bytes differ from the 0xFF fill, so both ends of the area are proved
  // reachable: 0xE0000 + 0x1FFFF = 0xFFFFF.
  bios[0] = 0x5F;
  bios[0x1FFFF] = 0x33;
  DevMemMemory memory(sys);
  EXPECT_EQ(memory.bios_read8(0xE0000), 0x5F);
  EXPECT_EQ(memory.bios_read8(0xE1234), 0xFF);
  EXPECT_EQ(memory.bios_read8(0xFFFFF), 0x33);
  // Three reads far apart share one mapping of all 0x20000 bytes, unlike registers, which are
  // mapped by the page.
  EXPECT_EQ(sys.mmaps, (std::vector<Mmap>{{0x20000, PROT_READ, 0xE0000}}));
}

struct MapRefusalCase {
  const char* name;
  std::function<void(FakeLinuxSystem&)> setup;
  std::function<void(DevMemMemory&)> access;
  std::string message;
};

void PrintTo(const MapRefusalCase& c, std::ostream* out) { *out << c.name; }

class DevMemRefusals : public ::testing::TestWithParam<MapRefusalCase> {};

TEST_P(DevMemRefusals, EndTheRunNamingTheRegionAndTheCause) {
  FakeLinuxSystem sys;
  // Both regions exist in the fake, so an access that is not refused succeeds and is reported as
  // "no refusal" below.
  sys.add_window(kBiosAreaFirst, 0x20000);
  sys.add_window(kBar, kPageSize);
  // The fake must be set up before the access, which is when the device is opened and mapped.
  GetParam().setup(sys);
  DevMemMemory memory(sys);
  try {
    GetParam().access(memory);
    // Without this line an access that throws nothing would let the case pass.
    ADD_FAILURE() << "no refusal";
  } catch (const HardwareAccessRefused& refusal) {
    EXPECT_EQ(refusal.message(), GetParam().message);
    EXPECT_EQ(refusal.code(), kExitHardwareRefused);
  }
}

// Indentation gives the nesting, two spaces a level; the deepest entry over the adapter's
// registers carries the driver's name.
const char kIomem[] =
    "00000000-00000fff : Reserved\n"
    "000e0000-000fffff : Reserved\n"
    "  000f0000-000fffff : System ROM\n"
    "fe000000-febfffff : PCI Bus 0000:00\n"
    "  feb00000-feb1ffff : 0000:03:00.0\n"
    "    feb00000-feb1ffff : qnxnet\n";

// The refusals name both the page, 0xFEB00000-0xFEB00FFF, and the register inside it, 0xFEB00010.
auto read_register = [](DevMemMemory& m) { m.read32(static_cast<uint32_t>(kBar) + 0x10); };

// The advice depends on which call failed, on its errno and on what the files under /proc and the
// lockdown file say, so each case sets only the answers that lead to its cause.
const MapRefusalCase kMapRefusals[] = {
    {"NoDevMem", [](FakeLinuxSystem& s) { s.open_result = -ENOENT; },
     [](DevMemMemory& m) { m.bios_read8(0xE0000); },
     "ERROR: Physical memory access to 0xE0000-0xFFFFF (BIOS area) refused (open /dev/mem: No such file or "
     "directory). This kernel has no /dev/mem (built without CONFIG_DEVMEM, or the device node is missing). Use a "
     "kernel built with CONFIG_DEVMEM.\n"},
    {"DevMemNotOpenToUsers",
     [](FakeLinuxSystem& s) {
       s.open_result = -EACCES;
       s.euid = 1000;
       // Only the text is replaced; the fake's constructor already made the entry readable.
       s.files[kProcStatusPath].text = status_with_caps(0);
     },
     read_register,
     "ERROR: Physical memory access to 0xFEB00000-0xFEB00FFF (adapter register at 0xFEB00010) refused (open "
     "/dev/mem: Permission denied). The program runs as user 1000, not as root. Run it as root, e.g. with sudo.\n"},
    {"RegionClaimedByADriver",
     [](FakeLinuxSystem& s) {
       // The same EPERM without an iomem file, as in the next case, is blamed on
       // CONFIG_STRICT_DEVMEM instead. Note the sign: mmap_error is a positive errno, open_result
       // a negative one.
       s.mmap_error = EPERM;
       s.files[kIomemPath] = {true, kIomem, 0};
     },
     read_register,
     "ERROR: Physical memory access to 0xFEB00000-0xFEB00FFF (adapter register at 0xFEB00010) refused (mmap "
     "/dev/mem: Operation not permitted). The region is claimed by \"qnxnet\" (see /proc/iomem) and the kernel keeps "
     "/dev/mem out of claimed regions. Unload that driver (e.g. rmmod qnxnet) and run again.\n"},
    {"StrictDevMemWithoutAClaim",
     [](FakeLinuxSystem& s) { s.mmap_error = EPERM; },
     read_register,
     "ERROR: Physical memory access to 0xFEB00000-0xFEB00FFF (adapter register at 0xFEB00010) refused (mmap "
     "/dev/mem: Operation not permitted). The kernel restricts /dev/mem (CONFIG_STRICT_DEVMEM). Boot with "
     "iomem=relaxed to use this tool.\n"},
    {"MappedByADriverWithAnotherCacheType",
     [](FakeLinuxSystem& s) {
       // EINVAL with the same claim changes the diagnosis from a claimed region to a conflicting
       // cache type.
       s.mmap_error = EINVAL;
       s.files[kIomemPath] = {true, kIomem, 0};
     },
     [](DevMemMemory& m) { m.write32(static_cast<uint32_t>(kBar) + 0x10, 0); },
     "ERROR: Physical memory access to 0xFEB00000-0xFEB00FFF (adapter register at 0xFEB00010) refused (mmap "
     "/dev/mem: Invalid argument). The region is mapped by \"qnxnet\" (see /proc/iomem) with another cache type. "
     "Unload that driver (e.g. rmmod qnxnet) and run again.\n"},
    {"DevMemInLockdown",
     [](FakeLinuxSystem& s) {
       s.open_result = -EPERM;
       // The brackets mark the mode in force, and the message repeats that word.
       s.files[kLockdownPath].text = "none [integrity] confidentiality\n";
     },
     [](DevMemMemory& m) { m.bios_read8(0xFFFF0); },
     "ERROR: Physical memory access to 0xE0000-0xFFFFF (BIOS area) refused (open /dev/mem: Operation not "
     "permitted). The kernel is in lockdown (integrity). Boot with lockdown off (e.g. Secure Boot disabled) to use "
     "this tool.\n"},
};

INSTANTIATE_TEST_SUITE_P(Linux, DevMemRefusals, ::testing::ValuesIn(kMapRefusals),
                         CaseName{});

TEST(IomemClaims, NamesTheInnermostEntryHoldingTheAddress) {
  EXPECT_EQ(iomem_claimant_in(kIomem, 0xFEB00010), "qnxnet");
  // This address lies just past the adapter's range, which ends at 0xFEB1FFFF, so only the bus
  // window around it still holds it.
  EXPECT_EQ(iomem_claimant_in(kIomem, 0xFEB20000), "PCI Bus 0000:00");
  EXPECT_EQ(iomem_claimant_in(kIomem, 0xF0000), "System ROM");
  // No entry covers this address, and the answer is an empty name.
  EXPECT_EQ(iomem_claimant_in(kIomem, 0x80000000), "");
  // Read without root, every address shows as zeros: no claim can be told.
  EXPECT_EQ(iomem_claimant_in("00000000-00000000 : PCI Bus 0000:00\n  00000000-00000000 : qnxnet\n", 0xFEB00010), "");
}

}  // namespace
}  // namespace vornax::test
