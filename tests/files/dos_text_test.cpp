// Reading DOS text into lines: line ends, Ctrl-Z, a last line without a line end.
#include "files/dos_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vornax {
namespace {

struct SplitCase {
  const char* name;
  std::string raw;
  std::vector<std::string> lines;
};

class SplitDosLines : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitDosLines, GivesEachLineOnceWithoutItsLineEnd) {
  EXPECT_EQ(split_dos_lines(GetParam().raw), GetParam().lines);
}

// Read a byte at a time, a line end (CR LF) split across two reads is still one.
TEST_P(SplitDosLines, GivesTheSameLinesFedAByteAtATime) {
  std::vector<std::string> lines;
  const auto keep = [&lines](std::string_view line) { lines.emplace_back(line); };
  DosLineSplitter splitter;
  for (char c : GetParam().raw) splitter.feed(std::string_view(&c, 1), keep);
  splitter.finish(keep);
  EXPECT_EQ(lines, GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitDosLines,
    ::testing::Values(
        SplitCase{"Empty", "", {}},
        SplitCase{"CrLf", "a\r\nb\r\n", {"a", "b"}},
        SplitCase{"LoneLf", "a\nb\n", {"a", "b"}},
        SplitCase{"LastLineWithoutEnd", "a\r\nb", {"a", "b"}},
        SplitCase{"EmptyLines", "\r\n\n", {"", ""}},
        SplitCase{"OnlyCrBeforeLfBelongsToTheEnd", "a\r\r\nb\rc\n", {"a\r", "b\rc"}},
        SplitCase{"CtrlZEndsTheFile", "a\r\nb\x1A\r\nc\r\n", {"a", "b"}},
        SplitCase{"CtrlZFirst", std::string("\x1A" "a\r\n"), {}},
        SplitCase{"BytesAbove7F", "\xB0\xFF\r\n", {"\xB0\xFF"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SplitDosLinesLength, LongLineStaysOneLine) {
  const std::string long_line(1000, 'x');
  EXPECT_EQ(split_dos_lines(long_line + "\r\n02AABBCCDDEE"),
            (std::vector<std::string>{long_line, "02AABBCCDDEE"}));
}

}  // namespace
}  // namespace vornax
