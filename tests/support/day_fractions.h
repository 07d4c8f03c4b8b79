#pragma once

#include "platform/date_time.h"

namespace pelagon::test {

// One minute as a fraction of a day, the unit of a table's time column.
inline constexpr double Minute = 1.0 / MinsPerDay;

} // namespace pelagon::test
