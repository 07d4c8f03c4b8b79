/*
 * Builds the set of options one conversion applies, and hands its figures to the formulas.
 * AppliedOptionsFor gates each option by the channels the recorder type and variant measure
 * (MeasuredChannels). It takes the switch from either the reconversion dialogs or their
 * at-retrieval twins, as the road lambda picks. GpsAppliedOptionsFor starts from that set and
 * resets what the GPS conversion lacks. UseAppliedReferences and PrepareEstimationLines write the
 * shared TFormulaSettings that the sample formulas read, so both must run before a pass converts
 * samples.
 */
#include "conversion/formulas/conversion_options.h"

#include "conversion/formulas/util_conv.h"
#include "conversion/intervals/time_stepping.h"
#include "conversion/pass/record_kinds.h"
#include "conversion/state/conversion_state.h"
#include "core/calibration/pressure_units.h"
#include "core/model/type_families.h"
#include "core/model/type_tables.h"
#include "core/state/core_state.h"

namespace pelagon {

namespace {

// The channels the current recorder measures, as its variant leaves them.
struct TMeasuredChannels {
    // Each field is overwritten by MeasuredChannels from the type tables; these defaults apply to
    // a bare instance only.
    bool Temperature = true;
    bool Pressure = false;
    bool InnerTemperature = false;
    bool Light = false;
    bool Conductivity = false;
};

TMeasuredChannels MeasuredChannels()
{
    const CoreState &core = Core();
    const TCurrentLogger &logger = core.CurrentLogger;
    const TLoggerType type = logger.Model;
    TMeasuredChannels m;
    // A pressure-only variant loses temperature even when its type is in TemperatureTypes.
    m.Temperature = TemperatureTypes[type] && !logger.IsPressureOnlyVariant();
    m.Pressure = PressureTypes[type] && !logger.IsVariantWithoutPressure();
    m.InnerTemperature = InnerTemperatureTypes[type];
    m.Light = LightSensorTypes[type];
    m.Conductivity = ConductivityReportTypes[type];
    return m;
}

// The reference an offset's formula subtracts.
long double Reference(bool applied, double value)
{
    // An offset that is not applied carries 0, so the set never names a reference that was not
    // subtracted.
    return applied ? static_cast<long double>(value) : 0.0L;
}

// The resistance/voltage recorders' pressure formula has no temperature
// correction to switch off; its temperature dependence is the sensor's.
bool PaineRecorder()
{
    const CoreState &core = Core();
    const TCurrentLogger &logger = core.CurrentLogger;
    // This is Paine only when ChooseConversionKind, given the model, firmware, name suffix and T
    // variant, picks that kind.
    return ChooseConversionKind(logger.Model, logger.FirmwareVersion, core.ModelNameSuffixIndex,
                                logger.IsTVariant()) == TConversionKind::Paine;
}

} // namespace

TAppliedOptions AppliedOptionsFor(bool reconversion)
{
    const CoreState &core = Core();
    const ConversionState &conversion = Conversion();
    const TReconversionSettings &recon = conversion.Recon;
    const TFormulaSettings &f = conversion.Formulas;
    const TAngleSettings &angles = conversion.Angles;
    const TMeasuredChannels m = MeasuredChannels();
    // A reconversion takes the dialogs' switches; a retrieval their "use at
    // next data retrieval" twins, as they are now.
    const auto road = [reconversion](bool forReconversion, bool atRetrieval) {
        // A reconversion (true) takes the dialog's On; a retrieval takes AtRetrieve.
        return reconversion ? forReconversion : atRetrieval;
    };

    TAppliedOptions a;
    a.Reconversion = reconversion;

    // Each offset needs both the channel and its switch. A recorder without temperature never gets
    // TemperatureOffset, whatever the tick says.
    a.TemperatureOffset = m.Temperature && road(recon.TemperatureOffset.On, recon.TemperatureOffset.AtRetrieve);
    a.TemperatureReference = Reference(a.TemperatureOffset, recon.TemperatureOffset.Value);
    a.InnerTemperatureOffset =
        m.InnerTemperature && road(recon.InnerTemperatureOffset.On, recon.InnerTemperatureOffset.AtRetrieve);
    a.InnerTemperatureReference = Reference(a.InnerTemperatureOffset, recon.InnerTemperatureOffset.Value);
    a.PressureOffset = m.Pressure && road(recon.PressureOffset.On, recon.PressureOffset.AtRetrieve);
    a.PressureReference = Reference(a.PressureOffset, recon.PressureOffset.Value);
    a.LightOffset = m.Light && road(recon.LightOffset.On, recon.LightOffset.AtRetrieve);
    a.LightReference = Reference(a.LightOffset, recon.LightOffset.Value);
    // The conductivity offset uses the salinity switches. Its value and first measurement are
    // copied even when it is off.
    a.ConductivityOffset = m.Conductivity && road(recon.SalinityOffsetOn, recon.SalinityOffsetAtRetrieve);
    a.ConductivityOffsetValue = f.ConductivityOffset;
    a.ConductivityOffsetFirst = f.ConductivityOffsetFirst;

    a.TemperatureEstimation =
        m.Temperature && road(recon.TemperatureEstimation.On, recon.TemperatureEstimation.AtRetrieve);
    // The inner temperature has no switch of its own: it follows the temperature's estimation and
    // needs the channel too.
    a.InnerTemperatureEstimation = a.TemperatureEstimation && m.InnerTemperature;
    a.PressureEstimation = m.Pressure && road(recon.PressureEstimationOn, recon.PressureEstimationAtRetrieve);
    // In a reconversion, light estimation takes the light dialog's tick kept in the formula
    // settings.
    a.LightEstimation = m.Light && road(f.LightEstimationOn, recon.LightEstimationAtRetrieve);

    // User gravity applies only in a reconversion and only when it is positive. A stored 0 falls
    // back to StandardGravity even with the tick on.
    a.UserGravity = reconversion && f.UserGravityOn && f.UserGravity > 0;
    a.Gravity = a.UserGravity ? f.UserGravity : StandardGravity;
    // road(true, …) means a reconversion follows UseSWD alone, while a retrieval also needs
    // DensityAdjustAtRetrieve.
    a.SeawaterDensity = f.UseSWD && road(true, recon.DensityAdjustAtRetrieve);

    // Only a recorder that measures the water's temperature has one to fix.
    a.FixedTemperatureReference =
        reconversion && m.Pressure && m.Temperature && core.FixedTemperatureReference;
    a.FixedTemperatureReferenceValue = f.FixedTemperatureReferenceValue;
    // This applies only to a pressure recorder without temperature, the case the fixed reference
    // above excludes.
    a.PressureOnlyReference = m.Pressure && !m.Temperature && recon.TempCorPonly;
    a.PressureOnlyReferenceValue = recon.JustPTref;
    // The Paine formula is exempt, so the switch cannot be claimed for it.
    a.NoTemperatureCorrection = m.Pressure && core.NoTemperatureCorrection && !PaineRecorder();

    // The linear corrections read the core state's On flags directly, with no road, so both roads
    // apply them alike.
    a.PressureLinearCorrection = m.Pressure && core.PressureLinearCorrection.On;
    a.PressureLinearValue = core.PressureLinearCorrection.Value;
    a.PressureLinearSpanDays = core.PressureLinearCorrection.SpanDays;
    a.ConductivityLinearCorrection = m.Conductivity && core.ConductivityLinearCorrection.On;
    a.ConductivityLinearValue = core.ConductivityLinearCorrection.Value;
    a.ConductivityLinearSpanDays = core.ConductivityLinearCorrection.SpanDays;
    a.ConductivityLoadCorrection = m.Conductivity && f.LoadCorrectionOn;
    a.ConductivityLoadMeasured = f.LoadMeasured;
    a.ConductivityLoadReal = f.LoadReal;
    a.TimeCorrection = TimeCorrectionApplies();
    a.TimeCorrectionMinutes = core.TimeLinearCorrection.Minutes;
    a.TimeCorrectionSpanDays = core.TimeLinearCorrection.SpanDays;

    // The angle switches are not gated by MeasuredChannels; they follow only the road.
    a.AngleOffset = road(angles.AngleOffsetOn, recon.TiltOffsetAtRetrieve);
    a.CompassOffset = road(angles.CompassOffsetOn, recon.CompassOffsetAtRetrieve);
    a.TiltNewOrigin = road(angles.TiltNewOrigin, recon.TiltRangeAtRetrieve);
    a.CompassNewOrigin = road(angles.CompassNewOrigin, recon.CompassRangeAtRetrieve);

    a.TemperatureUnits = core.TemperatureUnits;
    a.PressureUnits = core.PressureUnits;
    a.SalinityUnits = core.SalinityUnits;
    return a;
}

TAppliedOptions GpsAppliedOptionsFor(bool reconversion)
{
    TAppliedOptions a = AppliedOptionsFor(reconversion);
    // A default-built set supplies each reset value, so the struct's initializers decide what "not
    // applied" is here.
    const TAppliedOptions none;
    a.InnerTemperatureOffset = none.InnerTemperatureOffset;
    a.InnerTemperatureReference = none.InnerTemperatureReference;
    a.LightOffset = none.LightOffset;
    a.LightReference = none.LightReference;
    a.ConductivityOffset = none.ConductivityOffset;
    a.TemperatureEstimation = none.TemperatureEstimation;
    a.InnerTemperatureEstimation = none.InnerTemperatureEstimation;
    a.PressureEstimation = none.PressureEstimation;
    a.LightEstimation = none.LightEstimation;
    a.PressureOnlyReference = none.PressureOnlyReference;
    a.PressureLinearCorrection = none.PressureLinearCorrection;
    a.ConductivityLinearCorrection = none.ConductivityLinearCorrection;
    a.ConductivityLoadCorrection = none.ConductivityLoadCorrection;
    a.TimeCorrection = none.TimeCorrection;
    a.DiveShift = none.DiveShift;
    a.AngleOffset = none.AngleOffset;
    a.CompassOffset = none.CompassOffset;
    a.TiltNewOrigin = none.TiltNewOrigin;
    a.CompassNewOrigin = none.CompassNewOrigin;
    return a;
}

long double PressureOnlyCompensationTemperature(const TAppliedOptions &applied)
{
    // With the own reference applied at 15.0, the result is 15.0. Otherwise it is the conversion's
    // stored pressure reference temperature.
    return applied.PressureOnlyReference ? applied.PressureOnlyReferenceValue : Conversion().References.Pressure;
}

void UseAppliedReferences(const TAppliedOptions &applied)
{
    // Only the references and the pressure estimation switch are copied. The formulas read every
    // other applied option from elsewhere.
    TFormulaSettings &f = Conversion().Formulas;
    f.TemperatureReference = applied.TemperatureReference;
    f.InnerTemperatureReference = applied.InnerTemperatureReference;
    f.PressureReference = applied.PressureReference;
    f.LightReference = applied.LightReference;
    f.PressureEstimationOn = applied.PressureEstimation;
}

void PrepareEstimationLines(bool pressure)
{
    ConversionState &conversion = Conversion();
    TFormulaSettings &f = conversion.Formulas;
    // Every line restarts as the identity; the Count fields are left as they are.
    f.TemperatureEstimate.Slope = 1;
    f.TemperatureEstimate.Intercept = 0;
    f.InnerTemperatureEstimate.Slope = 1;
    f.InnerTemperatureEstimate.Intercept = 0;
    f.PressureEstimate.Slope = 1;
    f.PressureEstimate.Intercept = 0;
    // Without pressure, the pressure line also stays the identity.
    if (!pressure)
        return;
    const TOutOfRangeSettings &oor = conversion.OutOfRange;
    const TDvLimits &limits = oor.PressureDV;
    // The same fallback for a damaged limit-set index as the DV test's.
    const std::size_t set = oor.DvOorMethod < limits.Lower.size() ? oor.DvOorMethod : 0;
    const long double low = limits.Lower[set];
    const long double high = limits.Upper[set];
    const TCoefficientSet &polynomial = Core().Calibration.Pressure;
    // This is the same polynomial call PressureSample makes, so the line meets the converted
    // values exactly at both limits.
    const long double atLow = TUtilConv::PolyValue(polynomial, 5, polynomial[0], low);
    const long double atHigh = TUtilConv::PolyValue(polynomial, 5, polynomial[0], high);
    // Crossed or equal limits give no line: the value at the lower limit.
    f.PressureEstimate.Slope = high > low ? (atHigh - atLow) / (high - low) : 0;
    f.PressureEstimate.Intercept = atLow - f.PressureEstimate.Slope * low;
}

} // namespace pelagon
