/*
 * Backs the temperature, pressure, salinity, light and heart-rate reconversion dialogs with plain
 * state. Each Load copies settings from Conversion() and Core() into the fields the controls show,
 * and each Store writes them back. Offsets go through TOffsetFrameState. Linear drifts go through
 * TLinearAdjustmentState, which keeps a magnitude plus a slope and turns them into a signed
 * milli-unit value and a per-second rate. The pressure dialog keeps three fields as text: Refused
 * must run before Store, and Store reads each text again, leaving a setting unchanged when its
 * text holds no number.
 */
#include "conversion/reconversion/channel_definition_states.h"

#include "conversion/state/conversion_state.h"
#include "core/model/type_families.h"
#include "core/model/type_tables.h"
#include "core/services/message_box.h"
#include "core/state/core_state.h"
#include "platform/number_field.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace pelagon {

namespace {

constexpr long double SecondsPerDay = 86400.0L;
// The cap NumberEditText puts on a number that reads only in part or is too large.
constexpr double MaxEditNumber = 99999999.0;

TLoggerType CurrentType()
{
    return Core().CurrentLogger.GetLoggerType();
}

// Whether the logger type has the separate inner temperature correction switch, from the type
// table.
bool HasInnerCorrectionSwitch(TLoggerType type)
{
    return InnerCorrectionSwitchTypes[type];
}

// The number at the start of text, as far as it reads; false when none does.
bool LeadingNumber(const QString &text, double &value, bool &whole)
{
    whole = ReadNumberField(text, value);
    if (whole)
        return true;
    // Tries the whole text first, then ever shorter prefixes down to one character. "12a" reads as
    // 12 with whole false; "abc" reads nothing and leaves value 0.
    for (qsizetype length = text.size() - 1; length > 0; --length)
        if (ReadNumberField(QStringView(text).left(length), value))
            return true;
    value = 0;
    return false;
}

// A field's number; false, value unchanged, when the field holds no finite
// number.
bool ReadNumber(const QString &text, long double &value)
{
    // Reading into a local first leaves the caller's value as it was on failure; Store relies on
    // this to keep old settings.
    double read = 0;
    if (!ReadNumberField(text, read))
        return false;
    value = static_cast<long double>(read);
    return true;
}

// The user g; false when the text holds no number or one outside the
// margins. Compared at the precision of a double: the printed ends, read as
// text, must not fall outside by the last bits of a long double.
bool ReadGravity(const QString &text, long double &g)
{
    long double read = 0;
    // A typed "9.832" reads to the double 9.832, which equals MaxGravity exactly and passes. The
    // negated test also refuses any value for which either comparison fails.
    if (!ReadNumber(text, read) || !(static_cast<double>(read) >= TDRPFormState::MinGravity &&
                                     static_cast<double>(read) <= TDRPFormState::MaxGravity))
        return false;
    g = read;
    return true;
}

void ShowGravityFault()
{
    ShowKelvaraMessage(QStringLiteral("User g outside margins"), QStringLiteral("g -input fault"),
                       MB_OK | MB_ICONERROR);
}

void ShowReferenceFault(bool pressureOnlyVariant)
{
    // The two messages differ only in whether the text and title say Fixed.
    if (pressureOnlyVariant)
        ShowKelvaraMessage(QStringLiteral("Pressure Correction Temp. Ref. value outside range: (-3°C or 40°C)"),
                           QStringLiteral("Pressure Correction Temperatur"), MB_OK | MB_ICONERROR);
    else
        ShowKelvaraMessage(QStringLiteral("Fixed Pressure Correction Temp. Ref. value outside range: (-3°C or 40°C)"),
                           QStringLiteral("Fixed Pressure Correction Temperatur"), MB_OK | MB_ICONERROR);
}

// Written so that a NaN, should one ever come, counts as outside.
bool InReferenceRange(long double value)
{
    // The ends -3 and 40 themselves count as in range.
    return value >= -3 && value <= 40;
}

QString Text(long double value)
{
    // Shown with 15 significant digits through double, so 9.80665 shows as "9.80665" and reads
    // back through ReadNumber as the same double.
    return QString::number(double(value), 'g', 15);
}

} // namespace

