#include "shell/update/update_apply.h"

#include "platform/file_writer.h"
#include "shell/update/update_archive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace pelagon {

namespace {

// The folders the apply works in, beside the entries it places.
const QString StagingName = QStringLiteral("staging");
const QString ReplacedName = QStringLiteral("replaced");

bool Exists(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

bool IsPlainFile(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

bool RemoveEntry(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        return QDir(path).removeRecursively();
    return QFile::remove(path) || !Exists(path);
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

// One entry ready beside its target, and how far its replacement went.
struct TReplacement {
    QString Name; // as the message names it
    QString Staged;
    QString Target;
    QString Backup;
    bool Executable = false;
    bool Linked = false;   // the old one has a second name at Backup and still stands at Target
    bool SetAside = false; // the old one was moved to Backup
    bool Placed = false;
};

// The old entry is kept at Backup, then the new one takes the target's name.
// A plain file over a plain file keeps the old one as a second link, so the
// rename replaces it in one step and the name never stands empty.
bool Place(TReplacement &step, const TMoveEntry &move, QString *reason)
{
    if (Exists(step.Target)) {
        if (IsPlainFile(step.Target) && IsPlainFile(step.Staged)
            && ::link(QFile::encodeName(step.Target).constData(), QFile::encodeName(step.Backup).constData()) == 0)
            step.Linked = true;
        else if (move(step.Target, step.Backup, reason))
            step.SetAside = true;
        else
            return false;
    }
    if (!move(step.Staged, step.Target, reason))
        return false;
    step.Placed = true;
    return true;
}

bool PutBack(const TReplacement &step, const TMoveEntry &move, QString *reason)
{
    if (step.Linked) {
        if (step.Placed)
            return move(step.Backup, step.Target, reason);
        QFile::remove(step.Backup); // the old one never left
        return true;
    }
    if (step.Placed && !RemoveEntry(step.Target)) {
        *reason = QStringLiteral("the new one cannot be removed");
        return false;
    }
    return !step.SetAside || move(step.Backup, step.Target, reason);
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
    if (Exists(oldExe))
        kept.append(QDir::toNativeSeparators(oldExe));
    return kept;
}

} // namespace

bool ApplyApplicationArchive(const QString &updatesFolder, const QString &archiveName, const QString &exeName,
                             const QString &exeFile, bool &restartNeeded, QString *errorText, const TMoveEntry &move)
{
    const TMoveEntry moveEntry = move ? move : TMoveEntry(RenameFile);
    const QDir updates(updatesFolder);
    const QString archive = updates.filePath(archiveName);
    const QString staging = updates.filePath(StagingName);
    const QString replaced = updates.filePath(ReplacedName);
    const QString newExe = exeFile + QStringLiteral(".new");
    const QString oldExe = exeFile + QStringLiteral(".old");
    if (const QStringList kept = KeptCopies(replaced, oldExe); !kept.isEmpty()) {
        QFile::remove(archive);
        if (errorText)
            *errorText = QStringLiteral("%1: an earlier update could not put back what it replaced and keeps the old "
                                        "copies as %2; put them back or remove them, then update again")
                             .arg(archiveName, kept.join(QStringLiteral(", ")));
        return false;
    }
    const bool extracted = ExtractUpdateArchive(archive, staging, errorText);
    QFile::remove(archive);
    if (!extracted)
        return false;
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
        TReplacement step;
        step.Name = name;
        step.Staged = QDir(staging).filePath(name);
        step.Target = updates.filePath(name);
        step.Backup = QDir(replaced).filePath(name);
        steps.push_back(step);
    }
    if (hasExe) {
        QString error;
        if (!WriteExecutable(stagedExe, newExe, &error))
            return fail(QStringLiteral("the executable cannot be replaced: ") + error);
    }
    if (!steps.empty() && !QDir().mkpath(replaced))
        return fail(QStringLiteral("the folder %1 cannot be created").arg(QDir::toNativeSeparators(replaced)));
    if (hasExe) {
        TReplacement step;
        step.Name = QStringLiteral("the executable");
        step.Staged = newExe;
        step.Target = exeFile;
        step.Backup = oldExe;
        step.Executable = true;
        // Last: a failure before it leaves the program as it was.
        steps.push_back(step);
    }

    for (std::size_t i = 0; i < steps.size(); ++i) {
        QString reason;
        if (Place(steps[i], moveEntry, &reason))
            continue;
        QString text = steps[i].Executable ? QStringLiteral("the executable cannot be replaced: ") + reason
                                           : QStringLiteral("%1 cannot be moved into place: %2").arg(steps[i].Name, reason);
        bool allBack = true;
        for (std::size_t j = i + 1; j-- > 0;) {
            QString why;
            if (PutBack(steps[j], moveEntry, &why))
                continue;
            allBack = false;
            text += QStringLiteral("; %1 could not be put back (%2), the old one is kept as %3")
                        .arg(steps[j].Name, why, QDir::toNativeSeparators(steps[j].Backup));
        }
        if (allBack)
            QDir(replaced).removeRecursively();
        return fail(text);
    }
    // The running program keeps its own copy until it ends.
    QFile::remove(oldExe);
    QDir(replaced).removeRecursively();
    QDir(staging).removeRecursively();
    if (hasExe)
        restartNeeded = true;
    return true;
}

} // namespace pelagon
