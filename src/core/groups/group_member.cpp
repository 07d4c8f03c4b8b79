/*
 * Packs a group member into its fixed 128-byte record and unpacks it again, and derives the file
 * name of the member's copies. The offsets below fix where each field sits. EncodeGroupMember and
 * DecodeGroupMember handle the same fields at the same offsets in the same widths, so a decoded
 * record encodes back to the same field bytes.
 */
#include "core/groups/group_member.h"

#include "core/groups/byte_fields.h"
#include "core/model/current_logger.h"
#include "platform/windows_1252.h"

#include <algorithm>

namespace pelagon {

namespace {

using group_bytes::Get;
using group_bytes::Put;

// Field offsets of the member record.
constexpr std::size_t AliasAt = 4;
// The alias takes a length byte at 4 and 20 characters (5..24), so the description starts at 25.
// It then takes a length byte and 50 characters, ending at 75.
constexpr std::size_t DescriptionAt = 25;
// Bytes 0..3, 86..87, 119 and 124..127 belong to no field; encoding leaves them zero and decoding
// ignores them.
constexpr std::size_t ReservedAt = 76;
constexpr std::size_t SequenceNrAt = 77;
constexpr std::size_t SerialNrAt = 78;
constexpr std::size_t LoggerTypeAt = 80;
constexpr std::size_t MemberIndexAt = 84;
constexpr std::size_t StartTimeAt = 88;
constexpr std::size_t RetrievalTimeAt = 96;
// The three dates are 8-byte doubles at 88, 96 and 104; the two-byte shift fields follow from 112.
constexpr std::size_t TransmitStartAt = 104;
constexpr std::size_t MinuteShiftAt = 112;
constexpr std::size_t SecondShiftAt = 114;
constexpr std::size_t RfIntervalAt = 116;
constexpr std::size_t BlinkAt = 118;
constexpr std::size_t ScheduleWordsAt = 120;

// A length byte and a field of capacity characters.
void PutShortString(std::span<std::uint8_t> out, std::size_t offset, const QString &text, int capacity)
{
    // Characters beyond the capacity are dropped before encoding, so a 25-character alias keeps
    // its first 20.
    const QByteArray bytes = EncodeWindows1252(text.left(capacity));
    // The length byte holds the number of encoded bytes, which is what GetShortString reads back.
    out[offset] = static_cast<std::uint8_t>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), out.begin() + static_cast<std::ptrdiff_t>(offset + 1));
}

QString GetShortString(std::span<const std::uint8_t> in, std::size_t offset, int capacity)
{
    // A length byte larger than the field is capped: 255 in the alias field reads all 20
    // characters, so reading never runs into the next field.
    const int length = std::min<int>(in[offset], capacity);
    return DecodeWindows1252(QByteArrayView(in.data() + offset + 1, length));
}

} // namespace

TGroupMemberRecord EncodeGroupMember(const TGroupMember &member)
{
    // The record starts zeroed, so unused bytes and the unused tail of a short text stay 0.
    TGroupMemberRecord record{};
    const std::span<std::uint8_t> out(record);
    PutShortString(out, AliasAt, member.Alias, MaxAliasLength);
    PutShortString(out, DescriptionAt, member.Description, MaxMemberDescriptionLength);
    Put(out, ReservedAt, member.Reserved);
    Put(out, SequenceNrAt, member.SequenceNr);
    Put(out, SerialNrAt, member.SerialNr);
    Put(out, LoggerTypeAt, member.LoggerType);
    Put(out, MemberIndexAt, member.MemberIndex);
    // Dates are stored through their double value and rebuilt from it with TDateTime(double) in
    // DecodeGroupMember.
    Put(out, StartTimeAt, member.StartTime.value);
    Put(out, RetrievalTimeAt, member.RetrievalTime.value);
    Put(out, TransmitStartAt, member.TransmitStart.value);
    Put(out, MinuteShiftAt, member.MinuteShift);
    Put(out, SecondShiftAt, member.SecondShift);
    Put(out, RfIntervalAt, member.RfInterval);
    Put(out, BlinkAt, member.BlinkEachTransmission);
    // The two schedule words lie next to each other, two bytes apart.
    Put(out, ScheduleWordsAt, member.ScheduleWords[0]);
    Put(out, ScheduleWordsAt + 2, member.ScheduleWords[1]);
    return record;
}

// The fixed-extent span means only a whole 128-byte record can be passed in.
TGroupMember DecodeGroupMember(std::span<const std::uint8_t, GroupMemberRecordSize> record)
{
    const std::span<const std::uint8_t> in(record);
    TGroupMember member;
    member.Alias = GetShortString(in, AliasAt, MaxAliasLength);
    member.Description = GetShortString(in, DescriptionAt, MaxMemberDescriptionLength);
    member.Reserved = Get<std::uint8_t>(in, ReservedAt);
    member.SequenceNr = Get<std::uint8_t>(in, SequenceNrAt);
    member.SerialNr = Get<std::uint16_t>(in, SerialNrAt);
    // LoggerType is read as it stands, even when it names no known type; Type() then returns none.
    member.LoggerType = Get<std::int32_t>(in, LoggerTypeAt);
    member.MemberIndex = Get<std::uint16_t>(in, MemberIndexAt);
    member.StartTime = TDateTime(Get<double>(in, StartTimeAt));
    member.RetrievalTime = TDateTime(Get<double>(in, RetrievalTimeAt));
    member.TransmitStart = TDateTime(Get<double>(in, TransmitStartAt));
    member.MinuteShift = Get<std::uint16_t>(in, MinuteShiftAt);
    member.SecondShift = Get<std::uint16_t>(in, SecondShiftAt);
    member.RfInterval = Get<std::uint16_t>(in, RfIntervalAt);
    member.BlinkEachTransmission = Get<std::uint8_t>(in, BlinkAt);
    member.ScheduleWords = {Get<std::uint16_t>(in, ScheduleWordsAt), Get<std::uint16_t>(in, ScheduleWordsAt + 2)};
    return member;
}

// No name is given when the stored type number is unknown, so MemberFilePath and the status checks
// report nothing for that member.
std::optional<QString> MemberFileBaseName(const TGroupMember &member)
{
    const std::optional<TLoggerType> type = member.Type();
    if (!type)
        return std::nullopt;
    // The sequence number comes first in decimal, with no padding: sequence 3 gives "3" followed
    // by the recorder ID.
    return QString::number(member.SequenceNr) + TCurrentLogger::MakeRecorderID(*type, member.SerialNr);
}

} // namespace pelagon
