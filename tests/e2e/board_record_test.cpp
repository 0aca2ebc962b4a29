// What a run records of each board (--record), and the read-only check
// against an image (--verify), in-process on the simulated PC.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "app/board_check.h"
#include "e2e/sim_run.h"

namespace vornax::test {
namespace {

// Runs the simulated PC with a recorder attached and checks the records it leaves, then checks the
// image comparison and its report line on their own, and last whole verify runs. The recorder
// keeps a copy of each record in the order the boards finish, across all runs of a test, so counts
// and indexes include earlier runs unless the list is cleared. The verify tests build on the
// record fixture and first write the image they later check against.
struct CapturedBoards final : BoardRecorder {
  void board_done(const BoardRecord& board) override { boards.push_back(board); }
  std::vector<BoardRecord> boards;
};

// A 256-word image: word k = 0x1000 + k.
std::string image_text() {
  std::string text = "; image\r\n";
  // Four hex digits, a space and the terminating null take six bytes; the largest word, 0x10FF,
  // still has four digits.
  char word[8];
  for (int k = 0; k < 256; ++k) {
    std::snprintf(word, sizeof word, "%04X ", 0x1000 + k);
    text += word;
  }
  return text + "\r\n";
}

class BoardRecordRun : public ::testing::Test {
 protected:
  // The files are written before any test calls run(), since the command lines name them relative
  // to this directory.
  BoardRecordRun() : sim(dir) {
    dir.write("image.txt", image_text());
    dir.write("addresses.txt", "; batch 7\r\n02AABBCCDD01\r\n02AABBCCDD02\r\n");
    sim.recorder = &captured;
  }
  // The index starts at 0 while -nic= starts at 1, so words(0) belongs to adapter 1.
  std::vector<uint16_t> words(size_t adapter) { return sim.eeprom(adapter).words(); }

