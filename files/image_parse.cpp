// The image file's tokenizer and the value of its long tokens.
#include "files/image_parse.h"

#include "files/dos_text.h"
#include "files/file_open.h"
#include "files/hex_digits.h"

namespace vornax {
namespace {

// Eight significant hex digits make 32 bits; the top one decides 2^31.
constexpr size_t kDigitsIn32Bits = 8;
constexpr uint8_t kDigitOf2Pow31 = 0x8;
constexpr size_t kDigitsPerWord = 4;

}  // namespace

uint16_t image_token_value(std::string_view digits) {
  // The value is never formed, so a token of any length cannot overflow.
  while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
  if (digits.size() > kDigitsIn32Bits) return kImageSaturatedWord;
  if (digits.size() == kDigitsIn32Bits && hex_digit_value(digits.front()) >= kDigitOf2Pow31) {
    return kImageSaturatedWord;
  }
  if (digits.size() > kDigitsPerWord) digits.remove_prefix(digits.size() - kDigitsPerWord);
  uint16_t value = 0;
  for (char c : digits) value = static_cast<uint16_t>((value << 4) | hex_digit_value(c));
  return value;
}

EepromImage parse_image_text(std::string_view raw) {
  const std::string_view text = dos_text_body(raw);
  EepromImage image;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (is_hex_digit(c)) {
      const size_t start = i;
      while (i < text.size() && is_hex_digit(text[i])) ++i;
      if (image.words_in_file < image.words.size()) {
        image.words[image.words_in_file] = image_token_value(text.substr(start, i - start));
      }
      ++image.words_in_file;
    } else if (c == kImageCommentStart) {
      const size_t lf = text.find('\n', i);
      i = lf == std::string_view::npos ? text.size() : lf + 1;
    } else {
      ++i;
    }
  }
  return image;
}

bool load_image_file(const WorkDir& dir, const std::string& path, EepromImage& image, std::string* why) {
  std::string raw;
  if (!read_input_file(dir, path, kImageFileMaxBytes, raw, why)) return false;
  image = parse_image_text(raw);
  return true;
}

}  // namespace vornax
