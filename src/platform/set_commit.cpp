/*
 * Commits a set of FileWriter outputs all or none. CommitAllOrNone locks every folder the set
 * touches and restores any interrupted commit left in them. After that it either renames a single
 * file straight into place or hands a larger set to RunStepSet, with a record written in the
 * folder all files share. The record's text is built and parsed here and translated to and from
 * TStepSet, and CommitRecordKind ties these together for the step machinery. Recovered sets,
 * whether found during a commit or at start-up, are told only after the locks are released;
 * CopyFilesForceDir commits copies of files the same way.
 */
#include "platform/set_commit.h"

#include "platform/app_paths.h"
#include "platform/file_writer.h"
#include "platform/folder_lock.h"
#include "platform/step_record.h"
#include "platform/write_fault.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <memory>
#include <set>

namespace pelagon {

namespace {

void Tell(const std::vector<TRecoveredSet> &sets)
{
    for (const TRecoveredSet &set : sets)
        TellRecoveredSet(set);
}

// Given as the head to both StepRecordBytes and ParseStepRecord, so writing and reading agree on
// the record's first bytes.
const QByteArray RecordHead = QByteArrayLiteral("PELAGON SET COMMIT 1\nSTAGE ");

QString RecordPath(const QString &folder)
{
    return QDir(folder).filePath(QString::fromLatin1(CommitRecordName));
}

QString OlderName(const QString &target, int number)
{
    // The kept name is the target plus .~N, so data.csv with 3 gives data.csv.~3; NewName adds
    // .new, giving data.csv.~3.new.
    return target + QStringLiteral(".~%1").arg(number);
}

QString NewName(const QString &target, int number)
{
    return OlderName(target, number) + QStringLiteral(".new");
}

// The first N whose two names are free (taken: those this set chose).
int FreeNumber(const QString &target, std::set<QString> &taken)
{
    // Numbers are tried from 1 up. A number is chosen only when neither name exists and this set
    // has not claimed the kept name. Example: with data.csv.~1 on disk, data.csv gets 2.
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
    // Keeps the leading path parts that every folder shares: /a/b/c and /a/b/d give /a/b. Folders
    // that share only the root give "/", because splitting "/x" yields an empty first part.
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

// Restores the set of the record in folder, if there is one, unless another
// process holds the folder: its commit is going on. A folder without a
// record is not locked: start-up looks at every data folder.
std::optional<TRecoveredSet> RecoverHeld(const QString &folder, TFolderLocks &locks)
{
    // The existence check comes first, so a folder without a record is never locked.
    if (!PathExists(RecordPath(folder)))
        return std::nullopt;
    return RecoverStepSetUnlessHeld(folder, CommitRecordKind(), locks);
}

TSetCommit CommitLocked(std::span<FileWriter *const> files, const QString &note, TFolderLocks &locks,
                        std::vector<TRecoveredSet> &told)
{
    // Runs with locks owned by the caller and appends every recovery it performs to told, for the
    // caller to report. failUntouched discards every writer and lists each file whose name still
    // exists as OlderInPlace, since nothing was renamed.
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
    // An empty set returns the default result without locking anything.
    if (files.empty())
        return result;

    QStringList folders;
    for (FileWriter *file : files) {
        // Folders are compared as clean absolute paths, so two spellings of one folder are held
        // once.
        const QString folder = QDir::cleanPath(QFileInfo(file->path()).absolutePath());
        if (!folders.contains(folder))
            folders.append(folder);
    }
    // The record goes in the deepest folder all files share; it is added to the list, so it too is
    // locked and checked for an interrupted commit.
    const QString recordFolder = CommonFolder(folders);
    if (!folders.contains(recordFolder))
        folders.append(recordFolder);

    const QString keepText = QStringLiteral("Cannot keep the older file \"%1\" while the new one is saved: %2");
    std::vector<QString> targets(files.size());
    QStringList held = folders;
    for (std::size_t i = 0; i < files.size(); ++i) {
        QString reason;
        // Each path is followed through its links to the file that is actually replaced, and that
        // file's folder is held as well, since the rename happens there.
        if (!ResolveLinkChain(files[i]->path(), &targets[i], &reason))
            return failUntouched(keepText.arg(QDir::toNativeSeparators(files[i]->path()), reason));
        const QString folder = QFileInfo(targets[i]).path();
        if (!held.contains(folder))
            held.append(folder);
    }
    // Every folder the set touches is this commit's until it ends: no other
    // copy of the program commits there meanwhile, nor takes this record
    // for an interrupted one.
    QStringList paths;
    for (FileWriter *file : files)
        paths.append(file->path());
    if (QString reason, failed; !locks.Hold(held, &reason, &failed, paths)) {
        // The user chose not to wait: no file failed, and the wait's own
        // words name the folder.
        if (locks.Cancelled()) {
            result.Cancelled = true;
            return failUntouched(reason.left(1).toUpper() + reason.mid(1) + u'.');
        }
        // Named by a file of the set that lies there.
        QString file = failed;
        // failed names a folder: the message uses the first file whose own folder or link target
        // lies there, or the folder itself when none does.
        for (std::size_t i = 0; i < files.size(); ++i)
            if (QFileInfo(files[i]->path()).absolutePath() == failed || QFileInfo(targets[i]).path() == failed) {
                file = files[i]->path();
                break;
            }
        return failUntouched(FileErrorText(QStringLiteral("Cannot save file"), file, reason) + u'.');
    }
    // A commit that was interrupted in these folders is restored first: the
    // new one must not build on a mixed set, nor its record take the place
    // of the older one's.
    for (const QString &folder : folders) {
        if (std::optional<TRecoveredSet> recovered = RecoverHeld(folder, locks)) {
            told.push_back(*recovered);
            // A record still in place after recovery stops this commit; the message names its
            // folder and reason, worded after its cause.
            if (recovered->RecordKept)
                // Something at the record's name that is no record says nothing
                // of an interruption.
                return failUntouched(
                    (recovered->Cause == TRecoveredSet::TCause::UnusableRecord
                         ? QStringLiteral("A record of a replacement of files in %1 could not be used:\r%2")
                         : QStringLiteral("An earlier replacement of files in %1 was interrupted and could "
                                          "not be undone or completed:\r%2"))
                        .arg(recovered->Folder, recovered->ErrorText));
        }
    }

    // One file takes its name in one rename: there is nothing to keep.
    if (files.size() == 1) {
        if (files[0]->commit())
            return result;
        return failUntouched(files[0]->errorText());
    }
    // Two writers whose links lead to one target would replace it twice, so the set is refused
    // before anything is synced.
    for (std::size_t i = 0; i < files.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (targets[i] == targets[j])
                return failUntouched(FileErrorText(QStringLiteral("Cannot save file"), files[i]->path(),
                                                   QStringLiteral("the set names that file twice")));

    for (FileWriter *file : files) {
        // syncForCommit runs for every writer before the step run; the first failure ends the
        // commit with nothing renamed.
        if (!file->syncForCommit())
            return failUntouched(file->errorText());
    }
    TStepRun run;
    run.Folder = recordFolder;
    run.Kind = &CommitRecordKind();
    run.Set.Note = note;
    run.SyncFolders.append(recordFolder);
    std::set<QString> taken;
    const QDir base(recordFolder);
    for (std::size_t i = 0; i < files.size(); ++i) {
        TStepFile file;
        // Name is absolute, while Shown is relative to the record folder, as the names stored in
        // the record are.
        file.Name = FullPath(files[i]->path());
        file.Shown = base.relativeFilePath(file.Name);
        file.Target = targets[i];
        const int number = FreeNumber(targets[i], taken);
        file.Kept = OlderName(targets[i], number);
        file.New = NewName(targets[i], number);
        qint64 size = 0;
        // The temporary file's inode and size, and the inode now at the target, are stored with
        // each file for the step run and its record; a target with no file yet has no older inode.
        if (!files[i]->temporaryIdentity(&file.NewInode, &size))
            return failUntouched(FileErrorText(QStringLiteral("Cannot save file"), files[i]->path(),
                                               SystemErrorText(errno)));
        file.NewSize = size;
        file.OlderInode = InodeOf(targets[i]);
        run.Set.Files.push_back(file);
        // Links the writer's temporary file under the .new name when the run reaches that step;
        // the writer pointer and the name are captured by value.
        run.NameNew.push_back([writer = files[i], name = file.New](QString *reason) {
            return writer->linkTemporary(name, reason);
        });
        const QString folder = QFileInfo(targets[i]).path();
        if (!run.SyncFolders.contains(folder))
            run.SyncFolders.append(folder);
    }

    const TStepRunResult ran = RunStepSet(run, locks);
    for (FileWriter *file : files)
        file->discard();
    if (ran.Ok)
        return result;
    // A failure at the Record step is reported like one before any replacement, with its reason as
    // the whole message.
    if (ran.Failed == TStepRunResult::TStep::Record)
        return failUntouched(ran.Reason);
    result.Ok = false;
    const QString path = ran.File >= 0 ? files[ran.File]->path() : QString();
    switch (ran.Failed) {
    case TStepRunResult::TStep::Keep:
        result.ErrorText = keepText.arg(QDir::toNativeSeparators(path), ran.Reason);
        break;
    case TStepRunResult::TStep::Name:
    case TStepRunResult::TStep::Place:
        result.ErrorText = FileErrorText(QStringLiteral("Cannot save file"), path, ran.Reason);
        break;
    default:
        result.ErrorText = ran.Reason;
        break;
    }
    result.Restored = ran.Restored;
    // Files without an older version are skipped. A target still holding the older inode is listed
    // as in place; otherwise, if the kept copy exists, the message says where the older file now
    // is.
    for (std::size_t i = 0; i < run.Set.Files.size(); ++i) {
        const TStepFile &file = run.Set.Files[i];
        if (!file.OlderInode)
            continue;
        if (InodeOf(file.Target) == file.OlderInode)
            result.OlderInPlace.append(files[i]->path());
        else if (PathExists(file.Kept))
            result.ErrorText += QStringLiteral("\rThe older %1 is kept as %2")
                                    .arg(QDir::toNativeSeparators(file.Target), QDir::toNativeSeparators(file.Kept));
    }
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
    // Canonical paths in seen keep a folder reached twice, through overlapping roots for example,
    // from being listed again; depth 0 lists the root only.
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

QString FileListText(const QStringList &paths)
{
    if (paths.isEmpty())
        return QString();
    const QString folder = QFileInfo(paths.first()).path();
    // Paths in one folder are listed by bare name, followed by the folder in quotes; otherwise
    // each full path is given. Example: /d/a.csv and /d/b.csv give a.csv, b.csv in "/d".
    const bool oneFolder =
        std::all_of(paths.begin(), paths.end(), [&](const QString &path) { return QFileInfo(path).path() == folder; });
    QStringList names;
    for (const QString &path : paths)
        names.append(oneFolder ? QFileInfo(path).fileName() : QDir::toNativeSeparators(path));
    const QString list = names.join(QStringLiteral(", "));
    return oneFolder ? list + QStringLiteral(" in \"") + QDir::toNativeSeparators(folder) + u'"' : list;
}

QByteArray CommitRecordBytes(const TCommitRecord &record)
{
    QList<QByteArray> lines;
    for (const TCommitRecordEntry &entry : record.Entries) {
        // A FILE line holds the number, new inode, new size, optional older inode and two encoded
        // paths, and an optional NOTE line follows; ParseCommitRecord reads the fields back in
        // this order.
        lines.append("FILE " + QByteArray::number(entry.Number) + ' ' + QByteArray::number(entry.NewInode) + ' ' +
                     QByteArray::number(entry.NewSize) + ' ' + OptionalRecordNumber(entry.OlderInode) + ' ' +
                     EncodeRecordPath(entry.Name) + ' ' + EncodeRecordPath(entry.Target));
    }
    if (!record.Note.isEmpty())
        lines.append("NOTE " + EncodeRecordText(record.Note));
    return StepRecordBytes(RecordHead, static_cast<char>(record.Stage), lines);
}

std::optional<TCommitRecord> ParseCommitRecord(QByteArrayView bytes, QString *reason)
{
    const std::optional<TStepRecordText> text =
        ParseStepRecord(bytes, RecordHead, "KRBF", QStringLiteral("a commit"), reason);
    if (!text)
        return std::nullopt;
    TCommitRecord record;
    // CommitRecordBytes writes the stage as its char, so the letter read back casts straight to
    // TCommitStage.
    record.Stage = static_cast<TCommitStage>(text->Stage);
    int line = text->FirstLine;
    for (const QList<QByteArray> &fields : text->Lines) {
        if (fields.size() == 2 && fields[0] == "NOTE") {
            // At most one NOTE line is allowed: a second one, or one that does not decode, rejects
            // the whole record.
            if (!record.Note.isEmpty() || !DecodeRecordText(fields[1], &record.Note)) {
                *reason = QStringLiteral("line %1 is no note of a set").arg(line);
                return std::nullopt;
            }
            ++line;
            continue;
        }
        TCommitRecordEntry entry;
        quint64 number = 0;
        quint64 size = 0;
        // A FILE line needs all seven fields. The number must fit an int from 1 up and the size
        // must fit qint64. The name must pass IsNameInsideFolder, while the target has no such
        // check.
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

TStepSet CommitStepSet(const TCommitRecord &record, const QString &folder)
{
    const QDir dir(folder);
    TStepSet set;
    set.Stage = record.Stage;
    set.Note = record.Note;
    for (const TCommitRecordEntry &entry : record.Entries) {
        TStepFile file;
        file.Shown = entry.Name;
        // Stored names are relative to the record's folder; they are made absolute and cleaned
        // here, and the kept and new names are rebuilt from the target and the stored number.
        file.Name = QDir::cleanPath(dir.absoluteFilePath(entry.Name));
        file.Target = QDir::cleanPath(dir.absoluteFilePath(entry.Target));
        file.Kept = OlderName(file.Target, entry.Number);
        file.New = NewName(file.Target, entry.Number);
        file.NewInode = entry.NewInode;
        file.NewSize = entry.NewSize;
        file.OlderInode = entry.OlderInode;
        set.Files.push_back(file);
    }
    return set;
}

TCommitRecord CommitRecordOf(const TStepSet &set, const QString &folder)
{
    const QDir dir(folder);
    TCommitRecord record;
    record.Stage = set.Stage;
    record.Note = set.Note;
    for (const TStepFile &file : set.Files) {
        TCommitRecordEntry entry;
        entry.Name = dir.relativeFilePath(file.Name);
        entry.Target = dir.relativeFilePath(file.Target);
        // The kept name is the target followed by ".~", so skipping the target's length plus 2
        // leaves the number: data.csv.~3 gives 3.
        entry.Number = file.Kept.mid(file.Target.size() + 2).toInt();
        entry.NewInode = file.NewInode;
        // A missing size is stored as 0.
        entry.NewSize = file.NewSize.value_or(0);
        entry.OlderInode = file.OlderInode;
        record.Entries.push_back(entry);
    }
    return record;
}

const TStepRecordKind &CommitRecordKind()
{
    // Initialised once, on the first call, as a function-local static; the step machinery writes
    // and reads commit records only through these callbacks.
    static const TStepRecordKind kind = [] {
        TStepRecordKind k;
        k.FileName = QString::fromLatin1(CommitRecordName);
        k.StageOffset = CommitStageOffset;
        k.Write = [](const TStepSet &set, const QString &folder) {
            return CommitRecordBytes(CommitRecordOf(set, folder));
        };
        k.Read = [](QByteArrayView bytes, const QString &folder, QString *reason) -> std::optional<TStepSet> {
            const std::optional<TCommitRecord> record = ParseCommitRecord(bytes, reason);
            if (!record)
                return std::nullopt;
            return CommitStepSet(*record, folder);
        };
        k.LostRecordHint = [](const QString &) {
            return QStringLiteral("Files there whose names end in .~ and a number may hold the older or the new "
                                  "files.");
        };
        return k;
    }();
    return kind;
}

std::optional<TRecoveredSet> RecoverInterruptedCommit(const QString &folder)
{
    std::optional<TRecoveredSet> set;
    {
        TFolderLocks locks;
        // The folder is made absolute first, as the commit and start-up paths do before
        // recovering.
        set = RecoverHeld(FullPath(folder), locks);
    }
    if (set)
        Tell({*set});
    return set;
}

// Empty roots are skipped, and each folder gets its own TFolderLocks, so a lock is held only while
// that folder is being recovered.
std::vector<TRecoveredSet> RecoverInterruptedCommits(const QStringList &roots, int depth)
{
    std::set<QString> seen;
    QStringList folders;
    for (const QString &root : roots)
        if (!root.isEmpty())
            CollectFolders(FullPath(root), depth, seen, folders);
    std::vector<TRecoveredSet> sets;
    for (const QString &folder : folders) {
        TFolderLocks locks;
        if (std::optional<TRecoveredSet> set = RecoverHeld(folder, locks))
            sets.push_back(*set);
    }
    Tell(sets);
    return sets;
}

TSetCommit CommitAllOrNone(std::span<FileWriter *const> files, const QString &note)
{
    std::vector<TRecoveredSet> told;
    TSetCommit result;
    {
        TFolderLocks locks;
        result = CommitLocked(files, note, locks, told);
        // FolderReplacementEnded is called, with whether the commit succeeded, only when Hold had
        // to wait for a lock.
        if (locks.Waited())
            FolderReplacementEnded(result.Ok);
    }
    Tell(told);
    return result;
}

// Sources that do not exist are skipped. For the rest, the target's folder is made and the source
// is copied into a FileWriter in 1 MiB blocks. All the writers are then committed as one set.
bool CopyFilesForceDir(const std::vector<TFileCopy> &copies, QString *errorText, bool *cancelled)
{
    if (cancelled)
        *cancelled = false;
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
            // An empty block before atEnd is either a read error, which fails the copy, or an
            // early end, which ends this file's copy.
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
    if (cancelled)
        *cancelled = commit.Cancelled;
    QString text = commit.ErrorText;
    // A multi-file set that was restored means no copy was made, so every target is named;
    // otherwise only the targets still holding their older files are listed.
    if (set.size() > 1 && commit.Restored) {
        // The copies, not the files they copy: those are where they were.
        QStringList targets;
        for (const FileWriter *writer : set)
            targets.append(writer->path());
        text += QStringLiteral("\rNone of the copies was made, and no file was replaced: ") + FileListText(targets) +
                u'.';
    } else if (!commit.OlderInPlace.isEmpty()) {
        QStringList names;
        for (const QString &path : commit.OlderInPlace)
            names.append(QDir::toNativeSeparators(path));
        text += QStringLiteral("\rThese files were not replaced: ") + names.join(QStringLiteral(", "));
    }
    return fail(text);
}

} // namespace pelagon