  // The declaration order matters: sim is built from dir and holds a pointer to captured, so it
  // comes last and is destroyed first.
  ScratchDir dir;
  CapturedBoards captured;
  SimRun sim;
};

TEST_F(BoardRecordRun, AnImageAndAddressRunRecordsTheBoardBeforeAndAfter) {
  ASSERT_EQ(sim.run({"image.txt", "addresses.txt", "-nic=1"}), 0);
  ASSERT_EQ(captured.boards.size(), 1u);
  const BoardRecord& b = captured.boards[0];
  EXPECT_EQ(b.adapter, 1);
  EXPECT_EQ(b.bus, 0);
  EXPECT_EQ(b.device, 3);
  EXPECT_EQ(b.function, 0);
  EXPECT_EQ(b.device_id, 0x2F11);
  EXPECT_EQ(b.family, 'A');
  EXPECT_EQ(b.eeprom_words, 256);
  EXPECT_EQ(b.pwa, "123456-078");
  EXPECT_EQ(b.mac_before, "025A3C000001");
  EXPECT_EQ(b.mac_after, "02AABBCCDD01");
  ASSERT_TRUE(b.address.has_value());
  EXPECT_FALSE(b.address->command_line);
  EXPECT_EQ(b.address->file, "addresses.txt");
  EXPECT_EQ(b.address->line, 2u);
  EXPECT_EQ(b.image, "IMAGE.TXT");  // as the utility holds it; the record file names the file on the disk
  ASSERT_EQ(b.operations.size(), 1u);
  EXPECT_EQ(b.operations[0].name, "image-and-address");
  EXPECT_EQ(b.operations[0].result, 0);
  EXPECT_TRUE(b.operations[0].failed_words.empty());
  EXPECT_EQ(b.checksum_before, sample_image(256, 1).back());
  EXPECT_EQ(b.checksum_after, sim.eeprom(0).word(255));
  EXPECT_TRUE(b.checksum_right);
  EXPECT_EQ(b.result, 0);
  EXPECT_FALSE(b.verify.has_value());
}

// The failed words are those whose write failed, operation by operation;
// the board is recorded although its work failed. (The part programs no bit,
// so its words and their checksum stay as they were, and the checksum word's
// write reads back right.)
TEST_F(BoardRecordRun, AFailedWriteIsRecordedWithItsWords) {
  // adapters[1] is the board that -nic=2 selects.
  sim.config.adapters[1].eeprom.faults.bits_never_program = true;
  sim.reboot();
  sim.parts_are_sound = false;
  ASSERT_EQ(sim.run({"-nic=2", "-rw", "0x0A", "-ww", "0x05", "0x1111", "-mac=02AABBCCDD09"}), 6);
  ASSERT_EQ(captured.boards.size(), 1u);
  const BoardRecord& b = captured.boards[0];
  ASSERT_EQ(b.operations.size(), 3u);
  EXPECT_EQ(b.operations[0].name, "read-word");
  EXPECT_EQ(b.operations[0].result, 0);
  EXPECT_EQ(b.operations[1].name, "write-word");
  EXPECT_EQ(b.operations[1].result, 6);
  EXPECT_EQ(b.operations[1].failed_words, (std::vector<uint16_t>{0x05}));
  EXPECT_EQ(b.operations[2].name, "address");
  EXPECT_EQ(b.operations[2].result, 6);
  // The three address words are listed in full, so a failed word does not stop the writes after
  // it. The board's own result is 6 although its first operation, the read, ended with 0.
  EXPECT_EQ(b.operations[2].failed_words, (std::vector<uint16_t>{0, 1, 2}));
  ASSERT_TRUE(b.address.has_value());
  EXPECT_TRUE(b.address->command_line);
  EXPECT_EQ(b.address->text, "02AABBCCDD09");
  EXPECT_EQ(b.result, 6);
  EXPECT_EQ(b.mac_after, "025A3C000002");
}

// In parallel the boards are recorded as one after another records them.
TEST_F(BoardRecordRun, AParallelRunRecordsWhatTheRunOneAfterAnotherRecords) {
  ASSERT_EQ(sim.run({"-all", "-bd", "-a", "addresses.txt"}), 0);
  const std::vector<BoardRecord> serial = captured.boards;
  // The second run needs a directory of its own: the first leaves eelog.dat behind, and addresses
  // would be taken from there instead of from the start of the list.
  ScratchDir other;
  other.write("addresses.txt", "; batch 7\r\n02AABBCCDD01\r\n02AABBCCDD02\r\n");
  CapturedBoards parallel_boards;
  SimRun parallel(other);
  parallel.parallel = true;
  parallel.recorder = &parallel_boards;
  ASSERT_EQ(parallel.run({"-all", "-bd", "-a", "addresses.txt"}), 0);
  ASSERT_EQ(serial.size(), 2u);
  ASSERT_EQ(parallel_boards.boards.size(), 2u);
  for (const BoardRecord& s : serial) {
    bool found = false;
    // Records are paired by adapter number, so the test does not depend on the order in which
    // parallel boards finish.
    for (const BoardRecord& p : parallel_boards.boards) {
      if (p.adapter != s.adapter) continue;
      found = true;
      EXPECT_EQ(p.mac_after, s.mac_after);
      EXPECT_EQ(p.address->line, s.address->line);
      EXPECT_EQ(p.address->file, s.address->file);
      EXPECT_EQ(p.checksum_after, s.checksum_after);
      EXPECT_EQ(p.operations.size(), s.operations.size());
    }
    EXPECT_TRUE(found) << s.adapter;
  }
  EXPECT_EQ(serial[0].address->file, "addresses.txt");
  EXPECT_EQ(serial[1].address->file, "eelog.dat");  // the second board goes on from the log
}

TEST(CompareWithImage, OnlyTheWordsTheImageStepWritesCount) {
  EepromImage image;
  std::vector<uint16_t> words(64);
  for (size_t k = 0; k < 64; ++k) words[k] = image.words[k] = static_cast<uint16_t>(0x100 + k);
  uint16_t sum = 0;
  for (size_t k = 0; k + 1 < 64; ++k) sum = static_cast<uint16_t>(sum + words[k]);
  // The first 63 words sum to 0x46A1, so the checksum word becomes 0xBABA - 0x46A1 = 0x7419. The
  // image holds 0x013F there, yet no difference is expected, because the checksum word is not
  // compared.
  words[63] = static_cast<uint16_t>(kChecksumTarget - sum);

  EXPECT_TRUE(compare_with_image(words, image).differences.empty());
  EXPECT_TRUE(compare_with_image(words, image).sum_right());
  words[0] = 0x5A02;  // the MAC address words are the board's own
  // Word 0 grew by 0x5902, so the checksum word drops by the same amount, to 0x1B17, and the
  // 16-bit sum stays on target.
  words[63] = static_cast<uint16_t>(words[63] - (0x5A02 - 0x100));
  EXPECT_TRUE(compare_with_image(words, image).differences.empty());
  EXPECT_TRUE(compare_with_image(words, image).sum_right());
  // Word 62 is an ordinary image word, and the checksum word is left alone here, so this one step
  // causes both a difference and a sum that is one too high.
  words[62] = static_cast<uint16_t>(words[62] + 1);
  const WordComparison changed = compare_with_image(words, image);
  ASSERT_EQ(changed.differences.size(), 1u);
  EXPECT_EQ(changed.differences[0].word, 62);
  EXPECT_EQ(changed.differences[0].eeprom, 0x100 + 62 + 1);
  EXPECT_EQ(changed.differences[0].image, 0x100 + 62);
  EXPECT_FALSE(changed.sum_right());
}

TEST(CheckLine, SaysMatchesOrTheFirstWordsThatDifferAndTheSum) {
  WordComparison c;
  c.sum = kChecksumTarget;
  EXPECT_EQ(check_line(1, "image.txt", c), " 1: Verify image.txt: matches; checksum right.\n");
  c.differences = {{0x0A, 0x1234, 0x4A00}};
  EXPECT_EQ(check_line(2, "image.txt", c),
            " 2: Verify image.txt: differs at 1 word: 0x0A is 0x1234 (image 0x4A00); checksum right.\n");
  // Five more entries make six. The line spells out the first four and only counts the other two.
  for (uint16_t k = 0x0B; k < 0x10; ++k) c.differences.push_back({k, 0, 1});
  c.sum = 0xBAB9;
  EXPECT_EQ(check_line(3, "i", c),
            " 3: Verify i: differs at 6 words: 0x0A is 0x1234 (image 0x4A00), 0x0B is 0x0000 (image 0x0001), "
            "0x0C is 0x0000 (image 0x0001), 0x0D is 0x0000 (image 0x0001) and 2 more; checksum wrong: the words "
            "sum to 0xBAB9, not 0xBABA.\n");
}

class VerifyRun : public BoardRecordRun {
 protected:
  VerifyRun() {
    // The image is written before verify_image is set, because a run with both a verify image and
    // a writing operation is refused. The records are then cleared so that each test counts only
    // its own runs. EXPECT is used because ASSERT cannot return from a constructor.
    EXPECT_EQ(sim.run({"-d", "image.txt", "-nic=1"}), 0);
    captured.boards.clear();
    sim.verify_image = "image.txt";
  }
};

TEST_F(VerifyRun, TheImageJustWrittenMatchesAndNothingIsWritten) {
  // Taken after the fixture has written the image, so the later comparison covers the verify run
  // alone.
  const std::vector<uint16_t> before = words(0);
  ASSERT_EQ(sim.run({"-nic=1"}), 0) << sim.output();
  EXPECT_NE(sim.output().find("\n 1: Verify image.txt: matches; checksum right.\n"), std::string::npos)
      << sim.output();
  EXPECT_EQ(words(0), before);
  ASSERT_EQ(captured.boards.size(), 1u);
  ASSERT_TRUE(captured.boards[0].verify.has_value());
  EXPECT_EQ(captured.boards[0].verify->differing, 0u);
  EXPECT_EQ(captured.boards[0].operations[0].name, "verify");
  EXPECT_EQ(captured.boards[0].result, 0);
}

TEST_F(VerifyRun, ExitCodesSayDiffersAndChecksumWrongWhichWins) {
  sim.verify_image.clear();
  // The write also corrects the checksum word, so the check that follows finds a changed word but
  // a right sum, which is code 13. The image's word 0x20 is 0x1000 + 0x20 = 0x1020.
  ASSERT_EQ(sim.run({"-nic=1", "-ww", "0x20", "0xABCD"}), 0);
  sim.verify_image = "image.txt";
  EXPECT_EQ(sim.run({"-nic=1"}), 13);
  EXPECT_NE(sim.output().find(" 1: Verify image.txt: differs at 1 word: 0x20 is 0xABCD (image 0x1020); checksum "
                              "right.\n"),
            std::string::npos)
      << sim.output();
  // Adapter 2 (64 words) differs from the image; adapter 1's sum goes wrong: 14 wins.
  sim.verify_image.clear();
  // Word 0xFF is the checksum word of this 256-word part, and -nochksum keeps the run from
  // correcting it. The sum goes wrong, but the report still counts one differing word, 0x20 from
  // the step before.
  ASSERT_EQ(sim.run({"-nic=1", "-ww", "0xFF", "0x0000", "-nochksum"}), 0);
  sim.verify_image = "image.txt";
  // Adapter 1 is checked first and ends with 14, adapter 2 after it with 13, so the run's code is
  // not simply that of the last board.
  EXPECT_EQ(sim.run({"-all"}), 14);
  EXPECT_NE(sim.output().find(" 1: Verify image.txt: differs at 1 word: 0x20 is 0xABCD (image 0x1020); checksum "
                              "wrong: the words sum to "),
            std::string::npos)
      << sim.output();
  EXPECT_NE(sim.output().find(" 2: Verify image.txt: differs at "), std::string::npos) << sim.output();
  // The two changes, the first check, and this one's two adapters.
  ASSERT_EQ(captured.boards.size(), 5u);
  EXPECT_EQ(captured.boards[3].result, 14);
  EXPECT_FALSE(captured.boards[3].checksum_right);
  // Adapter 2 never received the image, so its words differ, but its own contents still sum
  // correctly.
  EXPECT_EQ(captured.boards[4].result, 13);
  EXPECT_TRUE(captured.boards[4].checksum_right);
}

TEST_F(VerifyRun, WithAnOperationOrWithoutItsImageNothingIsChecked) {
  const std::vector<uint16_t> before = words(0);
  // The conflict is found before any board is touched: the words stay as they were and no record
  // is made.
  EXPECT_EQ(sim.run({"-nic=1", "-ww", "0x20", "0xABCD"}), kExitOwnOptionMistake);
  EXPECT_NE(sim.notes().find("--verify only reads"), std::string::npos) << sim.notes();
  EXPECT_EQ(words(0), before);
  sim.verify_image = "missing.txt";
  EXPECT_EQ(sim.run({"-nic=1"}), 8);
  EXPECT_NE(sim.notes().find("--verify: the image file missing.txt cannot be opened"), std::string::npos)
      << sim.notes();
  // The fixture emptied the list, so this covers both refused runs above.
  EXPECT_TRUE(captured.boards.empty());
}

}  // namespace
}  // namespace vornax::test
