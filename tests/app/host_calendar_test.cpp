// The host calendar's date fields: four-digit year, months from 1.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "platform/host_calendar.h"

namespace vornax {
namespace {

TEST(HostCalendar, LocalDateOfAMoment) {
  setenv("TZ", "UTC", 1);
  tzset();
  const struct {
    std::time_t moment;
    LocalDate date;
  } cases[] = {{0, {1970, 1, 1}}, {951782399, {2000, 2, 28}}, {951782400, {2000, 2, 29}},
               {1798761599, {2026, 12, 31}}};
  for (const auto& c : cases) {
    const LocalDate date = local_date_at(c.moment);
    EXPECT_EQ(date.year, c.date.year) << c.moment;
    EXPECT_EQ(date.month, c.date.month) << c.moment;
    EXPECT_EQ(date.day, c.date.day) << c.moment;
  }
}

}  // namespace
}  // namespace vornax
