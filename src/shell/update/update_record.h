#pragma once

#include "platform/step_engine.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <vector>

namespace pelagon {

// While ApplyApplicationArchive (update_apply.h) puts an update's entries in
// place, it keeps a record of the apply in the updates folder, under this
// name (platform/step_record.h): each entry's name, where its new entry
// waits, where its older entry is kept meanwhile, and how far the apply has
// gone. The apply and the restoring of a record found later are the step
// engine's (platform/step_engine.h), as the set commit's are: a record found
// in an updates folder no one holds belongs to an apply that the program's
// end interrupted, and RecoverInterruptedUpdate restores one whole
// installation from it, at start-up and before the next update is applied.
inline constexpr char UpdateRecordName[] = ".pelagon-update";

// The folders of the updates folder an apply works in: the archive is
// unpacked into the first, the older entries are kept in the second.
inline constexpr char UpdateStagingFolder[] = "staging";
inline constexpr char UpdateReplacedFolder[] = "replaced";
// Beside the executable: where its new file waits, and where its older one
// is kept, while an apply runs.
inline QString UpdatedExeNew(const QString &exeFile)
{
    return exeFile + QStringLiteral(".new");
}
inline QString UpdatedExeOld(const QString &exeFile)
{
    return exeFile + QStringLiteral(".old");
}

// How far an apply has gone (TStepStage): Keep while the older entries are
// kept aside, Restore while the entries take their names (the older
// installation is the one a restore gives), Replace once every entry has its
// new one in place, synced (the new installation is the one a restore
// gives), PutBackFailed after a failed apply whose older entries could not
// all be put back. The record of the previous version (its first line ends
// in 1) said "R" for Restore and "D" for Replace; it is read so.

// One entry of a recorded apply. Each path is relative to the record's
// folder (and stays in it), or absolute (the executable and its two
// neighbours).
struct TUpdateRecordEntry {
    // Where the entry stands.
    QString Target;
    // Where its new entry waits until it takes the target's name.
    QString Source;
    // Where its older entry is kept meanwhile (for a plain file a second
    // link, so that the name never stands empty).
    QString Kept;
    // The inode numbers of the new entry and of the older one (none when the
    // name held nothing): an entry found under a name is touched only when
    // it is the one recorded.
    quint64 NewInode = 0;
    std::optional<quint64> OlderInode;

    bool operator==(const TUpdateRecordEntry &) const = default;
};

// A folder the apply made for its work, removed whole at the end while it
// is still the folder of that inode.
struct TUpdateWorkFolder {
    QString Path; // relative to the record's folder
    quint64 Inode = 0;

    bool operator==(const TUpdateWorkFolder &) const = default;
};

struct TUpdateRecord {
    TStepStage Stage = TStepStage::Keep;
    std::vector<TUpdateRecordEntry> Entries;
    std::vector<TUpdateWorkFolder> WorkFolders;

    bool operator==(const TUpdateRecord &) const = default;
};

// The record as it is written: a first line, the stage at a fixed offset, a
// line for each entry and each work folder, and an end line.
QByteArray UpdateRecordBytes(const TUpdateRecord &record);
inline constexpr qint64 UpdateStageOffset = 23;
// Reads a record, of this version or the previous one (outside input: a file
// on disk); std::nullopt with *reason when the bytes are not a whole record.
std::optional<TUpdateRecord> ParseUpdateRecord(QByteArrayView bytes, QString *reason);

// The update's record as the step engine reads and writes it, for the
// program whose executable is exeFile (in full): its executable is the only
// file outside the record's folder an update replaces, and only from the two
// names beside it (UpdatedExeNew, UpdatedExeOld). A record that names any
// other file outside, or one of those three otherwise (another
// installation's, or one planted in the data folder), is settled: nothing
// is touched, and the user is told where each file is.
TStepRecordKind UpdateRecordKind(const QString &exeFile);
// A recorded apply with its paths in full (folder: the record's), and back.
TStepSet UpdateStepSet(const TUpdateRecord &record, const QString &folder);
TUpdateRecord UpdateRecordOf(const TStepSet &set, const QString &folder);

} // namespace pelagon
