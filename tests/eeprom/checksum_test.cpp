// The checksum word and the configuration-word switches, on the simulated part.
#include "eeprom/checksum.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "eeprom/eeprom_rig.h"
#include "eeprom/microwire.h"

namespace vornax {
namespace {

using sim::AdapterFamily;
using sim::EepromOp;
using test::EepromRig;
using test::part;

// The accumulator is cut back to 16 bits at each step, so the sum wraps as the checksum does:
// 0xFFFF + 2 gives 1.
uint16_t sum_of_all(sim::EepromModel& m) {
  return std::accumulate(m.words().begin(), m.words().end(), uint16_t{0},
                         [](uint16_t s, uint16_t w) { return static_cast<uint16_t>(s + w); });
}

// Addresses of the WRITE commands the part took, in order.
std::vector<uint16_t> written_addresses(const sim::EepromModel& m) {
  std::vector<uint16_t> a;
  // Order and repeats are kept, so comparing the result with an exact list also proves that no
  // further WRITE was sent.
  for (const auto& c : m.commands())
    if (c.op == EepromOp::kWrite) a.push_back(c.address);
  return a;
}

TEST(EepromChecksum, ComputedFromWhatThePartHolds) {
  std::vector<uint16_t> sums_to_1234(64, 0);
  // Together these make 0x1234, so 0xBABA - 0x1234 = 0xA886 is expected. Word 62 is the last that
  // counts, which catches a sum ending too early.
  sums_to_1234[0] = 0x1000;
  sums_to_1234[62] = 0x0234;
  sums_to_1234[63] = 0x7777;  // the checksum word itself is not added
  std::vector<uint16_t> sums_to_babA(64, 0);
  sums_to_babA[5] = 0xBABA;
  struct Case {
    const char* name;
    std::vector<uint16_t> words;
    uint16_t checksum;
  };
  // Each checksum is 0xBABA minus the sum of words 0 to 62, modulo 0x10000. For all ones that is
  // 0xBABA - 0xFFC1, which wraps to 0xBAF9.
  const Case cases[] = {
      {"all zero", std::vector<uint16_t>(64, 0), 0xBABA},
      {"words 0 to 62 all ones", std::vector<uint16_t>(64, 0xFFFF), 0xBAF9},  // sum 0xFFC1
      {"sum 0x1234", sums_to_1234, 0xA886},
      {"sum 0xBABA", sums_to_babA, 0x0000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EepromRig rig(AdapterFamily::B, part(6, c.words));
    EXPECT_EQ(rig.run(eeprom_compute_checksum(rig.device(64))), c.checksum);
    EXPECT_EQ(rig.model().commands().size(), 64u);  // one READ per word
    EXPECT_EQ(rig.model().violations(), 0u) << rig.model().violation_summary();
  }
}

TEST(EepromChecksum, UpdateMakesTheSumOfAllWordsBaba) {
  for (int address_bits : {6, 8}) {
    for (AdapterFamily family : {AdapterFamily::A, AdapterFamily::B}) {
      const int n = 1 << address_bits;
      std::vector<uint16_t> words(static_cast<size_t>(n));
      // Each word gets a different value, so reading one address in place of another changes the
      // sum. Word 255 is 0xFFFF + 0x3C, cut to 0x003B.
      for (int i = 0; i < n; ++i) words[static_cast<size_t>(i)] = static_cast<uint16_t>(i * 0x0101 + 0x3C);
      EepromRig rig(family, part(address_bits, words));
      const WordWrite checksum = rig.run(eeprom_update_checksum(rig.device()));
      EXPECT_EQ(checksum.status, EepromWriteStatus::kWritten);
      EXPECT_EQ(checksum.address, n - 1);
      EXPECT_EQ(checksum.value, rig.model().word(n - 1));
      EXPECT_EQ(sum_of_all(rig.model()), kChecksumTarget);
      EXPECT_EQ(written_addresses(rig.model()), std::vector<uint16_t>{static_cast<uint16_t>(n - 1)});
      EXPECT_EQ(rig.run(eeprom_read_checksum_word(rig.device())),
                rig.model().word(n - 1));
      EXPECT_EQ(rig.output(), "");
      EXPECT_EQ(rig.model().violations(), 0u) << rig.model().violation_summary();
    }
  }
}

TEST(EepromChecksum, SizeZeroSumsNothingAndUsesWordFF) {
  std::vector<uint16_t> words(256, 0x1111);
  // A value of its own shows which word is read below; the nonzero others would show up in a sum
  // that should be empty.
  words[0xFF] = 0x4242;
  EepromRig rig(AdapterFamily::A, part(8, words));
  // Size 0 puts the last word at 0 - 1, which is 0xFFFF in 16 bits. This read must precede the
  // write below, which replaces 0x4242.
  EXPECT_EQ(rig.run(eeprom_read_checksum_word(rig.device(0))), 0x4242);
  EXPECT_EQ(rig.run(eeprom_compute_checksum(rig.device(0))), 0xBABA);
  const WordWrite checksum = rig.run(eeprom_write_checksum_word(rig.device(0), 0xBABA));
  EXPECT_EQ(checksum.status, EepromWriteStatus::kWritten);
  EXPECT_EQ(checksum.address, 0xFFFF);  // as asked for; the part takes its low eight bits
  EXPECT_EQ(rig.model().word(0xFF), 0xBABA);
  EXPECT_EQ(written_addresses(rig.model()), std::vector<uint16_t>{0xFF});
  EXPECT_EQ(rig.model().violations(), 0u) << rig.model().violation_summary();
}

TEST(EepromChecksum, SizeBeyondTheBufferIsCutToIt) {
  // No detected size exceeds 256; a larger count must not run past the buffer.
  EepromRig rig(AdapterFamily::A, part(8, std::vector<uint16_t>(256, 1)));
  // Cut to 256 words, the count leaves out word 255 and adds the other 255 ones: 0xBABA - 0xFF =
  // 0xB9BB.
  EXPECT_EQ(rig.run(eeprom_compute_checksum(rig.device(512))),
            static_cast<uint16_t>(0xBABA - 255));
  EXPECT_EQ(rig.model().commands().size(), 256u);
}

TEST(EepromConfigSwitches, ChangeOneBitAlwaysWriteWordAndChecksum) {
  using Switch = Task<ConfigSwitch> (*)(EepromDevice);
  struct Case {
    const char* name;
    Switch op;
    uint16_t before;
    uint16_t after;
  };
  // The two bits have opposite senses: setting 0x0800 turns the boot ROM off, while setting 0x0020
  // turns wake-on-LAN on. Mixed patterns show that the other bits survive.
  const Case cases[] = {
      {"boot ROM off", eeprom_disable_boot_rom, 0x0000, 0x0800},
      {"boot ROM on", eeprom_enable_boot_rom, 0x0FFF, 0x07FF},
      {"WOL on", eeprom_enable_wol, 0x0000, 0x0020},
      {"WOL off", eeprom_disable_wol, 0xFFFF, 0xFFDF},
      {"boot ROM off, already off", eeprom_disable_boot_rom, 0x0800, 0x0800},
      {"WOL off, already off", eeprom_disable_wol, 0x1234 & ~0x0020, 0x1234 & ~0x0020},
  };
  for (AdapterFamily family : {AdapterFamily::A, AdapterFamily::B}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      // No case starts with a right sum: the 63 filler words make 0x7E7E and would need 0x3C3C in
      // the configuration word to reach 0xBABA.
      std::vector<uint16_t> words(64, 0x0202);
      words[kConfigWord] = c.before;
      EepromRig rig(family, part(6, words));
      const ConfigSwitch done = rig.run(c.op(rig.device(64)));
      EXPECT_EQ(done.config.status, EepromWriteStatus::kWritten);
      EXPECT_EQ(done.checksum.status, EepromWriteStatus::kWritten);
      EXPECT_EQ(done.config.address, kConfigWord);
      EXPECT_EQ(done.config.value, c.after);
      EXPECT_EQ(done.checksum.address, 63);
      EXPECT_EQ(rig.model().word(kConfigWord), c.after);
      // The configuration word must go first, because the checksum is computed from what the part
      // holds. Both writes are expected even when the bit already had its value.
      EXPECT_EQ(written_addresses(rig.model()), (std::vector<uint16_t>{kConfigWord, 63}));
      EXPECT_EQ(sum_of_all(rig.model()), kChecksumTarget);
      EXPECT_EQ(rig.output(), "");
      EXPECT_EQ(rig.model().violations(), 0u) << rig.model().violation_summary();
    }
  }
}

}  // namespace
}  // namespace vornax
