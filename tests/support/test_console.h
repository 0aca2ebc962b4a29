// The console that tests, benchmarks and fuzz targets hand the utility: the
// screen and our own notes are kept for comparing byte for byte, and key
// waits return at once and are noted where they fell.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace vornax::test {

class TestConsole : public Console {
 public:
  // A benchmark runs the utility thousands of times on one console: it keeps nothing.
  enum class Keep { kEverything, kNothing };
  explicit TestConsole(Keep keep = Keep::kEverything) : keep_(keep == Keep::kEverything) {}

  void write(std::string_view text) override {
    if (keep_) output.append(text);
  }
  void clear_screen() override { ++clears; }
  bool key_available() override {
    ++key_polls;
    if (on_key_poll) on_key_poll();
    return false;
  }
  void read_key() override { key_waits.push_back(output.size()); }
  void note(std::string_view text) override {
    if (keep_) notes.append(text);
  }

  std::string output;
  std::string notes;              // our own notes, which a host console sends to standard error
  std::vector<size_t> key_waits;  // the output's length at each key wait
  int clears = 0;
  int key_polls = 0;
  std::function<void()> on_key_poll;  // told of each poll of the keyboard, in order with other accesses

 private:
  bool keep_;
};

}  // namespace vornax::test
