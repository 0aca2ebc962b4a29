// Reading DOS text into lines: line ends, Ctrl-Z, a last line without a line end.
#include "files/dos_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/case_name.h"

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
    test::CaseName{});

// With a limit, a line longer than it comes out in pieces (never held) and a
// line within it as a line, however the bytes arrive.
struct LimitCase {
  const char* name;
  std::string raw;
  std::vector<std::string> lines;  // over-long ones as "LONG:" and their pieces joined
};

class SplitWithALimit : public ::testing::TestWithParam<LimitCase> {};

constexpr size_t kLimit = 8;

std::vector<std::string> split_limited(std::string_view raw, size_t chunk) {
  std::vector<std::string> lines;
  std::string long_line;
  bool in_long = false;
  DosLineSplitter splitter(kLimit, [&](std::string_view piece, bool last) {
    in_long = true;
    long_line.append(piece);
    if (!last) return;
    lines.push_back("LONG:" + long_line);
    long_line.clear();
    in_long = false;
  });
  const auto keep = [&](std::string_view line) {
    EXPECT_FALSE(in_long) << "a line while an over-long line is under way";
    lines.emplace_back(line);
  };
  for (size_t at = 0; at < raw.size(); at += chunk) {
    splitter.feed(raw.substr(at, chunk), keep);
    EXPECT_LE(splitter.held(), kLimit + 1);
  }
  splitter.finish(keep);
  return lines;
}

TEST_P(SplitWithALimit, GivesLongLinesInPiecesWhateverTheChunks) {
  for (size_t chunk : {1u, 3u, 7u, 64u}) EXPECT_EQ(split_limited(GetParam().raw, chunk), GetParam().lines) << chunk;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitWithALimit,
    ::testing::Values(
        LimitCase{"AtTheLimit", "12345678\r\nab\n", {"12345678", "ab"}},
        LimitCase{"AtTheLimitWithoutLineEnd", "12345678", {"12345678"}},
        LimitCase{"OneOver", "123456789\r\nab\n", {"LONG:123456789", "ab"}},
        LimitCase{"OneOverWithoutLineEnd", "123456789", {"LONG:123456789"}},
        LimitCase{"CrInsideALongLineKept", "1234\r5678\r9\r\nab\n", {"LONG:1234\r5678\r9", "ab"}},
        LimitCase{"LoneCrAtTheEndKept", "123456789\r", {"LONG:123456789\r"}},
        LimitCase{"CtrlZInsideALongLine", "1234567890\x1A" "ab\n", {"LONG:1234567890"}},
        LimitCase{"ManyLongLines", "0123456789ab\n\n0123456789cd\r\n", {"LONG:0123456789ab", "", "LONG:0123456789cd"}}),
    test::CaseName{});

// A line with no end in sight is never held: 64 MiB of it pass through in
// 64 KiB pieces while the splitter keeps at most its limit.
TEST(SplitWithALimitLength, AnEndlessLineIsNeverHeld) {
  const std::string chunk(64 * 1024, 'A');
  size_t passed = 0;
  int lasts = 0;
  DosLineSplitter splitter(1024, [&](std::string_view piece, bool last) {
    passed += piece.size();
    lasts += last ? 1 : 0;
  });
  const auto no_line = [](std::string_view) { ADD_FAILURE() << "an over-long line came out as a line"; };
  for (int i = 0; i < 1024; ++i) {
    splitter.feed(chunk, no_line);
    ASSERT_LE(splitter.held(), 1025u);
  }
  splitter.finish(no_line);
  EXPECT_EQ(passed, size_t{64} << 20);
  EXPECT_EQ(lasts, 1);
}

TEST(SplitDosLinesLength, LongLineStaysOneLine) {
  const std::string long_line(1000, 'x');
  EXPECT_EQ(split_dos_lines(long_line + "\r\n02AABBCCDDEE"),
            (std::vector<std::string>{long_line, "02AABBCCDDEE"}));
}

}  // namespace
}  // namespace vornax
