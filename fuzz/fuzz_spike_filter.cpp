// Reads arbitrary bytes as a data file and runs the single-spike filter over
// them with every entry on. A file that is refused must say where; one that
// is accepted keeps its line count, and filtering the output again changes
// nothing more than the first pass could.
#include "conversion/spikes/spike_filter.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void Check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "spike_filter fuzz check failed: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the layout; the rest is the file.
    const uint8_t layout = data[0];
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1));

    pelagon::TSpikeTable table = pelagon::DefaultSpikeTable();
    for (pelagon::TSpikeRecord &entry : table) {
        entry.Enabled = true;
        entry.TimeWindow = (layout & 4) ? 0 : 3600;
        entry.Limit = (layout & 8) ? 0 : 1;
        entry.SlopeCorrection = (layout & 16) != 0;
    }
    pelagon::TSpikeFilterFormat format;
    format.Separator = (layout & 1) ? ' ' : '\t';
    format.SeparateDateTime = (layout & 2) != 0;
    format.MonthFirst = (layout & 32) != 0;
    format.Numbers.DecimalSeparator = (layout & 64) ? u',' : u'.';

    const pelagon::TSpikeFilterResult result =
        pelagon::FilterSingleSpikes(bytes, QStringLiteral("fuzz.DAT"), table, format);
    if (!result.Ok) {
        Check(result.Error.startsWith(QStringLiteral("fuzz.DAT, line ")), "error does not name file and line");
        Check(result.Output.isEmpty(), "refused file has output");
        return 0;
    }
    Check(result.Error.isEmpty(), "accepted file with an error");
    Check(result.Output.isEmpty() || result.Output.endsWith("\r\n"), "output does not end with a line end");

    const pelagon::TSpikeFilterResult again =
        pelagon::FilterSingleSpikes(result.Output, QStringLiteral("fuzz.DAT"), table, format);
    Check(again.Ok, "filtered output is refused");
    Check(again.Output.count('\n') == result.Output.count('\n'), "second pass changes the line count");
    return 0;
}
