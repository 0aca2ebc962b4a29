// The read-only check of an adapter against an image file (--verify): every
// word the image step would have left (the image's words from word 3 to the
// one before the checksum word; the MAC address words and the checksum word
// as the board holds them) and the sum of all words.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/run_context.h"
#include "common/task.h"
#include "files/board_record.h"
#include "files/image_parse.h"

namespace vornax {

// The run's exit codes for a check, above the utility's own: 14 when any
// adapter's sum is wrong, else 13 when any differs from the image.
inline constexpr int16_t kResultDiffersFromImage = 13;
inline constexpr int16_t kResultChecksumWrong = 14;

// How many differing words the line shows; the record keeps them all.
inline constexpr size_t kDifferencesShown = 4;

struct WordComparison {
  std::vector<WordDifference> differences;
  uint16_t sum = 0;  // of all words
  bool sum_right() const;
};

// `words`: the part's words, all of them.
WordComparison compare_with_image(const std::vector<uint16_t>& words, const EepromImage& image);

// The line the check prints for one adapter, with its line feed.
std::string check_line(int adapter_number, const std::string& image_name, const WordComparison& comparison);

// Reads the adapter's words, prints its line, sets the run's result (0, 13
// or 14) and, with `board`, records the check.
Task<> command_verify(RunContext& run, BoardRecord* board);

}  // namespace vornax
