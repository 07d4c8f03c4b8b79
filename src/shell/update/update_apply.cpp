#include "shell/update/update_apply.h"

#include "platform/app_paths.h"
#include "platform/file_writer.h"
#include "platform/folder_lock.h"
#include "platform/step_engine.h"
#include "platform/step_record.h"
#include "platform/write_fault.h"
#include "shell/update/update_archive.h"
#include "shell/update/update_record.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <vector>

namespace pelagon {

namespace {

// The folders the apply works in, beside the entries it places.
const QString StagingName = QString::fromLatin1(UpdateStagingFolder);
const QString ReplacedName = QString::fromLatin1(UpdateReplacedFolder);

// Copied whole beside the running executable, runnable and synced: a rename
// from the data folder fails when the two lie on different file systems.
bool WriteExecutable(const QString &stagedExe, const QString &newExe, QString *errorText)
{
    QFile in(stagedExe);
    if (!in.open(QIODevice::ReadOnly)) {
        *errorText = FileErrorText(QStringLiteral("Cannot read file"), stagedExe, in.errorString());
        return false;
    }
    constexpr auto Runnable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                              | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                              | QFileDevice::ExeOther;
    FileWriter writer;
    if (writer.open(newExe) && writer.setPermissions(Runnable)) {
        QByteArray chunk(1024 * 1024, Qt::Uninitialized);
        qint64 got = 0;
        while ((got = in.read(chunk.data(), chunk.size())) > 0)
            writer.append(std::string_view(chunk.constData(), static_cast<std::size_t>(got)));
        if (got < 0) {
            writer.discard();
            *errorText = FileErrorText(QStringLiteral("Cannot read file"), stagedExe, in.errorString());
            return false;
        }
        if (writer.commit())
            return true;
    }
    *errorText = writer.errorText();
    return false;
}

// What an earlier update told the user it kept because it could not be put
// back: the only copies of what they hold, so no later update may touch them.
QStringList KeptCopies(const QString &replaced, const QString &oldExe)
{
    QStringList kept;
    const QDir folder(replaced);
    for (const QString &name :
         folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name))
        kept.append(QDir::toNativeSeparators(folder.filePath(name)));
    if (PathExists(oldExe))
        kept.append(QDir::toNativeSeparators(oldExe));
    return kept;
}

// Every folder of a tree, its root first.
QStringList FoldersOf(const QString &root)
{
    QStringList folders{root};
    QDirIterator it(root, QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        folders.append(it.next());
    return folders;
}

// Each folder's names reach the disk; the text of the first that cannot.
QString SyncFolders(const QStringList &folders)
{
    for (const QString &folder : folders)
        if (const int error = SyncFolder(folder))
            return FileErrorText(QStringLiteral("Cannot sync folder"), folder, SystemErrorText(error));
    return QString();
}

} // namespace

QString ProgramUpdatesFolder()
{
    return DataFolder() + QStringLiteral("/updates");
}

namespace {

bool ApplyHeld(const QString &updatesFolder, const QString &archiveName, const QString &exeName,
               const QString &exeFile, bool &restartNeeded, QString *errorText, const TMoveEntry &move,
               TFolderLocks &locks, std::optional<TRecoveredSet> &recovered)
{
    const TMoveEntry moveEntry = move ? move : TMoveEntry(RenameFile);
    const QDir updates(updatesFolder);
    const QString archive = updates.filePath(archiveName);
    const QString staging = updates.filePath(StagingName);
    const QString replaced = updates.filePath(ReplacedName);
    const QString newExe = UpdatedExeNew(exeFile);
    const QString oldExe = UpdatedExeOld(exeFile);
    const TStepRecordKind kind = UpdateRecordKind(FullPath(exeFile));
    const auto refuse = [&](const QString &reason) {
        QFile::remove(archive);
        if (errorText)
            *errorText = QStringLiteral("%1: %2").arg(archiveName, reason);
        return false;
    };
    // The updates folder is this apply's until it ends: no other copy of the
    // program applies, nor takes this record for an interrupted one.
    if (QString reason; !locks.Hold({updatesFolder}, &reason))
        return refuse(FileErrorText(QStringLiteral("Cannot replace files in folder"), updatesFolder, reason));
    // An apply the program's end interrupted is restored first: this one
    // must not build on a mixed installation.
    recovered = RecoverStepSet(FullPath(updatesFolder), kind, locks);
    if (recovered && recovered->RecordKept)
        // Something at the record's name that is no record says nothing of
        // an interruption.
        return refuse((recovered->Cause == TRecoveredSet::TCause::UnusableRecord
                           ? QStringLiteral("a record of an update of the program's files in %1 could not be used: ")
                                 .arg(recovered->Folder)
                           : QStringLiteral("an earlier update was interrupted and its files could not be restored: "))
                      + recovered->ErrorText);
    if (const QStringList kept = KeptCopies(replaced, oldExe); !kept.isEmpty())
        return refuse(QStringLiteral("an earlier update could not put back what it replaced and keeps the old "
                                     "copies as %1; put them back or remove them, then update again")
                          .arg(kept.join(QStringLiteral(", "))));
    const bool extracted = ExtractUpdateArchive(archive, staging, errorText);
    QFile::remove(archive);
    if (!extracted)
        return false;
    CommitStepDone();
    const auto fail = [&](const QString &reason) {
        // Nothing is replaced yet: the work made so far goes.
        kind.ClearUnrecordedWork(updatesFolder);
        if (errorText)
            *errorText = QStringLiteral("%1: %2").arg(archiveName, reason);
        return false;
    };
    const QString stagedExe = QDir(staging).filePath(exeName);
    const QFileInfo stagedInfo(stagedExe);
    const bool hasExe = stagedInfo.exists() && !stagedInfo.isSymLink();
    if (hasExe && !stagedInfo.isFile())
        return fail(QStringLiteral("the executable is not a file"));

    // Each entry: its name as a message gives it, and its file of the set.
    QStringList shown;
    TStepRun run;
    run.Folder = FullPath(updatesFolder);
    run.Kind = &kind;
    run.Move = moveEntry;
    // The older installation is the one to give back until every entry is
    // in place.
    run.ReadyOncePlaced = true;
    const QStringList names = QDir(staging).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        if (hasExe && name == exeName)
            continue;
        if (name == StagingName || name == ReplacedName)
            return fail(QStringLiteral("%1 is the name of a folder the update works in").arg(name));
        if (name == QLatin1String(UpdateRecordName))
            return fail(QStringLiteral("%1 is the name of the record the update keeps while it works").arg(name));
        TStepFile file;
        file.Shown = name;
        file.New = FullPath(QDir(staging).filePath(name));
        file.Target = FullPath(updates.filePath(name));
        file.Kept = FullPath(QDir(replaced).filePath(name));
        shown.append(name);
        run.Set.Files.push_back(file);
    }
    if (hasExe) {
        QString error;
        if (!WriteExecutable(stagedExe, newExe, &error))
            return fail(QStringLiteral("the executable cannot be replaced: ") + error);
        CommitStepDone();
    }
    if (!run.Set.Files.empty() && !QDir().mkpath(replaced))
        return fail(QStringLiteral("the folder %1 cannot be created").arg(QDir::toNativeSeparators(replaced)));
    if (hasExe) {
        TStepFile file;
        file.New = FullPath(newExe);
        file.Target = FullPath(exeFile);
        file.Kept = FullPath(oldExe);
        file.Shown = QDir::toNativeSeparators(file.Target);
        shown.append(QStringLiteral("the executable"));
        // Last: a failure before it leaves the program as it was.
        run.Set.Files.push_back(file);
    }
    if (run.Set.Files.empty()) {
        QDir(staging).removeRecursively();
        return true;
    }

