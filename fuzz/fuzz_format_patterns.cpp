// Date formats can come from data-file headers, so the formatters must cope
// with any pattern text and any value.
#include "platform/date_time.h"
#include "platform/format_float.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

// Only a crash or sanitizer report counts as a failure here; every formatted result is thrown
// away.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    double value = 0;
    // With at least sizeof(double) bytes, those leading bytes become the value and are dropped
    // from the pattern; a shorter input keeps 0 and is read whole as the pattern.
    if (size >= sizeof value) {
        std::memcpy(&value, data, sizeof value);
        data += sizeof value;
        size -= sizeof value;
    }
    const QString pattern =
        QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const pelagon::TDateTime dateTime(value);

    std::string out;
    pelagon::AppendFormatFloat(out, pattern, value);
    pelagon::AppendFormatDateTime(out, pattern, dateTime);
    QString text = pelagon::FormatFloat(pattern, value) + pelagon::FormatDateTime(pattern, dateTime);

    // The fuzzed pattern also goes in as the settings' short date and long time formats, so
    // pattern text arriving through settings is exercised as well as pattern text passed directly.
    pelagon::TFormatSettings settings;
    settings.ShortDateFormat = pattern;
    settings.LongTimeFormat = pattern;
    pelagon::AppendFormatDateTime(out, u"ddddd tt c", dateTime, settings);
    text += pelagon::FormatDateTime(u"ddddd tt c", dateTime, settings);
    return 0;
}