void TLinearAdjustmentState::Load(bool on, std::int32_t signedValue, int days, bool negativeIsPositiveSlope)
{
    On = on;
    // Days is clamped to 1..9999.
    Value = std::abs(signedValue);
    Days = std::clamp(days, MinDays, MaxDays);
    // With negativeIsPositiveSlope true, -50 gives Value 50 and PositiveSlope true, and
    // SignedValue(true) returns -50 again. With false, -50 gives PositiveSlope false, and
    // SignedValue(false) also returns -50. A stored 0 comes back as 0 whatever the slope.
    PositiveSlope = (signedValue < 0) == negativeIsPositiveSlope;
}

std::int32_t TLinearAdjustmentState::SignedValue(bool negativeIsPositiveSlope) const
{
    return PositiveSlope == negativeIsPositiveSlope ? -Value : Value;
}

long double TLinearAdjustmentState::Rate(bool negativeIsPositiveSlope) const
{
    // Days is raised to at least 1 again here, so a Days field set to 0 directly cannot divide by
    // zero.
    const int days = std::max(Days, MinDays);
    // A signed value of 500 over 10 days gives 500 / 864000 / 1000 ≈ 5.79e-7 units per second.
    return static_cast<long double>(SignedValue(negativeIsPositiveSlope)) / (days * SecondsPerDay) / 1000.0L;
}

QString NumberEditText(const QString &text)
{
    const QString trimmed = text.trimmed();
    // The original text, not the trimmed one, is returned, so surrounding spaces stay as typed.
    if (trimmed.isEmpty() || trimmed == QStringLiteral("-") || trimmed == QStringLiteral("+"))
        return text;
    double value = 0;
    bool whole = false;
    LeadingNumber(trimmed, value, whole);
    // A text that reads whole and is not above the cap passes untouched. Otherwise the prefix
    // read, or 0 when none reads, is written out capped: "123456789" becomes "99999999" and "12x"
    // becomes "12".
    if (whole && value <= MaxEditNumber)
        return text;
    return QString::number(std::min(value, MaxEditNumber), 'g', 15);
}

void TDRTFormState::Load()
{
    const ConversionState &conversion = Conversion();
    const CoreState &core = Core();
    Offset.SetSettings(conversion.Recon.TemperatureOffset, false);
    Estimation = conversion.Recon.TemperatureEstimation;
    NoInnerCorrectionShown = HasInnerCorrectionSwitch(CurrentType());
    NoInnerCorrection = conversion.Recon.NoInnerTemperatureCorrection;
    ShiftEnabled = core.DiveResponseShiftEnabled;
    // Shift points are stored zero-based and shown one-based: a stored 0 shows as 1, and Store
    // subtracts the 1 again. Both are clamped to 1..MaxPoint on the way in.
    ShiftStartPoint = std::clamp<std::int32_t>(conversion.Formulas.DiveShiftStart + 1, 1, MaxPoint);
    ShiftEndPoint = std::clamp<std::int32_t>(conversion.Formulas.DiveShiftEnd + 1, 1, MaxPoint);
    // Clamped to 1..60 here and again in Store before narrowing to 16 bits.
    ShiftSeconds = std::clamp<int>(conversion.Formulas.DiveShift, 1, 60);
}

void TDRTFormState::Store()
{
    ConversionState &conversion = Conversion();
    conversion.Recon.TemperatureOffset = Offset.GetSettings();
    conversion.Recon.TemperatureEstimation = Estimation;
    conversion.Recon.NoInnerTemperatureCorrection = NoInnerCorrection;
    // The shift switch lives in the core state, not with the formulas.
    Core().DiveResponseShiftEnabled = ShiftEnabled;
    conversion.Formulas.DiveShiftStart = ShiftStartPoint - 1;
    conversion.Formulas.DiveShiftEnd = ShiftEndPoint - 1;
    conversion.Formulas.DiveShift = std::uint16_t(std::clamp(ShiftSeconds, 1, 60));
}

void TDRTiFormState::Load()
{
    Offset.SetSettings(Conversion().Recon.InnerTemperatureOffset, false);
}

void TDRTiFormState::Store()
{
    Conversion().Recon.InnerTemperatureOffset = Offset.GetSettings();
}

