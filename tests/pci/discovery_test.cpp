// Adapter discovery on simulated buses: what is found, how records are
// filled, the listing rows, and what is written to configuration space.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "pci/discovery.h"
#include "tests/support/sample_machines.h"
#include "tests/support/test_machine.h"

namespace vornax {
namespace {

using sim::AdapterConfig;
using sim::AdapterFamily;
using sim::MachineConfig;
using sim::PciFunctionConfig;

using test::host_bridge;
using test::sample_image;

// Adapter n of the sample bench at any bus, device and function.
AdapterConfig adapter(uint8_t bus, uint8_t device, uint8_t function, uint16_t device_id, int words,
                      uint8_t n) {
  AdapterConfig a = test::sample_adapter(device, device_id, words, n);
  a.pci.bus = bus;
  a.pci.function = function;
  return a;
}

struct Found {
  uint16_t count;
  AdapterTable table;
};

Found discover(test::TestMachine& t, uint32_t override_id = 0) {
  Found f{0, {}};
  f.count = discover_adapters(t.platform(), override_id, f.table);
  EXPECT_EQ(t.machine.violations(), 0u) << ::testing::PrintToString(t.machine.violation_messages());
  return f;
}

TEST(Discovery, FillsRecordsAndRowsForBothFamilies) {
  MachineConfig c;
  c.functions = {host_bridge()};
  c.adapters = {adapter(0, 3, 0, 0x2F11, 256, 1), adapter(0, 0x11, 0, 0x2F21, 64, 2)};
  test::TestMachine t(c);
  Found f = discover(t);
  ASSERT_EQ(f.count, 2);

  const AdapterRecord& a = f.table.slots[0];
  EXPECT_EQ(a.access_mode, kFamilyAAccess);
  EXPECT_EQ(a.base_address, 0xE040u);
  EXPECT_EQ(a.eeprom_reg, 0xE04Eu);
  EXPECT_EQ(a.eeprom_words, 256);
  EXPECT_STREQ(a.mac_text, "025A3C000001");
  EXPECT_STREQ(a.pwa_text, "123456-078");
  char expected[128];
  std::snprintf(expected, sizeof expected,
                "\n 1   0   03   5A3C-2F11      025A3C000001     123456-078  256   %04X",
                sample_image(256, 1).back());
  EXPECT_STREQ(a.row_text, expected);

  const AdapterRecord& b = f.table.slots[1];
  EXPECT_EQ(b.access_mode, kFamilyBAccess);
  EXPECT_EQ(b.base_address, 0xFEB02000u);
  EXPECT_EQ(b.eeprom_reg, 0xFEB02010u);
  EXPECT_EQ(b.eeprom_words, 64);
  std::snprintf(expected, sizeof expected,
                "\n 2   0   11   5A3C-2F21      025A3C000002     123456-078   64   %04X",
                sample_image(64, 2).back());
  EXPECT_STREQ(b.row_text, expected);
  EXPECT_EQ(f.table.row_number, 2);
  EXPECT_EQ(f.table.current, 1);
}

TEST(Discovery, AbsentEepromStillGivesAFullRow) {
  MachineConfig c;
  c.functions = {host_bridge()};
  c.adapters = {adapter(0, 3, 0, 0x2F11, 64, 1)};
  c.adapters[0].eeprom.faults.absent = true;
  test::TestMachine t(c);
  Found f = discover(t);
  ASSERT_EQ(f.count, 1);
  EXPECT_EQ(f.table.slots[0].eeprom_words, 0);
  EXPECT_STREQ(f.table.slots[0].row_text,
               "\n 1   0   03   5A3C-2F11      FFFFFFFFFFFF     FFFFFF-0FF    0   FFFF");
}

TEST(Discovery, NoBios32HeaderMeansNoAdapterAndNoPortTouched) {
  MachineConfig c;
  c.bios32_headers.clear();
  c.adapters = {adapter(0, 3, 0, 0x2F11, 64, 1)};
  test::TestMachine t(c);
  const uint64_t io_before = t.machine.bus().io_accesses();
  EXPECT_EQ(discover(t).count, 0);
  EXPECT_EQ(t.machine.bus().io_accesses(), io_before);
}

// Which adapters a scan finds, by PCI location.
struct ScanCase {
  const char* name;
  MachineConfig config;
  std::vector<uint8_t> found_devices;  // device numbers, in slot order
};

MachineConfig scan_config(std::vector<PciFunctionConfig> functions, std::vector<AdapterConfig> adapters,
                          sim::PciMechanism mechanism = sim::PciMechanism::kOne) {
  MachineConfig c;
  c.mechanism = mechanism;
  c.functions = std::move(functions);
  c.adapters = std::move(adapters);
  return c;
}

std::vector<ScanCase> scan_cases() {
  std::vector<ScanCase> cases;
  // Multi-function device: an empty function 3 does not stop functions 4 to 7.
  cases.push_back({"EmptyFunction3",
                   scan_config({host_bridge(), test::plain_function(0, 5, 0, 0x0C01, 0x0C0300, 0x80)},
                               {adapter(0, 5, 4, 0x2F11, 64, 1)}),
                   {5}});
  // An empty function 0 ends the probing of that device.
  cases.push_back({"EmptyFunction0", scan_config({host_bridge()}, {adapter(0, 5, 1, 0x2F11, 64, 1)}), {}});
  // A single-function device (header bit 7 clear): functions 1 to 7 are not read.
  cases.push_back({"SingleFunction",
                   scan_config({host_bridge()}, {adapter(0, 5, 0, 0x2F11, 64, 1), adapter(0, 5, 2, 0x2F11, 64, 2)}),
                   {5}});
  // A bridge on bus 0 lets the pass go on to one more bus: bus 32 is reached
  // only with both the host bridge and the PCI-to-PCI bridge counted.
  cases.push_back({"BridgeRaisesBusLimit",
                   scan_config({host_bridge(), test::pci_bridge(0, 1, 32, 32)}, {adapter(32, 7, 0, 0x2F11, 64, 1)}),
                   {7}});
  {
    PciFunctionConfig not_host = test::plain_function(0, 0, 0, 0x0A00, 0x0C0300);
    cases.push_back({"WithoutHostBridgeBus32IsNotVisited",
                     scan_config({not_host, test::pci_bridge(0, 1, 32, 32)}, {adapter(32, 7, 0, 0x2F11, 64, 1)}),
                     {}});
  }
  // Mechanism 2 reaches devices 0 to 15 only; an adapter found in the first pass
  // means no second pass.
  cases.push_back({"Mechanism2",
                   scan_config({host_bridge(), test::pci_bridge(0, 1, 1, 1)},
                               {adapter(0, 15, 0, 0x2F11, 64, 1), adapter(1, 2, 0, 0x2F21, 64, 2)},
                               sim::PciMechanism::kTwo),
                   {2, 15}});
  return cases;
}

TEST(Discovery, ScanFindsWhatTheBusRulesAllow) {
  for (ScanCase& sc : scan_cases()) {
    SCOPED_TRACE(sc.name);
    test::TestMachine t(sc.config);
    Found f = discover(t);
    std::vector<uint8_t> devices;
    for (int i = 0; i < f.count; ++i) devices.push_back(f.table.slots[static_cast<size_t>(i)].device);
    std::sort(devices.begin(), devices.end());
    std::vector<uint8_t> expected = sc.found_devices;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(devices, expected);
  }
}

TEST(Discovery, PortCF8IsRestoredAfterTheScan) {
  test::TestMachine t(scan_config({host_bridge()}, {adapter(0, 3, 0, 0x2F11, 64, 1)}, sim::PciMechanism::kTwo));
  EXPECT_EQ(discover(t).count, 1);
  EXPECT_EQ(t.machine.pci_host().enable_register(), 0x00);
}

TEST(Discovery, OverrideAdmitsAndTurnsAdaptersIntoFamilyA) {
  // Another vendor's ID admitted by the override is family A.
  AdapterConfig other = adapter(0, 3, 0, 0x4411, 64, 1);
  other.pci.vendor_id = 0x7E57;
  other.family = AdapterFamily::A;
  // A family B ID given as the override is treated as family A: I/O base from
  // BAR1 and size detection, which finds no EEPROM at that port.
  AdapterConfig b = adapter(0, 4, 0, 0x2F21, 64, 2);
  {
    test::TestMachine t(scan_config({host_bridge()}, {other, b}));
    Found f = discover(t, 0x44117E57);
    ASSERT_EQ(f.count, 2);
    EXPECT_EQ(f.table.slots[0].access_mode, kFamilyAAccess);
    EXPECT_EQ(f.table.slots[0].eeprom_words, 64);
    EXPECT_STREQ(f.table.slots[0].mac_text, "025A3C000001");
    EXPECT_EQ(f.table.slots[1].access_mode, kFamilyBAccess);
  }
  {
    test::TestMachine t(scan_config({host_bridge()}, {other, b}));
    Found f = discover(t, 0x2F215A3C);
    ASSERT_EQ(f.count, 1);
    EXPECT_EQ(f.table.slots[0].device_id, 0x2F21);
    EXPECT_EQ(f.table.slots[0].access_mode, kFamilyAAccess);
    EXPECT_EQ(f.table.slots[0].base_address, 0xE081u & 0xFFFC);
    EXPECT_EQ(f.table.slots[0].eeprom_words, 0);
  }
}

TEST(Discovery, CommandRegisterGetsOnlyTheWritesItNeeds) {
  struct Case {
    uint16_t command;
    std::vector<uint32_t> writes;  // dwords written to offset 0x04
  };
  const uint32_t status = 0x0280u << 16;
  const std::vector<Case> cases = {
      {0x0007, {}},
      {0x0000, {status | 0x0004, status | 0x0007}},
      {0x0003, {status | 0x0007}},
      {0x0004, {status | 0x0007}},
      {0x0105, {status | 0x0107}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.command);
    AdapterConfig a = adapter(0, 3, 0, 0x2F11, 64, 1);
    a.pci.command = k.command;
    a.pci.status = 0x0280;
    test::TestMachine t(scan_config({host_bridge()}, {a}));
    ASSERT_EQ(discover(t).count, 1);
    std::vector<uint32_t> writes;
    for (const sim::PciConfigWrite& w : t.machine.pci_host().config_writes())
      if (w.device == 3 && w.offset == 0x04) writes.push_back(w.value);
    EXPECT_EQ(writes, k.writes);
  }
}

TEST(Discovery, NinthAdapterIsNeitherStoredNorListed) {
  MachineConfig c;
  c.functions = {host_bridge()};
  for (uint8_t d = 1; d <= 9; ++d) c.adapters.push_back(adapter(0, d, 0, 0x2F11, 64, d));
  test::TestMachine t(c);
  Found f = discover(t);
  EXPECT_EQ(f.count, 8);
  EXPECT_EQ(f.table.row_number, 8);
  EXPECT_EQ(f.table.slots[7].device, 8);
}

}  // namespace
}  // namespace vornax
