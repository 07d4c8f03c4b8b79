// Unpacks arbitrary bytes as a downloaded update archive (a zip file). A
// refused archive leaves no staging folder; an accepted one leaves only
// plain files and folders below it, each under a safe name, and no more
// than the archive may write.
#include "shell/update/update_archive.h"

#include "scratch_folder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace pelagon;

namespace {

// Prints which check failed and aborts, so that libFuzzer counts the input as a crash and keeps
// it.
void Check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "update_archive fuzz check failed: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The folder and both paths are made once for the run, and each input overwrites the same
    // archive file.
    static const fuzz::TScratchFolder dir;
    static const QString archive = dir.filePath(QStringLiteral("Pelagon.4.08.zip"));
    static const QString staging = dir.filePath(QStringLiteral("staging"));
    {
        QFile file(archive);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    }
    // Each input starts without a staging folder, so the checks below see only what this
    // extraction left.
    QDir(staging).removeRecursively();

    QString error;
    if (!ExtractUpdateArchive(archive, staging, &error)) {
        Check(!error.isEmpty(), "a refusal gives its reason");
        Check(!QFileInfo::exists(staging), "a refused archive leaves no staging folder");
        return 0;
    }
    Check(QFileInfo(staging).isDir(), "an accepted archive leaves its staging folder");
    std::int64_t entries = 0;
    std::int64_t bytes = 0;
    // Walks every entry below the staging folder, hidden and system ones included, through all
    // subfolders.
    QDirIterator it(staging, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        Check(!info.isSymLink(), "no link is unpacked");
        Check(info.isFile() || info.isDir(), "only files and folders are unpacked");
        // The staging path and its separator are dropped, and a folder gets a trailing slash, so
        // staging/docs is checked as "docs/".
        const QString name = info.filePath().mid(staging.size() + 1) + (info.isDir() ? QStringLiteral("/") : QString());
        Check(IsSafeArchiveEntryName(name), "every unpacked name is safe");
        ++entries;
        if (info.isFile())
            bytes += info.size();
    }
    Check(entries <= MaxArchiveEntries, "entry count");
    Check(bytes <= MaxArchiveBytesWritten, "bytes written");
    // Clears the unpacked tree before the next input.
    QDir(staging).removeRecursively();
    return 0;
}