void TDRPFormState::Load()
{
    const ConversionState &conversion = Conversion();
    const TFormulaSettings &formulas = conversion.Formulas;
    const CoreState &core = Core();
    const TLoggerType type = CurrentType();

    InnerCorrectionShown = HasInnerCorrectionSwitch(type);
    NoTemperatureCorrection = core.NoTemperatureCorrection;
    NoInnerTemperatureCorrection = conversion.Recon.NoInnerTemperatureCorrection;
    // This model's two switches sit the other way round on the form.
    if (type == VostrelTDNr)
        std::swap(NoTemperatureCorrection, NoInnerTemperatureCorrection);
    Offset.SetSettings(conversion.Recon.PressureOffset, false);

    // The g and density groups show only for pressure unit 1 or 2, and Store writes their settings
    // only then.
    DepthGroupsShown = core.PressureUnits.Unit == 1 || core.PressureUnits.Unit == 2;
    UserGravityOn = formulas.UserGravityOn;
    // Five decimals, so 9.80665 shows in full.
    GravityText = QString::number(double(formulas.UserGravity), 'f', 5);
    UseSWD = formulas.UseSWD;
    DensityAtRetrieve = conversion.Recon.DensityAdjustAtRetrieve;

    PressureOnlyVariant = core.CurrentLogger.IsPressureOnlyVariant();
    FixedReferenceShown = PressureTypes[type] || PressureOnlyVariant;
    // The pressure-only variant shows its switch on and edits JustPTref; any other model edits
    // FixedTemperatureReferenceValue under its own switch.
    if (PressureOnlyVariant) {
        FixedReferenceOn = true;
        FixedReferenceText = Text(conversion.Recon.JustPTref);
    } else {
        FixedReferenceOn = core.FixedTemperatureReference;
        FixedReferenceText = Text(formulas.FixedTemperatureReferenceValue);
    }

    const TPressureLinearCorrection &linear = core.PressureLinearCorrection;
    Linear.Load(linear.On, linear.Value, linear.SpanDays, false);
    // A stored value above 999999 shows capped, and Store writes the capped value back only while
    // the correction is on.
    Linear.Value = std::min(Linear.Value, MaxLinearValue);
    EstimationOn = conversion.Recon.PressureEstimationOn;
    EstimationAtRetrieve = conversion.Recon.PressureEstimationAtRetrieve;
    UseFreeze = formulas.FreezeDef.UseFreeze;
    FreezeFrom = std::clamp<std::int32_t>(formulas.FreezeDef.From, 0, MaxFreezePoint);
    FreezeTo = std::clamp<std::int32_t>(formulas.FreezeDef.To, 0, MaxFreezePoint);
    FreezeTempText = Text(formulas.FreezeDef.Temp);
}

TDRPFormState::TField TDRPFormState::Refused() const
{
    long double number = 0;
    // Checks run in this order and the first failing field wins, so with both a bad g and a bad
    // reference only the g box shows. The g is checked only while its group shows and its switch
    // is on. The numbers read here are discarded, and Store reads the texts again.
    if (DepthGroupsShown && UserGravityOn && !ReadGravity(GravityText, number)) {
        ShowGravityFault();
        return TField::Gravity;
    }
    if ((PressureOnlyVariant || FixedReferenceShown) && !ReadNumber(FixedReferenceText, number)) {
        ShowReferenceFault(PressureOnlyVariant);
        return TField::FixedReference;
    }
    if (UseFreeze && !ReadNumber(FreezeTempText, number)) {
        ShowKelvaraMessage(QStringLiteral("Freeze temperature correction: the Temp.(°C) is not a valid number"),
                           QStringLiteral("Freeze temperature input fault"), MB_OK | MB_ICONERROR);
        return TField::FreezeTemperature;
    }
    return TField::None;
}

