/*
 * Keeps a logger group: its header fields, its description and a vector of member records, loaded
 * from and rendered as the .GRP file layout. Every change to the group or a member is reported to
 * the group's listeners, and those listeners keep the record and other dependent files up to date.
 * A single process-wide current group is held here; opening, creating and closing it tell the
 * listeners in an order that lets them see the group as current. SaveToFile tracks through record_
 * whether the file holds the group, and CloseCurrent uses that to decide whether a failed save may
 * still close the group.
 */
#include "core/groups/logger_group.h"

#include "core/groups/byte_fields.h"
#include "core/services/guarded_call.h"
#include "core/services/message_box.h"
#include "platform/app_paths.h"
#include "platform/file_writer.h"
#include "platform/windows_1252.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <exception>
#include <functional>
#include <utility>

namespace pelagon {

namespace {

using group_bytes::Get;
using group_bytes::Put;

// This only sizes the reservation in ToBytes; if it were wrong, no written byte would change.
constexpr int HeaderSizeWithoutText = 27;
// Only a leading prefix is removed: "Description: deep moor" is stored as "deep moor".
const QString DescriptionPrefix = QStringLiteral("Description: ");

// A function-local static owns the current group; Current() hands out a pointer that does not own
// it.
std::unique_ptr<TLoggerGroup> &CurrentHolder()
{
    static std::unique_ptr<TLoggerGroup> current;
    return current;
}

QString WithoutDescriptionPrefix(const QString &text)
{
    return text.startsWith(DescriptionPrefix) ? text.mid(DescriptionPrefix.size()) : text;
}

// Reads exactly size bytes into out; false at the end of the data.
bool ReadExactly(QIODevice &device, std::uint8_t *out, qint64 size)
{
    // A short read, whether at the end of the data or on an error, returns false and leaves the
    // partial bytes in out.
    return device.read(reinterpret_cast<char *>(out), size) == size;
}

// On a short read the field keeps its previous value, which LoadFrom relies on for truncated
// headers.
template <typename T>
bool ReadField(QIODevice &device, T &field)
{
    std::array<std::uint8_t, sizeof(T)> bytes{};
    if (!ReadExactly(device, bytes.data(), sizeof(T)))
        return false;
    field = Get<T>(bytes, 0);
    return true;
}

// Dates are stored as the 8-byte double of their value, the same way ToBytes writes
// CreationTime.value.
bool ReadField(QIODevice &device, TDateTime &field)
{
    double value = 0;
    if (!ReadField(device, value))
        return false;
    field = TDateTime(value);
    return true;
}

// Writes the same little-endian bytes that ReadField reads back.
template <typename T>
void Append(QByteArray &bytes, T value)
{
    std::array<std::uint8_t, sizeof(T)> field{};
    Put(std::span<std::uint8_t>(field), 0, value);
    bytes.append(reinterpret_cast<const char *>(field.data()), sizeof(T));
}

// Tells every listener (a copy of the list taken now) whatever one of them
// throws: each keeps its own things up to date apart from the others (the
// record, the recorders' settings files, the radio hand-off, the viewer).
// The first error is thrown once all were told; a later one is logged, as
// the caller tells only the one it gets.
template <typename Tell>
void TellEveryListener(const TGroupListeners &listeners, Tell tell)
{
    std::exception_ptr first;
    for (IGroupListener *listener : TGroupListeners(listeners)) {
        try {
            tell(*listener);
        } catch (...) {
            // Only the first exception is kept for rethrowing; catching every exception lets the
            // remaining listeners still run.
            if (!first)
                first = std::current_exception();
            else
                LogFailure(EscapedErrorText(std::current_exception()), QStringLiteral("Group listener failed"));
        }
    }
    if (first)
        std::rethrow_exception(first);
}

// Any member without a resolvable path, such as one with an unknown type or no group, reports
// "N/A".
QString FileStatus(const TGroupMember &member, const QString &extension)
{
    const QString path = MemberFilePath(member, extension);
    return !path.isEmpty() && QFileInfo::exists(path) ? QStringLiteral("OK") : QStringLiteral("N/A");
}

} // namespace

EGroupFileError::EGroupFileError() : EKelvaraError(QString::fromLatin1(InvalidGroupFileText)) {}

QString GroupsFolder()
{
    return DataFolder() + QStringLiteral("/Groups");
}

// Reserving room for capacity_ members up front means AddMember moves no member until that count
// is passed.
TLoggerGroup::TLoggerGroup(const QString &fileName, TGroupListeners listeners)
    : fileName_(fileName), listeners_(std::move(listeners))
{
    members_.reserve(static_cast<std::size_t>(capacity_));
}

TLoggerGroup::~TLoggerGroup() = default;

// The group is named by its file: "Reef" becomes GroupsFolder()/Reef.GRP. Nothing is written and
// no listener is told here.
std::unique_ptr<TLoggerGroup> TLoggerGroup::MakeNew(const QString &name, const QString &description,
                                                    TGroupListeners listeners, std::uint8_t program)
{
    auto group = std::make_unique<TLoggerGroup>(GroupsFolder() + u'/' + name + QStringLiteral(".GRP"),
                                                std::move(listeners));
    group->GroupProgram = program;
    group->CreationTime = Now();
    group->description_ = description;
    return group;
}

// If a listener throws on Created, the exception leaves this function and the new group is freed
// with its unique_ptr.
std::unique_ptr<TLoggerGroup> TLoggerGroup::CreateNew(const QString &name, const QString &description,
                                                      TGroupListeners listeners, std::uint8_t program)
{
    auto group = MakeNew(name, description, std::move(listeners), program);
    group->NotifyGroupChanged(TGroupEvent::Created);
    return group;
}

// The group is made current before Created is told, so listeners see it through Current(). It
// stays current even if a listener throws.
TLoggerGroup &TLoggerGroup::CreateNewCurrent(const QString &name, const QString &description,
                                             TGroupListeners listeners, std::uint8_t program)
{
    auto group = MakeNew(name, description, std::move(listeners), program);
    TLoggerGroup &current = *group;
    SetCurrent(std::move(group));
    current.NotifyGroupChanged(TGroupEvent::Created);
    return current;
}

// A file that does not exist gives an empty group, which is still reported as Opened.
std::unique_ptr<TLoggerGroup> TLoggerGroup::Open(const QString &fileName, TGroupListeners listeners)
{
    auto group = std::make_unique<TLoggerGroup>(fileName, std::move(listeners));
    group->LoadFromFile();
    group->NotifyGroupChanged(TGroupEvent::Opened);
    return group;
}

// The group loads before SetCurrent, so a file that fails to load throws and leaves the previous
// current group in place.
TLoggerGroup &TLoggerGroup::OpenCurrent(const QString &fileName, TGroupListeners listeners)
{
    auto group = std::make_unique<TLoggerGroup>(fileName, std::move(listeners));
    group->LoadFromFile();
    TLoggerGroup &current = *group;
    SetCurrent(std::move(group));
    current.NotifyGroupChanged(TGroupEvent::Opened);
    return current;
}

TLoggerGroup *TLoggerGroup::Current()
{
    return CurrentHolder().get();
}

// Passing nullptr leaves no current group; the old group is destroyed when the function returns.
void TLoggerGroup::SetCurrent(std::unique_ptr<TLoggerGroup> group)
{
    // The old group is freed only after the new one is in place, so nothing
    // that runs while it goes sees a freed current group.
    std::unique_ptr<TLoggerGroup> old = std::exchange(CurrentHolder(), std::move(group));
}

// Closed is told while the group is still current, so listeners can still write its record. Any
// exception other than EGroupSaveError also leaves the group current.
void TLoggerGroup::CloseCurrent()
{
    if (TLoggerGroup *group = Current()) {
        try {
            group->NotifyGroupChanged(TGroupEvent::Closed);
        } catch (const EGroupSaveError &) {
            // A record that could not be written leaves the group open:
            // freed, it would take with it what its record lacks. One found
            // to hold all the group holds closes all the same (a group
            // viewed from a folder that cannot be written).
            if (group->record_ == TRecord::HoldsAll)
                SetCurrent(nullptr);
            throw;
        }
        SetCurrent(nullptr);
    }
}

// A missing file is not an error; a file that exists but cannot be opened throws EGroupFileError.
void TLoggerGroup::LoadFromFile()
{
    QFile file(fileName_);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly))
        throw EGroupFileError();
    LoadFrom(file);
}

