// Reads arbitrary bytes as the text of a dialog's number field, under a
// point and under a comma. Whatever they hold, a number read is finite, a
// refusal leaves the value as it was, and reading again gives the same.
#include "platform/number_field.h"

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
        std::fprintf(stderr, "number_field fuzz check failed: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text =
        QString::fromUtf8(QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
    for (const QChar separator : {QChar(u'.'), QChar(u',')}) {
        double value = 12.5;
        const bool read = pelagon::ReadNumberField(text, value, separator);
        Check(std::isfinite(value), "not a finite number");
        Check(read || value == 12.5, "a refusal changed the value");
        double again = 12.5;
        Check(pelagon::ReadNumberField(text, again, separator) == read && again == value, "not repeatable");
    }
    return 0;
}
