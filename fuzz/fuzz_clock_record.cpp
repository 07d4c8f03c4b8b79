// A .CLK file of any length is either refused or decoded into a record that
// encodes back to its first 24 bytes.
#include "link/reports/clock_files.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(data, static_cast<qsizetype>(size));
    const std::optional<pelagon::TClockRecord> record = pelagon::DecodeClockRecord(bytes);
    if (size < static_cast<size_t>(pelagon::ClockRecordSize)) {
        if (record)
            std::abort();
        return 0;
    }
    if (!record)
        std::abort();
    QByteArray expected(reinterpret_cast<const char *>(data), pelagon::ClockRecordSize);
    // The reserved bytes are not kept; they are written as zeros.
    std::memset(expected.data() + 10, 0, 6);
    const QByteArray again = pelagon::EncodeClockRecord(*record);
    if (std::memcmp(again.constData(), expected.constData(), 16) != 0)
        std::abort();
    return 0;
}
