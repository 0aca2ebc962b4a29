// The console and calendar the fuzz targets hand the utility: the screen is
// kept for checks, key waits return at once, the date is fixed so every run
// of an input is the same.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace vornax::fuzz {

class FuzzConsole : public Console {
 public:
  void write(std::string_view text) override { output.append(text); }
  void clear_screen() override { ++clears; }
  bool key_available() override { return false; }
  void read_key() override { ++key_waits; }
  void note(std::string_view text) override { notes.append(text); }

  std::string output;
  std::string notes;
  int clears = 0;
  int key_waits = 0;
};

// A date whose fields differ in width, so the log's "%d/%d/%d" is seen whole.
inline constexpr LocalDate kFuzzDate{2031, 7, 14};
inline constexpr std::string_view kFuzzDateText = "7/14/2031";

class FuzzCalendar : public Calendar {
 public:
  LocalDate today() override { return kFuzzDate; }
};

}  // namespace vornax::fuzz
