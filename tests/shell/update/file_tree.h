#pragma once

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>

namespace pelagon::test {

// Every file and folder below a folder, with the files' bytes: two trees
// compare equal only when nothing was added, left behind or changed, an
// empty folder included.
inline QMap<QString, QByteArray> TreeOf(const QString &folder)
{
    QMap<QString, QByteArray> tree;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QDir(folder).relativeFilePath(path);
        QFile file(path);
        if (QFileInfo(path).isDir())
            tree.insert(name, "<folder>");
        else if (file.open(QIODevice::ReadOnly))
            tree.insert(name, file.readAll());
    }
    return tree;
}

} // namespace pelagon::test
