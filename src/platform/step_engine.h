#pragma once

#include "platform/folder_lock.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace pelagon {

// The one way the program replaces a set of files in steps, so that the set
// is replaced all or none also when the program ends between two steps: the
// set commit of result files (set_commit.h) and the program update's apply
// (shell/update/update_apply.h) both run here, each with a record of its own
// kind (step_record.h) in the folder of the set.
//
// A replacement keeps the older file of each target under a second name
// (Kept: a second link to it, or the file itself moved there where a link
// cannot be made), has its new file wait under a name of its own (New), and
// then gives the targets their new files. The record names every file and
// says how far the replacement has gone; a record found later is restored
// from (RecoverStepSet): the decisions of that restore are one pure function
// of the record and of what stands under its names (PlanRestore), and the
// file operations carry them out.
//
// The record is the program's own, but read back it is outside input: it
// may be stale, copied with its folder, planted, or a link. A restore never
// follows the record if it is a link, touches no file outside the record's
// folder once links are resolved (but for those the kind names as its own),
// never removes a file that is not one the record names by its identity,
// and never takes a record whose folder another process holds (folder_lock.h)
// for an interrupted one.

// How far a replacement has gone; one byte of the record, rewritten in place.
enum class TStepStage : char {
    // The older files are being kept and the new ones named: no name holds a
    // new file yet. A restore gives the older set and removes nothing but the
    // set's own second names.
    Keep = 'K',
    // Every new file is whole, synced and named: the names are being given
    // to them. A restore gives the new set when every new file is still
    // whole, else the older set.
    Replace = 'R',
    // The older files are being put back (a step failed, or a restore chose
    // the older set), or (an update) the names are being given while the
    // older set is still the one to give back. A restore gives the older set.
    Restore = 'B',
    // Putting the older files back failed and the program went on: as
    // Restore, and told as what happened.
    PutBackFailed = 'F',
};

// One file of a set, its names in full.
struct TStepFile {
    // The name as the user is told it: relative to the record's folder, or
    // in full.
    QString Shown;
    // The name the set gives; where it is a symbolic link, its chain of links
    // leads to Target. Equal to Target where the set follows no links.
    QString Name;
    // The file replaced.
    QString Target;
    // Where its older file is kept meanwhile.
    QString Kept;
    // Where its new file waits.
    QString New;
    // The new file's inode number and (where recorded) size: a file found
    // under a name is the new one only when both agree.
    quint64 NewInode = 0;
    std::optional<qint64> NewSize;
    // The older file's inode number; none when the name held nothing.
    std::optional<quint64> OlderInode;

    bool operator==(const TStepFile &) const = default;
};

// A folder the replacement made for its work, removed whole at the end while
// it is still the folder of that inode.
struct TStepWork {
    QString Path;
    quint64 Inode = 0;

    bool operator==(const TStepWork &) const = default;
};

struct TStepSet {
    TStepStage Stage = TStepStage::Keep;
    std::vector<TStepFile> Files;
    std::vector<TStepWork> Work;
    // What the writer does after the set, told with a restore: the steps
    // that follow were not done (empty: nothing follows).
    QString Note;

    bool operator==(const TStepSet &) const = default;
};

// A file outside the record's folder that is this program's to replace (an
// update's executable): its name, and the only names its new file and its
// older one have while it is replaced.
struct TOwnFile {
    QString Target;
    QString New;
    QString Kept;
};

// A kind of record: its name in the folder, its bytes, and what belongs to it.
struct TStepRecordKind {
    QString FileName;
    // The offset of the stage byte in the record's bytes.
    qint64 StageOffset = 0;
    // The set is the program's own files (an update's).
    bool ProgramUpdate = false;
    // The bytes of a set whose paths are in full, folder the record's folder.
    std::function<QByteArray(const TStepSet &, const QString &folder)> Write;
    // A record read: the set with its paths in full; std::nullopt with
    // *reason when the bytes are not a whole record.
    std::function<std::optional<TStepSet>(QByteArrayView, const QString &folder, QString *reason)> Read;
    // Where the files of a set may lie whose record could not be read
    // (a sentence for the user).
    std::function<QString(const QString &folder)> LostRecordHint;
    // The files outside the record's folder that are this program's to
    // replace (an update's executable). One is taken only as a file of the
    // set with exactly its three names and its older file recorded, its new
    // and kept names holding nothing or a plain file (never a link, which
    // would put what it leads to in its place); a record that names any of
    // the three otherwise, in any role, is settled.
    std::vector<TOwnFile> OwnOutside;
    // Clears what a replacement leaves in folder before its record is
    // written, where the held folder holds no record; empty: nothing.
    std::function<void(const QString &folder)> ClearUnrecordedWork;
};

