#include "shell/update/update_apply.h"

#include "shell/update/update_archive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <cstdio>

namespace pelagon {

namespace {

bool RenameOver(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace

bool ApplyApplicationArchive(const QString &updatesFolder, const QString &archiveName, const QString &exeName,
                             const QString &exeFile, bool &restartNeeded, QString *errorText)
{
    const QString archive = QDir(updatesFolder).filePath(archiveName);
    const QString staging = QDir(updatesFolder).filePath(QStringLiteral("staging"));
    const bool extracted = ExtractUpdateArchive(archive, staging, errorText);
    QFile::remove(archive);
    if (!extracted)
        return false;
    const auto fail = [&](const QString &reason) {
        QDir(staging).removeRecursively();
        if (errorText)
            *errorText = QStringLiteral("%1: %2").arg(archiveName, reason);
        return false;
    };
    const QString stagedExe = QDir(staging).filePath(exeName);
    const QFileInfo stagedInfo(stagedExe);
    const bool hasExe = stagedInfo.exists() && !stagedInfo.isSymLink();
    if (hasExe && !stagedInfo.isFile())
        return fail(QStringLiteral("the executable is not a file"));
    if (hasExe) {
        if (::chmod(QFile::encodeName(stagedExe).constData(), 0755) != 0)
            return fail(QStringLiteral("the executable cannot be made runnable"));
        // A rename replaces the running program's file in one step; the
        // running process keeps its own copy until it ends.
        if (!RenameOver(stagedExe, exeFile))
            return fail(QStringLiteral("the executable cannot be replaced"));
        restartNeeded = true;
    }
    const QStringList others = QDir(staging).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : others) {
        const QString target = QDir(updatesFolder).filePath(name);
        if (QFileInfo(target).isDir() && !QFileInfo(target).isSymLink())
            QDir(target).removeRecursively();
        if (!RenameOver(QDir(staging).filePath(name), target))
            return fail(QStringLiteral("%1 cannot be moved into place").arg(name));
    }
    QDir(staging).removeRecursively();
    return true;
}

} // namespace pelagon
