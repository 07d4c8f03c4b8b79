/*
 * Converts a Vostrel 3D record: Z arrives with the record word, and X and Y come from a following
 * triple. From firmware 4 on, the angles go through ConvertTilt3D. Older firmware first corrects
 * each count for the record temperature with the reference polynomial, unless raw angles are
 * chosen, and then applies the angle polynomial. Rows, out-of-range lines and statistics are
 * written only inside the window.
 */
#include "conversion/families/tilt_record_parts.h"

#include "conversion/readers/download_readers.h"
#include "conversion/state/conversion_state.h"
#include "core/results/channel_statistics.h"
#include "core/results/conversion_helpers.h"
#include "core/model/type_families.h"
#include "core/state/core_state.h"

namespace pelagon::tilt_parts {

// Kind 5: the Vostrel 3D.
bool ConvertVostrel3DRecord(TRecordPass &pass, const TRecordOutputs &out, TTiltState &tilt, TDownloadReader &reader,
                            std::uint16_t rawZ)
{
    reader.CheckBankEnd(TBankCheck::Default);
    if (!reader.ReadDadTriple(true))
        return false;
    // The triple holds Y first, then X.
    const auto [rawY, rawX] = TripleWords(reader);
    NextMeasurement(pass);

    if (tilt.Firmware >= 4) {
        ConvertTilt3D(pass, tilt, rawX, rawY, rawZ);
    } else {
        const ConversionState &conversion = Conversion();
        const TCalibrationSets &sets = Core().Calibration;
        const std::array<const TCoefficientSet *, 3> angleSets{&sets.XAngle, &sets.YAngle, &sets.ZAngle};
        const std::array<const TCoefficientSet *, 3> referenceSets{&sets.XAngleReference, &sets.YAngleReference,
                                                                   &sets.ZAngleReference};
        const std::array<std::uint16_t, 3> raws{rawX, rawY, rawZ};
        for (std::size_t i = 0; i < 3; ++i) {
            TAngleAxisResult &r = tilt.Angles[i];
            r.Raw = raws[i];
            std::uint16_t word = raws[i];
            if (!conversion.Angles.RawAngles) {
                long double compensated =
                    TUtilConv::PolyDifference(*referenceSets[i], 5, 0, pass.Samples.Temperature[0].Celsius, raws[i],
                                              conversion.References.Angle[i]);
                // The corrected count is clamped to 0..65535 and rounded so that it still fits the
                // 16-bit word TestAxis takes.
                TUtilConv::LimitValue(compensated, 0, 65535);
                word = static_cast<std::uint16_t>(RoundEven(compensated));
            }
            r.Used = TestAxis(tilt, i, word, r.DvResult);
            FinishAngle(tilt, i, CalcPolynomial(*angleSets[i], 5, r.Used), conversion.Applied.AngleOffset);
        }
    }

    // Outside the window the angles are still converted, keeping tilt current, but nothing is
    // written.
    if (!InWindow(pass, out))
        return true;
    if (out.Oor)
        WriteOORLinesT(*out.Oor, Place(pass), pass.Samples.Temperature[0].DvResult,
                       pass.Samples.Temperature[0].UvResult, pass.TemperatureOOR, pass.Samples.RawTemperature[0],
                       pass.Samples.Temperature[0].Value);
    for (std::size_t i = 0; i < 3; ++i)
        WriteAngleOor(pass, out, tilt, i, AngleLabels[i]);
    const auto &a = tilt.Angles;
    const long double t = pass.Samples.Temperature[0].Value;
    WriteMainRows(pass, out, CurrentRowDateTime(),
                  {pass.Samples.RawTemperature[0], a[0].Raw, a[1].Raw, a[2].Raw},
                  {TemperatureText(pass, out), a[0].Text, a[1].Text, a[2].Text},
                  {double(t), double(a[0].Value), double(a[1].Value), double(a[2].Value)});
    // Statistics channel 0 is temperature; the angles follow on channels 1..3.
    AddChannelStatistics(TemperatureChannel, pass.Samples.RawTemperature[0], t);
    for (std::size_t i = 0; i < 3; ++i)
        AddChannelStatistics(1 + i, a[i].Raw, a[i].Value);
    return true;
}

} // namespace pelagon::tilt_parts
