#pragma once

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

namespace pelagon::test {

// Every entry under folder, its sub-folders' too, hidden ones included, as
// its path below folder and a checksum of its bytes (a folder as "<folder>",
// a link as where it leads), in name order: two listings that compare equal
// hold the same files byte for byte, and a difference names the file.
inline QStringList FolderDigest(const QString &folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir root(folder);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        QString entry = root.relativeFilePath(info.filePath()) + u' ';
        if (info.isSymLink()) {
            entry += QStringLiteral("-> ") + info.symLinkTarget();
        } else if (info.isDir()) {
            entry += QStringLiteral("<folder>");
        } else {
            QFile file(info.filePath());
            if (!file.open(QIODevice::ReadOnly)) {
                entry += QStringLiteral("<unreadable>");
            } else {
                QCryptographicHash hash(QCryptographicHash::Sha256);
                hash.addData(&file);
                entry += QString::fromLatin1(hash.result().toHex());
            }
        }
        entries.append(entry);
    }
    entries.sort();
    return entries;
}

} // namespace pelagon::test
