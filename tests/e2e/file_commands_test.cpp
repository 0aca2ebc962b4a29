// A production run end to end on the simulated PC: image and address files,
// the log "eelog.dat", "-mac=", the dump and its reload, and the file errors.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

#include "e2e/sim_run.h"

namespace vornax::test {
namespace {

// A 256-word image with a comment: word k = 0x1000 + k.
const std::string kImage = counting_image_text(256, 0x1000, "batch image, rev B");
const char* kAddresses = "Addresses for batch 7\n\n02aabbccdd01 first board\n02AABBCCDD02\n";

TEST(FileCommands, ImageAndAddressThenTheLogHandsOutTheNextAddress) {
  ScratchDir dir;
  dir.write("image.txt", kImage);
  dir.write("addresses.txt", kAddresses);
  SimRun sim(dir);

  ASSERT_EQ(sim.run({"image.txt", "addresses.txt", "-nic=1"}), 0);
  EXPECT_NE(sim.output().find("\n\n\n 1: Eeprom image (excluding MAC Address) updated successfully."
                              "\n 1: Eeprom MAC Address updated to 02AABBCCDD01"),
            std::string::npos)
      << sim.output();
  sim::EepromModel& e = sim.eeprom(0);
  EXPECT_EQ(e.word(0), 0xAA02);
  EXPECT_EQ(e.word(1), 0xCCBB);
  EXPECT_EQ(e.word(2), 0x01DD);
  for (uint16_t k = 3; k < 255; ++k) ASSERT_EQ(e.word(k), 0x1000 + k) << k;
  EXPECT_EQ(word_sum(e), 0xBABA);
  EXPECT_EQ(dir.read("eelog.dat"), "Add\r\n\r\n02aabbccdd01\t12/16/2026\r\n02AABBCCDD02\r\n");
  EXPECT_EQ(dir.read("addresses.txt"), kAddresses);

  // The log is the next run's address file, also when it is "eelog.dat" itself.
  ASSERT_EQ(sim.run({"-a", "eelog.dat", "-nic=1"}), 0);
  EXPECT_EQ(dir.read("eelog.dat"), "Add\r\n\r\n02aabbccdd01\t12/16/2026\r\n02AABBCCDD02\t12/16/2026\r\n");
  EXPECT_EQ(word_sum(sim.eeprom(0)), 0xBABA);

  // The listing of the next run shows the new address and checksum.
  ASSERT_EQ(sim.run({}), 0);
  char row[96];
  std::snprintf(row, sizeof row, "\n 1   0   03   5A3C-2F11      02AABBCCDD02     100810-009  256   %04X",
                sim.eeprom(0).word(255));
  EXPECT_NE(sim.output().find(row), std::string::npos) << sim.output();
}

// The address file is only read; the log is its marked copy. Each further
// adapter of the run goes on from that log, so no two boards of one run get the
// same address, whichever file the command line named.
TEST(FileCommands, EachAdapterOfOneRunGetsTheNextAddress) {
  for (const char* address_file : {"addresses.txt", "eelog.dat"}) {
    SCOPED_TRACE(address_file);
    ScratchDir dir;
    dir.write(address_file, kAddresses);
    SimRun sim(dir);

    ASSERT_EQ(sim.run({"-a", address_file, "-all"}), 0) << sim.output();
    EXPECT_NE(sim.output().find("\n 1: Eeprom MAC Address updated to 02AABBCCDD01"), std::string::npos)
        << sim.output();
    EXPECT_NE(sim.output().find("\n 2: Eeprom MAC Address updated to 02AABBCCDD02"), std::string::npos)
        << sim.output();
    EXPECT_EQ(sim.eeprom(1).word(2), 0x02DD);
    EXPECT_EQ(dir.read("eelog.dat"), "Add\r\n\r\n02aabbccdd01\t12/16/2026\r\n02AABBCCDD02\t12/16/2026\r\n");
    if (std::string(address_file) != "eelog.dat") {
      EXPECT_EQ(dir.read(address_file), kAddresses);
    }
  }
}

// One address file named run after run (an image and its addresses, board
// after board): each run takes the next address, since the log records what
// the runs before handed out, and keeps every record.
TEST(FileCommands, RunsNamingOneAddressFileGiveEachBoardItsOwnAddress) {
  ScratchDir dir;
  dir.write("image.txt", kImage);
  dir.write("addresses.txt", kAddresses);
  SimRun sim(dir);
  ASSERT_EQ(sim.run({"image.txt", "addresses.txt", "-nic=1"}), 0) << sim.output() << sim.notes();
  ASSERT_EQ(sim.run({"image.txt", "addresses.txt", "-nic=2"}), 0) << sim.output() << sim.notes();
  EXPECT_NE(sim.output().find("\n 2: Eeprom MAC Address updated to 02AABBCCDD02"), std::string::npos)
      << sim.output();
  EXPECT_EQ(sim.eeprom(0).word(2), 0x01DD);
  EXPECT_EQ(sim.eeprom(1).word(2), 0x02DD);
  EXPECT_EQ(dir.read("eelog.dat"),
            "Add\r\n\r\n02aabbccdd01\r\n02AABBCCDD02\t12/16/2026\r\n02aabbccdd01\t12/16/2026\r\n");
  EXPECT_EQ(sim.run({"-a", "addresses.txt", "-nic=1"}), 8) << "every address of the file is handed out";
  EXPECT_EQ(dir.read("addresses.txt"), kAddresses);
}

// Two address steps for one adapter (an image with its address file, and -a)
// program the one address the adapter took; the next adapter takes the next.
// Taking a second would log an address that no board holds, and with a file
// of one address end the run with 8 although that address was programmed.
TEST(FileCommands, TwoAddressStepsOfOneAdapterProgramTheAddressTakenOnce) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool parallel;
    std::vector<std::string> lines;  // the MAC lines, in order
    std::string log;
  };
  const std::string one = "02AABBCCDD01\r\n";
  const std::vector<Case> cases = {
      {"ImageAndAddressThenAddressOnly",
       {"image.txt", "addresses.txt", "-a", "addresses.txt", "-nic=2"},
       false,
       {"\n 2: Eeprom MAC Address updated to 02AABBCCDD01", "\n 2: Eeprom MAC Address updated to 02AABBCCDD01"},
       "Add\r\n\r\n02aabbccdd01\t12/16/2026\r\n02AABBCCDD02\r\n"},
      {"FileOfOneAddress",
       {"image.txt", "one.txt", "-a", "one.txt", "-nic=1"},
       false,
       {"\n 1: Eeprom MAC Address updated to 02AABBCCDD01", "\n 1: Eeprom MAC Address updated to 02AABBCCDD01"},
       "02AABBCCDD01\t12/16/2026\r\n"},
      {"EachAdapterItsOwn",
       {"image.txt", "addresses.txt", "-a", "addresses.txt", "-all"},
       false,
       {"\n 1: Eeprom MAC Address updated to 02AABBCCDD01", "\n 1: Eeprom MAC Address updated to 02AABBCCDD01",
        "\n 2: Eeprom MAC Address updated to 02AABBCCDD02", "\n 2: Eeprom MAC Address updated to 02AABBCCDD02"},
       "Add\r\n\r\n02aabbccdd01\t12/16/2026\r\n02AABBCCDD02\t12/16/2026\r\n"},
      {"EachAdapterItsOwnInParallel",
       {"image.txt", "addresses.txt", "-a", "addresses.txt", "-all"},
       true,
       {"\n 1: Eeprom MAC Address updated to 02AABBCCDD01", "\n 1: Eeprom MAC Address updated to 02AABBCCDD01",
        "\n 2: Eeprom MAC Address updated to 02AABBCCDD02", "\n 2: Eeprom MAC Address updated to 02AABBCCDD02"},
       "Add\r\n\r\n02aabbccdd01\t12/16/2026\r\n02AABBCCDD02\t12/16/2026\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    dir.write("image.txt", kImage);
    dir.write("addresses.txt", kAddresses);
    dir.write("one.txt", one);
    SimRun sim(dir);
    sim.parallel = c.parallel;
    EXPECT_EQ(sim.run(c.args), 0) << sim.output() << sim.notes();
    size_t at = 0;
    for (const std::string& line : c.lines) {
      at = sim.output().find(line, at);
      EXPECT_NE(at, std::string::npos) << line << " in\n" << sim.output();
      if (at == std::string::npos) break;
      at += line.size();
    }
    if (at != std::string::npos) {
      EXPECT_EQ(sim.output().find("updated to", at), std::string::npos) << sim.output();
    }
    EXPECT_EQ(dir.read("eelog.dat"), c.log);
  }
}

TEST(FileCommands, MacOptionAloneAndAfterAnImage) {
  ScratchDir dir;
  dir.write("IMAGE.TXT", kImage);
  SimRun sim(dir);
  ASSERT_EQ(sim.run({"-nic=2", "-mac=02000000BEEF"}), 0);
  EXPECT_NE(sim.output().find("Mac address = 02000000BEEF\n"), std::string::npos);
  EXPECT_NE(sim.output().find("\n 2: Eeprom MAC Address updated to 02000000BEEF"), std::string::npos);
  ASSERT_EQ(sim.run({"image.txt", "-mac=02000000beef", "-nic=2"}), 0);
  EXPECT_EQ(sim.eeprom(1).word(2), 0xEFBE);
  EXPECT_EQ(sim.eeprom(1).word(3), 0x1003);
  EXPECT_EQ(word_sum(sim.eeprom(1)), 0xBABA);
  EXPECT_FALSE(dir.exists("eelog.dat"));
}

TEST(FileCommands, DumpNeverOverwritesAndReloadsAsAnImage) {
  ScratchDir dir;
  SimRun sim(dir);
  ASSERT_EQ(sim.run({"-nic=1", "-dump"}), 0);
  EXPECT_NE(sim.output().find("\n 1  Writing EEPROM image to file...Done.\n"), std::string::npos);
  const std::string dump = dir.read("3C000001.EEP");
  ASSERT_EQ(dump.size(), 32u * 42u);
  EXPECT_EQ(dump.substr(0, 42), "5A02 003C 0100 0000 0000 0000 0000 0000 \r\n");

  EXPECT_EQ(sim.run({"-nic=1", "-dump"}), 8);
  EXPECT_NE(sim.output().find("\n 1  ERROR: File <3C000001.EEP> already exists.Done.\n"), std::string::npos);
  EXPECT_EQ(dir.read("3C000001.EEP"), dump);

  // Adapter 1's dump loaded into adapter 2 (64 words): words 3 to 62 as in
  // adapter 1, its own MAC kept, a right checksum.
  ASSERT_EQ(sim.run({"-d", "3C000001.EEP", "-nic=2"}), 0);
  for (uint16_t k = 3; k < 63; ++k) ASSERT_EQ(sim.eeprom(1).word(k), sim.eeprom(0).word(k)) << k;
  EXPECT_EQ(sim.eeprom(1).word(2), 0x0200);
  EXPECT_EQ(word_sum(sim.eeprom(1)), 0xBABA);
}

// Every file error: its message, exit code 8, and no EEPROM word changed. An
// input that is not a regular file, or far too large, is refused at once: a
// FIFO without a writer must not hang the run (the alarm ends a hung test).
TEST(FileCommands, FileErrorsLeaveTheEepromUntouched) {
  constexpr unsigned kHungAfterSeconds = 20;
  const auto fifo = [](const char* name) {
    return [name](const ScratchDir& dir) { ASSERT_EQ(::mkfifo(dir.at(name).c_str(), 0600), 0); };
  };
  const auto dev_zero = [](const char* name) {
    return [name](const ScratchDir& dir) { ASSERT_EQ(::symlink("/dev/zero", dir.at(name).c_str()), 0); };
  };
  const auto sparse = [](const char* name, off_t size) {
    return [name, size](const ScratchDir& dir) {
      dir.write(name, "");
      ASSERT_EQ(::truncate(dir.at(name).c_str(), size), 0);  // sparse: costs no disk
    };
  };
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string message;
    std::function<void(const ScratchDir&)> setup = [](const ScratchDir&) {};
  };
  const std::string kCannotOpen = "\n\nFile cannot be opened for reading\n";
  const std::vector<Case> cases = {
      {"MissingImage", {"-d", "nothing.txt", "-nic=1"}, kCannotOpen},
      {"MissingAddressFile", {"-a", "nothing.txt", "-nic=1"}, kCannotOpen},
      {"ImageWithoutAddress", {"-nic=1", "image.txt"}, "ERROR: No Map file supplied. \n"},
      {"ShortMac", {"-nic=1", "-mac=02AABB"}, "Mac address = 02AABB\nERROR: Incorrect length on MAC address. \n"},
      {"FifoImage", {"-d", "image.txt", "-nic=1"}, kCannotOpen, fifo("image.txt")},
      {"FifoAddressFile", {"-a", "eelog.dat", "-nic=1"}, kCannotOpen, fifo("eelog.dat")},
      {"DevZeroImage", {"-d", "image.txt", "-nic=1"}, kCannotOpen, dev_zero("image.txt")},
      {"DevZeroAddressFile", {"-a", "addr.txt", "-nic=1"}, kCannotOpen, dev_zero("addr.txt")},
      {"OversizedImage", {"-d", "image.txt", "-nic=1"}, kCannotOpen, sparse("image.txt", off_t{1} << 30)},
      {"OversizedAddressFile", {"-a", "addr.txt", "-nic=1"}, kCannotOpen,
       sparse("addr.txt", off_t{4} << 30)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    c.setup(dir);
    SimRun sim(dir);
    const std::vector<uint16_t> before = sim.eeprom(0).words();
    ::alarm(kHungAfterSeconds);
    EXPECT_EQ(sim.run(c.args), 8);
    ::alarm(0);
    EXPECT_TRUE(sim.output().size() >= c.message.size() &&
                sim.output().compare(sim.output().size() - c.message.size(), c.message.size(), c.message) == 0)
        << sim.output();
    EXPECT_EQ(sim.eeprom(0).words(), before);
  }
}

// Absolute paths name the image and the address file like any other name.
TEST(FileCommands, AbsolutePathsNameTheFiles) {
  ScratchDir dir;
  dir.write("image.txt", kImage);
  dir.write("addresses.txt", kAddresses);
  SimRun sim(dir);
  ASSERT_EQ(sim.run({(dir.path() / "image.txt").string(), (dir.path() / "addresses.txt").string(), "-nic=1"}), 0)
      << sim.output();
  EXPECT_EQ(sim.eeprom(0).word(3), 0x1003);
  EXPECT_EQ(sim.eeprom(0).word(2), 0x01DD);
  ASSERT_EQ(sim.run({"-a", (dir.path() / "eelog.dat").string(), "-nic=1"}), 0) << sim.output();
  EXPECT_EQ(sim.eeprom(0).word(2), 0x02DD);
}

// An unreadable image file is not hidden by the address step that follows it.
TEST(FileCommands, MissingImageInTheImageAndAddressFormEndsWithEight) {
  ScratchDir dir;
  dir.write("addresses.txt", kAddresses);
  SimRun sim(dir);
  EXPECT_EQ(sim.run({"nothing.txt", "addresses.txt", "-nic=1"}), 8);
}

// A MAC request that programs nothing ends with 8: the utility's own line
// says the address was not updated and shows the one the EEPROM still holds,
// and a note on standard error says why nothing was programmed.
TEST(FileCommands, MacRequestThatProgramsNothingEndsWithEight) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> notes;  // each must appear in the notes
    bool eeprom_untouched;
  };
  const std::vector<Case> cases = {
      {"AddressFileUsedUp", {"-a", "used.txt", "-nic=1"},
       {"adapter 1: MAC address not programmed: used.txt has no unused line"}, true},
      {"AddressFileUsedUpOnTwoAdapters", {"-a", "used.txt", "-nic=1", "-nic=2"},
       {"adapter 1: MAC address not programmed", "adapter 2: MAC address not programmed"}, true},
      {"MacNotHex", {"-nic=1", "-mac=02000000009G"},
       {"adapter 1: MAC address not programmed: \"02000000009G\" holds 'G' at position 12"}, true},
      {"MacNotHexAfterAGoodImage", {"image.txt", "-mac=0200000000G9", "-nic=1"},
       {"holds 'G' at position 11, which is not a hex digit"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    dir.write("image.txt", kImage);
    dir.write("used.txt", "02AABBCCDD01\t12/1/2026\r\nbatch 7 remark\r\n\r\n");
    SimRun sim(dir);
    const std::vector<uint16_t> before = sim.eeprom(0).words();
    EXPECT_EQ(sim.run(c.args), 8);
    EXPECT_NE(sim.output().find("\n 1: Eeprom MAC Address not updated, still 025A3C000001"), std::string::npos)
        << sim.output();
    EXPECT_EQ(sim.output().find("updated to"), std::string::npos) << sim.output();
    for (const std::string& note : c.notes) EXPECT_NE(sim.notes().find(note), std::string::npos) << sim.notes();
    if (c.eeprom_untouched) {
      EXPECT_EQ(sim.eeprom(0).words(), before);
    }
  }
}

// With several operations and adapters, a later success hides no failure and
// the last failure decides.
TEST(FileCommands, TheLastFailureOfTheRunIsItsExitCode) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int code;
  };
  // Adapter 2 never programs; operations run in a fixed order per adapter:
  // the switches before the address, the address before the image.
  const std::vector<Case> cases = {
      {"AllGoodOnAdapterOne", {"-nic=1", "-bd", "-a", "addresses.txt"}, 0},
      {"FailedWriteThenNothingProgrammed", {"-nic=1", "-nic=2", "-bd", "-a", "used.txt"}, 8},
      {"NothingProgrammedThenFailedImage", {"-nic=1", "-nic=2", "-a", "used.txt", "-d", "image.txt"}, 6},
      {"FailedBoardThenGoodBoards", {"-all", "-bd"}, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    dir.write("image.txt", kImage);
    dir.write("addresses.txt", kAddresses);
    dir.write("used.txt", "02AABBCCDD01\t12/1/2026\r\n");
    sim::MachineConfig config = sample_bench();
    config.adapters[1].eeprom.faults.bits_never_program = true;
    SimRun sim(dir, config);
    sim.parts_are_sound = false;
    EXPECT_EQ(sim.run(c.args), c.code) << sim.output();
  }
}

}  // namespace
}  // namespace vornax::test
