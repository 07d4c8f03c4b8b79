/*
 * Backs the angle and magnetic-field reconversion dialogs with plain state. Each Load reads
 * Conversion().Angles, the Recon flags and the current logger type into the fields a form shows,
 * and each Store writes the edited fields back. Offsets travel through TAngleOffsetState as a
 * magnitude at a fixed scale plus a sign, so Load and Store must use the same scale. Raw axis
 * ranges travel through Clamped and StoreRange, so they must use the same axis count. Range spins
 * are filled from the last defined range, the calibration midpoints or the last statistics, each
 * clamped to the form's MaxRange. The position form turns the deployment and retrieval sites into
 * a gravity value and a per-second rate.
 */
#include "conversion/reconversion/angle_definition_states.h"

#include "conversion/state/conversion_state.h"
#include "core/images/rid_ranges.h"
#include "core/model/type_families.h"
#include "core/state/core_state.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pelagon {

namespace {

// The logger type that the tables and type checks below are indexed by, read afresh on each call
// from the current logger.
TLoggerType CurrentType()
{
    return Core().CurrentLogger.GetLoggerType();
}

// Packs the Low and High of a, then b, then c into the six limits, narrowing each to 16 bits.
TAxisLimits CalibrationLimits(const TAxisMidpoint &a, const TAxisMidpoint &b, const TAxisMidpoint &c)
{
    return {std::int16_t(a.Low), std::int16_t(a.High), std::int16_t(b.Low),
            std::int16_t(b.High), std::int16_t(c.Low), std::int16_t(c.High)};
}

TAxisLimits TiltCalibrationLimits()
{
    const TRidDecoding &rid = RidDecoding();
    return CalibrationLimits(rid.XMid, rid.YMid, rid.ZMid);
}

TAxisLimits CompassCalibrationLimits()
{
    const TRidDecoding &rid = RidDecoding();
    // A TesselCompassNr takes its compass limits from the X, Y, Z midpoints; every other type
    // takes them from U, V, W.
    if (CurrentType() == TesselCompassNr)
        return CalibrationLimits(rid.XMid, rid.YMid, rid.ZMid);
    return CalibrationLimits(rid.UMid, rid.VMid, rid.WMid);
}

// Spins hold 1..most; limits outside are shown at the nearest end.
TAxisLimits Clamped(const TAxisLimits &limits, int most)
{
    TAxisLimits clamped{};
    // With most 4095, a limit of 0 shows as 1, 5000 shows as 4095, and 300 stays 300.
    for (std::size_t i = 0; i < limits.size(); ++i)
        clamped[i] = std::int16_t(std::clamp<int>(limits[i], 1, most));
    return clamped;
}

// An offset's switch and its flag; true when the offset is on, so the
// entered values are stored. Switched off, the values stay for next time.
bool StoreOffsetSwitch(bool noOffset, bool atRetrieve, bool &on, bool &onAtRetrieve)
{
    on = !noOffset;
    // The at-retrieve flag can only be on while the offset is on: noOffset true gives both false,
    // whatever atRetrieve says.
    onAtRetrieve = on && atRetrieve;
    return on;
}

// A new range switched on takes the shown axes and keeps the others as they
// were; switched off, its flag goes off too.
void StoreRange(bool noRange, bool atRetrieve, const TAxisLimits &shown, std::size_t axes, bool &on,
                std::array<TAxisRange, 3> &ranges, bool &onAtRetrieve)
{
    on = !noRange;
    onAtRetrieve = !noRange && atRetrieve;
    if (noRange)
        return;
    const std::array<TAxisRange, 3> entered = AxisRanges(shown);
    // Only the first axes entries are replaced. With axes 2, the stored third range keeps its old
    // value even though Limits holds all six numbers.
    for (std::size_t i = 0; i < axes; ++i)
        ranges[i] = entered[i];
}

} // namespace

