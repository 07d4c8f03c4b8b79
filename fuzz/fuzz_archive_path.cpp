// Checks arbitrary entry names: a name taken as safe never leads out of the
// folder it is unpacked into.
#include "shell/update/update_archive.h"

#include <QDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace pelagon;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString name = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    if (!IsSafeArchiveEntryName(name))
        return 0;
    const QString staging = QStringLiteral("/srv/updates/staging");
    const QString target = QDir::cleanPath(staging + QLatin1Char('/') + name);
    if (!target.startsWith(staging + QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) {
        std::fprintf(stderr, "archive_path fuzz check failed: %s\n", name.toUtf8().constData());
        std::abort();
    }
    return 0;
}
