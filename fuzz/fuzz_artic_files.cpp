// Any text as a transceiver memory file or ARTIC.APB gives bytes within the
// limits, or an error naming the file; never a crash or an unbounded buffer.
#include "telemetry/program/artic_files.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    try {
        const std::vector<std::uint8_t> bytes = pelagon::ParseHexMemoryText(text, QStringLiteral("p1.c.x.PMEM"));
        if (bytes.size() > pelagon::MaxMemoryFileBytes || bytes.size() > size / 2)
            std::abort();
    } catch (const pelagon::EArticFileError &error) {
        if (!error.Text().contains(QStringLiteral("p1.c.x.PMEM")))
            std::abort();
    }
    try {
        std::vector<std::uint8_t> buffer;
        pelagon::ParseArticApbText(text, QStringLiteral("ARTIC.APB"), buffer);
        if (buffer.size() % 256 != 0 || buffer.size() > size + 256)
            std::abort();
    } catch (const pelagon::EArticFileError &error) {
        if (!error.Text().contains(QStringLiteral("ARTIC.APB")))
            std::abort();
    }
    return 0;
}
