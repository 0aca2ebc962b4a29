// A calendar that always shows one date: what --date=YYYY-MM-DD gives the
// utility, so a script's log file carries a date it chose.
#pragma once

#include "platform/platform.h"

namespace vornax::sim {

class FixedDateCalendar : public Calendar {
 public:
  explicit FixedDateCalendar(LocalDate date) : date_(date) {}
  LocalDate today() override { return date_; }

 private:
  LocalDate date_;
};

}  // namespace vornax::sim