// With scale 1000, -1.2345° gives trunc(-1234.5) = -1234, so Value is 1234 and Subtract is true.
// Any fraction below 1/scale is dropped.
void TAngleOffsetState::Load(long double degrees, long double scale)
{
    Value = std::int32_t(std::fabs(std::trunc(degrees * scale)));
    Subtract = degrees < 0;
}

// Inverse of Load at the same scale: Value 1234 with Subtract gives -1.234°.
long double TAngleOffsetState::Degrees(long double scale) const
{
    const long double degrees = static_cast<long double>(Value) / scale;
    return Subtract ? -degrees : degrees;
}

void TD3DRFormState::Load()
{
    const TAngleSettings &a = Conversion().Angles;
    // The raw-angle switch is loaded only in debug mode; otherwise NoTemperatureCorrection keeps
    // its default, and Store leaves RawAngles alone.
    NoTemperatureCorrectionShown = Core().DebugMode;
    if (NoTemperatureCorrectionShown)
        NoTemperatureCorrection = a.RawAngles;
    NoOffset = !a.AngleOffsetOn;
    for (std::size_t i = 0; i < 3; ++i)
        Offsets[i].Load(a.Offset[i], 1000);
    AtRetrieve = Conversion().Recon.TiltOffsetAtRetrieve;
}

void TD3DRFormState::Store()
{
    ConversionState &conversion = Conversion();
    TAngleSettings &a = conversion.Angles;
    if (NoTemperatureCorrectionShown)
        a.RawAngles = NoTemperatureCorrection;
    // Offsets are written only while the offset is on, so switching it off keeps the stored
    // degrees.
    if (StoreOffsetSwitch(NoOffset, AtRetrieve, a.AngleOffsetOn, conversion.Recon.TiltOffsetAtRetrieve))
        for (std::size_t i = 0; i < 3; ++i)
            a.Offset[i] = Offsets[i].Degrees(1000);
}

void TD2DRFormState::Load()
{
    const ConversionState &conversion = Conversion();
    const TAngleSettings &a = conversion.Angles;
    // The PitchRoll table entry for the logger type picks the captions and whether the second
    // offset group shows. Only offsets 0 and 1 are edited, under the compass offset switch.
    PitchRoll = PitchRollTypes[CurrentType()];
    Caption = PitchRoll ? QStringLiteral("Pitch & Roll Reconvert Definition")
                        : QStringLiteral("Compass Reconvert Definition");
    FirstGroupCaption = PitchRoll ? QStringLiteral("Pitch") : QStringLiteral("Compass heading angle");
    SecondGroupShown = PitchRoll;
    NoOffset = !a.CompassOffsetOn;
    Offsets[0].Load(a.Offset[0], 1000);
    Offsets[1].Load(a.Offset[1], 1000);
    OffsetAtRetrieve = conversion.Recon.CompassOffsetAtRetrieve;
    NoRange = !a.TiltNewOrigin;
    RangeAtRetrieve = conversion.Recon.TiltRangeAtRetrieve;
    // With a stored new origin the spins show the saved tilt range; otherwise they show the
    // calibration midpoints. Both are clamped to 4095.
    if (a.TiltNewOrigin)
        LastDefinedValues();
    else
        CalibrationValues();
}

void TD2DRFormState::LastDefinedValues()
{
    Range.Fill(Clamped(AxisLimits(Conversion().Angles.TiltRange), MaxRange));
}

void TD2DRFormState::CalibrationValues()
{
    Range.Fill(Clamped(TiltCalibrationLimits(), MaxRange));
}

void TD2DRFormState::LastStatisticValues()
{
    Range.Fill(Clamped(Conversion().Recon.StatisticsXYZ, MaxRange));
}

