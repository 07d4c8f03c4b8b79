#include "conversion/reconversion/angle_definition_states.h"

#include "conversion/state/conversion_state.h"
#include "core/model/type_families.h"
#include "core/state/core_state.h"
#include "link/decoding/rid_ranges.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pelagon {

namespace {

TLoggerType CurrentType()
{
    return Core().CurrentLogger.GetLoggerType();
}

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
    if (CurrentType() == TesselCompassNr)
        return CalibrationLimits(rid.XMid, rid.YMid, rid.ZMid);
    return CalibrationLimits(rid.UMid, rid.VMid, rid.WMid);
}

// Spins hold 1..most; limits outside are shown at the nearest end.
TAxisLimits Clamped(const TAxisLimits &limits, int most)
{
    TAxisLimits clamped{};
    for (std::size_t i = 0; i < limits.size(); ++i)
        clamped[i] = std::int16_t(std::clamp<int>(limits[i], 1, most));
    return clamped;
}

// Keeps the axes the dialog does not show as they were.
TAxisLimits Merged(const TAxisLimits &shown, const TAxisLimits &stored, std::size_t axes)
{
    TAxisLimits merged = stored;
    for (std::size_t i = 0; i < 2 * axes; ++i)
        merged[i] = shown[i];
    return merged;
}

} // namespace

void TAngleOffsetState::Load(long double degrees, long double scale)
{
    Value = std::int32_t(std::fabs(std::trunc(degrees * scale)));
    Subtract = degrees < 0;
}

long double TAngleOffsetState::Degrees(long double scale) const
{
    const long double degrees = static_cast<long double>(Value) / scale;
    return Subtract ? -degrees : degrees;
}

void TD3DRFormState::Load()
{
    const TReconversionSettings &r = Conversion().Recon;
    NoTemperatureCorrectionShown = Core().DebugMode;
    if (NoTemperatureCorrectionShown)
        NoTemperatureCorrection = r.NoAngleTemperatureCorrection;
    NoOffset = !r.TiltOffsetOn;
    Offsets[0].Load(r.XAdjust, 1000);
    Offsets[1].Load(r.YAdjust, 1000);
    Offsets[2].Load(r.ZAdjust, 1000);
    AtRetrieve = r.TiltOffsetAtRetrieve;
}

void TD3DRFormState::Store()
{
    TReconversionSettings &r = Conversion().Recon;
    if (NoTemperatureCorrectionShown)
        r.NoAngleTemperatureCorrection = NoTemperatureCorrection;
    if (NoOffset) {
        r.TiltOffsetOn = false;
        r.TiltOffsetAtRetrieve = false;
        return;
    }
    r.TiltOffsetOn = true;
    r.TiltOffsetAtRetrieve = AtRetrieve;
    r.XAdjust = Offsets[0].Degrees(1000);
    r.YAdjust = Offsets[1].Degrees(1000);
    r.ZAdjust = Offsets[2].Degrees(1000);
}

void TD2DRFormState::Load()
{
    const TReconversionSettings &r = Conversion().Recon;
    PitchRoll = PitchRollTypes[CurrentType()];
    Caption = PitchRoll ? QStringLiteral("Pitch & Roll Reconvert Definition")
                        : QStringLiteral("Compass Reconvert Definition");
    FirstGroupCaption = PitchRoll ? QStringLiteral("Pitch") : QStringLiteral("Compass heading angle");
    SecondGroupShown = PitchRoll;
    NoOffset = !r.CompassOffsetOn;
    Offsets[0].Load(r.XAdjust, 1000);
    Offsets[1].Load(r.YAdjust, 1000);
    OffsetAtRetrieve = r.CompassOffsetAtRetrieve;
    NoRange = !r.TiltRangeOn;
    RangeAtRetrieve = r.TiltRangeAtRetrieve;
    if (r.TiltRangeOn)
        LastDefinedValues();
    else
        CalibrationValues();
}

