/*
 * Turns dates into whole day counts from 1899-12-30 and decides whether the start-up update check
 * is due.
 */
#include "shell/update/update_schedule.h"

namespace pelagon {

std::int32_t DayNumber(const QDate &date)
{
    // For example 1900-01-01 gives 2.
    return static_cast<std::int32_t>(QDate(1899, 12, 30).daysTo(date));
}

std::int32_t TodayDayNumber()
{
    return DayNumber(QDate::currentDate());
}

bool IsAutomaticCheckDue(std::int32_t check, std::int32_t days, std::int32_t last, std::int32_t today)
{
    if (check == 2)
        return true;
    // Summed in 64 bits so a large days value cannot wrap.
    return check == 1 && static_cast<std::int64_t>(today) >= static_cast<std::int64_t>(last) + days;
}

} // namespace pelagon
