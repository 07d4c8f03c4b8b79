// Converts arbitrary bytes as the records of the angle recorders (the
// Vostrel 3D, pitch and roll, the 2D compass and the tilt family) with the
// switches of their settings taken from the first bytes. Whatever the counts,
// every record either converts or is abandoned at the end of the data, the
// headings stay inside their range and the angles are finite.
#include "conversion/families/tilt_records.h"
#include "conversion/readers/download_readers.h"
#include "conversion/state/conversion_state.h"
#include "core/state/core_state.h"
#include "platform/file_writer.h"

#include "scratch_folder.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string_view>

namespace {

void Check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "tilt_records fuzz check failed: %s\n", what);
        std::abort();
    }
}

struct TKindCase {
    int Kind;
    pelagon::TLoggerType Type;
};

constexpr std::array<TKindCase, 8> Cases{{{5, pelagon::Vostrel3DNr},
                                          {6, pelagon::TesselPRNr},
                                          {6, pelagon::TesselLogicPRNr},
                                          {7, pelagon::TesselCompassNr},
                                          {9, pelagon::TesselTiltNr},
                                          {9, pelagon::TesselCompTiltNr},
                                          {9, pelagon::TesselMagneticNr},
                                          {9, pelagon::TesselGeoMagNr}}};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace pelagon;
    if (size < 4)
        return 0;
    const TKindCase c = Cases[data[0] % Cases.size()];
    const std::uint8_t firmware = static_cast<std::uint8_t>(data[1] % 8);
    const std::uint8_t switches = data[2];
    const std::uint8_t axes = data[3];
    const std::string_view text(reinterpret_cast<const char *>(data) + 4, size - 4);

    CoreState &core = Core();
    core.CurrentLogger.Model = c.Type;
    core.CurrentLogger.FirmwareVersion = firmware;
    core.AngleUnits = {static_cast<std::uint8_t>(switches % 3), 1};
    core.BmdOutputEnabled = (switches & 0x80) != 0;
    core.IntervalFlags[0].Burst = (switches & 0x40) != 0;
    TAngleSettings &angles = Conversion().Angles;
    angles.SumCorrection = (switches & 0x04) != 0;
    angles.TiltCompensation = (switches & 0x08) != 0;
    angles.LastHeadingAbove45 = angles.LastHeadingOutsideG = (switches & 0x10) != 0;
    angles.MagneticTemperatureCorrection = (switches & 0x20) != 0;
    angles.AngleOffsetOn = angles.CompassOffsetOn = (switches & 0x01) != 0;
    angles.Offset = {400, -400, 1e6L};
    angles.HeadingOffset = -725;
    angles.CompassBoundary = switches % 46;

    static const fuzz::TScratchFolder dir;
    // The writers live for the whole run: each holds a large buffer that is
    // costly to set up for every input, and ten new files for every input
    // took longer than its records. They start new files every so many
    // inputs, so that what they hold stays small; nothing written is ever
    // committed or read.
    static std::map<std::string, FileWriter> files;
    static int inputs = 0;
    if (inputs++ % fuzz::WriterInputs == 0)
        for (const char *ext : {"DAB", "DAT", "OOR", "TNR", "ACC", "MNR", "MHN", "MAG", "BMD", "BAD"})
            files[ext].open(dir.filePath(QStringLiteral("fuzz.") + QLatin1StringView(ext)));
    TRecordOutputs out;
    out.Dab = &files["DAB"];
    out.Dat = &files["DAT"];
    out.Oor = &files["OOR"];

    TTiltState tilt;
    tilt.Type = c.Type;
    tilt.Firmware = firmware;
    // Equal ends give zero spans; the zeros may lie anywhere.
    for (std::size_t i = 0; i < 3; ++i) {
        const std::int32_t zero = (axes & (1 << i)) ? 0 : 20000;
        const std::int32_t span = (axes & (8 << i)) ? 0 : 2000;
        tilt.AngleAxes[i] = {zero, zero - span / 2, zero + span / 2};
        tilt.MagneticAxes[i] = {zero, zero - span, zero + span};
    }
    tilt.Files = {&files["TNR"], &files["ACC"], &files["MNR"], &files["MHN"],
                  &files["MAG"], &files["BMD"], &files["BAD"]};
    tilt.A90FileName = dir.filePath(QStringLiteral("fuzz.A90"));

    TDadSource source;
    source.OpenBytes(text);
    TDownloadReader reader(source, nullptr, c.Type, firmware);
    TRecordPass pass;
    try {
        for (int step = 0; !source.AtEnd() && step < 20000; ++step) {
            const auto form = static_cast<TTiltRecordForm>((step + switches) % 3);
            std::uint16_t a = 0;
            std::uint16_t b = 0;
            if (!(c.Kind == 9 && form == TTiltRecordForm::AngleOnly)) {
                if (!reader.ReadDadTriple())
                    break;
                a = static_cast<std::uint16_t>(reader.B[0] + 256 * (reader.B[2] & 15));
                b = static_cast<std::uint16_t>(reader.B[1] + 256 * (reader.B[2] >> 4));
                ConvertRecordTemperature(pass, 0, a);
            }
            const std::int32_t before = pass.MeasNr;
            if (!ConvertTiltKindRecord(c.Kind, pass, out, tilt, reader, a, b, form))
                break;
            Check(pass.MeasNr > before, "a converted record takes a measurement number");
            const std::int64_t heading = tilt.Magnetic.Heading;
            Check((heading >= 0 && heading <= 360) || heading == InvalidHeading, "heading range");
            for (const TAngleAxisResult &axis : tilt.Angles)
                Check(std::isfinite(axis.Value), "angle value");
        }
    } catch (const EDadValueError &) {
    }
    return 0;
}
