#pragma once

#include "platform/step_engine.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace pelagon {

// While CommitAllOrNone (file_writer.h) moves a set of files into place, it
// keeps a record of the set in the set's folder, under this name: each
// file's name, the file that name replaces, where that older file is kept
// meanwhile and where the new one waits, and how far the move has gone. The
// move and the restoring of a record found later are the step engine's
// (step_engine.h); the commit holds the set's folders while it runs
// (folder_lock.h), so a record found in a folder no one holds belongs to a
// commit that the program's end interrupted: RecoverInterruptedCommit
// restores one whole set from it, and the program looks for records at
// start-up and before each commit into a folder.
//
// The older file of Target is kept as Target.~N (a second link to it, or the
// file moved there where the file system has no links), the new file waits
// as Target.~N.new: whole and synced before the record calls the set ready
// to replace the older one.
inline constexpr char CommitRecordName[] = ".pelagon-commit";

// How far a commit has gone; one byte of the record, rewritten in place.
using TCommitStage = TStepStage;

// One file of a recorded set.
struct TCommitRecordEntry {
    // The file's name as the set gives it, relative to the record's folder
    // (no "." or ".." part).
    QString Name;
    // The file that name stands for: the name itself, or the file its chain
    // of symbolic links ends at; relative to the record's folder or absolute.
    QString Target;
    // N of Target.~N (the older file) and Target.~N.new (the new one).
    int Number = 1;
    // The new file's inode number and size: a file found under its name, or
    // under the target's, is the new one only when both agree.
    quint64 NewInode = 0;
    qint64 NewSize = 0;
    // The older file's inode number; none when the name held no file before.
    std::optional<quint64> OlderInode;

    bool operator==(const TCommitRecordEntry &) const = default;
};

struct TCommitRecord {
    TCommitStage Stage = TCommitStage::Keep;
    std::vector<TCommitRecordEntry> Entries;
    // What the writer does after the set (TStepSet::Note); empty: nothing.
    QString Note;

    bool operator==(const TCommitRecord &) const = default;
};

// The record as it is written (platform/step_record.h): a first line, the
// stage (at a fixed offset, so it can be rewritten in place), one line for
// each file with its names percent-encoded, the note where there is one,
// and an end line.
QByteArray CommitRecordBytes(const TCommitRecord &record);
// The offset of the stage byte in those bytes.
inline constexpr qint64 CommitStageOffset = 27;
// Reads a record (outside input: a file on disk); std::nullopt with *reason
// when the bytes are not a whole record.
std::optional<TCommitRecord> ParseCommitRecord(QByteArrayView bytes, QString *reason);

// The commit's record as the step engine reads and writes it.
const TStepRecordKind &CommitRecordKind();
// A recorded set with its names in full (folder: the record's), and back.
TStepSet CommitStepSet(const TCommitRecord &record, const QString &folder);
TCommitRecord CommitRecordOf(const TStepSet &set, const QString &folder);

// Restores the set whose record lies in folder, if there is one and no
// other process holds the folder (a commit that is going on): puts the
// older files back, or completes the new set when its record says every new
// file was whole and synced and each still is; then removes the kept
// copies and the record. A record that can never be restored is settled:
// its files are left where they are, and the record goes. Tells the
// listener (step_engine.h) of what it did.
std::optional<TRecoveredSet> RecoverInterruptedCommit(const QString &folder);
// The same for every folder under each root, down to depth levels of
// sub-folders (0: the root alone); folders reached through a symbolic link
// are not entered.
std::vector<TRecoveredSet> RecoverInterruptedCommits(const QStringList &roots, int depth);

} // namespace pelagon