void TD2DRFormState::Store()
{
    ConversionState &conversion = Conversion();
    TAngleSettings &a = conversion.Angles;
    if (StoreOffsetSwitch(NoOffset, OffsetAtRetrieve, a.CompassOffsetOn, conversion.Recon.CompassOffsetAtRetrieve)) {
        a.Offset[0] = Offsets[0].Degrees(1000);
        a.Offset[1] = Offsets[1].Degrees(1000);
    }
    // Two axes: only the X and Y entries of TiltRange change.
    StoreRange(NoRange, RangeAtRetrieve, Range.Limits, 2, a.TiltNewOrigin, a.TiltRange,
               conversion.Recon.TiltRangeAtRetrieve);
}

void TTiltFormState::Load()
{
    const ConversionState &conversion = Conversion();
    const TAngleSettings &a = conversion.Angles;
    // A stored boundary outside 0..45 shows at the nearer end. Store clamps again, so after Store
    // TiltBoundary lies in 0..45.
    BoundaryRoundOff = std::clamp(a.TiltBoundary, 0, 45);
    NoOffset = !a.AngleOffsetOn;
    for (std::size_t i = 0; i < 3; ++i)
        Offsets[i].Load(a.Offset[i], 1000);
    OffsetAtRetrieve = conversion.Recon.TiltOffsetAtRetrieve;
    NoRange = !a.TiltNewOrigin;
    RangeAtRetrieve = conversion.Recon.TiltRangeAtRetrieve;
    if (a.TiltNewOrigin)
        LastDefinedValues();
    else
        CalibrationValues();
    Use90SumCorrection = a.SumCorrection;
}

void TTiltFormState::LastDefinedValues()
{
    Range.Fill(Clamped(AxisLimits(Conversion().Angles.TiltRange), MaxRange));
}

void TTiltFormState::CalibrationValues()
{
    Range.Fill(Clamped(TiltCalibrationLimits(), MaxRange));
}

void TTiltFormState::LastStatisticValues()
{
    Range.Fill(Clamped(Conversion().Recon.StatisticsXYZ, MaxRange));
}

void TTiltFormState::Store()
{
    ConversionState &conversion = Conversion();
    TAngleSettings &a = conversion.Angles;
    a.TiltBoundary = std::clamp(BoundaryRoundOff, 0, 45);
    if (StoreOffsetSwitch(NoOffset, OffsetAtRetrieve, a.AngleOffsetOn, conversion.Recon.TiltOffsetAtRetrieve))
        for (std::size_t i = 0; i < 3; ++i)
            a.Offset[i] = Offsets[i].Degrees(1000);
    // All three axes are taken from the spins.
    StoreRange(NoRange, RangeAtRetrieve, Range.Limits, 3, a.TiltNewOrigin, a.TiltRange,
               conversion.Recon.TiltRangeAtRetrieve);
    a.SumCorrection = Use90SumCorrection;
}

void TDCompassFormState::Load()
{
    const ConversionState &conversion = Conversion();
    const TAngleSettings &a = conversion.Angles;
    const CoreState &core = Core();
    const TLoggerType type = CurrentType();
    BoundaryRoundOff = std::clamp(a.CompassBoundary, 0, 45);
    TiltFamily = TiltTypes[type];
    // MaxRange must be set here, before LastDefinedValues or CalibrationValues below, because
    // Clamped reads it. A tilt-family logger allows up to 32767, any other type up to 4095.
    MaxRange = TiltFamily ? 32767 : 4095;
    ULabel = TiltFamily ? QStringLiteral("U: (1-32767)") : QStringLiteral("X: (1-4095)");
    VLabel = TiltFamily ? QStringLiteral("V: (1-32767)") : QStringLiteral("Y: (1-4095)");
    UseTiltForCompass = a.TiltCompensation;
    LastHeadingOnSteepTilt = a.LastHeadingAbove45;
    LastHeadingOnAcceleration = a.LastHeadingOutsideG;
    NoOffset = !a.CompassOffsetOn;
    // Scale 1 keeps the heading offset in whole degrees. A tilt-family logger edits HeadingOffset;
    // any other type edits Offset[0], which the angle forms also edit.
    Heading.Load(TiltFamily ? a.HeadingOffset : a.Offset[0], 1);
    OffsetAtRetrieve = conversion.Recon.CompassOffsetAtRetrieve;
    NoRange = !a.CompassNewOrigin;
    RangeAtRetrieve = conversion.Recon.CompassRangeAtRetrieve;
    // W is shown, and later stored, only for magnetic types; other types use two axes.
    WShown = MagneticTypes[type];
    if (a.CompassNewOrigin)
        LastDefinedValues();
    else
        CalibrationValues();
    // The position correction shows only on a TesselCompassNr with firmware version 2 or later.
    // Its pitch and roll are clamped to ±90 on both load and store.
    PositionShown = type == TesselCompassNr && core.CurrentLogger.FirmwareVersion >= 2;
    PositionCorrectionOn = a.CompassPositionOn;
    PositionPitch = std::clamp(a.CompassPitch, -90, 90);
    PositionRoll = std::clamp(a.CompassRoll, -90, 90);
}

