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

// The record's time carries the zone's offset: east of UTC positive, and a
// zone's summer offset on a summer day.
TEST(HostCalendar, LocalTimeCarriesTheZonesOffset) {
  const struct {
    const char* zone;
    std::time_t moment;
    int hour;
    int offset_minutes;
  } cases[] = {{"UTC", 1798761599, 23, 0}, {"Asia/Kolkata", 0, 5, 330}, {"America/New_York", 1783000000, 9, -240}};
  for (const auto& c : cases) {
    setenv("TZ", c.zone, 1);
    tzset();
    const LocalTime time = local_time_at(c.moment);
    EXPECT_EQ(time.hour, c.hour) << c.zone;
    EXPECT_EQ(time.utc_offset_minutes, c.offset_minutes) << c.zone;
  }
  setenv("TZ", "UTC", 1);
  tzset();
}

}  // namespace
}  // namespace vornax
