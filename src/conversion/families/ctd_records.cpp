#include "conversion/families/ctd_records.h"

#include "conversion/readers/download_readers.h"
#include "conversion/state/conversion_state.h"
#include "core/results/data_table.h"
#include "core/state/core_state.h"
#include "core/util/text_format.h"

#include <cmath>

namespace pelagon {

namespace {

// The firmware from which a type's option byte carries the blink bit.
int BlinkOptionVersion(TLoggerType type)
{
    switch (type) {
    case TesselHulmaNr:
        return 18;
    case TesselHeartNr:
    case TesselHulmaRFNr:
    case VostrelCTDnr:
    case TesselHeartRFnr:
    case TesselSarvoHRTnr:
    case VostrelTDNr:
    case PTQuorvanNr:
    case TarnelTxNr:
    case TarnelRxNr:
        return 1;
    default:
        return 255;
    }
}

std::uint16_t Word(std::span<const std::uint8_t> bytes, std::size_t i)
{
    return static_cast<std::uint16_t>(bytes[2 * i + 1] * 256 + bytes[2 * i]);
}

} // namespace

std::array<bool, 7> IntervalOptionFlags(TLoggerType type, std::uint8_t firmware, std::uint8_t option)
{
    std::array<bool, 7> f{};
    const bool bit10 = option & 0x10;
    const bool bit20 = option & 0x20;
    const bool bit40 = option & 0x40;
    const bool bit80 = option & 0x80;
    f[OptionHeartRate] = (type == TesselHeartNr || type == TesselHeartRFnr || type == TesselSarvoHRTnr) && bit10;
    f[OptionRF] = type == TesselHeartRFnr && bit20;
    f[OptionBlink] = bit80 && firmware >= BlinkOptionVersion(type);
    f[OptionFilter] = (type == TesselTiltNr || type == TesselMagneticNr) && firmware > 4 && bit20;
    f[OptionBurst] = (type == TesselZervaNr && firmware > 13 && bit20) || (type == VostrelTDNr && bit20 && !bit10);
    f[OptionFifteenHz] = type == VostrelTDNr && bit10 && bit20;
    f[OptionTiltBurst] = (type == VostrelTDNr && bit10 && !bit20) || (type == TesselTiltNr && firmware > 4 && bit40);
    return f;
}

void DecodeIntervalOptions()
{
    const CoreState &core = Core();
    const RegisterImage &image = core.CalibrationSource == 1   ? core.RidImage
                                 : core.CalibrationSource == 2 ? core.RbdImage
                                                               : core.MidImage;
    auto &rows = Conversion().IntervalOptions;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::size_t at = 66 + 7 * i;
        // An image too short for the plan sets no options.
        const std::uint8_t option = at < image.size() ? image[static_cast<RegisterImage::Register>(at)] : 0;
        rows[i] = IntervalOptionFlags(core.CurrentLogger.Model, core.CurrentLogger.FirmwareVersion, option);
    }
}

std::array<std::uint16_t, 5> AssembleCTDWords(std::span<const std::uint8_t> bytes, bool noPressure, bool raw,
                                              long double zeroA, long double zeroB)
{
    std::array<std::uint16_t, 5> w{};
    const std::size_t count = noPressure ? 4 : 5;
    for (std::size_t i = 0; i < count; ++i)
        w[i] = Word(bytes, i);
    if (!raw) {
        const auto above = [](long double zero, std::uint16_t value) {
            return static_cast<std::uint16_t>(std::lround(SignedRawAboveZero(zero, value)));
        };
        w[1] = above(zeroA, w[1]);
        w[2] = above(zeroB, w[2]);
        w[3] = above(zeroB, w[3]);
        if (!noPressure)
            w[4] = above(zeroA, w[4]);
    }
    return w;
}

std::pair<std::int64_t, std::int64_t> SplitConductivityWords(long double a, long double c)
{
    const long double shift = c - 9118;
    return {std::llround(a - shift), std::llround(shift)};
}

bool BeginCTDRecord(TCTDNumbering &n, TLoggerType type, std::uint8_t phase)
{
    const bool logic = type == TesselLogicCTDNr;
    n.ReusesPhaseOneTime = false;
    if (logic && phase != 2)
        n.Cycle = n.Cycle >= 8 ? 0 : n.Cycle + 1;
    if (logic && phase == 1) {
        ++n.MeasNr;
        ++n.RecordCount;
        n.PhaseOneNr = n.MeasNr;
        n.ReachedNr = 0;
        return true;
    }
    if (phase == 3) {
        if (!logic) {
            ++n.MeasNr;
            ++n.RecordCount;
            return true;
        }
        n.ReachedNr = n.MeasNr;
        n.MeasNr = n.PhaseOneNr;
        n.ReusesPhaseOneTime = true;
    }
    return false;
}

void BeginSecondCTDSample(TCTDNumbering &n, TLoggerType type)
{
    // Only a record that went back to phase 1's number has a number to return to.
    if (type == TesselLogicCTDNr && n.ReusesPhaseOneTime)
        n.MeasNr = n.ReachedNr;
    ++n.MeasNr;
    ++n.RecordCount;
}

bool ReadEightWordRecord(TDownloadReader &reader, std::array<std::uint16_t, 8> &words)
{
    std::array<std::uint8_t, 16> bytes{};
    if (reader.ReadDadBytes(bytes) < static_cast<int>(bytes.size())) {
        reader.EndOfData = true;
        return false;
    }
    for (std::size_t i = 0; i < words.size(); ++i)
        words[i] = Word(bytes, i);
    return true;
}

void AddEightWordRows(const std::array<std::uint16_t, 8> &w, std::uint32_t measNr, TDateTime time, TData *dab,
                      TData *dat)
{
    if (dab)
        dab->AddRow(measNr, time, {w[1], w[2], w[0], w[3], w[4], w[5], w[6], w[7]});
    if (dat)
        dat->AddRow(measNr, time, {1.0, 2.0, std::nullopt, 4.0, 5.0, 6.0, std::nullopt, 8.0});
}

} // namespace pelagon