void TDCompassFormState::LastDefinedValues()
{
    Range.Fill(Clamped(AxisLimits(Conversion().Angles.CompassRange), MaxRange));
}

void TDCompassFormState::CalibrationValues()
{
    Range.Fill(Clamped(CompassCalibrationLimits(), MaxRange));
}

void TDCompassFormState::LastStatisticValues()
{
    Range.Fill(Clamped(Conversion().Recon.StatisticsUVW, MaxRange));
}

void TDCompassFormState::Store()
{
    ConversionState &conversion = Conversion();
    TAngleSettings &a = conversion.Angles;
    a.CompassBoundary = std::clamp(BoundaryRoundOff, 0, 45);
    // The tilt family shows the magnetic heading offset; what is entered
    // goes back to the offset that was shown.
    if (StoreOffsetSwitch(NoOffset, OffsetAtRetrieve, a.CompassOffsetOn, conversion.Recon.CompassOffsetAtRetrieve))
        (TiltFamily ? a.HeadingOffset : a.Offset[0]) = Heading.Degrees(1);
    // The number of axes stored follows WShown: three with W, otherwise only U and V.
    StoreRange(NoRange, RangeAtRetrieve, Range.Limits, WShown ? 3 : 2, a.CompassNewOrigin, a.CompassRange,
               conversion.Recon.CompassRangeAtRetrieve);
    // These switches are written only for a tilt-family logger, so for other types the stored
    // values stay as they were.
    if (TiltFamily) {
        a.TiltCompensation = UseTiltForCompass;
        a.LastHeadingAbove45 = LastHeadingOnSteepTilt;
        a.LastHeadingOutsideG = LastHeadingOnAcceleration;
    }
    // Position settings are written only when Load showed them.
    if (PositionShown) {
        a.CompassPositionOn = PositionCorrectionOn;
        a.CompassPitch = std::clamp(PositionPitch, -90, 90);
        a.CompassRoll = std::clamp(PositionRoll, -90, 90);
    }
}

long double NormalGravity(long double latitudeDegrees)
{
    // Only sin² of the latitude enters, so +φ and -φ give the same g. At 0° s2 is 0 and the result
    // is 9.7803267714; at 90° it comes to about 9.832, the upper margin the pressure dialog
    // accepts for a user g.
    const long double phi = latitudeDegrees * std::numbers::pi_v<long double> / 180.0L;
    const long double s2 = std::sin(phi) * std::sin(phi);
    return 9.7803267714L * (1.0L + 0.00193185138639L * s2) / std::sqrt(1.0L - 0.00669437999013L * s2);
}

bool TPosFormState::Applies()
{
    const TLoggerType type = CurrentType();
    return type == TesselCompTiltNr || type == TesselMagneticNr || type == TesselGeoMagNr;
}

