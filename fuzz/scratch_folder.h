#pragma once

// The folder a fuzz target writes its files into: one for the whole run, on
// the memory file system where there is one, since committing a file syncs
// it to disk and a disk sync costs more than the rest of an input. Clear()
// empties it between inputs, so that no input sees what an earlier one left
// (files backed up under ever new numbers would make every input slower).
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

namespace pelagon::fuzz {

// Targets that keep their file writers for the whole run start new files
// every this many inputs, so that what piles up in them stays small.
constexpr int WriterInputs = 32;

class TScratchFolder {
public:
    TScratchFolder() : dir_(Base() + QStringLiteral("/pelagon-fuzz-XXXXXX")) {}

    bool isValid() const { return dir_.isValid(); }
    QString path() const { return dir_.path(); }
    QString filePath(const QString &name) const { return dir_.filePath(name); }

    // Writes a file of the scratch folder, its folders made as needed.
    static void Put(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }

    void Clear() const
    {
        QDir folder(dir_.path());
        for (const QFileInfo &entry :
             folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            if (entry.isDir() && !entry.isSymLink())
                QDir(entry.filePath()).removeRecursively();
            else
                folder.remove(entry.fileName());
        }
    }

private:
    static QString Base()
    {
        const QFileInfo shm(QStringLiteral("/dev/shm"));
        return shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
    }

    QTemporaryDir dir_;
};

} // namespace pelagon::fuzz
