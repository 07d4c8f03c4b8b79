#include "shell/update/update_apply.h"

#include "platform/app_paths.h"
#include "platform/file_writer.h"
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
const QString StagingName = QStringLiteral("staging");
const QString ReplacedName = QStringLiteral("replaced");

bool IsPlainFile(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

// A file, or a folder with all it holds; never what a link leads to.
bool RemoveEntry(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        return QDir(path).removeRecursively();
    return QFile::remove(path) || !PathExists(path);
}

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

// One entry of an apply, its paths in full.
struct TReplacement {
    QString Name; // as a message names it
    QString Target;
    QString Source;
    QString Kept;
    quint64 NewInode = 0;
    std::optional<quint64> OlderInode;
};

// The older entry is kept aside, then the new one takes the target's name.
// A plain file over a plain file keeps the old one as a second link, so the
// rename replaces it in one step and the name never stands empty.
bool Place(const TReplacement &step, const TMoveEntry &move, QString *reason)
{
    if (step.OlderInode) {
        const bool linked = IsPlainFile(step.Target) && IsPlainFile(step.Source)
                            && ::link(QFile::encodeName(step.Target).constData(),
                                      QFile::encodeName(step.Kept).constData())
                                   == 0;
        if (!linked && !move(step.Target, step.Kept, reason))
            return false;
        CommitStepDone();
    }
    if (!move(step.Source, step.Target, reason))
        return false;
    CommitStepDone();
    return true;
}

// Gives the target back its older entry, or takes the new one away where
// the name held none: after a failed step, and when an interrupted apply is
// restored. An entry is touched only when it is the one recorded. False
// with the reason.
bool PutOlderBack(const TReplacement &step, const TMoveEntry &move, QString *reason)
{
    const std::optional<quint64> standing = InodeOf(step.Target);
    const auto removeNew = [&] {
        if (standing == step.NewInode && !RemoveEntry(step.Target)) {
            *reason = QStringLiteral("the new one cannot be removed");
            return false;
        }
        return true;
    };
    if (!step.OlderInode)
        return removeNew();
    const bool kept = InodeOf(step.Kept) == step.OlderInode;
    if (standing == step.OlderInode) {
        // Never replaced: its second link goes.
        QString why;
        if (kept)
            RemoveFile(step.Kept, &why);
        return true;
    }
    if (!kept) {
        *reason = QStringLiteral("the old one is neither in its place nor kept as %1")
                      .arg(QDir::toNativeSeparators(step.Kept));
        return false;
    }
    // A file goes back over a file in one rename; anything else once the
    // new one is gone.
    if (!(IsPlainFile(step.Target) && IsPlainFile(step.Kept)) && !removeNew())
        return false;
    return move(step.Kept, step.Target, reason);
}

// Once the new entry stands, the older one kept aside goes.
void DropOlder(const TReplacement &step)
{
    if (step.OlderInode && InodeOf(step.Kept) == step.OlderInode) {
        RemoveEntry(step.Kept);
        CommitStepDone();
    }
}

// What the apply made for its work goes: new entries that never took their
// names, and the work folders (each only while it is the one recorded).
void RemoveWork(const std::vector<TReplacement> &steps, const QDir &folder, const TUpdateRecord &record)
{
    for (const TReplacement &step : steps)
        if (InodeOf(step.Source) == step.NewInode)
            RemoveEntry(step.Source);
    for (const TUpdateWorkFolder &work : record.WorkFolders) {
        const QString path = folder.filePath(work.Path);
        if (InodeOf(path) == work.Inode)
            RemoveEntry(path);
    }
    CommitStepDone();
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

QString ExeNew(const QString &exeFile)
{
    return exeFile + QStringLiteral(".new");
}

QString ExeOld(const QString &exeFile)
{
    return exeFile + QStringLiteral(".old");
}

// A path of the record in full, and as the user is told it.
QString FullPath(const QDir &folder, const QString &path)
{
    return QDir::cleanPath(folder.absoluteFilePath(path));
}

QString ShownName(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

QString ProgramUpdatesFolder()
{
    return DataFolder() + QStringLiteral("/updates");
}

std::optional<TRecoveredSet> RecoverInterruptedUpdate(const QString &updatesFolder, const QString &exeFile)
{
    const QString folder = QDir::cleanPath(QFileInfo(updatesFolder).absoluteFilePath());
    const QDir dir(folder);
    const QString exe = QDir::cleanPath(QFileInfo(exeFile).absoluteFilePath());
    const QString recordPath = dir.filePath(QString::fromLatin1(UpdateRecordName));
    if (!PathExists(recordPath)) {
        // Work left before any entry was replaced.
        QDir(dir.filePath(StagingName)).removeRecursively();
        QFile::remove(ExeNew(exe));
        dir.rmdir(ReplacedName);
        return std::nullopt;
    }
    TRecoveredSet set;
    set.Folder = QDir::toNativeSeparators(folder);
    set.ProgramUpdate = true;
    const auto told = [&set] {
        TellRecoveredSet(set);
        return set;
    };
    QByteArray bytes;
    if (!ReadStepRecordFile(recordPath, &bytes, &set.ErrorText)) {
        set.RecordKept = true;
        return told();
    }
    QString reason;
    const std::optional<TUpdateRecord> record = ParseUpdateRecord(bytes, &reason);
    if (!record) {
        // Nothing can ever be done with it: it goes, and the user is told
        // where the older files may be.
        RemoveStepRecord(recordPath);
        set.ErrorText = FileErrorText(QStringLiteral("Cannot read file"), recordPath, reason)
                        + QStringLiteral("\rThe record was removed. Older files of the program that the update kept "
                                         "aside may lie in %1 or as %2.")
                              .arg(QDir::toNativeSeparators(dir.filePath(ReplacedName)),
                                   QDir::toNativeSeparators(ExeOld(exe)));
        return told();
    }

    std::vector<TReplacement> steps;
    const std::set<QString> ownFiles{exe, ExeNew(exe), ExeOld(exe)};
    for (const TUpdateRecordEntry &entry : record->Entries) {
        TReplacement step{entry.Target.startsWith(u'/') ? ShownName(entry.Target) : entry.Target,
                          FullPath(dir, entry.Target),
                          FullPath(dir, entry.Source),
                          FullPath(dir, entry.Kept),
                          entry.NewInode,
                          entry.OlderInode};
        set.Names.append(step.Name);
        // Outside the updates folder only this program's executable is an
        // update's to replace.
        for (const QString *path : {&entry.Target, &entry.Source, &entry.Kept}) {
            if (!set.RecordKept && path->startsWith(u'/') && !ownFiles.contains(*path)) {
                set.RecordKept = true;
                set.ErrorText = QStringLiteral("The update replaced %1, which is not this program's file; that "
                                               "installation of the program restores it when it starts.")
                                    .arg(QDir::toNativeSeparators(*path));
            }
        }
        steps.push_back(step);
    }
    if (set.RecordKept)
        return told();

    bool forward = record->Stage == TUpdateStage::Placed;
    for (const TReplacement &step : steps)
        forward = forward && InodeOf(step.Target) == step.NewInode;
    if (forward) {
        for (const TReplacement &step : steps)
            DropOlder(step);
    } else {
        for (const TReplacement &step : steps) {
            if (step.OlderInode && InodeOf(step.Target) != step.OlderInode && InodeOf(step.Kept) != step.OlderInode) {
                set.RecordKept = true;
                set.ErrorText = QStringLiteral("The older %1 is neither in its place nor kept as %2")
                                    .arg(QDir::toNativeSeparators(step.Target), QDir::toNativeSeparators(step.Kept));
                return told();
            }
        }
        // The executable first, as it was placed last.
        QStringList failures;
        for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
            QString why;
            if (PutOlderBack(*step, RenameFile, &why))
                CommitStepDone();
            else
                failures.append(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(step->Target), why));
        }
        if (!failures.isEmpty()) {
            set.RecordKept = true;
            set.ErrorText = failures.join(u'\r');
            return told();
        }
    }
    RemoveWork(steps, dir, *record);
    RemoveStepRecord(recordPath);
    set.Restored = true;
    set.NewerSet = forward;
    return told();
}

bool ApplyApplicationArchive(const QString &updatesFolder, const QString &archiveName, const QString &exeName,
                             const QString &exeFile, bool &restartNeeded, QString *errorText, const TMoveEntry &move)
{
    const TMoveEntry moveEntry = move ? move : TMoveEntry(RenameFile);
    const QDir updates(updatesFolder);
    const QString archive = updates.filePath(archiveName);
    const QString staging = updates.filePath(StagingName);
    const QString replaced = updates.filePath(ReplacedName);
    const QString recordPath = updates.filePath(QString::fromLatin1(UpdateRecordName));
    const QString newExe = ExeNew(exeFile);
    const QString oldExe = ExeOld(exeFile);
    const auto refuse = [&](const QString &reason) {
        QFile::remove(archive);
        if (errorText)
            *errorText = QStringLiteral("%1: %2").arg(archiveName, reason);
        return false;
    };
    // An apply the program's end interrupted is restored first: this one
    // must not build on a mixed installation.
    if (const std::optional<TRecoveredSet> recovered = RecoverInterruptedUpdate(updatesFolder, exeFile);
        recovered && recovered->RecordKept)
        return refuse(QStringLiteral("an earlier update was interrupted and its files could not be restored: ")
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
        QDir(staging).removeRecursively();
        QFile::remove(newExe);
        // Only when empty: what it holds then is what the message names as kept.
        updates.rmdir(ReplacedName);
        if (errorText)
            *errorText = QStringLiteral("%1: %2").arg(archiveName, reason);
        return false;
    };
    const QString stagedExe = QDir(staging).filePath(exeName);
    const QFileInfo stagedInfo(stagedExe);
    const bool hasExe = stagedInfo.exists() && !stagedInfo.isSymLink();
    if (hasExe && !stagedInfo.isFile())
        return fail(QStringLiteral("the executable is not a file"));

    std::vector<TReplacement> steps;
    const QStringList names = QDir(staging).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        if (hasExe && name == exeName)
            continue;
        if (name == StagingName || name == ReplacedName)
            return fail(QStringLiteral("%1 is the name of a folder the update works in").arg(name));
        if (name == QLatin1String(UpdateRecordName))
            return fail(QStringLiteral("%1 is the name of the record the update keeps while it works").arg(name));
        TReplacement step;
        step.Name = name;
        step.Source = QDir(staging).filePath(name);
        step.Target = updates.filePath(name);
        step.Kept = QDir(replaced).filePath(name);
        steps.push_back(step);
    }
    if (hasExe) {
        QString error;
        if (!WriteExecutable(stagedExe, newExe, &error))
            return fail(QStringLiteral("the executable cannot be replaced: ") + error);
        CommitStepDone();
    }
    if (!steps.empty() && !QDir().mkpath(replaced))
        return fail(QStringLiteral("the folder %1 cannot be created").arg(QDir::toNativeSeparators(replaced)));
    if (hasExe) {
        TReplacement step;
        step.Name = QStringLiteral("the executable");
        step.Source = newExe;
        step.Target = exeFile;
        step.Kept = oldExe;
        // Last: a failure before it leaves the program as it was.
        steps.push_back(step);
    }
    if (steps.empty()) {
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
    TUpdateRecord record;
    for (TReplacement &step : steps) {
        const std::optional<quint64> source = InodeOf(step.Source);
        if (!source)
            return fail(FileErrorText(QStringLiteral("Cannot read file"), step.Source, SystemErrorText(errno)));
        step.NewInode = *source;
        step.OlderInode = InodeOf(step.Target);
        // The executable by its full path, every other entry by its path in
        // the updates folder.
        const bool own = step.Target == exeFile;
        const auto path = [&](const QString &full) {
            return own ? QDir::cleanPath(QFileInfo(full).absoluteFilePath()) : updates.relativeFilePath(full);
        };
        record.Entries.push_back({path(step.Target), path(step.Source), path(step.Kept), step.NewInode,
                                  step.OlderInode});
    }
    for (const QString &work : {StagingName, ReplacedName})
        if (const std::optional<quint64> inode = InodeOf(updates.filePath(work)))
            record.WorkFolders.push_back({work, *inode});
    if (QString error; !WriteWholeFile(recordPath, UpdateRecordBytes(record), &error))
        return fail(error);
    if (const int error = SyncFolder(updates.absolutePath())) {
        RemoveStepRecord(recordPath);
        return fail(FileErrorText(QStringLiteral("Cannot sync folder"), updates.absolutePath(), SystemErrorText(error)));
    }
    CommitStepDone();

    // After a failure, the first count entries give their names back to the
    // older ones, the newest first. What cannot be put back stays where the
    // message says, for the user: the record goes, so that no restore takes
    // it for an interrupted apply, and no later update touches it.
    const auto putBack = [&](std::size_t count, QString text) {
        bool allBack = true;
        for (std::size_t j = count; j-- > 0;) {
            QString why;
            if (PutOlderBack(steps[j], moveEntry, &why)) {
                CommitStepDone();
                continue;
            }
            allBack = false;
            text += QStringLiteral("; %1 could not be put back (%2), the old one is kept as %3")
                        .arg(steps[j].Name, why, QDir::toNativeSeparators(steps[j].Kept));
        }
        if (allBack)
            QDir(replaced).removeRecursively();
        fail(text);
        RemoveStepRecord(recordPath);
        return false;
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        QString reason;
        if (!Place(steps[i], moveEntry, &reason))
            return putBack(i + 1, steps[i].Target == exeFile
                                      ? QStringLiteral("the executable cannot be replaced: ") + reason
                                      : QStringLiteral("%1 cannot be moved into place: %2").arg(steps[i].Name, reason));
    }
    // Every entry in place, on the disk: from here on the new installation
    // is the one a restore gives.
    if (PathExists(replaced))
        placedFolders.append(replaced);
    if (const QString error = SyncFolders(placedFolders); !error.isEmpty())
        return putBack(steps.size(), error);
    if (QString reason; !SetStepRecordStage(recordPath, UpdateStageOffset, static_cast<char>(TUpdateStage::Placed),
                                            &reason))
        return putBack(steps.size(), FileErrorText(QStringLiteral("Cannot write file"), recordPath, reason));
    CommitStepDone();
    // The running program keeps its own copy until it ends.
    for (const TReplacement &step : steps)
        DropOlder(step);
    RemoveWork(steps, updates, record);
    RemoveStepRecord(recordPath);
    if (hasExe)
        restartNeeded = true;
    return true;
}

} // namespace pelagon
