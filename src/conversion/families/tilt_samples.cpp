/*
 * Converts one sample of each angle sensor family into results held in a TTiltState: 2D pitch and
 * roll, 3D tilt, 3D acceleration, the 2D compass and the three-axis magnetometer. Each converter
 * passes a raw count through TestAxis to get the used count. It then centres that count on a zero
 * taken from either the user's new range or the recorder calibration, and either hands an angle to
 * FinishAngle or builds a heading. The acceleration converter also appends a row to the A90 file,
 * which it creates on first use. The magnetometer reads the pitch, roll, Z angle and acceleration
 * that ConvertAcceleration3D left in tilt.Acceleration, so for one record that call comes first;
 * headings carry state across records through tilt.PreviousHeading.
 */
#include "conversion/families/tilt_records.h"

#include "conversion/families/tilt_record_parts.h"
#include "conversion/state/conversion_state.h"
#include "conversion/values/compass_sector.h"
#include "core/results/conversion_helpers.h"
#include "core/model/type_families.h"
#include "core/state/core_state.h"

#include <cmath>
#include <numbers>

namespace pelagon {

using namespace tilt_parts;

namespace {

// The zero and span of axis i of a family: the user's new range when on,
// else the calibration.
std::pair<long double, long double> ZeroSpan(bool newOrigin, const TAxisRange &range, const TTiltAxis &axis)
{
    // Example: a new range 1500..2500 gives zero 2000 and span 1000; with newOrigin off, the
    // calibration's own zero and span are returned unchanged.
    if (newOrigin)
        return {range.Zero(), range.Span()};
    return {axis.Zero, axis.Span()};
}

void HeadingTexts(TMagneticResult &m)
{
    // The number text is refreshed on every call, even for a heading outside 0..360.
    m.HeadingText = IntegerText(m.Heading);
    // An invalid heading has no sector; the last direction stands.
    if (m.Heading >= 0 && m.Heading <= 360)
        m.DirectionText = CompassSectorText(Core().AngleUnits.Unit, static_cast<int>(m.Heading)).toStdString();
}

// An offset read from a settings file may exceed a turn; the heading still
// ends up in 0..360.
std::int64_t WithHeadingOffset(std::int64_t heading, long double offset)
{
    // A NaN or infinite offset leaves the heading as it was instead of carrying into the rounding.
    if (!std::isfinite(offset))
        return heading;
    // Only the remainder of a turn counts: an offset of 725.4 gives fmod 5.4, rounded to 5, so
    // heading 358 becomes 363 before wrapping.
    heading = WrapHeading(heading + RoundEven(std::fmod(offset, 360.0L)));
    return WrapHeading(heading);
}

} // namespace

// Pitch and roll: X and Y are each checked, centred and scaled by PitchRollAngle; this 2D family
// follows the compass offset switch, as the settings pair the 2D offsets with the compass ones.
void ConvertTilt2D(TRecordPass &, TTiltState &tilt, std::uint16_t rawX, std::uint16_t rawY)
{
    const TAngleSettings &s = Conversion().Angles;
    const TAppliedOptions &applied = Conversion().Applied;
    const std::array<std::uint16_t, 2> raws{rawX, rawY};
    for (std::size_t i = 0; i < 2; ++i) {
        TAngleAxisResult &r = tilt.Angles[i];
        r.Raw = raws[i];
        r.Used = TestAxis(tilt, i, raws[i], r.DvResult);
        const auto [zero, span] = ZeroSpan(applied.TiltNewOrigin, s.TiltRange[i], tilt.AngleAxes[i]);
        FinishAngle(tilt, i, PitchRollAngle(r.Used, zero, span), applied.CompassOffset);
    }
}

// 3D tilt always takes zero, minimum and maximum from the recorder calibration, ignoring
// TiltNewOrigin, and keeps the sensor voltage Tilt3DAngle derives for each axis.
void ConvertTilt3D(TRecordPass &, TTiltState &tilt, std::uint16_t rawX, std::uint16_t rawY, std::uint16_t rawZ)
{
    const TAppliedOptions &applied = Conversion().Applied;
    const std::array<std::uint16_t, 3> raws{rawX, rawY, rawZ};
    for (std::size_t i = 0; i < 3; ++i) {
        TAngleAxisResult &r = tilt.Angles[i];
        r.Raw = raws[i];
        r.Used = TestAxis(tilt, i, raws[i], r.DvResult);
        const TTiltAxis &axis = tilt.AngleAxes[i];
        const TTilt3DAxis a = Tilt3DAngle(r.Used, axis.Zero, axis.Min, axis.Max);
        r.Millivolts = a.Millivolts;
        FinishAngle(tilt, i, a.Angle, applied.AngleOffset);
    }
}

// Builds the three gravity components from counts, zeros and spans, applies the position factor
// and the optional sum correction, and derives magnitudes in g, milli-g and m/s².
void ConvertAcceleration3D(TRecordPass &, TTiltState &tilt, const std::array<std::uint16_t, 3> &raw)
{
    const ConversionState &conversion = Conversion();
    const TAngleSettings &s = conversion.Angles;
    const TAppliedOptions &applied = Conversion().Applied;
    std::array<long double, 3> counts{}, zeros{}, spans{};
    for (std::size_t i = 0; i < 3; ++i) {
        TAngleAxisResult &r = tilt.Angles[i];
        r.Raw = raw[i];
        r.Used = TestAxis(tilt, i, raw[i], r.DvResult);
        counts[i] = r.Used;
        std::tie(zeros[i], spans[i]) = ZeroSpan(applied.TiltNewOrigin, s.TiltRange[i], tilt.AngleAxes[i]);
    }
    // The factor depends on the record's elapsed time, since the position correction holds gravity
    // and its rate of change.
    const long double factor =
        s.Position.On ? AccelerationPositionFactor(s.Position, conversion.Clock.Elapsed) : 1.0L;

    TAccelerationResult &a = tilt.Acceleration;
    a.Math = Acceleration3D(counts, zeros, spans, factor, s.SumCorrection);
    // Magnitude is in g: 1.0023 g gives MilliG 1002, and Acceleration multiplies by LocalGravity
    // to give m/s².
    a.MilliG = RoundEven(1000 * a.Math.Magnitude);
    a.Acceleration = a.Math.Magnitude * LocalGravity;
    a.MagnitudeText = ValueText(tilt, a.Acceleration, 2);
    for (std::size_t i = 0; i < 3; ++i) {
        a.MilliGAxis[i] = RoundEven(1000 * a.Math.G[i]);
        a.CentredRounded[i] = RoundEven(a.Math.Centred[i]);
        a.AccelerationText[i] = ValueText(tilt, a.Math.G[i] * LocalGravity, 2);
    }

    // The A90 file is created on the first acceleration record and reused afterwards, one row per
    // measurement.
    if (!tilt.A90)
        tilt.A90 = std::make_unique<TA90File>(tilt.RecorderText, tilt.A90FileName);
    const TMeasurementClock &clock = conversion.Clock;
    tilt.A90->AddRow(clock.DateText + u' ' + clock.TimeText);
    // Columns 0..2 take the raw angles and 3..5 the angles, then 6 and 7 the rounded sum and
    // corrected sum.
    for (int i = 0; i < 3; ++i) {
        tilt.A90->SetValue(i, a.Math.RawAngle[static_cast<std::size_t>(i)]);
        tilt.A90->SetValue(i + 3, a.Math.Angle[static_cast<std::size_t>(i)]);
    }
    tilt.A90->SetValue(6, RoundEven(a.Math.Sum));
    tilt.A90->SetValue(7, RoundEven(a.Math.CorrectedSum));

    // The angles are finished only after the A90 row is written, under the 3D offset switch.
    for (std::size_t i = 0; i < 3; ++i)
        FinishAngle(tilt, i, a.Math.Angle[i], applied.AngleOffset);
}

// 2D compass: X and Y are centred and Compass2DHeading turns them into a heading; the recorder's
// own pitch and roll take part only from firmware 2 on.
void ConvertCompass2D(TRecordPass &, TTiltState &tilt, std::uint16_t rawX, std::uint16_t rawY)
{
    const TAngleSettings &s = Conversion().Angles;
    const TAppliedOptions &applied = Conversion().Applied;
    const std::array<std::uint16_t, 2> raws{rawX, rawY};
    std::array<long double, 2> centred{}, spans{};
    for (std::size_t i = 0; i < 2; ++i) {
        TAngleAxisResult &r = tilt.Angles[i];
        r.Raw = raws[i];
        r.Used = TestAxis(tilt, i, raws[i], r.DvResult);
        // Compass axes are never flagged as outside the user's range.
        r.UvResult = OorInside;
        const auto [zero, span] = ZeroSpan(applied.CompassNewOrigin, s.CompassRange[i], tilt.AngleAxes[i]);
        centred[i] = r.Used - zero;
        spans[i] = span;
    }
    TMagneticResult &m = tilt.Magnetic;
    m.Heading = Compass2DHeading(centred[0], centred[1], spans[0], spans[1], tilt.Firmware,
                                 s.CompassPositionOn && tilt.Firmware >= 2, s.CompassPitch, s.CompassRoll);
    // The compass dialog keeps this recorder's heading offset as the X offset.
    if (applied.CompassOffset && m.Heading != InvalidHeading)
        m.Heading = WithHeadingOffset(m.Heading, s.Offset[0]);
    HeadingTexts(m);
    // Axis 0's text carries the heading and axis 1's the compass direction, which the two-axis
    // record writer puts in its angle columns.
    tilt.Angles[0].Text = m.HeadingText;
    tilt.Angles[1].Text = m.DirectionText;
}

// Three-axis magnetometer: counts become regulated counts, normalised centred components, field
// values in nT, an inclination and a tilt-compensated heading; hasW false means the record carried
// only U and V.
void ConvertMagnetometer(TRecordPass &pass, TTiltState &tilt, const std::array<std::uint16_t, 3> &raw, bool hasW)
{
    const CoreState &core = Core();
    const ConversionState &conversion = Conversion();
    const TAngleSettings &s = conversion.Angles;
    const TAppliedOptions &applied = Conversion().Applied;
    TMagneticResult &m = tilt.Magnetic;
    const bool geoMagnetic = tilt.Type == TesselGeoMagNr;
    // Geomagnetic recorders, and magnetic ones from firmware 5, store offset-binary counts; for
    // them V and W also change sign below.
    const bool offsetBinary = geoMagnetic || (tilt.Type == TesselMagneticNr && tilt.Firmware >= 5);

    m.Raw = raw;
    for (std::size_t i = 0; i < 3; ++i)
        m.Counts[i] = offsetBinary ? MagRawToOffsetBinary(raw[i]) : raw[i];
    // Without a W word, placeholders of 1 fill the raw and count slots; the W actually used is
    // derived from the field magnitude further down.
    if (!hasW) {
        m.Raw[2] = 1;
        m.Counts[2] = 1;
    }

    // The counts regulated for the record's temperature (the .BMD shows them
    // whenever the constants are loaded).
    const long double temperature = (LimitToCalibrationRange(pass.Samples.Temperature[0].Celsius),
                                     core.CorrectionTemperature.Value);
    // keepRaw is true only when both the temperature flag and NoTempCorrOTCR are set.
    const bool keepRaw = pass.Samples.TemperatureDvOut && core.NoTempCorrOTCR;
    const TMagneticRegulation &regulation = core.MagneticRegulation;
    for (std::size_t i = 0; i < 3; ++i)
        m.Regulated[i] = RegulateMagneticAxis(m.Counts[i], regulation.Sets[i], temperature,
                                              regulation.AxisReference[1], keepRaw);
    // Regulated counts are used only with temperature correction on, and only for a
    // temperature-capable recorder with W or a geomagnetic one.
    const bool regulate =
        ((hasW && tilt.TemperatureCapability) || geoMagnetic) && s.MagneticTemperatureCorrection;

    std::array<long double, 3> centred{}, k{};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto [zero, span] = ZeroSpan(applied.CompassNewOrigin, s.CompassRange[i], tilt.MagneticAxes[i]);
        const long double count = regulate ? m.Regulated[i] : m.Counts[i];
        centred[i] = count - zero;
        // k maps a span onto ±1: span 10000 gives k 0.0002, so a centred count of 5000 normalises
        // to 1.0; a zero span falls back to 1.
        k[i] = 2 / (span == 0 ? 1 : span);
        m.CentredRounded[i] = RoundEven(centred[i]);
    }
    if (offsetBinary) {
        centred[1] = -centred[1];
        centred[2] = -centred[2];
        m.CentredRounded[1] = -m.CentredRounded[1];
        m.CentredRounded[2] = -m.CentredRounded[2];
    }