void TPosFormState::Load()
{
    const CoreState &core = Core();
    const TLoggerType type = CurrentType();
    const TAngleSettings &a = Conversion().Angles;
    Sites = a.Sites;
    UsePosition = a.Position.On;
    TemperatureCorrection = a.MagneticTemperatureCorrection;
    UserReferenceOn = a.UseNewFieldReference;
    UserReference = a.NewFieldReference;
    // The location fields are hidden for TesselGeoMagNr, and the magnetic fields show only for
    // TesselMagneticNr.
    LocationShown = type != TesselGeoMagNr;
    MagneticShown = type == TesselMagneticNr;
    PositionCaption = type == TesselCompTiltNr
                          ? QStringLiteral("Use Position to correct/improve Magnetic Field calculations")
                          : QStringLiteral("Use Position to correct absolute magnetic field vector F(nT)");
    // The temperature correction shows for TesselGeoMagNr, or for TesselMagneticNr when BMD output
    // is enabled.
    TemperatureCorrectionShown = (type == TesselMagneticNr && core.BmdOutputEnabled) || type == TesselGeoMagNr;
    // The recorder's own reference word is shown beside the user reference; Store writes the user
    // reference only when it is switched on.
    RecorderReferenceText = QStringLiteral("Recorder value:") + QString::number(core.MagneticRegulation.ReferenceWord);
}

namespace {

// Degrees, minutes and seconds summed: 52, 30, 0 gives 52.5.
long double Latitude(const std::array<int, 3> &dms)
{
    return dms[0] + dms[1] / 60.0L + dms[2] / 3600.0L;
}

// Adds the whole days of the date to the time of day from EncodeTime, then scales the total by
// 86400. Hour and minute are first clamped to 0..23 and 0..59, so a stray spin value cannot push
// into the next day.
long double Seconds(TDateTime date, int hour, int minute)
{
    const long double days = std::trunc(static_cast<long double>(date.value)) +
                             static_cast<long double>(EncodeTime(std::clamp(hour, 0, 23), std::clamp(minute, 0, 59), 0, 0).value);
    return days * 86400.0L;
}

} // namespace

void TPosFormState::Store()
{
    TAngleSettings &a = Conversion().Angles;
    const TDeploymentSites &p = Sites;
    const long double start = Seconds(p.DeploymentDate, p.DeploymentHour, p.DeploymentMinute);
    const long double end = Seconds(p.RetrievalDate, p.RetrievalHour, p.RetrievalMinute);
    const long double elapsed = end - start;
    const long double gStart = NormalGravity(Latitude(p.DeploymentLatitude));
    const long double gEnd = NormalGravity(Latitude(p.RetrievalLatitude));
    a.Sites = p;
    TPositionCorrection &c = a.Position;
    c.Gravity = gStart;
    // Gravity is linear in time from the deployment site. With gStart 9.81, gEnd 9.82 and one day
    // elapsed, the rate is 0.01 / 86400 ≈ 1.16e-7 per second. Zero elapsed time gives rate 0
    // instead of dividing by zero.
    c.GravityRate = elapsed == 0 ? 0 : (gEnd - gStart) / elapsed;
    c.GravityStart = start;
    // For any type but TesselTiltNr, the field start, value and rate are written over the same
    // elapsed span, so field and gravity share one time base.
    if (CurrentType() != TesselTiltNr) {
        c.FieldStart = start;
        c.Field = p.DeploymentField;
        c.FieldRate = elapsed == 0 ? 0 : (p.RetrievalField - p.DeploymentField) / elapsed;
    }
    c.On = UsePosition;
    // Written back only when Load showed the switch.
    if (TemperatureCorrectionShown)
        a.MagneticTemperatureCorrection = TemperatureCorrection;
    a.UseNewFieldReference = UserReferenceOn;
    if (UserReferenceOn)
        a.NewFieldReference = UserReference;
}

} // namespace pelagon
