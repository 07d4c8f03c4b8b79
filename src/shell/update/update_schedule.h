#pragma once

#include <QDate>

#include <cstdint>

namespace pelagon {

// Whole days since 1899-12-30, the unit of "Update"/"Last".
std::int32_t DayNumber(const QDate &date);
std::int32_t TodayDayNumber();

// Whether the start-up check runs: "Check" 2 always, 1 once "Days" days have
// passed since "Last", 0 never.
bool IsAutomaticCheckDue(std::int32_t check, std::int32_t days, std::int32_t last, std::int32_t today);

} // namespace pelagon