void TLoggerGroup::LoadFrom(QIODevice &device)
{
    // Fields are read in file order; a file that ends inside the header keeps
    // the initial values of the fields it lacks and has no members.
    std::int32_t length = 0;
    // A file shorter than four bytes yields an empty group.
    if (!ReadField(device, length))
        return;
    // A length of zero or below means there is no description text.
    if (length > 0) {
        // Only what the file holds is allocated, whatever length it claims.
        const QByteArray text = device.read(std::min<qint64>(length, device.bytesAvailable()));
        description_ = DecodeWindows1252(text);
        // A description cut short keeps the bytes that were read and ends the load, with no header
        // fields or members after it.
        if (text.size() < length)
            return;
    }
    if (!ReadField(device, CreationTime) || !ReadField(device, GroupProgram) || !ReadField(device, ScheduleFixed) ||
        !ReadField(device, ScheduleStart) || !ReadField(device, MinuteShiftOn) || !ReadField(device, RfInterval) ||
        !ReadField(device, OffsetTableSize))
        return;

    // Trailing bytes that do not fill a record are ignored: 300 bytes after the header give 2
    // members, and the last 44 bytes are skipped.
    const qint64 count = device.bytesAvailable() / static_cast<qint64>(GroupMemberRecordSize);
    // A file with more than MaxMembers records is rejected as a whole, not cut down.
    if (count > MaxMembers)
        throw EGroupFileError();
    // The capacity is never below MinCapacity, even for a group with few or no members.
    capacity_ = std::max(static_cast<int>(count), MinCapacity);
    members_.clear();
    members_.reserve(static_cast<std::size_t>(capacity_));
    TGroupMemberRecord record{};
    for (qint64 i = 0; i < count; ++i) {
        // The count was taken from the bytes available, so this fails only if the device delivers
        // fewer bytes than it reported.
        if (!ReadExactly(device, record.data(), static_cast<qint64>(record.size())))
            throw EGroupFileError();
        members_.push_back(DecodeGroupMember(record));
        // DecodeGroupMember leaves Group unset; members loaded here get it from this line.
        members_.back().Group = this;
    }
}