    const long double d = s.Position.On
        ? FieldPositionFactor(s.Position, tilt.SequenceStartDays, conversion.Clock.Elapsed)
        : 1.0L;
    const long double nU = k[0] * centred[0];
    const long double nV = k[1] * centred[1];
    long double nW = 0;
    long double cW = centred[2];
    if (hasW) {
        nW = k[2] * centred[2];
    } else {
        // The missing component comes from the field magnitude d: with nU 0.6, nV 0 and d 1, nW is
        // 0.8; the absolute value keeps a sum just above d from giving a NaN.
        nW = std::sqrt(std::fabs(d - (nU * nU + nV * nV)));
        // The sign comes from the Z angle left by ConvertAcceleration3D.
        if (tilt.Acceleration.Math.Angle[2] < -15)
            nW = -nW;
        // The record has no W count; its rows show the one the field implies.
        cW = nW / k[0];
        m.CentredRounded[2] = RoundEven(cW);
    }
    // The count magnitude uses the implied W count when the record has none.
    m.CountMagnitude = RoundEven(std::sqrt(centred[0] * centred[0] + centred[1] * centred[1] + cW * cW));
    const long double total = std::sqrt(nU * nU + nV * nV + nW * nW);
    m.MilliTotal = RoundEven(1000 * total);
    m.MilliN = {RoundEven(1000 * nU), RoundEven(1000 * nV), RoundEven(1000 * nW)};

