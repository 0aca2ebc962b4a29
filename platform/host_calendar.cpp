// The host's local date from the C library's clock.
#include "platform/host_calendar.h"

namespace vornax {
namespace {

// Breaks a moment into local calendar fields with localtime_r and shifts struct tm's year and
// month to ordinary numbers. HostCalendar passes the current time to the same two functions that
// take a moment from the caller.
constexpr int kTmYearBase = 1900;  // struct tm counts years from 1900
constexpr int kTmMonthBase = 1;    // and months from 0
constexpr long kSecondsPerMinute = 60;

}  // namespace

LocalDate local_date_at(std::time_t moment) {
  std::tm parts{};
  LocalDate date;
  // A moment that cannot be converted yields the default-constructed LocalDate, not an error.
  if (localtime_r(&moment, &parts) == nullptr) return date;
  date.year = parts.tm_year + kTmYearBase;
  date.month = parts.tm_mon + kTmMonthBase;
  date.day = parts.tm_mday;
  return date;
}

LocalTime local_time_at(std::time_t moment) {
  std::tm parts{};
  LocalTime time;
  if (localtime_r(&moment, &parts) == nullptr) return time;
  time.date = LocalDate{parts.tm_year + kTmYearBase, parts.tm_mon + kTmMonthBase, parts.tm_mday};
  time.hour = parts.tm_hour;
  time.minute = parts.tm_min;
  time.second = parts.tm_sec;
  // tm_gmtoff is in seconds east of UTC: 19800 becomes 330, and -12600 becomes -210.
  time.utc_offset_minutes = static_cast<int>(parts.tm_gmtoff / kSecondsPerMinute);
  return time;
}

LocalDate HostCalendar::today() { return local_date_at(std::time(nullptr)); }

LocalTime HostCalendar::now() { return local_time_at(std::time(nullptr)); }

}  // namespace vornax
