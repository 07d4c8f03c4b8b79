// Reads arbitrary bytes as a date text and a time text, split at the first
// newline. Whatever they hold, the result is a date-time of the calendar the
// texts can name, and reading the same texts again gives the same value.
#include "conversion/values/date_time_text.h"

#include <QString>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void Check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "date_time_text fuzz check failed: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const qsizetype split = bytes.indexOf('\n');
    const QString date = QString::fromUtf8(split < 0 ? bytes : bytes.left(split));
    const QString time = split < 0 ? QString() : QString::fromUtf8(bytes.mid(split + 1));
    for (const bool monthFirst : {false, true}) {
        const pelagon::TDateTime value = pelagon::ParseDateTimeText(date, time, monthFirst);
        Check(std::isfinite(value.value), "not a finite date-time");
        // Years 1..9999 at most.
        Check(value.value > -700000 && value.value < 3000000, "outside the calendar");
        Check(pelagon::ParseDateTimeText(date, time, monthFirst).value == value.value, "not repeatable");
    }
    return 0;
}
