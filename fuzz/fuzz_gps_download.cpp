// Runs the GPS recorder's conversion over arbitrary bytes read as a .DAD
// download. The first bytes choose the schedule (GPS on, period, SI burst,
// action after a fix, firmware, code format, a reconversion range); the rest
// is the download. Whatever the bytes, the run ends, reads no more
// measurements than the download holds and keeps its counts consistent.
#include "conversion/gps/gps_conversion.h"
#include "conversion/readers/dad_source.h"
#include "platform/file_writer.h"

#include "scratch_folder.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

void Check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "gps_download fuzz check failed: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace pelagon;
    constexpr std::size_t settingsSize = 6;
    if (size < settingsSize)
        return 0;
    TGpsSchedule schedule;
    schedule.Firmware = static_cast<std::uint8_t>(10 + data[0] % 10);
    for (std::size_t r = 0; r < schedule.Rows.size(); ++r) {
        const std::uint8_t bits = data[(1 + r) % settingsSize];
        TGpsScheduleRow &row = schedule.Rows[r];
        row.GpsOn = (bits & 0x08) != 0;
        row.SiBurst = (bits & 0x10) != 0;
        row.SiOnce = (bits & 0x80) != 0;
        row.AfterFix = (bits & 0x20) != 0 ? 2 : ((bits & 0x40) != 0 ? 1 : 0);
        row.Interval = (bits & 0x01) != 0 ? 60 : 3600;
        row.GpsPeriod = bits & 0x03;
        row.Count = 1 + (bits >> 5);
        row.BurstSeconds = (bits & 0x04) != 0 ? 120 : 0;
        row.BurstCount = bits & 0x01;
    }
    for (std::size_t i = 0; i < schedule.Sequence.size(); ++i)
        schedule.Sequence[i] = static_cast<std::uint8_t>(1 + (data[i % settingsSize] + i) % 7);
    schedule.SiInterval = data[2] % 90;
    schedule.SiCount = data[3] % 5;
    schedule.QualityThreshold = data[4];

    TGpsRunOptions options;
    options.Position.Format = static_cast<TGpsCodeFormat>(data[5] % 4);
    options.Reconversion = (data[5] & 0x10) != 0;
    options.AllData = (data[5] & 0x20) == 0;
    options.FirstNr = data[1] % 16;
    options.LastNr = options.FirstNr + data[2] % 32;

    const std::string_view text(reinterpret_cast<const char *>(data) + settingsSize, size - settingsSize);
    std::int64_t lines = 0;
    for (const char c : text)
        lines += c == '\n';
    lines += text.empty() || text.back() == '\n' ? 0 : 1;

    TGpsCalibration calibration;
    calibration.Temperature[1] = 0.01L;
    calibration.Pressure[1] = 0.001L;
    calibration.Compensation[1] = 0.5L;

    TDadSource source;
    source.OpenBytes(text);
    // The writers live for the whole run and start new files only every so
    // many inputs (seven new files for every input took longer than the
    // conversion); nothing written is ever committed or read.
    static const fuzz::TScratchFolder dir;
    static FileWriter files[7];
    static int inputs = 0;
    const char *names[7] = {"DAT", "DAB", "DAC", "GPS", "POS", "AGF", "OOR"};
    if (inputs++ % fuzz::WriterInputs == 0)
        for (int i = 0; i < 7; ++i)
            files[i].open(dir.filePath(QStringLiteral("fuzz.") + QString::fromLatin1(names[i])));
    const TGpsOutputs out{&files[0], &files[1], &files[2], &files[3], &files[4], &files[5], &files[6]};

    const TGpsRunResult result =
        RunGpsConversion(source, schedule, calibration, TGpsCalendar{0, 0, 12, 31, 12, 99}, 0, options, out);
    const TGpsCounters &c = result.Counters;
    Check(3 * static_cast<std::int64_t>(c.TdMeasurements) <= lines, "measurements beyond the download");
    Check(result.Measurements <= c.TdMeasurements, "more measurements written than read");
    Check(c.Positions <= c.Attempts && c.GoodPositions <= c.Positions, "positions");
    Check(c.PrimaryBlocks <= 3 * c.Attempts && c.SecondaryBlocks <= 3 * c.SecondaryReads, "blocks");
    Check(c.SecondaryReads <= c.Attempts, "secondary parts");
    return 0;
}
