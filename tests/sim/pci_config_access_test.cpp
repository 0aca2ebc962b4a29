// PCI configuration access through the PC's ports: the BIOS32 search over the
// simulated BIOS area, the direct method's probe and passes, the exact port
// traffic of both mechanisms, and reads and writes end to end through the
// simulated host bridge.
#include <gtest/gtest.h>

#include <vector>

#include "pci/conf1_access.h"
#include "pci/conf2_access.h"
#include "pci/config_access.h"
#include "pci/direct_pci_access.h"
#include "tests/support/recording_platform.h"
#include "tests/support/sample_machines.h"
#include "tests/support/test_machine.h"
#include "tests/support/case_name.h"

namespace vornax {
namespace {

using sim::Bios32HeaderConfig;
using sim::MachineConfig;
using sim::PciMechanism;
using test::TestMachine;
using test::Access;

struct Bios32Case {
  const char* name;
  std::vector<Bios32HeaderConfig> headers;
  bool found;
};

class FindBios32 : public ::testing::TestWithParam<Bios32Case> {};

TEST_P(FindBios32, FindsOnlyAHeaderWhoseSixteenBytesSumToZero) {
  MachineConfig config;
  config.bios32_headers = GetParam().headers;
  TestMachine t(config);

  EXPECT_EQ(bios32_header_present(t.platform().memory), GetParam().found);
  EXPECT_EQ(t.platform().pci.detect(), GetParam().found);
  // Never above 0xFFFFF (in real mode that would wrap into low memory), never a mode switch.
  EXPECT_EQ(t.machine.low_memory().reads(), 0u);
  EXPECT_EQ(t.machine.cpu().switches_to_protected_mode(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FindBios32,
    ::testing::Values(Bios32Case{"None", {}, false},
                      Bios32Case{"FirstCandidate", {{0xE0000, true}}, true},
                      Bios32Case{"LastCandidate", {{0xFFFF0, true}}, true},
                      Bios32Case{"OddAddress", {{0xE1235, true}}, true},
                      Bios32Case{"BadChecksumOnly", {{0xF0000, false}}, false},
                      Bios32Case{"BadChecksumThenGood", {{0xE8000, false}, {0xF4321, true}}, true}),
    test::CaseName{});

// The direct method's scan: the probe of 0xCF8, a pass under the mechanism it
// found (each pass here reads one configuration dword), a pass under
// mechanism 1 when mechanism 2's found no adapter, and the byte the probe
// found at 0xCF8 written back after each pass and once more at the end.
struct ScanCase {
  const char* name;
  uint8_t read_back;        // what the probe reads back after writing 0x0E
  bool first_pass_finds;    // whether the first pass finds an adapter
  std::vector<int> passes;  // devices per bus in each pass
};

class DirectScan : public ::testing::TestWithParam<ScanCase> {};

TEST_P(DirectScan, ProbesPassesAndPutsTheAddressByteBack) {
  const ScanCase& c = GetParam();
  test::RecordingPlatform rp;
  rp.log.script = {0x5A, c.read_back};
  DirectPciAccess direct(rp.ports, rp.memory, rp.console);
  std::vector<int> passes;

  direct.scan([&] {
    passes.push_back(direct.devices_per_bus());
    direct.read(0, 2, 0, 0x00);
    return passes.size() == 1 && c.first_pass_finds;
  });

  EXPECT_EQ(passes, c.passes);
  const Access restore{Access::Kind::kOut, 1, 0xCF8, 0x5A};
  std::vector<Access> expected = {
      {Access::Kind::kIn, 1, 0xCF8, 0x5A},
      {Access::Kind::kOut, 1, 0xCF8, 0x0E},
      {Access::Kind::kKeyPoll, 0, 0, 0},
      {Access::Kind::kIn, 1, 0xCF8, c.read_back},
  };
  if (c.read_back == 0x0E) expected.push_back({Access::Kind::kOut, 1, 0xCF8, 0xF0});
  for (int devices : c.passes) {
    if (devices == 16) {
      expected.push_back({Access::Kind::kOut, 1, 0xCFA, 0x00});
      expected.push_back({Access::Kind::kOut, 1, 0xCF8, 0xF0});
      expected.push_back({Access::Kind::kIn, 4, 0xC200, 0xFFFFFFFF});
    } else {
      expected.push_back({Access::Kind::kOut, 4, 0xCF8, 0x80001000});
      expected.push_back({Access::Kind::kIn, 4, 0xCFC, 0xFFFFFFFF});
    }
    expected.push_back(restore);
  }
  expected.push_back(restore);
  EXPECT_EQ(rp.log.log, expected);
}

// Only an exact read-back of 0x0E means mechanism 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, DirectScan,
    ::testing::Values(ScanCase{"Mech2Finds", 0x0E, true, {16}},
                      ScanCase{"Mech2FindsNothingThenMech1", 0x0E, false, {16, 32}},
                      ScanCase{"Mech1Finds", 0x0F, true, {32}},
                      ScanCase{"Mech1FindsNothingNoSecondPass", 0x00, false, {32}},
                      ScanCase{"AllOnesIsMech1", 0xFF, false, {32}}),
    test::CaseName{});

TEST(DirectScan, TellsTheSimulatedBridgesApart) {
  for (PciMechanism m : {PciMechanism::kOne, PciMechanism::kTwo}) {
    MachineConfig config;
    config.mechanism = m;
    TestMachine t(config);
    PciConfigAccess& pci = t.platform().pci;
    int devices_per_bus = 0;
    pci.scan([&] {
      devices_per_bus = pci.devices_per_bus();
      return true;
    });
    EXPECT_EQ(devices_per_bus, m == PciMechanism::kTwo ? 16 : 32);
  }
}

struct TrafficCase {
  const char* name;
  uint16_t bus, device, function, reg;
  bool mechanism2;
  std::vector<Access> select;  // what comes before the data transfer
  uint16_t data_port;
};

class ConfigTraffic : public ::testing::TestWithParam<TrafficCase> {};

TEST_P(ConfigTraffic, ReadAndWriteReachTheRightPorts) {
  const TrafficCase& c = GetParam();
  test::RecordingPlatform rp;
  rp.log.fallback = 0x12345678;
  Conf1Access conf1(rp.ports, rp.memory);
  Conf2Access conf2(rp.ports, rp.memory);
  PciConfigAccess& mechanism = c.mechanism2 ? static_cast<PciConfigAccess&>(conf2) : conf1;

  EXPECT_EQ(mechanism.read(c.bus, c.device, c.function, c.reg), 0x12345678u);
  mechanism.write(c.bus, c.device, c.function, c.reg, 0xCAFEF00D);

  std::vector<Access> expected = c.select;
  expected.push_back({Access::Kind::kIn, 4, c.data_port, 0x12345678});
  expected.insert(expected.end(), c.select.begin(), c.select.end());
  expected.push_back({Access::Kind::kOut, 4, c.data_port, 0xCAFEF00D});
  EXPECT_EQ(rp.log.log, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigTraffic,
    ::testing::Values(
        TrafficCase{"Mech1", 1, 2, 3, 0x10, false, {{Access::Kind::kOut, 4, 0xCF8, 0x80011310}}, 0xCFC},
        // The two low bits of the register are dropped: 0x3D is the dword at 0x3C.
        TrafficCase{"Mech1LowBitsDropped", 0, 31, 7, 0x3D, false, {{Access::Kind::kOut, 4, 0xCF8, 0x8000FF3C}}, 0xCFC},
        TrafficCase{"Mech1Device1", 0, 1, 0, 0x00, false, {{Access::Kind::kOut, 4, 0xCF8, 0x80000800}}, 0xCFC},
        TrafficCase{"Mech2",
                    0x105, 15, 3, 0xFE, true,
                    {{Access::Kind::kOut, 1, 0xCFA, 0x05}, {Access::Kind::kOut, 1, 0xCF8, 0xF6}},
                    0xCFFC},
        TrafficCase{"Mech2HeaderType",
                    0, 2, 0, 0x0E, true,
                    {{Access::Kind::kOut, 1, 0xCFA, 0x00}, {Access::Kind::kOut, 1, 0xCF8, 0xF0}},
                    0xC20C}),
    test::CaseName{});

// A machine with a host bridge, a multi-function device with a hole at
// function 1, and a PCI-to-PCI bridge to bus 5 where one function sits.
MachineConfig topology(PciMechanism mechanism) {
  MachineConfig config;
  config.mechanism = mechanism;
  config.functions = {
      test::plain_function(0, 0, 0, 0x0100, 0x060000),
      test::plain_function(0, 2, 0, 0x0200, 0x0C0300, 0x80),
      test::plain_function(0, 2, 2, 0x0202),
      test::pci_bridge(0, 1, 5, 5),
      test::plain_function(5, 15, 3, 0x0503),
      test::plain_function(6, 0, 0, 0x0600),  // behind no bridge: unreachable
  };
  return config;
}

class ConfigOnSimulatedBridge : public ::testing::TestWithParam<PciMechanism> {};

TEST_P(ConfigOnSimulatedBridge, ReadsWhatEachFunctionHolds) {
  TestMachine t(topology(GetParam()));
  PciConfigAccess& pci = t.platform().pci;
  pci.scan([&] {
    EXPECT_EQ(pci.read(0, 0, 0, 0x00), 0x01005A3Cu);
    EXPECT_EQ(pci.read(0, 0, 0, 0x08) >> 8, 0x060000u);
    EXPECT_EQ((pci.read(0, 2, 0, 0x0E) >> 16) & 0xFF, 0x80u);  // multi-function bit
    EXPECT_EQ(pci.read(0, 2, 1, 0x00), 0xFFFFFFFFu);          // hole
    EXPECT_EQ(pci.read(0, 2, 2, 0x00), 0x02025A3Cu);
    EXPECT_EQ(pci.read(0, 1, 0, 0x18), 0x00050500u);  // primary 0, secondary 5, subordinate 5
    EXPECT_EQ(pci.read(0x105, 15, 3, 0x00), 0x05035A3Cu);  // bus sent as 0x05
    EXPECT_EQ(pci.read(6, 0, 0, 0x00), 0xFFFFFFFFu);
    EXPECT_EQ(pci.read(0, 9, 0, 0x00), 0xFFFFFFFFu);
    return true;
  });
}

TEST_P(ConfigOnSimulatedBridge, CommandWritesTakeAndTheStatusHalfStays) {
  TestMachine t(topology(GetParam()));
  PciConfigAccess& pci = t.platform().pci;
  pci.scan([&] {
    EXPECT_EQ(pci.read(5, 15, 3, 0x04), 0x02900000u);
    pci.write(5, 15, 3, 0x04, 0xFFFF0007);
    EXPECT_EQ(pci.read(5, 15, 3, 0x04), 0x02900007u);
    pci.write(5, 15, 3, 0x10, 0xFFFFFFFF);  // BARs are fixed here
    EXPECT_EQ(pci.read(5, 15, 3, 0x10), 0u);
    return true;
  });

  const auto& writes = t.machine.pci_host().config_writes();
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0].offset, 0x04);
  EXPECT_EQ(writes[0].value, 0xFFFF0007u);
  EXPECT_TRUE(writes[0].claimed);
}

INSTANTIATE_TEST_SUITE_P(Mechanisms, ConfigOnSimulatedBridge,
                         ::testing::Values(PciMechanism::kOne, PciMechanism::kTwo),
                         [](const auto& info) { return info.param == PciMechanism::kOne ? "Mech1" : "Mech2"; });

}  // namespace
}  // namespace vornax
