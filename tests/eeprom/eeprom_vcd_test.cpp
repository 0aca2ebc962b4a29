// The VCD trace of the EEPROM lines: its form, and a protocol decoder reading
// a word read and a whole word write back out of it.
#include "sim/vcd_trace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "eeprom/eeprom_rig.h"
#include "eeprom/microwire.h"
#include "eeprom/vcd_decode.h"
#include "tests/support/scratch_dir.h"

namespace vornax {
namespace {

namespace fs = std::filesystem;
using sim::AdapterFamily;
using sim::VcdTrace;
using test::EepromRig;
using test::lines_of;
using test::part;

// Two adapters share one trace, and the result is compared as text, so a change in wire order,
// identifiers or time handling shows up here. A wire's name is built from bus, device and
// function: 0x01, 0x1F and 2 give b01d1ff2.
TEST(VcdTrace, WiresPerAdapterTimesInOrderAndAClosingTimestamp) {
  test::ScratchDir dir;
  const fs::path path = dir / "form.vcd";
  sim::VirtualClock clock;
  {
    // The inner scope ends the trace before the file is read, since the closing timestamp is
    // expected in the finished file.
    VcdTrace trace(clock, path.string());
    ASSERT_TRUE(trace.ok());
    const auto first = trace.add_adapter(0x00, 0x03, 0);
    const auto second = trace.add_adapter(0x01, 0x1F, 2);
    clock.advance(100);
    trace.change(first, VcdTrace::Wire::kCs, true);
    trace.change(first, VcdTrace::Wire::kCs, true);  // no change: nothing written
    clock.advance(50);
    trace.change(second, VcdTrace::Wire::kDo, false);
    trace.change(second, VcdTrace::Wire::kSk, true, 120);  // late report: kept in order
    EXPECT_EQ(trace.add_adapter(2, 0, 0), -1);  // the header is out
  }
  const auto lines = lines_of(test::read_file(path));

  // Seventeen lines are three opening lines, eight wires, two closing lines, #0, $dumpvars and the
  // first two initial values. The identifiers run from ! to ( across both adapters, four each in
  // the order cs, sk, di, do.
  const std::vector<std::string> header(lines.begin(), lines.begin() + 17);
  EXPECT_EQ(header, (std::vector<std::string>{
                        "$version vornax-sim $end", "$timescale 1 ns $end",
                        "$scope module eeprom $end", "$var wire 1 ! b00d03f0_cs $end",
                        "$var wire 1 \" b00d03f0_sk $end", "$var wire 1 # b00d03f0_di $end",
                        "$var wire 1 $ b00d03f0_do $end", "$var wire 1 % b01d1ff2_cs $end",
                        "$var wire 1 & b01d1ff2_sk $end", "$var wire 1 ' b01d1ff2_di $end",
                        "$var wire 1 ( b01d1ff2_do $end", "$upscope $end",
                        "$enddefinitions $end", "#0", "$dumpvars", "0!", "0\""}));
  // The eight initial values sit at indexes 15 to 22. Two were compared above, the next six are
  // passed over, and index 23 is the $end of the dump.
  const std::vector<std::string> changes(lines.begin() + 23, lines.end());
  // The repeated select level adds no line. The clock edge reported for 120 ns arrives after a
  // change at 150 ns, so it lands under #150 and time does not run backwards. The final stamp is 1
  // ns past the last change.
  EXPECT_EQ(changes, (std::vector<std::string>{"$end", "#100", "1!", "#150", "0(", "1&", "#151"}));
}

TEST(VcdTrace, DecoderReadsBackAWordReadAndAWholeWordWrite) {
  if (!test::have_sigrok()) GTEST_SKIP() << "no sigrok-cli";
  struct Case {
    AdapterFamily family;
    int address_bits;
    uint8_t bus, device;
    const char* wires;
  };
  const Case cases[] = {
      {AdapterFamily::A, 8, 0x00, 0x03, "b00d03f0"},
      {AdapterFamily::B, 6, 0x02, 0x1C, "b02d1cf0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wires);
    // A word's value names its address, so address 0x0A must decode as 0x110a for both part sizes.
    std::vector<uint16_t> words(size_t{1} << c.address_bits);
    for (size_t i = 0; i < words.size(); ++i) words[i] = static_cast<uint16_t>(0x1100 + i);
    EepromRig rig(c.family, part(c.address_bits, words));
    test::ScratchDir dir;
    const fs::path path = dir / "trace.vcd";
    {
      // Declared after the rig, whose clock it uses, and ended before the decoder opens the file.
      VcdTrace trace(rig.clock(), path.string());
      rig.control_register().attach_trace(trace, trace.add_adapter(c.bus, c.device, 0));
      // Some idle time first: at one sample per tick the decoder must see
      // select low before it rises.
      rig.clock().advance(10'000);
      uint16_t out = 0;
      rig.run(eeprom_read_words(rig.device(), 0x0A, &out, 1));
      EXPECT_EQ(rig.run(eeprom_write_word(rig.device(), 3, 0xC35A)).status, EepromWriteStatus::kWritten);
    }
    const test::Decoded d = test::decode_vcd(path, c.wires, c.address_bits);
    // Both cases expect the same text because the decoder is told the address width. The write
    // shows two Busy and Ready pairs, one for the erase cycle and one for the write cycle; the
    // read after write disable is the write's own check of word 3.
    EXPECT_EQ(d.lines, (std::vector<std::string>{
                           "eeprom93xx-1: Read word",
                           "eeprom93xx-1: Address: 0x000a",
                           "eeprom93xx-1: Data: 0x110a",
                           "microwire-1: Ready",  // data-out floats high as select rises
                           "eeprom93xx-1: Write enable",
                           "eeprom93xx-1: Erase word",
                           "eeprom93xx-1: Address: 0x0003",
                           "microwire-1: Busy",
                           "microwire-1: Ready",
                           "eeprom93xx-1: Write word",
                           "eeprom93xx-1: Address: 0x0003",
                           "eeprom93xx-1: Data: 0xc35a",
                           "microwire-1: Busy",
                           "microwire-1: Ready",
                           "eeprom93xx-1: Write disable",
                           "eeprom93xx-1: Read word",
                           "eeprom93xx-1: Address: 0x0003",
                           "eeprom93xx-1: Data: 0xc35a",
                           "microwire-1: Ready",
                       }));
    EXPECT_EQ(d.errors, "");
    EXPECT_EQ(rig.model().violations(), 0u) << rig.model().violation_summary();
  }
}

}  // namespace
}  // namespace vornax