// What the restoring of an interrupted replacement did.
struct TRecoveredSet {
    // Why the record was left.
    enum class TCause {
        // The program ended while it replaced the set.
        ProgramEnded,
        // A replacement failed and not every older file could be put back.
        PutBackFailed,
        // The record is none the program could have written whole (a link,
        // not a file, bytes that are no record): nothing says what ended.
        UnusableRecord,
    };
    // The folder whose record it was, and the record, in full.
    QString Folder;
    QString Record;
    // The set's names, relative to the folder, in the record's order (a name
    // outside the folder, the program's own, in full).
    QStringList Names;
    // The set is the program's own files, which an update was replacing.
    bool ProgramUpdate = false;
    TCause Cause = TCause::ProgramEnded;
    // True: the new set was completed; false: the older set was put back.
    bool NewerSet = false;
    // False: the set could not be restored (ErrorText says why).
    bool Restored = false;
    // The set could never be restored from its record (its files are not the
    // ones it names, a name leads elsewhere or outside the folder): every
    // file was left as it was found, Where says which is where, and the
    // record was removed, so that files can be replaced there again.
    bool Settled = false;
    // One line a file, "<name in full>: <what it is>"; it is called the
    // older or the new file only where its identity says so. Where: the
    // files in the record's folder; WhereOutside: those outside it once
    // links are resolved, which may be someone else's.
    QStringList Where;
    QStringList WhereOutside;
    // The record is still there (the set is as it was found, or partly
    // restored): the next start and the next replacement in the folder try
    // again. False after a restore, after a settling, and for a record that
    // cannot be read at all: that one is removed, as nothing could ever be
    // done with it.
    bool RecordKept = false;
    // What stands at the record's name is no record and not the program's to
    // remove (a folder that holds files): nothing was touched, and every
    // replacement in the folder is refused until it is moved away. Told by
    // that refusal alone (ErrorText says what to do), never at start-up,
    // which could change nothing about it.
    bool NameTaken = false;
    QString ErrorText;
    // The writer's note (TStepSet::Note).
    QString Note;
};

// Told of every set restored: at start-up, and before a replacement in a
// folder where an interrupted one is found (but for a record's name taken,
// NameTaken, which the refused replacement tells). Called on the restoring
// thread, with no lock held. Returns the previous listener; an empty one
// tells nobody.
using TRecoveryListener = std::function<void(const TRecoveredSet &)>;
TRecoveryListener SetCommitRecoveryListener(TRecoveryListener listener);
// Tells that listener of a set restored.
void TellRecoveredSet(const TRecoveredSet &set);

// --- The decisions of a restore, apart from the files -----------------------

// What stands under one of a file's names, by its identity.
enum class TFound : char {
    None, // nothing
    Older, // the older file
    Newer, // the new file, whole
    Cut, // the new file's inode, not its size
    Other, // something the record does not name
};

// What a restore found of one file of the set.
struct TFileFacts {
    TFound Target = TFound::None;
    TFound Kept = TFound::None;
    TFound New = TFound::None;
    // Real folders (not links to one): removed whole.
    bool TargetFolder = false;
    bool KeptFolder = false;
    bool NewFolder = false;
    // Target and Kept are both plain files: one rename gives the older file
    // back over the new one.
    bool TargetAndKeptFiles = false;
    // The set's name still leads to Target.
    bool Leads = true;
    // A name of the file that lies outside the record's folder once links are
    // resolved (and is none the kind owns); empty: none.
    QString Outside;
    // Why the file names one of the program's own files (TOwnFile) in a way
    // the program never does; empty: it does not.
    QString Disowned;
    // Why a name could not be looked at; empty: each was.
    QString Unreadable;
};

// The identities found under a name (lstat): what they are to the file.
TFound FoundAtTarget(const TStepFile &file, std::optional<quint64> inode, qint64 size);
TFound FoundAtKept(const TStepFile &file, std::optional<quint64> inode);
TFound FoundAtNew(const TStepFile &file, std::optional<quint64> inode, qint64 size);

struct TWorkFacts {
    // The folder is still the one recorded, and lies in the record's folder.
    bool Ours = false;
};

