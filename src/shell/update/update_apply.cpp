#include "shell/update/update_apply.h"

#include "platform/file_writer.h"
#include "shell/update/update_archive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace pelagon {

namespace {

bool RenameOver(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Written beside the running executable and renamed over it there: a rename
// from the data folder fails when the two lie on different file systems. The
// running process keeps its own copy until it ends.
bool ReplaceExecutable(const QString &newExe, const QString &exeFile, QString *errorText)
{
    QFile in(newExe);
    if (!in.open(QIODevice::ReadOnly)) {
        *errorText = QStringLiteral("Cannot read file \"%1\": %2").arg(QDir::toNativeSeparators(newExe), in.errorString());
        return false;
    }
    constexpr auto Runnable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                              | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                              | QFileDevice::ExeOther;
    FileWriter writer;
    if (writer.open(exeFile) && writer.setPermissions(Runnable)) {
        QByteArray chunk(1024 * 1024, Qt::Uninitialized);
        qint64 got = 0;
        while ((got = in.read(chunk.data(), chunk.size())) > 0)
            writer.append(std::string_view(chunk.constData(), static_cast<std::size_t>(got)));
        if (got < 0) {
            writer.discard();
            *errorText = QStringLiteral("Cannot read file \"%1\": %2").arg(QDir::toNativeSeparators(newExe), in.errorString());
            return false;
        }
        if (writer.commit())
            return true;
    }
    *errorText = writer.errorText();
    return false;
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
        QString error;
        if (!ReplaceExecutable(stagedExe, exeFile, &error))
            return fail(QStringLiteral("the executable cannot be replaced: ") + error);
        QFile::remove(stagedExe);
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