// The bytes follow the order in which LoadFrom reads them, so loading them back gives the same
// header fields and members.
QByteArray TLoggerGroup::ToBytes() const
{
    const QByteArray text = EncodeWindows1252(description_);
    QByteArray bytes;
    bytes.reserve(HeaderSizeWithoutText + text.size() +
                  static_cast<qsizetype>(members_.size() * GroupMemberRecordSize));
    // The length is the encoded byte count of the description, not its character count.
    Append(bytes, static_cast<std::int32_t>(text.size()));
    bytes.append(text);
    Append(bytes, CreationTime.value);
    Append(bytes, GroupProgram);
    Append(bytes, ScheduleFixed);
    Append(bytes, ScheduleStart.value);
    Append(bytes, MinuteShiftOn);
    Append(bytes, RfInterval);
    Append(bytes, OffsetTableSize);
    for (const TGroupMember &member : members_) {
        const TGroupMemberRecord record = EncodeGroupMember(member);
        bytes.append(reinterpret_cast<const char *>(record.data()), static_cast<qsizetype>(record.size()));
    }
    return bytes;
}

void TLoggerGroup::SaveToFile() const
{
    const QByteArray bytes = ToBytes();
    // record_ can change in this const method. It is set to Behind first, so any throw below
    // leaves it Behind unless the read-back in failed finds a match.
    record_ = TRecord::Behind;
    // A write that failed leaves the group ahead of its record unless the
    // file, read back as it is now, already holds every byte of it.
    const auto failed = [&](const QString &error) {
        QFile file(fileName_);
        // Reading one byte more than expected means a longer file holding the same prefix does not
        // count as holding everything.
        if (file.open(QIODevice::ReadOnly) && file.read(bytes.size() + 1) == bytes)
            record_ = TRecord::HoldsAll;
        return EGroupSaveError(error);
    };
    QString error;
    if (!EnsureFolder(QFileInfo(fileName_).path(), &error))
        throw failed(error);
    FileWriter writer;
    writer.open(fileName_);
    writer.append(bytes);
    if (!writer.commit())
        throw failed(writer.errorText());
    // Written is set only after the writer has committed.
    record_ = TRecord::Written;
}

// "/d/Groups/Reef.GRP" gives "/d/Groups/Reef". completeBaseName drops only the last suffix, so
// "A.b.GRP" keeps "A.b".
QString TLoggerGroup::GetFolder() const
{
    const QFileInfo info(fileName_);
    return info.path() + u'/' + info.completeBaseName();
}

QString TLoggerGroup::GetName() const
{
    return QFileInfo(fileName_).completeBaseName();
}

