#pragma once

#include "core/groups/logger_group.h"

#include <array>
#include <cstdint>

namespace pelagon {

// Transmit offsets in seconds of the radio recorders of a group, one slot per
// member in turn, spread so that neighbours transmit far apart.
inline constexpr std::array<std::uint8_t, 30> RfSlotTable = {
    0, 30, 10, 40, 20, 50, 6, 36, 16, 46, 26, 56, 2, 32, 12, 42,
    22, 52, 8, 38, 18, 48, 28, 58, 4, 34, 14, 44, 24, 54,
};

// Where one member transmits within its group's schedule.
struct TRfMemberSchedule {
    std::uint16_t MinuteShift = 0; // the member's one-minute slot
    std::uint8_t SlotIndex = 0;    // index into RfSlotTable
    std::uint16_t SecondShift = 0; // RfSlotTable[SlotIndex]
};

// With minute shift every member gets its own minute of the interval
// (memberIndex mod interval) and members sharing a minute take the slots in
// turn; without, all start together and take the slots in turn. An interval
// of 0 (only a damaged file holds one) counts as 1.
TRfMemberSchedule MemberSchedule(bool minuteShiftOn, std::uint16_t rfInterval, std::uint16_t memberIndex);

// The first radio start of a group fixes its schedule.
void FixGroupSchedule(TLoggerGroup &group, TDateTime start, bool minuteShift, std::uint16_t rfInterval);
// Whether a start fits the group's fixed schedule.
bool MatchesGroupSchedule(const TLoggerGroup &group, TDateTime start, bool minuteShift, std::uint16_t rfInterval);
// Gives the started radio member its schedule from the group's (interval,
// blink, schedule words, minute and second shift, transmit start) and returns
// it; the second shift also goes into the recorder's settings.
TRfMemberSchedule ApplyMemberSchedule(const TLoggerGroup &group, TGroupMember &member, bool blink);

} // namespace pelagon
