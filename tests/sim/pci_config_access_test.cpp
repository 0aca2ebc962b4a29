// PCI configuration access: the BIOS32 search over the simulated BIOS area,
// the mechanism probe, the exact port traffic of both mechanisms, and reads
// and writes end to end through the simulated host bridge.
#include <gtest/gtest.h>

#include <vector>

#include "pci/config_access.h"
#include "sim/test_machine.h"

namespace vornax {
namespace {

using sim::Bios32HeaderConfig;
using sim::MachineConfig;
using sim::PciMechanism;
using sim::TestMachine;
using test::Access;

struct Bios32Case {
  const char* name;
  std::vector<Bios32HeaderConfig> headers;
  uint16_t expected;
};

class FindBios32 : public ::testing::TestWithParam<Bios32Case> {};

TEST_P(FindBios32, FindsOnlyAHeaderWhoseSixteenBytesSumToZero) {
  MachineConfig config;
  config.bios32_headers = GetParam().headers;
  TestMachine t(config);

  EXPECT_EQ(pci_find_bios32(t.platform()), GetParam().expected);
  // Never above 0xFFFFF (in real mode that would wrap into low memory), never a mode switch.
  EXPECT_EQ(t.machine.low_memory().reads(), 0u);
  EXPECT_EQ(t.machine.cpu().switches_to_protected_mode(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FindBios32,
    ::testing::Values(Bios32Case{"None", {}, 0},
                      Bios32Case{"FirstCandidate", {{0xE0000, true}}, 2},
                      Bios32Case{"LastCandidate", {{0xFFFF0, true}}, 2},
                      Bios32Case{"OddAddress", {{0xE1235, true}}, 2},
                      Bios32Case{"BadChecksumOnly", {{0xF0000, false}}, 0},
                      Bios32Case{"BadChecksumThenGood", {{0xE8000, false}, {0xF4321, true}}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

struct ProbeCase {
  uint8_t read_back;
  int16_t mechanism;
  int16_t devices_per_bus;
};

class DetectMechanism : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(DetectMechanism, OnlyAnExactReadBackOf0x0EMeansMechanismTwo) {
  const ProbeCase c = GetParam();
  test::RecordingPlatform rp;
  rp.log.script = {0x5A, c.read_back};
  PciConfigState state;

  pci_detect_mechanism(rp.platform, state);

  EXPECT_EQ(state.saved_address_byte, 0x5A);
  EXPECT_EQ(state.pci_mechanism, c.mechanism);
  EXPECT_EQ(state.devices_per_bus, c.devices_per_bus);
  std::vector<Access> expected = {
      {Access::Kind::kIn, 1, 0xCF8, 0x5A},
      {Access::Kind::kOut, 1, 0xCF8, 0x0E},
      {Access::Kind::kKeyPoll, 0, 0, 0},
      {Access::Kind::kIn, 1, 0xCF8, c.read_back},
  };
  if (c.mechanism == 2) expected.push_back({Access::Kind::kOut, 1, 0xCF8, 0xF0});
  EXPECT_EQ(rp.log.log, expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, DetectMechanism,
                         ::testing::Values(ProbeCase{0x0E, 2, 16}, ProbeCase{0x0F, 1, 32},
                                           ProbeCase{0x00, 1, 32}, ProbeCase{0xFF, 1, 32}));

TEST(DetectMechanism, TellsTheSimulatedBridgesApart) {
  for (PciMechanism m : {PciMechanism::kOne, PciMechanism::kTwo}) {
    MachineConfig config;
    config.mechanism = m;
    TestMachine t(config);
    PciConfigState state;
    pci_detect_mechanism(t.platform(), state);
    EXPECT_EQ(state.pci_mechanism, static_cast<int16_t>(m));
  }
}

struct TrafficCase {
  const char* name;
  uint16_t bus, device, function, reg;
  int16_t mechanism;
  std::vector<Access> select;  // what comes before the data transfer
  uint16_t data_port;
};

class ConfigTraffic : public ::testing::TestWithParam<TrafficCase> {};

TEST_P(ConfigTraffic, ReadAndWriteReachTheRightPorts) {
  const TrafficCase& c = GetParam();
  test::RecordingPlatform rp;
  rp.log.fallback = 0x12345678;

  EXPECT_EQ(pci_read_config(rp.platform, c.bus, c.device, c.function, c.reg, c.mechanism), 0x12345678u);
  pci_write_config(rp.platform, c.bus, c.device, c.function, c.reg, c.mechanism, 0xCAFEF00D);

  std::vector<Access> expected = c.select;
  expected.push_back({Access::Kind::kIn, 4, c.data_port, 0x12345678});
  expected.insert(expected.end(), c.select.begin(), c.select.end());
  expected.push_back({Access::Kind::kOut, 4, c.data_port, 0xCAFEF00D});
  EXPECT_EQ(rp.log.log, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigTraffic,
    ::testing::Values(
        TrafficCase{"Mech1", 1, 2, 3, 0x10, 1, {{Access::Kind::kOut, 4, 0xCF8, 0x80011310}}, 0xCFC},
        // The two low bits of the register are dropped: 0x3D is the dword at 0x3C.
        TrafficCase{"Mech1LowBitsDropped", 0, 31, 7, 0x3D, 1, {{Access::Kind::kOut, 4, 0xCF8, 0x8000FF3C}}, 0xCFC},
        // Any mechanism value but 2 is mechanism 1.
        TrafficCase{"Mech0IsMech1", 0, 1, 0, 0x00, 0, {{Access::Kind::kOut, 4, 0xCF8, 0x80000800}}, 0xCFC},
        TrafficCase{"Mech2",
                    0x105, 15, 3, 0xFE, 2,
                    {{Access::Kind::kOut, 1, 0xCFA, 0x05}, {Access::Kind::kOut, 1, 0xCF8, 0xF6}},
                    0xCFFC},
        TrafficCase{"Mech2HeaderType",
                    0, 2, 0, 0x0E, 2,
                    {{Access::Kind::kOut, 1, 0xCFA, 0x00}, {Access::Kind::kOut, 1, 0xCF8, 0xF0}},
                    0xC20C}),
    [](const auto& info) { return std::string(info.param.name); });

// A machine with a host bridge, a multi-function device with a hole at
// function 1, and a PCI-to-PCI bridge to bus 5 where one function sits.
MachineConfig topology(PciMechanism mechanism) {
  MachineConfig config;
  config.mechanism = mechanism;
  config.functions = {
      sim::plain_function(0, 0, 0, 0x0100, 0x060000),
      sim::plain_function(0, 2, 0, 0x0200, 0x0C0300, 0x80),
      sim::plain_function(0, 2, 2, 0x0202),
      sim::pci_bridge(0, 1, 5, 5),
      sim::plain_function(5, 15, 3, 0x0503),
      sim::plain_function(6, 0, 0, 0x0600),  // behind no bridge: unreachable
  };
  return config;
}

class ConfigOnSimulatedBridge : public ::testing::TestWithParam<PciMechanism> {};

TEST_P(ConfigOnSimulatedBridge, ReadsWhatEachFunctionHolds) {
  TestMachine t(topology(GetParam()));
  Platform& p = t.platform();
  PciConfigState state;
  pci_detect_mechanism(p, state);
  const int16_t mech = state.pci_mechanism;

  EXPECT_EQ(pci_read_config(p, 0, 0, 0, 0x00, mech), 0x01005A3Cu);
  EXPECT_EQ(pci_read_config(p, 0, 0, 0, 0x08, mech) >> 8, 0x060000u);
  EXPECT_EQ((pci_read_config(p, 0, 2, 0, 0x0E, mech) >> 16) & 0xFF, 0x80u);  // multi-function bit
  EXPECT_EQ(pci_read_config(p, 0, 2, 1, 0x00, mech), 0xFFFFFFFFu);          // hole
  EXPECT_EQ(pci_read_config(p, 0, 2, 2, 0x00, mech), 0x02025A3Cu);
  EXPECT_EQ(pci_read_config(p, 0, 1, 0, 0x18, mech), 0x00050500u);  // primary 0, secondary 5, subordinate 5
  EXPECT_EQ(pci_read_config(p, 0x105, 15, 3, 0x00, mech), 0x05035A3Cu);  // bus sent as 0x05
  EXPECT_EQ(pci_read_config(p, 6, 0, 0, 0x00, mech), 0xFFFFFFFFu);
  EXPECT_EQ(pci_read_config(p, 0, 9, 0, 0x00, mech), 0xFFFFFFFFu);
}

TEST_P(ConfigOnSimulatedBridge, CommandWritesTakeAndTheStatusHalfStays) {
  TestMachine t(topology(GetParam()));
  Platform& p = t.platform();
  PciConfigState state;
  pci_detect_mechanism(p, state);

  const uint32_t before = pci_read_config(p, 5, 15, 3, 0x04, state.pci_mechanism);
  EXPECT_EQ(before, 0x02900000u);
  pci_write_config(p, 5, 15, 3, 0x04, state.pci_mechanism, 0xFFFF0007);
  EXPECT_EQ(pci_read_config(p, 5, 15, 3, 0x04, state.pci_mechanism), 0x02900007u);
  pci_write_config(p, 5, 15, 3, 0x10, state.pci_mechanism, 0xFFFFFFFF);  // BARs are fixed here
  EXPECT_EQ(pci_read_config(p, 5, 15, 3, 0x10, state.pci_mechanism), 0u);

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
