#pragma once

#include "core/model/logger_type.h"
#include "platform/date_time.h"

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace pelagon {

class TLoggerGroup;

// One measurement sequence of one recorder in a group. In the group file it is
// a record of GroupMemberRecordSize bytes (EncodeGroupMember).
struct TGroupMember {
    // The group holding the member; a member moves when its group's block
    // grows, so a reference to it lasts only until the next AddMember.
    TLoggerGroup *Group = nullptr;

    QString Alias;       // at most MaxAliasLength characters
    QString Description; // at most MaxMemberDescriptionLength characters
    std::uint8_t Reserved = 0;
    std::uint8_t SequenceNr = 0;
    std::uint16_t SerialNr = 0;
    std::int32_t LoggerType = 0; // a TLoggerType number, as the file holds it
    std::uint16_t MemberIndex = 0;
    TDateTime StartTime;     // 0: not started
    TDateTime RetrievalTime; // 0: not retrieved

    // The radio schedule, set by the start of a radio recorder.
    TDateTime TransmitStart;
    std::uint16_t MinuteShift = 0;
    std::uint16_t SecondShift = 0;
    std::uint16_t RfInterval = 0;
    std::uint8_t BlinkEachTransmission = 0;
    std::array<std::uint16_t, 2> ScheduleWords{};

    // The recorder type, when LoggerType names one.
    std::optional<TLoggerType> Type() const { return LoggerTypeFromNumber(LoggerType); }
};

inline constexpr std::size_t GroupMemberRecordSize = 128;
inline constexpr int MaxAliasLength = 20;
inline constexpr int MaxMemberDescriptionLength = 50;

using TGroupMemberRecord = std::array<std::uint8_t, GroupMemberRecordSize>;

// The record, little-endian, texts in Windows-1252. The owner link and the
// unused bytes are written as zeros.
TGroupMemberRecord EncodeGroupMember(const TGroupMember &member);
// The member of a record; Group stays unset. A text's length byte beyond its
// field reads as the whole field.
TGroupMember DecodeGroupMember(std::span<const std::uint8_t, GroupMemberRecordSize> record);

// "<SequenceNr><recorder ID>", the name of the member's copies in the group
// folder; none when LoggerType names no recorder type.
std::optional<QString> MemberFileBaseName(const TGroupMember &member);

} // namespace pelagon
