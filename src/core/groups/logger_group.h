#pragma once

#include "core/groups/group_listener.h"
#include "core/groups/group_member.h"
#include "core/util/kelvara_utils.h"
#include "platform/date_time.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class QIODevice;

namespace pelagon {

inline constexpr char InvalidGroupFileText[] = "Invalid or corrupt data file!";

// A group file that cannot be read: "Invalid or corrupt data file!".
class EGroupFileError : public EKelvaraError {
public:
    EGroupFileError();
};

// A group file that cannot be written: the writer's words, naming the file
// and the reason.
class EGroupSaveError : public EKelvaraError {
public:
    using EKelvaraError::EKelvaraError;
};

using TGroupListeners = std::vector<IGroupListener *>;

// The folder of the group files and group folders: <data folder>/Groups.
QString GroupsFolder();

// A recorder group: the sequences of several recorders deployed together,
// kept in a .GRP file (little-endian, no magic):
//   int32 N, N description bytes, float64 CreationTime, uint8 GroupProgram,
//   uint8 ScheduleFixed, float64 ScheduleStart, uint8 MinuteShiftOn,
//   uint16 RfInterval, uint16 OffsetTableSize, then 128-byte member records to
//   the end of the file.
// At most one group is the program's current group. The group has no lock:
// only one recorder operation runs at a time.
class TLoggerGroup {
public:
    static constexpr int MinCapacity = 256;
    // MemberIndex is 16 bits wide: a group never holds more members.
    static constexpr int MaxMembers = 65536;

    // An empty group for fileName: schedule not fixed, RfInterval 1.
    TLoggerGroup(const QString &fileName, TGroupListeners listeners);
    ~TLoggerGroup();
    TLoggerGroup(const TLoggerGroup &) = delete;
    TLoggerGroup &operator=(const TLoggerGroup &) = delete;

    // A new group <GroupsFolder>/<name>.GRP created now by program, with room
    // for MinCapacity members; group event Created (after it became current
    // for the Current form). The file is written by a listener, not here; a
    // listener's error is thrown, the group made (and current) all the same.
    static std::unique_ptr<TLoggerGroup> CreateNew(const QString &name, const QString &description,
                                                   TGroupListeners listeners, std::uint8_t program);
    static TLoggerGroup &CreateNewCurrent(const QString &name, const QString &description,
                                          TGroupListeners listeners, std::uint8_t program);
    // The group of fileName (a missing file gives an empty group); group event
    // Opened. Throws EGroupFileError, and then the current group is unchanged.
    static std::unique_ptr<TLoggerGroup> Open(const QString &fileName, TGroupListeners listeners);
    static TLoggerGroup &OpenCurrent(const QString &fileName, TGroupListeners listeners);

    // The current group, or nullptr.
    static TLoggerGroup *Current();
    // Frees the current group without an event and keeps group instead.
    static void SetCurrent(std::unique_ptr<TLoggerGroup> group);
    // Group event Closed, then no current group. A listener's error (the
    // record not written: EGroupSaveError) is thrown; it leaves the group
    // current unless the record was found to hold all the group holds.
    static void CloseCurrent();

    // Nothing when the file does not exist. Throws EGroupFileError.
    void LoadFromFile();
    // The same from an open device (the file's whole content).
    void LoadFrom(QIODevice &device);
    // Writes the whole file at once, creating its folder; throws EGroupSaveError
    // naming the file when it cannot be written (the old file then stays).
    void SaveToFile() const;
    QByteArray ToBytes() const;
    // The last write of the record failed, and the group holds what its
    // file lacks.
    bool RecordBehind() const { return record_ == TRecord::Behind; }

    QString GetFileName() const { return fileName_; }
    // The file name without its extension: the folder of the members' copies.
    QString GetFolder() const;
    // The file name without folder and last extension.
    QString GetName() const;

    int Count() const { return static_cast<int>(members_.size()); }
    int Capacity() const { return capacity_; }
    // 0 <= i < Count.
    TGroupMember &GetMember(int i) { return members_[static_cast<std::size_t>(i)]; }
    const TGroupMember &GetMember(int i) const { return members_[static_cast<std::size_t>(i)]; }
    // The position of a member of this group (its stored MemberIndex may
    // differ in a file written elsewhere); -1 for a member of another group.
    int PositionOf(const TGroupMember &member) const;
    // The first member of that sequence, serial and type, or nullptr.
    TGroupMember *FindMember(std::uint8_t sequenceNr, std::uint16_t serial, std::int32_t type);
    // Appends a member (alias and description cut to their fields) and fires
    // member event Added. nullptr when the group already holds MaxMembers. A
    // listener's error is thrown, the member added all the same.
    TGroupMember *AddMember(const QString &alias, const QString &description, std::uint8_t reserved,
                            std::uint8_t sequenceNr, std::uint16_t serial, std::int32_t type);

    const QString &Description() const { return description_; }
    // Without a leading "Description: "; group event DescriptionChanged.
    void SetDescription(const QString &text);

    const TGroupListeners &Listeners() const { return listeners_; }
    // Tell every listener, in list order, whatever one of them throws; the
    // first error is thrown once all were told (a later one is logged).
    void NotifyGroupChanged(TGroupEvent event);
    void NotifyMemberChanged(TGroupMember &member, TMemberEvent event);

    std::uint8_t GroupProgram = 0;
    TDateTime CreationTime;
    std::uint8_t ScheduleFixed = 0;
    TDateTime ScheduleStart;
    std::uint8_t MinuteShiftOn = 0;
    std::uint16_t RfInterval = 1;
    std::uint16_t OffsetTableSize = 0;

private:
    static std::unique_ptr<TLoggerGroup> MakeNew(const QString &name, const QString &description,
                                                 TGroupListeners listeners, std::uint8_t program);

    QString fileName_;
    QString description_;
    TGroupListeners listeners_;
    std::vector<TGroupMember> members_;
    int capacity_ = MinCapacity;
    // What the last write of the record left in its file.
    enum class TRecord {
        // Written, or no write yet.
        Written,
        // The write failed: the group holds what the file lacks.
        Behind,
        // The write failed, and the file, read back, held every byte the
        // write would have put there.
        HoldsAll,
    };
    mutable TRecord record_ = TRecord::Written;
};

// Alias cut to its field; member event AliasChanged.
void RenameMember(TGroupMember &member, const QString &alias);
// Without a leading "Description: ", cut to its field; member event
// DescriptionChanged.
void SetMemberDescription(TGroupMember &member, const QString &text);

// "OK" when the member's copy (.DAB, .DAT, .MDD) is in the group folder,
// else "N/A".
QString GetMemberDabFileStatus(const TGroupMember &member);
QString GetMemberDatFileStatus(const TGroupMember &member);
QString GetMemberMddFileStatus(const TGroupMember &member);
// <group folder>/<SequenceNr><recorder ID><extension>; empty when the member
// names no recorder type.
QString MemberFilePath(const TGroupMember &member, const QString &extension);

} // namespace pelagon