void TDRPFormState::Store()
{
    ConversionState &conversion = Conversion();
    TFormulaSettings &formulas = conversion.Formulas;
    CoreState &core = Core();
    const TLoggerType type = CurrentType();

    bool noTemperature = NoTemperatureCorrection;
    bool noInner = NoInnerTemperatureCorrection;
    // The same swap as in Load undoes the form's order, so the two swaps must change together.
    if (type == VostrelTDNr)
        std::swap(noTemperature, noInner);
    core.NoTemperatureCorrection = noTemperature;
    // The inner switch is written only when the form showed it.
    if (InnerCorrectionShown)
        conversion.Recon.NoInnerTemperatureCorrection = noInner;
    conversion.Recon.PressureOffset = Offset.GetSettings();

    if (DepthGroupsShown) {
        formulas.UserGravityOn = UserGravityOn;
        if (UserGravityOn) {
            // A text that still does not read stores 9.80665 after the fault box.
            long double g = 9.80665L;
            if (!ReadGravity(GravityText, g))
                ShowGravityFault();
            formulas.UserGravity = g;
        }
        formulas.UseSWD = UseSWD;
        conversion.Recon.DensityAdjustAtRetrieve = DensityAtRetrieve;
    }

    // A value outside the range is kept (the box only warns); a field that
    // holds no number keeps the value there was.
    if (PressureOnlyVariant) {
        // TempCorPonly is set on every OK for this variant.
        conversion.Recon.TempCorPonly = true;
        // Reading straight into the setting keeps its old value when the text holds no number; the
        // box shows, but the store goes on.
        const bool read = ReadNumber(FixedReferenceText, conversion.Recon.JustPTref);
        if (!read || !InReferenceRange(conversion.Recon.JustPTref))
            ShowReferenceFault(true);
    } else if (FixedReferenceShown) {
        core.FixedTemperatureReference = FixedReferenceOn;
        const bool read = ReadNumber(FixedReferenceText, formulas.FixedTemperatureReferenceValue);
        if (!read || !InReferenceRange(formulas.FixedTemperatureReferenceValue))
            ShowReferenceFault(false);
    }

    TPressureLinearCorrection &linear = core.PressureLinearCorrection;
    linear.On = Linear.On;
    // Value, span and rate are written only while the correction is on, so switching it off keeps
    // the last ones.
    if (Linear.On) {
        linear.Value = Linear.SignedValue(false);
        linear.SpanDays = std::uint16_t(std::clamp(Linear.Days, TLinearAdjustmentState::MinDays,
                                                   TLinearAdjustmentState::MaxDays));
        formulas.PressureLinearRate = Linear.Rate(false);
    }
    conversion.Recon.PressureEstimationOn = EstimationOn;
    conversion.Recon.PressureEstimationAtRetrieve = EstimationAtRetrieve;

    formulas.FreezeDef.UseFreeze = UseFreeze;
    if (UseFreeze) {
        formulas.FreezeDef.From = FreezeFrom;
        formulas.FreezeDef.To = FreezeTo;
        // A field without a number leaves the temperature there was.
        ReadNumber(FreezeTempText, formulas.FreezeDef.Temp);
    }
}

namespace {

bool IsCtdModel(TLoggerType type)
{
    return type == TesselCTDNr || type == VostrelCTDnr;
}

} // namespace

void TDRSFormState::Load()
{
    const ConversionState &conversion = Conversion();
    const TFormulaSettings &formulas = conversion.Formulas;
    const CoreState &core = Core();
    const TLoggerType type = CurrentType();

    NoCircuitTemperatureCorrection = formulas.NoConductivityTemperatureCorrection;
    // The user pressure is hidden only for the T variant of a CTD model.
    UserPressureShown = !(IsCtdModel(type) && core.CurrentLogger.IsTVariant());
    UserPressureOn = formulas.CTPrefOn;
    // The stored pressure is rounded to the nearest whole metre and clamped to 0..99999.
    UserPressure = int(std::clamp(std::nearbyint(double(formulas.CTPref)), 0.0, double(MaxDepth)));

    const TConductivityLinearCorrection &linear = core.ConductivityLinearCorrection;
    // SpanDays is rounded to whole days. The true flag makes a negative stored value read as the
    // positive slope.
    Linear.Load(linear.On, linear.Value, int(std::nearbyint(double(linear.SpanDays))), true);
    Linear.Value = std::min(Linear.Value, MaxLinearValue);
    LinearStartPoint = std::clamp<std::int32_t>(formulas.ConductivityLinearFirst, 0, MaxStartPoint);
    ZeroWhenDvOor = formulas.ConductivityZeroWhenDvOor;

    // The offset frame takes one record, so it is assembled here from separate recon and formula
    // fields and split apart again in Store.
    TOffsetRecord offset;
    offset.On = conversion.Recon.SalinityOffsetOn;
    offset.Value = double(formulas.ConductivityOffset);
    offset.AtRetrieve = conversion.Recon.SalinityOffsetAtRetrieve;
    offset.FromPoint = formulas.ConductivityOffsetFirst;
    Offset.SetSettings(offset, true);

    LoadCorrectionOn = formulas.LoadCorrectionOn;
    LoadMeasuredText = Text(formulas.LoadMeasured);
    LoadRealText = Text(formulas.LoadReal);
}

