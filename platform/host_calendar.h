// HostCalendar: the local date of the machine the utility runs on.
#pragma once

#include <ctime>

#include "platform/platform.h"

namespace vornax {

class HostCalendar : public Calendar {
 public:
  LocalDate today() override;
  LocalTime now() override;
};

// The local time at a given moment, in the time zone the process runs in.
LocalTime local_time_at(std::time_t moment);

// The local date at a given moment, in the time zone the process runs in.
LocalDate local_date_at(std::time_t moment);

}  // namespace vornax
