#include "platform/set_commit.h"

#include "platform/app_paths.h"
#include "platform/file_writer.h"
#include "platform/step_record.h"
#include "platform/write_fault.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <memory>
#include <mutex>
#include <set>

namespace pelagon {

namespace {

// One commit or restore at a time in the program: a restore must never take
// a live commit's record for an interrupted one.
std::mutex &CommitLock()
{
    static std::mutex lock;
    return lock;
}

struct TListener {
    std::mutex Lock;
    TRecoveryListener Listener;
};

TListener &Listener()
{
    static TListener listener;
    return listener;
}

void Tell(const std::vector<TRecoveredSet> &sets)
{
    for (const TRecoveredSet &set : sets)
        TellRecoveredSet(set);
}

const QByteArray RecordHead = QByteArrayLiteral("PELAGON SET COMMIT 1\nSTAGE ");

std::optional<qint64> SizeOf(const QString &path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return static_cast<qint64>(info.st_size);
}

QString RecordPath(const QString &folder)
{
    return QDir(folder).filePath(QString::fromLatin1(CommitRecordName));
}

// The file a save to path replaces: the one its chain of symbolic links ends
// at, as QSaveFile writes there, so that the older file kept and put back is
// that file and never the link. False with the reason when the chain does
// not end.
bool ResolveTarget(const QString &path, QString *target, QString *reason)
{
    // The system's own limit on links followed in one lookup.
    constexpr int MaxLinks = 40;
    QFileInfo info(path);
    for (int links = 0; info.isSymLink(); ++links) {
        if (links == MaxLinks) {
            *reason = SystemErrorText(ELOOP);
            return false;
        }
        info.setFile(info.symLinkTarget());
    }
    *target = QDir::cleanPath(info.absoluteFilePath());
    return true;
}

QString OlderName(const QString &target, int number)
{
    return target + QStringLiteral(".~%1").arg(number);
}

QString NewName(const QString &target, int number)
{
    return OlderName(target, number) + QStringLiteral(".new");
}

// The first N whose two names are free (taken: those this set chose).
int FreeNumber(const QString &target, std::set<QString> &taken)
{
    for (int number = 1;; ++number) {
        const QString older = OlderName(target, number);
        if (!taken.contains(older) && !PathExists(older) && !PathExists(NewName(target, number))) {
            taken.insert(older);
            return number;
        }
    }
}

// The deepest folder that holds every one of folders.
QString CommonFolder(const QStringList &folders)
{
    QStringList common = folders.first().split(u'/');
    for (const QString &folder : folders) {
        const QStringList parts = folder.split(u'/');
        qsizetype same = 0;
        while (same < common.size() && same < parts.size() && common[same] == parts[same])
            ++same;
        common = common.mid(0, same);
    }
    const QString joined = common.join(u'/');
    return joined.isEmpty() ? QStringLiteral("/") : joined;
}

// A file of a recorded set with its names in full.
struct TSetFile {
    TCommitRecordEntry Entry;
    QString Name;
    QString Target;
    QString Older;
    QString New;
};

TSetFile SetFile(const QString &folder, const TCommitRecordEntry &entry)
{
    const QDir dir(folder);
    TSetFile file{entry, QDir::cleanPath(dir.absoluteFilePath(entry.Name)),
                  QDir::cleanPath(dir.absoluteFilePath(entry.Target)), {}, {}};
    file.Older = OlderName(file.Target, entry.Number);
    file.New = NewName(file.Target, entry.Number);
    return file;
}

// The new file stands under the target's name, or waits whole under its own.
bool NewerIsWhole(const TSetFile &file)
{
    if (InodeOf(file.Target) == file.Entry.NewInode)
        return true;
    return InodeOf(file.New) == file.Entry.NewInode && SizeOf(file.New) == file.Entry.NewSize;
}

// The older file (or its absence) can be given back to the name.
bool OlderIsThere(const TSetFile &file)
{
    if (!file.Entry.OlderInode)
        return true;
    return InodeOf(file.Older) == file.Entry.OlderInode || InodeOf(file.Target) == file.Entry.OlderInode;
}

// Gives the target back its older file, or takes the new one away where
// there was none, and drops the new file's own name. Each file is touched
// only when it is the one the record names. False with the reason.
bool PutOlderBack(const TSetFile &file, QString *reason)
{
    const std::optional<quint64> standing = InodeOf(file.Target);
    if (!file.Entry.OlderInode) {
        if (standing == file.Entry.NewInode && !RemoveFile(file.Target, reason))
            return false;
    } else if (InodeOf(file.Older) == file.Entry.OlderInode) {
        // A second link: the older file never left its name.
        if (standing == file.Entry.OlderInode ? !RemoveFile(file.Older, reason)
                                                : !RenameFile(file.Older, file.Target, reason))
            return false;
    } else if (standing != file.Entry.OlderInode) {
        *reason = QStringLiteral("the older file is neither under its name nor kept as %1")
                      .arg(QDir::toNativeSeparators(file.Older));
        return false;
    }
    if (InodeOf(file.New) == file.Entry.NewInode)
        RemoveFile(file.New, reason);
    CommitStepDone();
    return true;
}

// Gives the target its new file, if it has not got it yet.
bool PlaceNewer(const TSetFile &file, QString *reason)
{
    if (InodeOf(file.New) == file.Entry.NewInode && !RenameFile(file.New, file.Target, reason))
        return false;
    CommitStepDone();
    return true;
}

// Drops the older file's second name once the new one stands.
void DropOlder(const TSetFile &file)
{
    QString reason;
    if (file.Entry.OlderInode && InodeOf(file.Older) == file.Entry.OlderInode) {
        RemoveFile(file.Older, &reason);
        CommitStepDone();
    }
}

// Rewrites the stage byte of the record in place, synced. False with the
// reason.
bool SetStage(const QString &recordPath, TCommitStage stage, QString *reason)
{
    return SetStepRecordStage(recordPath, CommitStageOffset, static_cast<char>(stage), reason);
}

QStringList EntryNames(const TCommitRecord &record)
{
    QStringList names;
    for (const TCommitRecordEntry &entry : record.Entries)
        names.append(entry.Name);
    return names;
}

// Puts every older file back; the record goes once all are. False with
// what could not be put back, one line each.
bool PutSetBack(const std::vector<TSetFile> &files, const QString &recordPath, QStringList *failures)
{
    for (const TSetFile &file : files) {
        QString reason;
        if (!PutOlderBack(file, &reason))
            failures->append(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(file.Name), reason));
    }
    if (!failures->isEmpty())
        return false;
    RemoveStepRecord(recordPath);
    return true;
}

// Restores the set of the record in folder, if there is one. The lock is held.
std::optional<TRecoveredSet> RecoverLocked(const QString &folder)
{
    const QString recordPath = RecordPath(folder);
    if (!PathExists(recordPath))
        return std::nullopt;
    TRecoveredSet set;
    set.Folder = QDir::toNativeSeparators(folder);
    QByteArray bytes;
    if (!ReadStepRecordFile(recordPath, &bytes, &set.ErrorText)) {
        set.RecordKept = true;
        return set;
    }
    QString reason;
    std::optional<TCommitRecord> record = ParseCommitRecord(bytes, &reason);
    std::vector<TSetFile> files;
    if (record) {
        set.Names = EntryNames(*record);
        for (const TCommitRecordEntry &entry : record->Entries) {
            files.push_back(SetFile(folder, entry));
            // The names must still lead where they led.
            QString target;
            QString why;
            if (!ResolveTarget(files.back().Name, &target, &why) || target != files.back().Target) {
                reason = QStringLiteral("%1 no longer leads to %2")
                             .arg(QDir::toNativeSeparators(files.back().Name),
                                  QDir::toNativeSeparators(files.back().Target));
                record.reset();
                break;
            }
        }
    }
    if (!record) {
        // Nothing can ever be done with it: it goes, and the user is told
        // where to look.
        RemoveStepRecord(recordPath);
        set.ErrorText = FileErrorText(QStringLiteral("Cannot read file"), recordPath, reason)
                        + QStringLiteral("\rThe record was removed. Files there whose names end in .~ and a number "
                                         "may hold the older or the new files.");
        return set;
    }

    bool forward = record->Stage == TCommitStage::Replace;
    if (forward) {
        for (const TSetFile &f : files)
            forward = forward && NewerIsWhole(f);
    }
    if (!forward) {
        for (const TSetFile &f : files) {
            if (!OlderIsThere(f)) {
                set.RecordKept = true;
                set.ErrorText = QStringLiteral("Neither the new nor the older file of %1 is whole")
                                    .arg(QDir::toNativeSeparators(f.Name));
                return set;
            }
        }
        if (record->Stage == TCommitStage::Replace && !SetStage(recordPath, TCommitStage::Restore, &reason)) {
            set.RecordKept = true;
            set.ErrorText = FileErrorText(QStringLiteral("Cannot write file"), recordPath, reason);
            return set;
        }
        QStringList failures;
        if (!PutSetBack(files, recordPath, &failures)) {
            set.RecordKept = true;
            set.ErrorText = failures.join(u'\r');
            return set;
        }
        set.Restored = true;
        return set;
    }

    QStringList failures;
    for (const TSetFile &f : files) {
        QString why;
        if (!PlaceNewer(f, &why))
            failures.append(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(f.Name), why));
    }
    if (!failures.isEmpty()) {
        set.RecordKept = true;
        set.ErrorText = failures.join(u'\r');
        return set;
    }
    for (const TSetFile &f : files)
        DropOlder(f);
    RemoveStepRecord(recordPath);
    set.NewerSet = true;
    set.Restored = true;
    return set;
}

