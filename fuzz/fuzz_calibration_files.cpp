// Reads arbitrary bytes as each of the calibration bath's files: the run
// file, the salinity-conversion file, the bath file and a constants file.
// Each either reads the bytes or refuses them with a message; what it reads
// stays within what it was given.
#include "conversion/production/calibration_files.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Prints which property broke, then aborts, so the fuzzer records the input together with the
// reason.
void Check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "calibration_files fuzz check failed: %s\n", what);
        std::abort();
    }
}

// Only EKelvaraError counts as a refusal, and it must carry a non-empty message. Any other
// exception leaves the fuzz entry point and is reported as a crash.
template <class F>
void Refusable(F read)
{
    try {
        read();
    } catch (const pelagon::EKelvaraError &error) {
        Check(!error.Message().isEmpty(), "a refusal says why");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    // The same name is given to all four readers, which read the same bytes independently.
    const QString name = QStringLiteral("F");
    Refusable([&] {
        for (const pelagon::TCalibrationItem &item : pelagon::ParseCalibrationRun(bytes, name)) {
            Check(!item.Code.isEmpty(), "an item has a code");
            // No item name may hold a slash or be "..", so it cannot point outside the folder it
            // names.
            Check(!item.Name.contains(u'/') && item.Name != QStringLiteral(".."), "a name stays in its folder");
        }
    });
    Refusable([&] {
        const pelagon::TSalinityConversions scd = pelagon::ParseSalinityConversions(bytes, name);
        Check(scd.Items >= 1 && scd.Points >= 1, "at least one item and point");
        Check(static_cast<int>(scd.Values.size()) == scd.Items, "one row per item");
        std::size_t counts = 0;
        for (const auto &item : scd.Values)
            for (const pelagon::TSalinityPoint &point : item) {
                Check(std::isfinite(static_cast<double>(point.Reference)), "references are numbers");
                counts += point.Counts.size();
            }
        // Every count must come from at least one input byte, so the total number of counts cannot
        // exceed the input size.
        Check(counts <= static_cast<std::size_t>(size), "no count without its line");
    });
    Refusable([&] {
        const pelagon::TBathValues bath = pelagon::ParseBathValues(bytes, name);
        Check(std::isfinite(static_cast<double>(bath.BathTemperature)) &&
                  std::isfinite(static_cast<double>(bath.ReadingTemperature)),
              "bath temperatures are numbers");
    });
    Refusable([&] {
        // Decoded constants may not be NaN or infinite.
        for (const long double c : pelagon::DecodeConstants(bytes, name))
            Check(std::isfinite(c), "constants are finite");
    });
    return 0;
}
