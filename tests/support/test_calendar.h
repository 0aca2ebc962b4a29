// The calendar that tests, benchmarks and fuzz targets hand the utility: the
// date is fixed, so every run of the same input writes the same log.
#pragma once

#include "platform/platform.h"

namespace vornax::test {

inline constexpr LocalDate kTestDate{2026, 12, 16};  // the golden cases' date too

// The same date every time it is asked; counts how often it was.
class TestCalendar : public Calendar {
 public:
  explicit TestCalendar(LocalDate date = kTestDate) : date(date) {}
  LocalDate today() override {
    ++asked;
    return date;
  }

  LocalDate date;
  int asked = 0;
};

}  // namespace vornax::test
