// Fuzzes the image file's tokenizer on arbitrary bytes.
//
// A reference tokenizer, written straight from the file format, reads the same
// bytes; the parser must agree with it word for word:
// - a word is a maximal run of hex digits; every other byte separates words;
// - ";" ends the word before it and skips to the end of its line, line end
//   included; Ctrl-Z ends the file wherever it stands;
// - a word's value is that of its digits when below 2^31 (its low 16 bits),
//   else 0xFFFF; words past the 256th are counted but not kept.
// Also checked: a file with CR LF line ends gives the same image as with LF.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "files/image_parse.h"
#include "fuzz/fuzz_check.h"

namespace vornax::fuzz {
namespace {

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// The value the host C library gives a run of hex digits, saturated as the file format says.
uint16_t reference_value(const std::string& digits) {
  errno = 0;
  const unsigned long long v = std::strtoull(digits.c_str(), nullptr, 16);
  if (errno == ERANGE || v >= 0x80000000ull) return 0xFFFF;
  return static_cast<uint16_t>(v & 0xFFFF);
}

std::vector<uint16_t> reference_words(std::string_view raw) {
  std::vector<uint16_t> words;
  std::string token;
  auto end_token = [&] {
    if (!token.empty()) words.push_back(reference_value(token));
    token.clear();
  };
  bool in_comment = false;
  for (char c : raw) {
    if (c == 0x1A) break;
    if (in_comment) {
      in_comment = c != '\n';
    } else if (is_hex(c)) {
      token += c;
    } else {
      end_token();
      in_comment = c == ';';
    }
  }
  end_token();
  return words;
}

std::string with_crlf(std::string_view raw) {
  std::string out;
  for (char c : raw) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace
}  // namespace vornax::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vornax;
  using namespace vornax::fuzz;
  const std::string_view raw(reinterpret_cast<const char*>(data), size);
  const EepromImage image = parse_image_text(raw);
  const std::vector<uint16_t> expected = reference_words(raw);

  FUZZ_CHECK(image.words_in_file == expected.size());
  for (size_t k = 0; k < image.words.size(); ++k) {
    FUZZ_CHECK(image.words[k] == (k < expected.size() ? expected[k] : 0));
  }

  const EepromImage crlf = parse_image_text(with_crlf(raw));
  FUZZ_CHECK(crlf.words_in_file == image.words_in_file && crlf.words == image.words);
  return 0;
}
