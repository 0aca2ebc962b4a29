// The simulated PC as a whole: adapters' registers where their BARs put them,
// decoded only once the command register enables them, and configurations
// no machine could have refused.
#include <gtest/gtest.h>

#include "hw/register_access.h"
#include "pci/conf1_access.h"
#include "tests/support/test_machine.h"

namespace vornax::sim {
namespace {

using test::TestMachine;

constexpr uint32_t kDataOut = 0x08;  // the EEPROM's data-out line, pulled up when not driven

AdapterConfig family_b_adapter() {
  AdapterConfig a;
  a.pci.device = 4;
  a.pci.device_id = 0x2F21;
  a.pci.bars = {0xFEAFF000, 0, 0, 0, 0, 0};
  a.family = AdapterFamily::B;
  return a;
}

TEST(SimMachine, AdapterRegistersAnswerAtTheirBarsOnceDecodingIsOn) {
  MachineConfig config;
  config.adapters = {AdapterConfig{}, family_b_adapter()};
  TestMachine t(config);
  Platform& p = t.platform();
  const uint32_t port_a = 0xE000 + 0x0E;
  const uint32_t address_b = 0xFEAFF000 + 0x10;
  EXPECT_EQ(t.machine.adapter(0).register_address, port_a);
  EXPECT_EQ(t.machine.adapter(1).register_address, address_b);

  // Decoding off: the register is not there.
  EXPECT_EQ(reg_read(p, port_a, kFamilyAAccess), 0xFFu);
  EXPECT_EQ(reg_read(p, address_b, kFamilyBAccess), 0xFFFFFFFFu);

  for (uint8_t device : {3, 4}) Conf1Access(p.ports, p.memory).write(0, device, 0, 0x04, 0x00000007);
  reg_write(p, port_a, 0x00, kFamilyAAccess);
  reg_write(p, address_b, 0xA5000000, kFamilyBAccess);
  EXPECT_EQ(reg_read(p, port_a, kFamilyAAccess), kDataOut);
  EXPECT_EQ(reg_read(p, address_b, kFamilyBAccess), 0xA5000000u | kDataOut);
  EXPECT_EQ(t.machine.violations(), 0u) << ::testing::PrintToString(t.machine.violation_messages());
}

TEST(SimMachine, TimerIsChannelZeroReadThroughThePorts) {
  TestMachine t;
  const uint64_t io_before = t.machine.bus().io_accesses();
  const uint16_t count = t.platform().timer.read_count();
  EXPECT_EQ(t.machine.bus().io_accesses() - io_before, 3u);
  EXPECT_EQ(count, static_cast<uint16_t>(-2 * static_cast<int>(1000 / 838)));  // latched after one port cycle
}

TEST(SimMachine, RefusesConfigurationsNoMachineCouldHave) {
  MachineConfig clash;
  clash.mechanism = PciMechanism::kTwo;
  clash.adapters = {AdapterConfig{}};
  clash.adapters[0].pci.bars[1] = 0xC101;  // register port inside the mechanism-2 window
  EXPECT_THROW(TestMachine{clash}, std::invalid_argument);

  MachineConfig twice;
  twice.adapters = {AdapterConfig{}, AdapterConfig{}};
  EXPECT_THROW(TestMachine{twice}, std::invalid_argument);

  MachineConfig odd_count;
  odd_count.pit_start_count = 3;
  EXPECT_THROW(TestMachine{odd_count}, std::invalid_argument);
}

}  // namespace
}  // namespace vornax::sim
