// Reads arbitrary bytes as a data file and makes its time-synchronous and
// rate-of-change files from it. A file that is refused must say where; one
// that is accepted gives whole CR LF lines, and a .TSD without placeholder
// rows never has more lines than its .DAT.
#include "conversion/derived/roc_file.h"
#include "conversion/derived/tsd_file.h"
#include "core/util/text_format.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void Check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "derived_files fuzz check failed: %s\n", what);
        std::abort();
    }
}

void CheckResult(const pelagon::TDerivedFileResult &result)
{
    if (!result.Ok) {
        Check(result.Error.startsWith(QStringLiteral("fuzz.DAT, line ")), "error does not name file and line");
        Check(result.Output.isEmpty(), "refused file has output");
        return;
    }
    Check(result.Error.isEmpty(), "accepted file with an error");
    Check(result.Output.isEmpty() || result.Output.endsWith("\r\n"), "output does not end with a line end");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the layout and settings; the rest is the file.
    const uint8_t layout = data[0];
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1));

    pelagon::TDataFilePrefs prefs;
    prefs.FieldSeparationPref = layout & 1;
    prefs.SeparateDateTimePref = (layout >> 1) & 1;
    prefs.DateOrderPref = (layout >> 2) & 1;
    prefs.DecimalPointPref = (layout >> 3) & 1;
    pelagon::TDatRowFormat format;
    format.Separator = prefs.FieldSeparationPref == 1 ? ' ' : '\t';
    format.SeparateDateTime = prefs.SeparateDateTimePref == 1;
    format.MonthFirst = prefs.DateOrderPref == 1;
    format.Format = pelagon::BuildDataFileFormatSettings(prefs).DataFileFormat;

    const bool emptyCells = (layout & 16) != 0;
    const pelagon::TTsdSettings tsdSettings{emptyCells, static_cast<std::uint8_t>((layout >> 5) & 3)};
    const pelagon::TDerivedFileResult tsd =
        pelagon::MakeTsdFile(bytes, QStringLiteral("fuzz.DAT"), tsdSettings, format, QStringLiteral("____"));
    CheckResult(tsd);
    if (tsd.Ok && !emptyCells)
        Check(tsd.Output.count('\n') <= bytes.count('\n') + 1, "the .TSD has more lines than the .DAT");

    pelagon::TRocSettings rocSettings;
    rocSettings.TimeUnit = static_cast<std::uint16_t>((layout >> 5) & 3);
    rocSettings.Milli = (layout & 128) != 0;
    rocSettings.Decimals = rocSettings.Milli ? 0 : 2;
    rocSettings.Heading = pelagon::RocHeadingChannels(pelagon::TesselCompTiltNr);
    CheckResult(
        pelagon::MakeRocFile(bytes, QStringLiteral("fuzz.DAT"), {}, rocSettings, format, QStringLiteral("____")));
    return 0;
}
