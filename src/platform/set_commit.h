#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace pelagon {

// While CommitAllOrNone (file_writer.h) moves a set of files into place, it
// keeps a record of the set in the set's folder, under this name: each
// file's name, the file that name replaces, where that older file is kept
// meanwhile and where the new one waits, and how far the move has gone. A
// record found later belongs to a commit that the program's end interrupted:
// RecoverInterruptedCommit restores one whole set from it, and the program
// looks for records at start-up and before each commit into a folder.
//
// The older file of Target is kept as Target.~N (a second link to it, or the
// file moved there where the file system has no links), the new file waits
// as Target.~N.new: whole and synced before the record calls the set ready
// to replace the older one.
inline constexpr char CommitRecordName[] = ".pelagon-commit";

// How far a commit has gone; one byte of the record, rewritten in place.
enum class TCommitStage : char {
    // The older files are being kept and the new ones named: no name holds a
    // new file yet. The older set is what a restore gives.
    Keep = 'K',
    // Every new file is whole, synced and named: the names are being given
    // to them. The new set is what a restore gives, when every new file is
    // still whole.
    Replace = 'R',
    // A replacement failed: the older files are being put back.
    Restore = 'B',
};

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

    bool operator==(const TCommitRecord &) const = default;
};

// The record as it is written (platform/step_record.h): a first line, the
// stage (at a fixed offset, so it can be rewritten in place), one line for
// each file with its names percent-encoded, and an end line.
QByteArray CommitRecordBytes(const TCommitRecord &record);
// The offset of the stage byte in those bytes.
inline constexpr qint64 CommitStageOffset = 27;
// Reads a record (outside input: a file on disk); std::nullopt with *reason
// when the bytes are not a whole record.
std::optional<TCommitRecord> ParseCommitRecord(QByteArrayView bytes, QString *reason);

// What the restoring of an interrupted commit did, or of an interrupted
// program update (shell/update/update_apply.h).
struct TRecoveredSet {
    // The folder whose record it was.
    QString Folder;
    // The set's names, relative to the folder, in the record's order (a name
    // outside the folder, the program's own, in full).
    QStringList Names;
    // The set is the program's own files, which an update was replacing.
    bool ProgramUpdate = false;
    // True: the new set was completed; false: the older set was put back.
    bool NewerSet = false;
    // False: the set could not be restored (ErrorText says why).
    bool Restored = false;
    // The record is still there (the set is as it was found, or partly
    // restored): the next start and the next commit into the folder try
    // again. False after a restore, and for a record that cannot be read at
    // all: that one is removed, as nothing could ever be done with it.
    bool RecordKept = false;
    QString ErrorText;
};

// Restores the set whose record lies in folder, if there is one: puts the
// older files back, or completes the new set when its record says every new
// file was whole and synced and each still is; then removes the kept
// copies and the record. Tells the listener (below) of what it did.
std::optional<TRecoveredSet> RecoverInterruptedCommit(const QString &folder);
// The same for every folder under each root, down to depth levels of
// sub-folders (0: the root alone); folders reached through a symbolic link
// are not entered.
std::vector<TRecoveredSet> RecoverInterruptedCommits(const QStringList &roots, int depth);

// Told of every set restored: at start-up, and before a commit into a folder
// where an interrupted one is found. Called on the restoring thread, with no
// lock held. Returns the previous listener; an empty one tells nobody.
using TRecoveryListener = std::function<void(const TRecoveredSet &)>;
TRecoveryListener SetCommitRecoveryListener(TRecoveryListener listener);
// Tells that listener of a set restored (by any restore: the update's too).
void TellRecoveredSet(const TRecoveredSet &set);

} // namespace pelagon
