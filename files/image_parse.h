// Reading an EEPROM image file: hex words in file order, ";" comments.
//
// A word is a maximal run of hex digits; every other byte separates words. A
// ";" ends the word before it and starts a comment that runs to the end of its
// line, line end included. A word of more than four digits gives its low 16
// bits, except that a value of 2^31 or more gives 0xFFFF. Words past the
// 256th are ignored.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "eeprom/checksum.h"
#include "files/work_dir.h"

namespace vornax {

inline constexpr char kImageCommentStart = ';';
inline constexpr uint16_t kImageSaturatedWord = 0xFFFF;  // a token of 2^31 or more

// An image is at most 256 words of a few digits: even a richly commented one
// is a few kilobytes. A larger file is the wrong file (a disk image, a log) and
// is refused before it is read.
inline constexpr uint64_t kImageFileMaxBytes = uint64_t{16} << 20;

struct EepromImage {
  std::array<uint16_t, kMaxEepromWords> words{};  // image word k is meant for EEPROM word k
  size_t words_in_file = 0;                       // all words found, also those past the array
};

// The word a token of hex digits (any number of them, at least one) gives.
uint16_t image_token_value(std::string_view digits);

// Parse a file's raw bytes (a Ctrl-Z ends them).
EepromImage parse_image_text(std::string_view raw);

// Read and parse an image file in `dir`; false when it cannot be opened or
// read, and then `why` (when given) holds the reason.
bool load_image_file(const WorkDir& dir, const std::string& path, EepromImage& image, std::string* why = nullptr);

}  // namespace vornax
