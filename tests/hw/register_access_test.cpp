// AccessMode dispatch: which width and which target (port or physical memory)
// a register access takes, and what reaches the bus.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "hw/register_access.h"
#include "tests/support/recording_platform.h"

namespace vornax {
namespace {

using test::Access;

struct ModeCase {
  AccessMode mode;
  Access::Kind read_kind;  // kIn (port) or kMemRead
  unsigned width_bytes;
  uint32_t address_used;   // a port is the low 16 bits of the address
};

constexpr uint32_t kAddress = 0xFEBC1234;
constexpr uint32_t kBusValue = 0xA5C3B234;

class RegisterAccessMode : public ::testing::TestWithParam<ModeCase> {};

TEST_P(RegisterAccessMode, ReadTakesOneAccessOfTheModesWidthAndTarget) {
  const ModeCase c = GetParam();
  test::RecordingPlatform rp;
  rp.log.fallback = kBusValue;

  const uint32_t value = reg_read(rp.platform, kAddress, c.mode);

  const uint32_t width_mask = c.width_bytes == 4 ? 0xFFFFFFFF : (1u << (8 * c.width_bytes)) - 1;
  EXPECT_EQ(value, kBusValue & width_mask);  // zero-extended
  ASSERT_EQ(rp.log.log.size(), 1u);
  EXPECT_EQ(rp.log.log[0], (Access{c.read_kind, c.width_bytes, c.address_used, kBusValue & width_mask}));
}

TEST_P(RegisterAccessMode, WriteSendsTheLowBitsOfTheValue) {
  const ModeCase c = GetParam();
  test::RecordingPlatform rp;

  reg_write(rp.platform, kAddress, kBusValue, c.mode);

  const auto write_kind = c.read_kind == Access::Kind::kIn ? Access::Kind::kOut : Access::Kind::kMemWrite;
  const uint32_t width_mask = c.width_bytes == 4 ? 0xFFFFFFFF : (1u << (8 * c.width_bytes)) - 1;
  ASSERT_EQ(rp.log.log.size(), 1u);
  EXPECT_EQ(rp.log.log[0], (Access{write_kind, c.width_bytes, c.address_used, kBusValue & width_mask}));
}

INSTANTIATE_TEST_SUITE_P(
    Modes, RegisterAccessMode,
    ::testing::Values(
        ModeCase{0x0100, Access::Kind::kIn, 1, 0x1234},           // family A: 8-bit port
        ModeCase{0x0401, Access::Kind::kMemRead, 4, kAddress},    // family B: 32-bit memory
        ModeCase{0x0600, Access::Kind::kIn, 4, 0x1234},           // 32 wins over 16; target 0 is a port
        ModeCase{0x0201, Access::Kind::kMemRead, 2, kAddress},    // 16-bit memory
        ModeCase{0x0202, Access::Kind::kIn, 2, 0x1234},           // target 2 is a port too
        ModeCase{0x0101, Access::Kind::kMemRead, 1, kAddress},    // 8-bit memory, still 0..255
        ModeCase{0x0001, Access::Kind::kMemRead, 1, kAddress},    // no width bit: 8 bits
        ModeCase{0x04FF, Access::Kind::kIn, 4, 0x1234}),          // any target but 1 is a port
    [](const ::testing::TestParamInfo<ModeCase>& info) {
      char name[16];
      std::snprintf(name, sizeof name, "Mode%04X", info.param.mode);
      return std::string(name);
    });

TEST(RegisterAccess, FamilyAByteWriteOfAWideValueSendsItsLowByte) {
  test::RecordingPlatform rp;
  reg_write(rp.platform, 0xE00E, 0x234, kFamilyAAccess);
  ASSERT_EQ(rp.log.log.size(), 1u);
  EXPECT_EQ(rp.log.log[0], (Access{Access::Kind::kOut, 1, 0xE00E, 0x34}));
}

}  // namespace
}  // namespace vornax