struct TRestoreStep {
    enum class TKind {
        Stage, // rewrite the record's stage byte
        Rename, // From takes the name To
        Remove, // a file (or link) at From
        RemoveTree, // a folder at From with all it holds
    };
    TKind Kind = TKind::Remove;
    // The file of the set the step is for; -1: the set as a whole.
    int File = -1;
    QString From;
    QString To;
    TStepStage Stage = TStepStage::Restore;

    bool operator==(const TRestoreStep &) const = default;
};

struct TRestorePlan {
    enum class TOutcome {
        Older, // the older set is put back
        Newer, // the new set is completed
        Settle, // nothing is touched; the record goes, the user is told where each file is
        Retry, // nothing is touched; the record stays for a later try
    };
    TOutcome Outcome = TOutcome::Retry;
    std::vector<TRestoreStep> Steps;
    // Why (Settle, Retry).
    QString Reason;
};

// The restore of set as found (facts: one for each file; work: one for each
// work folder). The steps touch only names of files the record names,
// each only while it holds what the step takes it for.
TRestorePlan PlanRestore(const TStepSet &set, std::span<const TFileFacts> facts, std::span<const TWorkFacts> work);

// --- The files --------------------------------------------------------------

// Gives a file or folder another name in the same file system; false with
// the system's reason.
using TRenameStep = std::function<bool(const QString &from, const QString &to, QString *reason)>;

// The file a save to path replaces: the one its chain of symbolic links ends
// at (relative links read from the link's folder), in full. False with the
// reason when the chain does not end.
bool ResolveLinkChain(const QString &path, QString *target, QString *reason);

// What stands under each name of the set's files now. trusted: names the
// program itself gave in this run (the set of a replacement that is going
// on), whose links and folders are not looked at again.
std::vector<TFileFacts> ObserveFiles(const TStepSet &set, const QString &folder, const TStepRecordKind &kind,
                                     bool trusted);

// Restores the set whose record of kind lies in folder (in full), if there
// is one; locks must hold folder (it holds the set's other folders too, or
// tries them). Tells nobody.
std::optional<TRecoveredSet> RecoverStepSet(const QString &folder, const TStepRecordKind &kind, TFolderLocks &locks);
// The same, first trying to hold folder: one that another process holds is
// left alone, untold (its replacement is going on); one that cannot be held
// is told with the reason, its record kept for a later try.
std::optional<TRecoveredSet> RecoverStepSetUnlessHeld(const QString &folder, const TStepRecordKind &kind,
                                                      TFolderLocks &locks);

// A replacement that is going on.
struct TStepRun {
    QString Folder; // the record's, in full
    const TStepRecordKind *Kind = nullptr;
    // Its files (NewInode, NewSize, OlderInode as they are now) and work
    // folders; the stage is the run's.
    TStepSet Set;
    // For each file: gives its new file the name New, where it has not got
    // it yet (empty: it has).
    std::vector<std::function<bool(QString *reason)>> NameNew;
    // Folders whose names reach the disk before the set is ready, and after
    // the names are given.
    QStringList SyncFolders;
    // Every rename of a file of the set; empty: RenameFile (file_writer.h).
    TRenameStep Move;
    // A restore gives the new set only once every name has its new file (an
    // update: the program's files are all new or all older), rather than
    // once every new file waits whole.
    bool ReadyOncePlaced = false;
};

struct TStepRunResult {
    bool Ok = true;
    // The step that failed.
    enum class TStep { None, Record, Keep, Name, Sync, Stage, Place };
    TStep Failed = TStep::None;
    // The file it failed for (-1: none) and the reason: the system's words,
    // or (Record, Sync, Stage) the whole text naming the file.
    int File = -1;
    QString Reason;
    // After a failure: every older file is back under its name and the
    // record is gone. Else the record stays, at PutBackFailed, for the next
    // restore, and NotBack names each file whose older file is not back.
    bool Restored = true;
    struct TNotBack {
        int File = -1;
        QString Reason;
    };
    std::vector<TNotBack> NotBack;
};

// Runs a replacement: the record (Keep), each older file kept and each new
// one named, the folders synced, the record ready, each target given its new
// file, the older copies and the work folders and the record removed. A
// step that fails puts the older set back (or leaves the record saying so).
// locks must hold the run's folders.
TStepRunResult RunStepSet(const TStepRun &run, TFolderLocks &locks);

} // namespace pelagon