// A second name for the older file: a hard link leaves it in place, so a
// crash now loses nothing; where the file system has none, it is renamed.
// False with the reason.
bool KeepOlder(const QString &target, const QString &older, QString *reason)
{
    if (::link(QFile::encodeName(target).constData(), QFile::encodeName(older).constData()) == 0)
        return true;
    return RenameFile(target, older, reason);
}

// The set as it stands after a failure, and the text of what could not be
// put back.
void TellPutBack(std::span<FileWriter *const> files, const std::vector<TSetFile> &set, const QString &recordPath,
                 TSetCommit &result)
{
    QStringList failures;
    const bool back = PutSetBack(set, recordPath, &failures);
    result.Restored = back;
    for (std::size_t i = 0; i < set.size(); ++i) {
        const TSetFile &file = set[i];
        if (!file.Entry.OlderInode)
            continue;
        if (InodeOf(file.Target) == file.Entry.OlderInode)
            result.OlderInPlace.append(files[i]->path());
        else if (PathExists(file.Older))
            result.ErrorText += QStringLiteral("\rThe older %1 is kept as %2")
                                    .arg(QDir::toNativeSeparators(file.Target), QDir::toNativeSeparators(file.Older));
    }
}

TSetCommit CommitLocked(std::span<FileWriter *const> files, std::vector<TRecoveredSet> &told)
{
    TSetCommit result;
    // Nothing replaced: every name holds what it held.
    const auto failUntouched = [&](const QString &text) {
        for (FileWriter *file : files)
            file->discard();
        result.Ok = false;
        result.ErrorText = text;
        result.Restored = true;
        for (FileWriter *file : files)
            if (PathExists(file->path()))
                result.OlderInPlace.append(file->path());
        return result;
    };
    if (files.empty())
        return result;

    QStringList folders;
    for (FileWriter *file : files) {
        const QString folder = QDir::cleanPath(QFileInfo(file->path()).absolutePath());
        if (!folders.contains(folder))
            folders.append(folder);
    }
    const QString recordFolder = CommonFolder(folders);
    if (!folders.contains(recordFolder))
        folders.append(recordFolder);
    // A commit that was interrupted in these folders is restored first: the
    // new one must not build on a mixed set, nor its record take the place
    // of the older one's.
    for (const QString &folder : folders) {
        if (std::optional<TRecoveredSet> recovered = RecoverLocked(folder)) {
            told.push_back(*recovered);
            if (recovered->RecordKept)
                return failUntouched(QStringLiteral("An earlier replacement of files in %1 was interrupted and could "
                                                    "not be undone or completed:\r%2")
                                         .arg(recovered->Folder, recovered->ErrorText));
        }
    }

    const QString keepText = QStringLiteral("Cannot keep the older file \"%1\" while the new one is saved: %2");
    std::vector<QString> targets(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        QString reason;
        if (!ResolveTarget(files[i]->path(), &targets[i], &reason))
            return failUntouched(keepText.arg(QDir::toNativeSeparators(files[i]->path()), reason));
    }
    // One file takes its name in one rename: there is nothing to keep.
    if (files.size() == 1) {
        if (files[0]->commit())
            return result;
        return failUntouched(files[0]->errorText());
    }

    for (FileWriter *file : files) {
        if (!file->syncForCommit())
            return failUntouched(file->errorText());
    }
    TCommitRecord record;
    std::vector<TSetFile> set;
    std::set<QString> taken;
    const QDir base(recordFolder);
    for (std::size_t i = 0; i < files.size(); ++i) {
        TCommitRecordEntry entry;
        entry.Name = base.relativeFilePath(QDir::cleanPath(QFileInfo(files[i]->path()).absoluteFilePath()));
        entry.Target = base.relativeFilePath(targets[i]);
        entry.Number = FreeNumber(targets[i], taken);
        if (!files[i]->temporaryIdentity(&entry.NewInode, &entry.NewSize))
            return failUntouched(FileErrorText(QStringLiteral("Cannot save file"), files[i]->path(),
                                               SystemErrorText(errno)));
        entry.OlderInode = InodeOf(targets[i]);
        record.Entries.push_back(entry);
        set.push_back(SetFile(recordFolder, entry));
    }

    // The record first, synced: from here on a crash leaves it to say what
    // to undo.
    const QString recordPath = RecordPath(recordFolder);
    QString error;
    if (!WriteWholeFile(recordPath, CommitRecordBytes(record), &error))
        return failUntouched(error);
    CommitStepDone();

    const auto failPutBack = [&](const QString &text) {
        for (FileWriter *file : files)
            file->discard();
        result.Ok = false;
        result.ErrorText = text;
        TellPutBack(files, set, recordPath, result);
        return result;
    };
    // The older files keep second names; the new ones get names of their
    // own, so that they outlive the program.
    for (std::size_t i = 0; i < set.size(); ++i) {
        QString reason;
        if (set[i].Entry.OlderInode && !KeepOlder(set[i].Target, set[i].Older, &reason))
            return failPutBack(keepText.arg(QDir::toNativeSeparators(files[i]->path()), reason));
        CommitStepDone();
        if (!files[i]->linkTemporary(set[i].New, &reason))
            return failPutBack(FileErrorText(QStringLiteral("Cannot save file"), files[i]->path(), reason));
        CommitStepDone();
    }
    std::set<QString> targetFolders{recordFolder};
    for (const TSetFile &file : set)
        targetFolders.insert(QFileInfo(file.Target).path());
    for (const QString &folder : targetFolders) {
        if (const int code = SyncFolder(folder))
            return failPutBack(FileErrorText(QStringLiteral("Cannot save file"), files[0]->path(),
                                             SystemErrorText(code)));
    }
    // Every new file is whole, synced and named: the set is ready.
    if (QString reason; !SetStage(recordPath, TCommitStage::Replace, &reason))
        return failPutBack(FileErrorText(QStringLiteral("Cannot write file"), recordPath, reason));
    CommitStepDone();

    for (std::size_t i = 0; i < set.size(); ++i) {
        QString reason;
        if (!RenameFile(set[i].New, set[i].Target, &reason)) {
            // Whatever happens to the record now, the older set is the one
            // to give back.
            QString why;
            SetStage(recordPath, TCommitStage::Restore, &why);
            return failPutBack(FileErrorText(QStringLiteral("Cannot save file"), files[i]->path(), reason));
        }
        CommitStepDone();
    }
    for (FileWriter *file : files)
        file->discard();
    for (const QString &folder : targetFolders)
        SyncFolder(folder);
    for (const TSetFile &file : set)
        DropOlder(file);
    RemoveStepRecord(recordPath);
    return result;
}