    // Every new entry reaches the disk before the record lets it replace an
    // older one; the record names each, and the work folders.
    QStringList placedFolders{updates.absolutePath()};
    if (hasExe)
        placedFolders.append(QFileInfo(exeFile).absolutePath());
    if (const QString error = SyncFolders(FoldersOf(staging) + placedFolders); !error.isEmpty())
        return fail(error);
    for (TStepFile &file : run.Set.Files) {
        file.Name = file.Target;
        const std::optional<quint64> source = InodeOf(file.New);
        if (!source)
            return fail(FileErrorText(QStringLiteral("Cannot read file"), file.New, SystemErrorText(errno)));
        file.NewInode = *source;
        file.OlderInode = InodeOf(file.Target);
    }
    for (const QString &work : {StagingName, ReplacedName})
        if (const std::optional<quint64> inode = InodeOf(updates.filePath(work)))
            run.Set.Work.push_back({FullPath(updates.filePath(work)), *inode});
    run.SyncFolders = placedFolders;
    if (PathExists(replaced))
        run.SyncFolders.append(replaced);

    const TStepRunResult ran = RunStepSet(run, locks);
    if (ran.Ok) {
        if (hasExe)
            restartNeeded = true;
        return true;
    }
    using TStep = TStepRunResult::TStep;
    QString text = ran.Reason;
    if (ran.Failed == TStep::Keep || ran.Failed == TStep::Place || ran.Failed == TStep::Name)
        text = ran.File == static_cast<int>(run.Set.Files.size()) - 1 && hasExe
                   ? QStringLiteral("the executable cannot be replaced: ") + ran.Reason
                   : QStringLiteral("%1 cannot be moved into place: %2").arg(shown[ran.File], ran.Reason);
    if (ran.Restored)
        return fail(text);
    // What cannot be put back stays where the message says, and the record
    // stays for the next start, which puts it back.
    for (const TStepRunResult::TNotBack &notBack : ran.NotBack)
        text += QStringLiteral("; %1 could not be put back (%2), the old one is kept as %3")
                    .arg(shown[notBack.File], notBack.Reason,
                         QDir::toNativeSeparators(run.Set.Files[notBack.File].Kept));
    if (errorText)
        *errorText = QStringLiteral("%1: %2").arg(archiveName, text);
    return false;
}

} // namespace

std::optional<TRecoveredSet> RecoverInterruptedUpdate(const QString &updatesFolder, const QString &exeFile)
{
    std::optional<TRecoveredSet> set;
    {
        TFolderLocks locks;
        set = RecoverStepSetUnlessHeld(FullPath(updatesFolder), UpdateRecordKind(FullPath(exeFile)), locks);
    }
    if (set)
        TellRecoveredSet(*set);
    return set;
}

bool ApplyApplicationArchive(const QString &updatesFolder, const QString &archiveName, const QString &exeName,
                             const QString &exeFile, bool &restartNeeded, QString *errorText, const TMoveEntry &move)
{
    std::optional<TRecoveredSet> recovered;
    bool applied = false;
    {
        TFolderLocks locks;
        applied = ApplyHeld(updatesFolder, archiveName, exeName, exeFile, restartNeeded, errorText, move, locks,
                            recovered);
    }
    if (recovered)
        TellRecoveredSet(*recovered);
    return applied;
}

} // namespace pelagon