void TDRSFormState::Store()
{
    ConversionState &conversion = Conversion();
    TFormulaSettings &formulas = conversion.Formulas;
    CoreState &core = Core();
    const TLoggerType type = CurrentType();

    formulas.NoConductivityTemperatureCorrection = NoCircuitTemperatureCorrection;
    // Stored on only for a CTD model that is not the T variant, with the switch on; for every
    // other model CTPrefOn is written false, while CTPref is written regardless.
    formulas.CTPrefOn = IsCtdModel(type) && !core.CurrentLogger.IsTVariant() && UserPressureOn;
    formulas.CTPref = UserPressure;

    TConductivityLinearCorrection &linear = core.ConductivityLinearCorrection;
    linear.On = Linear.On;
    // Value, span and rate are written even with the correction off; only the start point waits
    // for the correction to be on.
    linear.Value = Linear.SignedValue(true);
    linear.SpanDays = std::clamp(Linear.Days, TLinearAdjustmentState::MinDays, TLinearAdjustmentState::MaxDays);
    formulas.ConductivityLinearRate = Linear.Rate(true);
    if (Linear.On)
        formulas.ConductivityLinearFirst = LinearStartPoint;
    formulas.ConductivityZeroWhenDvOor = ZeroWhenDvOor;

    const TOffsetRecord offset = Offset.GetSettings();
    conversion.Recon.SalinityOffsetOn = offset.On;
    conversion.Recon.SalinityOffsetAtRetrieve = offset.AtRetrieve;
    formulas.ConductivityOffset = static_cast<long double>(offset.Value);
    formulas.ConductivityOffsetFirst = offset.FromPoint;
}

void TDRLFormState::Load()
{
    const ConversionState &conversion = Conversion();
    const TFormulaSettings &formulas = conversion.Formulas;
    Offset.SetSettings(conversion.Recon.LightOffset, false);
    NoTemperatureCorrection = formulas.NoLightTemperatureCorrection;
    // The drift value and span live in the recon settings, the switch and rate in the formulas.
    Linear.Load(formulas.LightLinearCorrectionOn, conversion.Recon.LightLinearValue, conversion.Recon.LightLinearDays,
                false);
    Linear.Value = std::min(Linear.Value, MaxLinearValue);
    EstimationOn = formulas.LightEstimationOn;
    EstimationAtRetrieve = conversion.Recon.LightEstimationAtRetrieve;
}

void TDRLFormState::Store()
{
    ConversionState &conversion = Conversion();
    TFormulaSettings &formulas = conversion.Formulas;
    conversion.Recon.LightOffset = Offset.GetSettings();
    formulas.NoLightTemperatureCorrection = NoTemperatureCorrection;
    formulas.LightLinearCorrectionOn = Linear.On;
    conversion.Recon.LightLinearValue = Linear.SignedValue(false);
    conversion.Recon.LightLinearDays =
        std::uint16_t(std::clamp(Linear.Days, TLinearAdjustmentState::MinDays, TLinearAdjustmentState::MaxDays));
    formulas.LightLinearRate = Linear.Rate(false);
    formulas.LightEstimationOn = EstimationOn;
    conversion.Recon.LightEstimationAtRetrieve = EstimationAtRetrieve;
}

void TDRHFormState::Load()
{
    Filter = Conversion().Recon.HeartRateFilter;
}

void TDRHFormState::Store()
{
    // Works on a copy, so Filter keeps what was set. The three choice fields are capped at 2, 2
    // and 1, and both limits at 1024, before the whole filter is written.
    THeartRateFilter filter = Filter;
    filter.LimitsWithQi = std::min<std::uint16_t>(filter.LimitsWithQi, 2);
    filter.Options = std::min<std::uint16_t>(filter.Options, 2);
    filter.Output = std::min<std::uint16_t>(filter.Output, 1);
    filter.HighLimit = std::min<std::uint16_t>(filter.HighLimit, MaxLimit);
    filter.LowLimit = std::min<std::uint16_t>(filter.LowLimit, MaxLimit);
    Conversion().Recon.HeartRateFilter = filter;
}

} // namespace pelagon