// The folders under root down to depth levels, root first; none reached
// through a link, none twice.
void CollectFolders(const QString &root, int depth, std::set<QString> &seen, QStringList &folders)
{
    const QFileInfo info(root);
    if (!info.isDir())
        return;
    const QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty() || !seen.insert(canonical).second)
        return;
    folders.append(root);
    if (depth <= 0)
        return;
    const QDir dir(root);
    for (const QString &name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks))
        CollectFolders(dir.filePath(name), depth - 1, seen, folders);
}

} // namespace

QByteArray CommitRecordBytes(const TCommitRecord &record)
{
    QList<QByteArray> lines;
    for (const TCommitRecordEntry &entry : record.Entries) {
        lines.append("FILE " + QByteArray::number(entry.Number) + ' ' + QByteArray::number(entry.NewInode) + ' ' +
                     QByteArray::number(entry.NewSize) + ' ' + OptionalRecordNumber(entry.OlderInode) + ' ' +
                     EncodeRecordPath(entry.Name) + ' ' + EncodeRecordPath(entry.Target));
    }
    return StepRecordBytes(RecordHead, static_cast<char>(record.Stage), lines);
}

std::optional<TCommitRecord> ParseCommitRecord(QByteArrayView bytes, QString *reason)
{
    const std::optional<TStepRecordText> text =
        ParseStepRecord(bytes, RecordHead, "KRB", QStringLiteral("a commit"), reason);
    if (!text)
        return std::nullopt;
    TCommitRecord record;
    record.Stage = static_cast<TCommitStage>(text->Stage);
    int line = text->FirstLine;
    for (const QList<QByteArray> &fields : text->Lines) {
        TCommitRecordEntry entry;
        quint64 number = 0;
        quint64 size = 0;
        const bool whole = fields.size() == 7 && fields[0] == "FILE" && ReadRecordNumber(fields[1], &number) &&
                           number >= 1 && number <= static_cast<quint64>(std::numeric_limits<int>::max()) &&
                           ReadRecordNumber(fields[2], &entry.NewInode) && ReadRecordNumber(fields[3], &size) &&
                           size <= static_cast<quint64>(std::numeric_limits<qint64>::max()) &&
                           ReadOptionalRecordNumber(fields[4], &entry.OlderInode) &&
                           DecodeRecordPath(fields[5], &entry.Name) && IsNameInsideFolder(entry.Name) &&
                           DecodeRecordPath(fields[6], &entry.Target);
        if (!whole) {
            *reason = QStringLiteral("line %1 names no file of a set").arg(line);
            return std::nullopt;
        }
        entry.Number = static_cast<int>(number);
        entry.NewSize = static_cast<qint64>(size);
        record.Entries.push_back(entry);
        ++line;
    }
    return record;
}