    // Field values in nT.
    const std::array<long double, 3> n{nU, nV, nW};
    // There are three scalings: a temperature-capable recorder with W uses its own field
    // reference, the geomagnetic one its calibration polynomials, and all others the
    // FieldReference constant; the user's new reference replaces either reference when chosen.
    if (hasW && tilt.TemperatureCapability) {
        const long double scale = s.UseNewFieldReference ? s.NewFieldReference : tilt.RecorderField;
        for (std::size_t i = 0; i < 3; ++i)
            m.Field[i] = n[i] * d * scale;
        m.TotalField = total * d * scale;
    } else if (geoMagnetic) {
        const std::array<const TCoefficientSet *, 3> sets{&core.Calibration.GeoMagU, &core.Calibration.GeoMagV,
                                                          &core.Calibration.GeoMagW};
        for (std::size_t i = 0; i < 3; ++i) {
            // These counts are regulated against axis reference 2 rather than 1, and feed the
            // polynomials whether or not temperature correction is on.
            const std::uint16_t count = RegulateMagneticAxis(m.Counts[i], regulation.Sets[i], temperature,
                                                             regulation.AxisReference[2], keepRaw);
            m.Field[i] = CalcPolynomial(*sets[i], 5, count);
        }
        m.TotalField = std::sqrt(m.Field[0] * m.Field[0] + m.Field[1] * m.Field[1] + m.Field[2] * m.Field[2]);
    } else {
        const long double scale = s.UseNewFieldReference ? s.NewFieldReference : FieldReference;
        for (std::size_t i = 0; i < 3; ++i)
            m.Field[i] = n[i] * d * scale;
        m.TotalField = total * d * scale;
    }
    for (std::size_t i = 0; i < 3; ++i)
        m.FieldText[i] = ValueText(tilt, m.Field[i], 0);
    m.FieldText[3] = ValueText(tilt, m.TotalField, 0);