// std::less gives a total order even for pointers into other arrays, so a member of another group,
// or a copy, returns -1 instead of a false index. The third element returns 2.
int TLoggerGroup::PositionOf(const TGroupMember &member) const
{
    const std::less<const TGroupMember *> before;
    if (members_.empty() || before(&member, members_.data()) || !before(&member, members_.data() + members_.size()))
        return -1;
    return static_cast<int>(&member - members_.data());
}

// Returns the first member that matches all three keys; the pointer lasts only until the vector
// next grows.
TGroupMember *TLoggerGroup::FindMember(std::uint8_t sequenceNr, std::uint16_t serial, std::int32_t type)
{
    const auto found = std::find_if(members_.begin(), members_.end(), [&](const TGroupMember &member) {
        return member.SequenceNr == sequenceNr && member.SerialNr == serial && member.LoggerType == type;
    });
    return found == members_.end() ? nullptr : &*found;
}

TGroupMember *TLoggerGroup::AddMember(const QString &alias, const QString &description, std::uint8_t reserved,
                                      std::uint8_t sequenceNr, std::uint16_t serial, std::int32_t type)
{
    // A full group adds nothing and tells no listener.
    if (Count() >= MaxMembers)
        return nullptr;
    // When the vector is full the capacity doubles, so growth happens rarely and every member
    // moves at once.
    if (Count() == capacity_) {
        capacity_ *= 2;
        members_.reserve(static_cast<std::size_t>(capacity_));
    }
    TGroupMember member;
    member.Group = this;
    member.Alias = alias.left(MaxAliasLength);
    member.Description = description.left(MaxMemberDescriptionLength);
    member.Reserved = reserved;
    member.SequenceNr = sequenceNr;
    member.SerialNr = serial;
    member.LoggerType = type;
    // MemberIndex is the position at the time of adding: the third member added gets 2.
    member.MemberIndex = static_cast<std::uint16_t>(Count());
    members_.push_back(member);
    TGroupMember &added = members_.back();
    // The member is already in the vector when Added is told. If a listener throws, the member
    // stays added.
    NotifyMemberChanged(added, TMemberEvent::Added);
    return &added;
}

// Unlike member texts, the group description has no length cap; its length is written as a 32-bit
// field.
void TLoggerGroup::SetDescription(const QString &text)
{
    description_ = WithoutDescriptionPrefix(text);
    NotifyGroupChanged(TGroupEvent::DescriptionChanged);
}

void TLoggerGroup::NotifyGroupChanged(TGroupEvent event)
{
    TellEveryListener(listeners_, [this, event](IGroupListener &listener) { listener.GroupChanged(*this, event); });
}

void TLoggerGroup::NotifyMemberChanged(TGroupMember &member, TMemberEvent event)
{
    TellEveryListener(listeners_,
                      [&member, event](IGroupListener &listener) { listener.MemberChanged(member, event); });
}

// Needs member.Group to be set, as AddMember and LoadFrom set it; the alias is cut to 20
// characters like in AddMember.
void RenameMember(TGroupMember &member, const QString &alias)
{
    member.Alias = alias.left(MaxAliasLength);
    member.Group->NotifyMemberChanged(member, TMemberEvent::AliasChanged);
}

void SetMemberDescription(TGroupMember &member, const QString &text)
{
    member.Description = WithoutDescriptionPrefix(text).left(MaxMemberDescriptionLength);
    member.Group->NotifyMemberChanged(member, TMemberEvent::DescriptionChanged);
}

// With the folder "/d/Groups/Reef", sequence 3 and extension ".DAB", this gives
// "/d/Groups/Reef/3<recorder ID>.DAB"; with no base name or no group it returns an empty string.
QString MemberFilePath(const TGroupMember &member, const QString &extension)
{
    const std::optional<QString> base = MemberFileBaseName(member);
    if (!base || !member.Group)
        return {};
    return member.Group->GetFolder() + u'/' + *base + extension;
}

// Each of the three statuses checks only whether the file exists, not what it holds.
QString GetMemberDabFileStatus(const TGroupMember &member)
{
    return FileStatus(member, QStringLiteral(".DAB"));
}

QString GetMemberDatFileStatus(const TGroupMember &member)
{
    return FileStatus(member, QStringLiteral(".DAT"));
}

QString GetMemberMddFileStatus(const TGroupMember &member)
{
    return FileStatus(member, QStringLiteral(".MDD"));
}

} // namespace pelagon