std::optional<TRecoveredSet> RecoverInterruptedCommit(const QString &folder)
{
    std::optional<TRecoveredSet> set;
    {
        const std::lock_guard guard(CommitLock());
        set = RecoverLocked(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
    }
    if (set)
        Tell({*set});
    return set;
}

std::vector<TRecoveredSet> RecoverInterruptedCommits(const QStringList &roots, int depth)
{
    std::set<QString> seen;
    QStringList folders;
    for (const QString &root : roots)
        if (!root.isEmpty())
            CollectFolders(QDir::cleanPath(QFileInfo(root).absoluteFilePath()), depth, seen, folders);
    std::vector<TRecoveredSet> sets;
    {
        const std::lock_guard guard(CommitLock());
        for (const QString &folder : folders)
            if (std::optional<TRecoveredSet> set = RecoverLocked(folder))
                sets.push_back(*set);
    }
    Tell(sets);
    return sets;
}

TRecoveryListener SetCommitRecoveryListener(TRecoveryListener listener)
{
    const std::lock_guard guard(Listener().Lock);
    std::swap(Listener().Listener, listener);
    return listener;
}

void TellRecoveredSet(const TRecoveredSet &set)
{
    TRecoveryListener listener;
    {
        const std::lock_guard guard(Listener().Lock);
        listener = Listener().Listener;
    }
    if (listener)
        listener(set);
}

TSetCommit CommitAllOrNone(std::span<FileWriter *const> files)
{
    std::vector<TRecoveredSet> told;
    TSetCommit result;
    {
        const std::lock_guard guard(CommitLock());
        result = CommitLocked(files, told);
    }
    Tell(told);
    return result;
}

bool CopyFilesForceDir(const std::vector<TFileCopy> &copies, QString *errorText)
{
    // Read in large blocks: the copies are result files of any size.
    constexpr qint64 CopyBlockSize = 1 << 20;
    const auto fail = [errorText](const QString &text) {
        if (errorText)
            *errorText = text;
        return false;
    };
    std::vector<std::unique_ptr<FileWriter>> writers;
    for (const TFileCopy &copy : copies) {
        QFile in(copy.Source);
        if (!in.exists())
            continue;
        QString error;
        if (!EnsureFolder(QFileInfo(copy.Target).path(), &error))
            return fail(error);
        if (!in.open(QIODevice::ReadOnly))
            return fail(copy.Source + QStringLiteral(": ") + in.errorString());
        auto writer = std::make_unique<FileWriter>();
        // A target that cannot be created says so when the set is committed.
        writer->open(copy.Target);
        while (!in.atEnd()) {
            const QByteArray block = in.read(CopyBlockSize);
            if (block.isEmpty()) {
                if (in.error() != QFileDevice::NoError)
                    return fail(copy.Source + QStringLiteral(": ") + in.errorString());
                break;
            }
            writer->append(block);
        }
        writers.push_back(std::move(writer));
    }
    std::vector<FileWriter *> set;
    for (const auto &writer : writers)
        set.push_back(writer.get());
    const TSetCommit commit = CommitAllOrNone(set);
    if (commit.Ok)
        return true;
    QString text = commit.ErrorText;
    if (set.size() > 1 && commit.Restored) {
        text += QStringLiteral("\rNo file was replaced.");
    } else if (!commit.OlderInPlace.isEmpty()) {
        QStringList names;
        for (const QString &path : commit.OlderInPlace)
            names.append(QDir::toNativeSeparators(path));
        text += QStringLiteral("\rThese files were not replaced: ") + names.join(QStringLiteral(", "));
    }
    return fail(text);
}

} // namespace pelagon
