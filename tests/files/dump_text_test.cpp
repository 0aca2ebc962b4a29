// The dump file: its exact text, exclusive creation, removal of a partial file.
#include "files/dump_text.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "files/file_size_limit.h"
#include "tests/support/scratch_dir.h"

namespace vornax {
namespace {

using test::ScratchDir;

// Pins the layout of dump text and the way it reaches disk. The formatting tests fix the bytes of
// a line; the writing tests hand finished text and a callback to write_dump_file in a scratch
// directory. They compare the outcome with how often the callback ran and what is left on disk,
// which tells a refused name from a failed write.
TEST(FormatDumpText, EightWordsOfFourDigitsAndABlankPerLine) {
  const uint16_t words[8] = {0x0000, 0xABCD, 0x00FF, 0x1234, 0xFFFF, 0x0001, 0xBEEF, 0x0A0A};
  EXPECT_EQ(format_dump_text(words, 8), "0000 ABCD 00FF 1234 FFFF 0001 BEEF 0A0A \r\n");
}

TEST(FormatDumpText, EverySizeGivesWholeLinesOf42Bytes) {
  for (int count : {64, 256}) {
    std::vector<uint16_t> words(static_cast<size_t>(count));
    std::iota(words.begin(), words.end(), uint16_t{0xFFC0});  // wraps past 0xFFFF
    const std::string text = format_dump_text(words.data(), count);
    // Eight words of five bytes plus CR and LF make 42, so 64 words give 336 bytes and 256 give
    // 1344.
    ASSERT_EQ(text.size(), static_cast<size_t>(count / 8 * 42)) << count;
    for (size_t line = 0; line < text.size(); line += 42) {
      EXPECT_EQ(text.substr(line + 39, 3), " \r\n") << count << " line at " << line;
    }
    // The last line starts at word count - 8: 0xFFC0 + 56 is 0xFFF8, while 0xFFC0 + 248 is
    // 0x100B8, cut to 0x00B8.
    EXPECT_EQ(text.substr(text.size() - 42, 5), count == 64 ? "FFF8 " : "00B8 ");
  }
}

TEST(WriteDumpFile, CreatesTheFileAfterAnnouncingIt) {
  ScratchDir dir;
  int announced = 0;
  EXPECT_EQ(write_dump_file(dir.work_dir(), "456789AB.EEP", "0001 \r\n", [&] { ++announced; }),
            DumpWriteOutcome::kWritten);
  EXPECT_EQ(announced, 1);
  EXPECT_EQ(dir.read("456789AB.EEP"), "0001 \r\n");
}

TEST(WriteDumpFile, NeverReplacesATakenName) {
  ScratchDir dir;
  dir.write("FILE.EEP", "first dump");
  dir.make_dir("DIR.EEP");
  // The link dangles on purpose: an open that followed it would create its target, which the last
  // check would catch.
  ASSERT_EQ(symlink("nowhere", dir.at("LINK.EEP").c_str()), 0);
  for (const char* name : {"FILE.EEP", "DIR.EEP", "LINK.EEP"}) {
    int announced = 0;
    EXPECT_EQ(write_dump_file(dir.work_dir(), name, "0001 ", [&] { ++announced; }),
              DumpWriteOutcome::kExists)
        << name;
    EXPECT_EQ(announced, 0) << name;
  }
  EXPECT_EQ(dir.read("FILE.EEP"), "first dump");
  EXPECT_FALSE(dir.exists("nowhere"));
}

TEST(WriteDumpFile, CannotCreateIsAnAccessError) {
  ScratchDir dir;
  // A regular file standing where a directory is needed makes creation fail although the name
  // itself is not taken.
  dir.write("plain", "");
  EXPECT_EQ(write_dump_file(dir.work_dir(), "plain/A.EEP", "0001 ", [] {}), DumpWriteOutcome::kAccessError);
}

TEST(WriteDumpFile, FailedWriteRemovesThePartialFile) {
  ScratchDir dir;
  const std::vector<uint16_t> words(64, 0x1234);
  const std::string text = format_dump_text(words.data(), 64);
  int announced = 0;
  DumpWriteOutcome outcome;
  {
    test::FileSizeLimit limit(100);  // the disk fills up after 100 of 336 bytes
    outcome = write_dump_file(dir.work_dir(), "A.EEP", text, [&] { ++announced; });
  }
  EXPECT_EQ(outcome, DumpWriteOutcome::kAccessError);
  EXPECT_EQ(announced, 1);
  EXPECT_FALSE(dir.exists("A.EEP"));
}

}  // namespace
}  // namespace vornax