    // Tilt compensation by the acceleration sensor's pitch and roll.
    long double x = nU;
    long double y = nV;
    const long double pitchDegrees = tilt.Acceleration.Math.Angle[0];
    const long double rollDegrees = tilt.Acceleration.Math.Angle[1];
    // The rotation projects the normalised field onto the horizontal plane; pitch and roll both
    // change sign when nW is negative.
    if (s.TiltCompensation) {
        long double p = pitchDegrees * std::numbers::pi_v<long double> / 180;
        long double r = rollDegrees * std::numbers::pi_v<long double> / 180;
        if (nW < 0) {
            p = -p;
            r = -r;
        }
        x = nW * std::cos(r) * std::sin(p) + nU * std::cos(p) - nV * std::sin(p) * std::sin(r);
        y = nV * std::cos(r) - nW * std::sin(r);
    }
    m.MilliNTilted = {RoundEven(1000 * x), RoundEven(1000 * y)};
    const long double h = std::sqrt(x * x + y * y);
    m.MilliH = RoundEven(1000 * h);
    // Inclination is the acos of horizontal over total: h/total 0.5 gives 60°; a zero total, or a
    // ratio at or above 1, gives 0 instead of a domain error.
    m.Inclination = total != 0 && h / total < 1 ? RoundEven(Degrees(std::acos(h / total))) : 0;
    // The sign flips only when the accelerometer's rounded Z is not negative while nW is.
    if (tilt.Acceleration.CentredRounded[2] >= 0 && nW < 0)
        m.Inclination = -m.Inclination;

    // The sign of nW chooses between HeadingUp and HeadingDown.
    std::int64_t heading = RoundEven(nW >= 0 ? HeadingUp(x, y) : HeadingDown(x, y));
    if (applied.CompassOffset)
        heading = WithHeadingOffset(heading, s.HeadingOffset);
    const bool haveLast = tilt.PreviousHeading >= 0;
    // Holding the last heading needs tilt compensation, a magnetic type and a stored heading;
    // steep means pitch or roll beyond 45°, shaken means an acceleration outside 0.8..1.2 times
    // LocalGravity.
    if (s.TiltCompensation && MagneticTypes[tilt.Type] && haveLast) {
        const bool steep = std::fabs(pitchDegrees) > 45 || std::fabs(rollDegrees) > 45;
        const long double g = tilt.Acceleration.Acceleration;
        const bool shaken = g > 1.2L * LocalGravity || g < 0.8L * LocalGravity;
        if ((s.LastHeadingAbove45 && steep) || (s.LastHeadingOutsideG && shaken))
            heading = tilt.PreviousHeading;
    }
    // A PreviousHeading below 0 means none is stored yet, so only the first heading is stored
    // here; later ones are snapped against it with the compass boundary width.
    if (haveLast)
        heading = SnapHeadingNorth(heading, s.CompassBoundary, tilt.PreviousHeading);
    else
        tilt.PreviousHeading = heading;
    m.Heading = heading;
    HeadingTexts(m);
}

} // namespace pelagon
