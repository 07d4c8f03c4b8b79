// Reads arbitrary bytes as the header of a result file. A header that reads
// must write back line for line and read again the same; one that does not
// must say where.
#include "core/results/result_header.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void Check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "result_header fuzz check failed: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const pelagon::TResultHeaderReadResult read = pelagon::ReadResultFileHeader(bytes, QStringLiteral("fuzz.DAT"));
    if (!read.Ok) {
        Check(read.Error.startsWith(QStringLiteral("fuzz.DAT, line ")), "error does not name file and line");
        Check(read.Header.Lines.isEmpty(), "failed read kept lines");
        return 0;
    }
    Check(read.Error.isEmpty(), "successful read with an error");
    Check(read.DataOffset >= -1 && read.DataOffset <= bytes.size(), "data offset outside the input");
    Check((read.DataLine == 0) == (read.DataOffset == -1), "data line and offset disagree");
    Check(read.DataLine == 0 || read.DataLine == read.Header.Lines.size() + 1, "data line is not after the header");

    QByteArray written;
    for (const pelagon::THeaderLine &line : read.Header.Lines)
        written += line.Text().toUtf8() + "\r\n";
    const pelagon::TResultHeaderReadResult again = pelagon::ReadResultFileHeader(written);
    Check(again.Ok, "written header does not read");
    Check(again.Header.Lines == read.Header.Lines, "written header reads differently");
    Check(again.Header.Channels == read.Header.Channels, "channels differ after a round trip");
    return 0;
}
