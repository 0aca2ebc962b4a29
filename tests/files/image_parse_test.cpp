// The image file's tokenizer: separators, comments, long tokens, Ctrl-Z, the word limit.
#include "files/image_parse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/dump_text.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/case_name.h"

namespace vornax {
namespace {

// Feeds raw text through the image parser and compares the words that come out, from single tokens
// up to whole files. The table tests go through this helper, which copies as many words as the
// file held; it therefore suits only input that fits the image's array, and the limit test
// inspects the image directly. The last tests close the loop with the dump formatter and with
// loading by name from a scratch directory.
std::vector<uint16_t> words_of(const std::string& raw) {
  const EepromImage image = parse_image_text(raw);
  return {image.words.begin(), image.words.begin() + static_cast<long>(image.words_in_file)};
}

struct TokenCase {
  // Also forms the test's name, so each entry must be unique and purely alphanumeric.
  const char* digits;
  uint16_t word;
};

class ImageTokenValue : public ::testing::TestWithParam<TokenCase> {};

// The value counts, not the number of digits: 12345 keeps its low 16 bits and gives 0x2345, while
// 80000000 reaches 2^31 and gives 0xFFFF. Leading zeros must not push a small value over that
// bound.
TEST_P(ImageTokenValue, GivesLow16BitsOrSaturatesFrom2Pow31) {
  EXPECT_EQ(image_token_value(GetParam().digits), GetParam().word) << GetParam().digits;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImageTokenValue,
    ::testing::Values(TokenCase{"0", 0x0000}, TokenCase{"7", 0x0007}, TokenCase{"abcd", 0xABCD},
                      TokenCase{"12345", 0x2345},
                      TokenCase{"7FFF1234", 0x1234},  // just below 2^31: last four digits
                      TokenCase{"80000000", 0xFFFF},  // 2^31
                      TokenCase{"f0001234", 0xFFFF},
                      TokenCase{"000000007FFF1234", 0x1234},  // leading zeros change nothing
                      TokenCase{"00000000F0001234", 0xFFFF},
                      TokenCase{"000000000", 0x0000},
                      TokenCase{"123456789ABC", 0xFFFF},  // 12 digits, far past 32 bits
                      TokenCase{"000012345678", 0x5678},
                      TokenCase{"1111111111111111111111111111111111111111", 0xFFFF}),
    [](const ::testing::TestParamInfo<TokenCase>& info) { return std::string("Digits") + info.param.digits; });

struct ParseCase {
  const char* name;
  // A std::string, so that a case can be assembled at run time, as the long comment is.
  std::string raw;
  std::vector<uint16_t> words;
};

class ParseImageText : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseImageText, TakesWordsInFileOrder) { EXPECT_EQ(words_of(GetParam().raw), GetParam().words); }

// Some literals are split after a hex escape because the escape would otherwise swallow the hex
// digits that follow it. In 0x12 the x is just a separator, which leaves the two words 0 and 0x12.
// Ctrl-Z ends the file even inside a comment, so the 2 on the following line is not read.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseImageText,
    ::testing::Values(
        ParseCase{"Empty", "", {}},
        ParseCase{"Blank", "12 34", {0x12, 0x34}},
        ParseCase{"Comma", "12,34", {0x12, 0x34}},
        ParseCase{"CrLf", "12\r\n34\r\n", {0x12, 0x34}},
        ParseCase{"LastWordWithoutLineEnd", "12\n34", {0x12, 0x34}},
        ParseCase{"AnyOtherByteSeparates", "12G34x56\xB0" "78\t9", {0x12, 0x34, 0x56, 0x78, 0x9}},
        ParseCase{"PrefixIsNoPrefix", "0x12", {0x0000, 0x0012}},
        ParseCase{"CommentRightAfterWord", "12;add cafe bad\r\n34", {0x12, 0x34}},
        ParseCase{"CommentLineAlone", "; add cafe bad 1234\r\n; beef\n5", {0x5}},
        ParseCase{"LongCommentDiscardedWhole",
                  "1;" + std::string(200, 'a') + " dead\r\n2", {0x1, 0x2}},
        ParseCase{"CommentAtEndOfFile", "1 ;cafe", {0x1}},
        ParseCase{"LoneCrDoesNotEndComment", "1;c\rface\n2", {0x1, 0x2}},
        ParseCase{"CtrlZEndsFile", "1 2\x1A" "3 4", {0x1, 0x2}},
        ParseCase{"CtrlZInsideComment", "1 ;note\x1A\r\n2", {0x1}},
        ParseCase{"LongTokens", "80000000 12345678 0123456789AB", {0xFFFF, 0x5678, 0xFFFF}}),
    test::CaseName{});

TEST(ParseImageTextLimit, WordsPast256AreCountedButIgnored) {
  std::string raw;
  // The number 255 is written as the text 255 and read back as 0x255, so each word shows its own
  // position without being equal to it.
  for (int i = 0; i < 300; ++i) raw += std::to_string(i) + " ";  // decimal digits read as hex
  const EepromImage image = parse_image_text(raw);
  EXPECT_EQ(image.words_in_file, 300u);
  EXPECT_EQ(image.words[0], 0x0);
  EXPECT_EQ(image.words[255], 0x255);
}

TEST(ParseImageTextDump, ADumpLoadsBackAsTheSameWords) {
  std::vector<uint16_t> words(kMaxEepromWords);
  // The odd multiplier makes all the words differ modulo 65536, so a lost, doubled or swapped word
  // cannot go unnoticed.
  for (size_t i = 0; i < words.size(); ++i) words[i] = static_cast<uint16_t>(i * 0x9E37u + 0xA5);
  const EepromImage image =
      parse_image_text(format_dump_text(words.data(), static_cast<int>(words.size())));
  // Each dump line ends in a blank, CR and LF; an exact count shows that a run of separators adds
  // no empty words.
  EXPECT_EQ(image.words_in_file, words.size());
  EXPECT_TRUE(std::equal(words.begin(), words.end(), image.words.begin()));
}

TEST(LoadImageFile, ReadsByNameIgnoringCaseAndRefusesAMissingFile) {
  test::ScratchDir dir;
  dir.write("map.txt", "1 2 3 4");
  EepromImage image;
  ASSERT_TRUE(load_image_file(dir.work_dir(), "MAP.TXT", image));
  EXPECT_EQ(image.words_in_file, 4u);
  EXPECT_EQ(image.words[3], 0x4);
  EXPECT_FALSE(load_image_file(dir.work_dir(), "none.txt", image));
}

}  // namespace
}  // namespace vornax