void TD2DRFormState::LastDefinedValues()
{
    Range.Fill(Clamped(Conversion().Recon.TiltRange, MaxRange));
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
    TReconversionSettings &r = Conversion().Recon;
    if (NoOffset) {
        r.CompassOffsetOn = false;
        r.CompassOffsetAtRetrieve = false;
    } else {
        r.CompassOffsetOn = true;
        r.CompassOffsetAtRetrieve = OffsetAtRetrieve;
        r.XAdjust = Offsets[0].Degrees(1000);
        r.YAdjust = Offsets[1].Degrees(1000);
    }
    if (NoRange) {
        r.TiltRangeOn = false;
        r.TiltRangeAtRetrieve = false;
    } else {
        r.TiltRangeOn = true;
        r.TiltRangeAtRetrieve = RangeAtRetrieve;
        r.TiltRange = Merged(Range.Limits, r.TiltRange, 2);
        r.TiltCentres = AxisCentres(r.TiltRange);
    }
}

void TTiltFormState::Load()
{
    const TReconversionSettings &r = Conversion().Recon;
    BoundaryRoundOff = std::clamp<int>(r.TiltBoundaryRoundOff, 0, 45);
    NoOffset = !r.TiltOffsetOn;
    Offsets[0].Load(r.XAdjust, 1000);
    Offsets[1].Load(r.YAdjust, 1000);
    Offsets[2].Load(r.ZAdjust, 1000);
    OffsetAtRetrieve = r.TiltOffsetAtRetrieve;
    NoRange = !r.TiltRangeOn;
    RangeAtRetrieve = r.TiltRangeAtRetrieve;
    if (r.TiltRangeOn)
        LastDefinedValues();
    else
        CalibrationValues();
    Use90SumCorrection = r.Use90SumCorrection;
}

void TTiltFormState::LastDefinedValues()
{
    Range.Fill(Clamped(Conversion().Recon.TiltRange, MaxRange));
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
    TReconversionSettings &r = Conversion().Recon;
    r.TiltBoundaryRoundOff = std::uint16_t(std::clamp(BoundaryRoundOff, 0, 45));
    if (NoOffset) {
        r.TiltOffsetOn = false;
        r.TiltOffsetAtRetrieve = false;
    } else {
        r.TiltOffsetOn = true;
        r.TiltOffsetAtRetrieve = OffsetAtRetrieve;
        r.XAdjust = Offsets[0].Degrees(1000);
        r.YAdjust = Offsets[1].Degrees(1000);
        r.ZAdjust = Offsets[2].Degrees(1000);
    }
    if (NoRange) {
        r.TiltRangeOn = false;
        r.TiltRangeAtRetrieve = false;
    } else {
        r.TiltRangeOn = true;
        r.TiltRangeAtRetrieve = RangeAtRetrieve;
        r.TiltRange = Range.Limits;
        r.TiltCentres = AxisCentres(r.TiltRange);
    }
    r.Use90SumCorrection = Use90SumCorrection;
}

void TDCompassFormState::Load()
{
    const TReconversionSettings &r = Conversion().Recon;
    const CoreState &core = Core();
    const TLoggerType type = CurrentType();
    BoundaryRoundOff = std::clamp<int>(r.CompassBoundaryRoundOff, 0, 45);
    TiltFamily = TiltTypes[type];
    MaxRange = TiltFamily ? 32767 : 4095;
    ULabel = TiltFamily ? QStringLiteral("U: (1-32767)") : QStringLiteral("X: (1-4095)");
    VLabel = TiltFamily ? QStringLiteral("V: (1-32767)") : QStringLiteral("Y: (1-4095)");
    UseTiltForCompass = r.UseTiltForCompass;
    LastHeadingOnSteepTilt = r.LastHeadingOnSteepTilt;
    LastHeadingOnAcceleration = r.LastHeadingOnAcceleration;
    NoOffset = !r.CompassOffsetOn;
    Heading.Load(TiltFamily ? r.MagneticAdjust : r.XAdjust, 1);
    OffsetAtRetrieve = r.CompassOffsetAtRetrieve;
    NoRange = !r.CompassRangeOn;
    RangeAtRetrieve = r.CompassRangeAtRetrieve;
    WShown = MagneticTypes[type];
    if (r.CompassRangeOn)
        LastDefinedValues();
    else
        CalibrationValues();
    PositionShown = type == TesselCompassNr && core.CurrentLogger.FirmwareVersion >= 2;
    PositionCorrectionOn = r.PositionCorrectionOn;
    PositionPitch = std::clamp<int>(r.PositionPitch, -90, 90);
    PositionRoll = std::clamp<int>(r.PositionRoll, -90, 90);
}

