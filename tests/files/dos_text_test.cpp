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

TEST(AppendDosLine, EndsWithCrLf) {
  std::string out;
  append_dos_line(out, "a");
  append_dos_line(out, "");
  EXPECT_EQ(out, "a\r\n\r\n");
}

}  // namespace
}  // namespace vornax
