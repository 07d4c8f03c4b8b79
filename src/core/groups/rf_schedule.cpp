/*
 * Turns a group's radio schedule into each member's transmit slot. FixGroupSchedule stores the
 * schedule in the group at the first radio start, and MatchesGroupSchedule compares a later start
 * with it. ApplyMemberSchedule numbers the member by its position, asks MemberSchedule for its
 * minute and second shift, and writes both into the member.
 */
#include "core/groups/rf_schedule.h"

#include <algorithm>

namespace pelagon {

TRfMemberSchedule MemberSchedule(bool minuteShiftOn, std::uint16_t rfInterval, std::uint16_t memberIndex)
{
    // Clamped so the modulo and division below never see zero.
    const int interval = std::max<int>(rfInterval, 1);
    TRfMemberSchedule schedule;
    if (minuteShiftOn) {
        schedule.MinuteShift = static_cast<std::uint16_t>(memberIndex % interval);
        // With interval 3 and member 7: MinuteShift 7 % 3 = 1, SlotIndex (7 / 3) % 30 = 2, so
        // SecondShift is RfSlotTable[2] = 10.
        schedule.SlotIndex = static_cast<std::uint8_t>((memberIndex / interval) % RfSlotTable.size());
    } else {
        // Without minute shift, member 31 wraps to slot 1 and gets 30 seconds.
        schedule.SlotIndex = static_cast<std::uint8_t>(memberIndex % RfSlotTable.size());
    }
    schedule.SecondShift = RfSlotTable[schedule.SlotIndex];
    return schedule;
}

void FixGroupSchedule(TLoggerGroup &group, TDateTime start, bool minuteShift, std::uint16_t rfInterval)
{
    group.ScheduleFixed = 1;
    group.ScheduleStart = start;
    group.MinuteShiftOn = minuteShift ? 1 : 0;
    group.RfInterval = rfInterval;
    group.OffsetTableSize = static_cast<std::uint16_t>(RfSlotTable.size());
}

bool MatchesGroupSchedule(const TLoggerGroup &group, TDateTime start, bool minuteShift, std::uint16_t rfInterval)
{
    // ScheduleFixed is not looked at here, and the start must match exactly.
    return group.ScheduleStart == start && group.RfInterval == rfInterval && (group.MinuteShiftOn != 0) == minuteShift;
}

TRfMemberSchedule ApplyMemberSchedule(const TLoggerGroup &group, TGroupMember &member, bool blink)
{
    // The member's number is its position; a file written elsewhere may hold
    // another MemberIndex.
    const int position = group.PositionOf(member);
    // A position of -1 means the member belongs to another group, so its stored MemberIndex is
    // used.
    const auto number = static_cast<std::uint16_t>(position >= 0 ? position : member.MemberIndex);
    const TRfMemberSchedule schedule = MemberSchedule(group.MinuteShiftOn != 0, group.RfInterval, number);
    member.RfInterval = group.RfInterval;
    member.BlinkEachTransmission = blink ? 1 : 0;
    member.ScheduleWords = {1, 1};
    member.MinuteShift = schedule.MinuteShift;
    // MinuteShift is added as a fraction of a day: a shift of 2 adds 2 / MinsPerDay days.
    member.TransmitStart = TDateTime(group.ScheduleStart.value + static_cast<double>(schedule.MinuteShift) / MinsPerDay);
    member.SecondShift = schedule.SecondShift;
    return schedule;
}

} // namespace pelagon