void TDCompassFormState::LastDefinedValues()
{
    Range.Fill(Clamped(Conversion().Recon.CompassRange, MaxRange));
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
    TReconversionSettings &r = Conversion().Recon;
    r.CompassBoundaryRoundOff = std::uint16_t(std::clamp(BoundaryRoundOff, 0, 45));
    if (NoOffset) {
        r.CompassOffsetOn = false;
        r.CompassOffsetAtRetrieve = false;
    } else {
        r.CompassOffsetOn = true;
        r.CompassOffsetAtRetrieve = OffsetAtRetrieve;
        // The tilt family shows the magnetic heading offset; what is entered
        // goes back to the offset that was shown.
        (TiltFamily ? r.MagneticAdjust : r.XAdjust) = Heading.Degrees(1);
    }
    if (NoRange) {
        r.CompassRangeOn = false;
        r.CompassRangeAtRetrieve = false;
    } else {
        r.CompassRangeOn = true;
        r.CompassRangeAtRetrieve = RangeAtRetrieve;
        r.CompassRange = Merged(Range.Limits, r.CompassRange, WShown ? 3 : 2);
        r.CompassCentres = AxisCentres(r.CompassRange);
    }
    if (TiltFamily) {
        r.UseTiltForCompass = UseTiltForCompass;
        r.LastHeadingOnSteepTilt = LastHeadingOnSteepTilt;
        r.LastHeadingOnAcceleration = LastHeadingOnAcceleration;
    }
    if (PositionShown) {
        r.PositionCorrectionOn = PositionCorrectionOn;
        r.PositionPitch = std::int16_t(std::clamp(PositionPitch, -90, 90));
        r.PositionRoll = std::int16_t(std::clamp(PositionRoll, -90, 90));
    }
}

long double NormalGravity(long double latitudeDegrees)
{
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
    Position = Conversion().Recon.Magnetic;
    LocationShown = type != TesselGeoMagNr;
    MagneticShown = type == TesselMagneticNr;
    PositionCaption = type == TesselCompTiltNr
                          ? QStringLiteral("Use Position to correct/improve Magnetic Field calculations")
                          : QStringLiteral("Use Position to correct absolute magnetic field vector F(nT)");
    TemperatureCorrectionShown = (type == TesselMagneticNr && core.BmdOutputEnabled) || type == TesselGeoMagNr;
    RecorderReferenceText = QStringLiteral("Recorder value:") + QString::number(core.MagneticRegulation.ReferenceWord);
}

namespace {

long double Latitude(const std::array<int, 3> &dms)
{
    return dms[0] + dms[1] / 60.0L + dms[2] / 3600.0L;
}

long double Seconds(TDateTime date, int hour, int minute)
{
    const long double days = std::trunc(static_cast<long double>(date.value)) +
                             static_cast<long double>(EncodeTime(std::clamp(hour, 0, 23), std::clamp(minute, 0, 59), 0, 0).value);
    return days * 86400.0L;
}

} // namespace

void TPosFormState::Store()
{
    TMagneticPosition &stored = Conversion().Recon.Magnetic;
    TMagneticPosition p = Position;
    const long double start = Seconds(p.DeploymentDate, p.DeploymentHour, p.DeploymentMinute);
    const long double end = Seconds(p.RetrievalDate, p.RetrievalHour, p.RetrievalMinute);
    const long double elapsed = end - start;
    const long double gStart = NormalGravity(Latitude(p.DeploymentLatitude));
    const long double gEnd = NormalGravity(Latitude(p.RetrievalLatitude));
    p.Gravity = gStart;
    p.GravityRate = elapsed == 0 ? 0 : (gEnd - gStart) / elapsed;
    p.RateStart = start;
    if (CurrentType() != TesselTiltNr) {
        p.Field = p.DeploymentField;
        p.FieldRate = elapsed == 0 ? 0 : (p.RetrievalField - p.DeploymentField) / elapsed;
    } else {
        p.Field = stored.Field;
        p.FieldRate = stored.FieldRate;
    }
    if (!TemperatureCorrectionShown)
        p.TemperatureCorrection = stored.TemperatureCorrection;
    if (!p.UserReferenceOn)
        p.UserReference = stored.UserReference;
    stored = p;
}

} // namespace pelagon
