/*
 * Turns the raw words of the online windows' replies into values and texts. The window kind is
 * picked from the recorder type. The words are read from the reply and passed through the
 * calibration polynomials in the core state, with temperature compensation for pressure, light and
 * old-firmware angles. The same kind then chooses the value labels, the .ONL header lines and the
 * .DAD echo bytes. Units, decimals and the view option come from the core state, except where a
 * TOnlineFileForm or an explicit unit is passed in, so a header can name a form other than the
 * current settings.
 */
#include "charts/online/online_window_values.h"

#include "conversion/formulas/util_conv.h"
#include "conversion/state/conversion_state.h"
#include "conversion/values/decimal_value_text.h"
#include "core/calibration/pressure_units.h"
#include "core/images/rid_ranges.h"
#include "core/model/model_table.h"
#include "core/results/result_header.h"
#include "core/state/core_state.h"
#include "core/util/text_format.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pelagon {

namespace {

constexpr long double FootcandlePerLux = 0.09290226681531029L;
constexpr long double AngleCountSpan = 2500.0L / 4095.0L;
// Up to this firmware the Vostrel CTD sends its words with the sign bit
// toggled; these are its zero readings.
constexpr std::uint8_t VostrelCtdSignedFirmware = 5;
constexpr long double VostrelCtdTemperatureZero = 7768;
constexpr long double VostrelCtdConductivityZero = 32768;

// Any unit other than 1, 0 included, reads as Celsius.
QString DegreeUnit(std::uint8_t unit) { return unit == 1 ? QStringLiteral("°F") : QStringLiteral("°C"); }

QString DegreeUnit() { return DegreeUnit(Core().TemperatureUnits.Unit); }

// Raw count compensated for the temperature against a reference set
// (c0: the reference raw temperature, c1..c5: the coefficients); below 0
// it is 0.
long double Compensated(const TCoefficientSet &reference, long double celsius, std::uint16_t raw)
{
    // tr is the reference raw temperature from c0, turned into °C by the same temperature
    // polynomial the readings use, so both temperatures given to PolyDifference are in °C.
    const long double tr = CalcPolynomial(Core().Calibration.Temperature, 5, reference[0]);
    const long double value = TUtilConv::PolyDifference(reference, 5, 0, celsius, raw, tr);
    // A negative compensated count is clamped to 0 before it reaches the pressure or light
    // polynomial, so those never get a count below zero.
    return value < 0 ? 0 : value;
}

// One channel line of a .ONL header; in this file Axis is 2 only for the depth units and 1 for
// every other channel.
struct TChannelLine {
    int Tag;
    QString Long;
    QString Short;
    int Decimals;
    int Axis;
};

// Tab-separated: {9, "Temp", "T", 0, 1} gives "#9", "\tChannel ", ChannelOfTag(9),
// ":\tTemp\tT\t0\t1".
QString ChannelLineText(const TChannelLine &c)
{
    return u'#' + QString::number(c.Tag) + QStringLiteral("\tChannel ") + QString::number(ChannelOfTag(c.Tag)) +
           QStringLiteral(":\t") + c.Long + u'\t' + c.Short + u'\t' + QString::number(c.Decimals) + u'\t' +
           QString::number(c.Axis);
}

TChannelLine TemperatureChannel(const TUnitSetting &units)
{
    return {9, QStringLiteral("Temperature(") + DegreeUnit(units.Unit) + u')',
            QStringLiteral("Temp(") + DegreeUnit(units.Unit) + u')', units.Decimals, 1};
}

TChannelLine PressureChannel(const TUnitSetting &units)
{
    // Units 1 and 2 are depths and go on axis 2; 3 and every other value, 0 included, are
    // pressures on axis 1.
    switch (units.Unit) {
    case 1: return {10, QStringLiteral("Depth(m)"), QStringLiteral("Depth(m)"), units.Decimals, 2};
    case 2: return {10, QStringLiteral("Depth(fthm)"), QStringLiteral("Depth(fthm)"), units.Decimals, 2};
    case 3: return {10, QStringLiteral("Pressure(psi)"), QStringLiteral("Press(psi)"), units.Decimals, 1};
    default: return {10, QStringLiteral("Pressure(Bar)"), QStringLiteral("Press(Bar)"), units.Decimals, 1};
    }
}

QString PressureLabel()
{
    // Uses the same unit choice as PressureChannel, but reads the current core setting and gives
    // only the short label.
    switch (Core().PressureUnits.Unit) {
    case 1: return QStringLiteral("Depth(m)");
    case 2: return QStringLiteral("Depth(fthm)");
    case 3: return QStringLiteral("Press(psi)");
    default: return QStringLiteral("Press(Bar)");
    }
}

} // namespace

std::optional<TOnlineWindowKind> OnlineWindowKindFor(TLoggerType type, int edition)
{
    // A type that has an online frame gets no window at all, whatever its number.
    if (OnlineFrameKindFor(static_cast<int>(TypeNumber(type)), false))
        return std::nullopt;
    switch (TypeNumber(type)) {
    case 0: return TOnlineWindowKind::Temperature;
    case 35: return TOnlineWindowKind::Load;
    case 8: return TOnlineWindowKind::ThreeD;
    case 22: return TOnlineWindowKind::Light;
    case 25: return TOnlineWindowKind::VostrelCTD;
    case 6: return TOnlineWindowKind::CTD;
    // Any other type number is decided by the edition: edition 3 gives the temperature window,
    // every other edition the TD one.
    default: return edition == 3 ? TOnlineWindowKind::Temperature : TOnlineWindowKind::TD;
    }
}

std::uint16_t ReplyWord(const TOnlineReply &r, std::size_t first)
{
    // first counts from 1 and must be at least 1: with first = 1, r[0] is the low byte and r[1]
    // the high one, so the bytes 0x34, 0x12 give 0x1234.
    return static_cast<std::uint16_t>(r[first - 1] | (r[first] << 8));
}

long double TemperatureInUnit(long double celsius, std::uint8_t unit)
{
    // Only unit 1 converts; any other value keeps °C.
    return unit == 1 ? CelsiusToFahrenheit(celsius) : celsius;
}

long double OnlineCelsius(std::uint16_t raw, const std::optional<TCoefficientSet> &freeze)
{
    // With a freeze set, the raw word is first linearised through it and the result then goes
    // through the temperature calibration; without one, the raw word goes straight in.
    const long double x = freeze ? CalcPolynomial(*freeze, 2, raw) : static_cast<long double>(raw);
    return CalcPolynomial(Core().Calibration.Temperature, 5, x);
}

long double OnlinePressure(long double celsius, std::uint16_t rawP)
{
    return OnlinePressure(celsius, rawP, Core().PressureUnits.Unit);
}

long double OnlinePressure(long double celsius, std::uint16_t rawP, std::uint8_t unit)
{
    const CoreState &core = Core();
    const TCalibrationSets &sets = core.Calibration;
    // The compensated count goes through the pressure polynomial to give bar, which the unit
    // conversion below then takes.
    long double p = CalcPolynomial(sets.Pressure, 5, Compensated(sets.PressureReference, celsius, rawP));
    // The online views take the depth at the standard metres per bar, and
    // the density as the conversion does.
    const TDepthRule rule{MetresPerBar, DensityFactor(Conversion().Formulas.UseSWD)};
    p = BarToPressureUnit(p, unit, rule);
    // The no-negative option clamps after the unit conversion, so it holds for depths as well as
    // pressures.
    if (core.NoNegativePressure && p < 0)
        p = 0;
    return p;
}

long double OnlineLight(long double celsius, std::uint16_t rawL)
{
    return OnlineLight(celsius, rawL, Core().LightUnits.Unit);
}

long double OnlineLight(long double celsius, std::uint16_t rawL, std::uint8_t unit)
{
    const TCalibrationSets &sets = Core().Calibration;
    const long double lux = CalcPolynomial(sets.Light, 5, Compensated(sets.LightReference, celsius, rawL));
    // Lux is computed first; unit 1 scales it to footcandles, and any other unit keeps lux.
    return unit == 1 ? lux * FootcandlePerLux : lux;
}

// Uses the pressure calibration set on the raw word directly, with no temperature compensation.
long double OnlineLoad(std::uint16_t rawL) { return CalcPolynomial(Core().Calibration.Pressure, 5, rawL); }

long double OnlineAngle(int axis, std::uint16_t raw, long double celsius, std::uint8_t firmware)
{
    // An out-of-range axis is clamped, so axis 5 reads as Z and -1 reads as X.
    const std::size_t i = static_cast<std::size_t>(std::clamp(axis, 0, 2));
    if (firmware >= 4) {
        const TRidDecoding &d = RidDecoding();
        const std::array<const TAxisMidpoint *, 3> ranges{&d.XMid, &d.YMid, &d.ZMid};
        const TAxisMidpoint &range = *ranges[i];
        long double half = (static_cast<long double>(range.High) - range.Low) * AngleCountSpan / 2;
        // A range with High equal to Low would divide by zero; setting half to 1 keeps r finite.
        if (half == 0)
            half = 1;
        // AngleCountSpan cancels, leaving r = 2·(raw − Mid)/(High − Low): with Low 1000, High
        // 3000, Mid 2000 and raw 2500, r is 0.5, and the angle is asin(0.5) = 30° plus 90, so
        // 120°.
        const long double r = (static_cast<long double>(raw) - range.Mid) * AngleCountSpan / half;
        // The ends are exact: a reading beyond the range lies flat.
        if (!(r < 1))
            return 180;
        if (!(r > -1))
            return 0;
        // A raw word at Mid gives 90°; the +90 shift keeps every result within 0..180.
        return std::asin(r) * 180 / std::numbers::pi_v<long double> + 90;
    }
    const TCalibrationSets &sets = Core().Calibration;
    const std::array<const TCoefficientSet *, 3> angles{&sets.XAngle, &sets.YAngle, &sets.ZAngle};
    const std::array<const TCoefficientSet *, 3> compensation{&sets.XAngleReference, &sets.YAngleReference,
                                                              &sets.ZAngleReference};
    // Below firmware 4, the raw count is compensated against the axis' reference set and the axis'
    // reference angle from the conversion state, then goes through the axis' angle polynomial.
    const long double a =
        TUtilConv::PolyDifference(*compensation[i], 5, 0, celsius, raw, Conversion().References.Angle[i]);
    return CalcPolynomial(*angles[i], 5, a);
}

std::array<long double, 5> VostrelCtdWords(const std::array<std::uint16_t, 5> &w, std::uint8_t firmware)
{
    std::array<long double, 5> v{};
    // Every word is first taken as it stands; only old firmware replaces words 1 to 4 (0-based)
    // below, so word 0 is never shifted.
    for (std::size_t i = 0; i < 5; ++i)
        v[i] = w[i];
    // This holds up to and including firmware 5; later firmware keeps the raw words.
    if (firmware <= VostrelCtdSignedFirmware) {
        v[1] = SignedRawAboveZero(VostrelCtdTemperatureZero, w[1]);
        v[4] = SignedRawAboveZero(VostrelCtdTemperatureZero, w[4]);
        v[2] = SignedRawAboveZero(VostrelCtdConductivityZero, w[2]);
        v[3] = SignedRawAboveZero(VostrelCtdConductivityZero, w[3]);
    }
    return v;
}

QString Width7ValueText(int decimals, long double value)
{
    // Pads to 7 before the decimal separator is applied, whereas AngleValueText pads after it.
    return ApplyDecimalSeparator(PadLeftSpaces(7, FloatToDecimalText(decimals, value)));
}

QString PlainValueText(int decimals, long double value)
{
    return ApplyDecimalSeparator(FloatToDecimalText(decimals, value));
}

QString AngleValueText(int decimals, long double value)
{
    return PadLeftSpaces(7, ApplyDecimalSeparator(FloatToDecimalText(decimals, value)));
}

QString TemperatureCaption() { return QStringLiteral("Temperature(") + DegreeUnit() + u')'; }

QStringList OnlineWindowLabels(TOnlineWindowKind kind)
{
    const CoreState &core = Core();
    // Built once for the kinds that show temperature beside other values; the Temperature kind
    // uses the longer caption instead.
    const QString temp = QStringLiteral("Temp(") + DegreeUnit() + u')';
    switch (kind) {
    case TOnlineWindowKind::Temperature:
        return {TemperatureCaption()};
    case TOnlineWindowKind::Load:
        return {QStringLiteral("Load(kg)")};
    case TOnlineWindowKind::ThreeD:
        return {QStringLiteral("Temp.(") + DegreeUnit() + QStringLiteral(")  X-ang(°)  Y-ang(°)  Z-ang(°)")};
    case TOnlineWindowKind::TD:
        return {temp, PressureLabel()};
    case TOnlineWindowKind::Light:
        return {temp, core.LightUnits.Unit == 1 ? QStringLiteral("Light()") : QStringLiteral("Light(Lux)")};
    case TOnlineWindowKind::VostrelCTD:
        return {QStringLiteral("Ti"), QStringLiteral("T"), QStringLiteral("C"), QStringLiteral("Cr"),
                QStringLiteral("P")};
    case TOnlineWindowKind::CTD:
        // With the view option on, the CTD shows raw-word labels whatever the units are.
        if (core.ViewOnlineAsBin)
            return {QStringLiteral("Temp-bin"), QStringLiteral("Press-bin"), QStringLiteral("Cond-bin")};
        return {temp, PressureLabel(),
                core.SalinityUnits.Unit == 1 ? QStringLiteral("Cond(mS/cm)") : QStringLiteral("Cond(PSU)")};
    }
    // Reached only for a value outside the enum, which gets no labels.
    return {};
}

bool OnlineWindowWritesRawWords(TOnlineWindowKind kind)
{
    // Load, ThreeD and VostrelCTD never write raw words, so their header lines ignore the form's
    // Binary flag.
    return kind == TOnlineWindowKind::Temperature || kind == TOnlineWindowKind::TD ||
           kind == TOnlineWindowKind::Light || kind == TOnlineWindowKind::CTD;
}

QStringList OnlineWindowHeaderLines(TOnlineWindowKind kind, TDateTime time)
{
    return OnlineWindowHeaderLines(kind, time, CurrentOnlineForm());
}

QStringList OnlineWindowHeaderLines(TOnlineWindowKind kind, TDateTime time, const TOnlineFileForm &form)
{
    const CoreState &core = Core();
    const TCurrentLogger &recorder = core.CurrentLogger;
    const TDataFilePrefs &prefs = core.DataFilePrefs;
    const auto number = [](long long value) { return QString::number(value); };

    // The defaults are 3 columns, the recorder model's channel count and trend 1; each kind
    // overrides some of them, e.g. CTD uses 5 columns and keeps the model's channels.
    int columns = 3;
    int channels = RecorderTypes[recorder.Model].ChannelCount;
    int trend = 1;
    switch (kind) {
    case TOnlineWindowKind::ThreeD: columns = 6; break;
    case TOnlineWindowKind::TD:
    case TOnlineWindowKind::Light: columns = 4; break;
    case TOnlineWindowKind::CTD: columns = 5; break;
    case TOnlineWindowKind::Load: trend = 2; break;
    case TOnlineWindowKind::VostrelCTD:
        columns = 7;
        channels = 5;
        trend = 11;
        break;
    case TOnlineWindowKind::Temperature:
        // The rows hold the temperature alone, also of a recorder with more
        // channels: the file, and the chart made of it, have that one.
        channels = 1;
        break;
    }

    QStringList lines;
    // In the form the rows give their times.
    lines << QStringLiteral("#0\tDate-time:\t") + FormatDateTime(u"ddddd tt", time, core.DataFormat.DataFileFormat);
    // The sequence number and the recorder ID are joined with no separator.
    lines << QStringLiteral("#1\tRecorder:\t") + number(recorder.SeqNumber) + recorder.RecorderID;
    lines << QStringLiteral("#2\tFile type:\t1");
    lines << QStringLiteral("#3\tColumns:\t") + number(columns);
    lines << QStringLiteral("#4\tChannels:\t") + number(channels);
    lines << QStringLiteral("#5\tField separation:\t0");
    lines << QStringLiteral("#6\tDecimal point:\t") + number(prefs.DecimalPointPref);
    lines << QStringLiteral("#7\tDate def.:\t") + number(prefs.DateOrderPref) + u'\t' + number(prefs.DateSeparatorPref);
    lines << QStringLiteral("#8\tTime def.:\t") + number(prefs.TimeSeparatorPref);

    // This line goes after the second channel line in ThreeD and CTD, and after the last channel
    // line in every other kind.
    const QString reconversion = QStringLiteral("#11\tReconvertion:\t0");
    const int angleDecimals = form.Angle3DDecimals;
    // A run with the view option writes the raw words: its header names them.
    const bool raw = form.Binary && OnlineWindowWritesRawWords(kind);
    const auto rawChannel = [](int tag, const char *name) {
        return ChannelLineText({tag, QString::fromLatin1(name), QString::fromLatin1(name), 0, 1});
    };
    // Both lines are built for every kind but used only by the kinds that list them.
    const QString temperature =
        raw ? rawChannel(9, "Temp-bin") : ChannelLineText(TemperatureChannel(form.Temperature));
    const QString pressure = raw ? rawChannel(10, "Press-bin") : ChannelLineText(PressureChannel(form.Pressure));
    switch (kind) {
    case TOnlineWindowKind::Temperature:
        lines << temperature << reconversion;
        break;
    case TOnlineWindowKind::Load:
        lines << ChannelLineText({9, QStringLiteral("Load (kg)"), QStringLiteral("Load(kg)"), 2, 1}) << reconversion;
        break;
    case TOnlineWindowKind::ThreeD:
        // ThreeD always names its temperature in units, since raw is false for it.
        lines << ChannelLineText(TemperatureChannel(form.Temperature))
              << ChannelLineText({10, QStringLiteral("X-Tilt Angle(°)"), QStringLiteral("X-tilt"), angleDecimals, 1})
              << reconversion
              << ChannelLineText({14, QStringLiteral("Y-tilt(°)"), QStringLiteral("Y-tilt(°)"), angleDecimals, 1})
              << ChannelLineText({18, QStringLiteral("Z-tilt(°)"), QStringLiteral("Z-tilt(°)"), angleDecimals, 1});
        break;
    case TOnlineWindowKind::TD:
        lines << temperature << pressure << reconversion;
        break;
    case TOnlineWindowKind::Light: {
        const bool footcandle = form.Light.Unit == 1;
        lines << temperature
              << (raw ? rawChannel(10, "Light-bin")
                      : ChannelLineText({10,
                                         footcandle ? QStringLiteral("Light(Footcandle)") : QStringLiteral("Light(Lux)"),
                                         footcandle ? QStringLiteral("Light(lm/sqft)") : QStringLiteral("Light(lx)"),
                                         form.Light.Decimals, 1}))
              << reconversion;
        break;
    }
    case TOnlineWindowKind::CTD: {
        const bool conductivity = form.Salinity.Unit == 1;
        lines << temperature << pressure << reconversion
              << (raw ? rawChannel(14, "Cond-bin")
                      : ChannelLineText(
                            {14, conductivity ? QStringLiteral("Conductivity(mS/cm)") : QStringLiteral("Salinity(PSU)"),
                             conductivity ? QStringLiteral("Cond(mS/cm)") : QStringLiteral("Salt(psu)"),
                             form.Salinity.Decimals, 1}));
        break;
    }
    case TOnlineWindowKind::VostrelCTD:
        lines << ChannelLineText({9, QStringLiteral("Temp"), QStringLiteral("T"), 0, 1})
              << ChannelLineText({10, QStringLiteral("Press"), QStringLiteral("P"), 0, 1})
              << ChannelLineText({14, QStringLiteral("Cond"), QStringLiteral("C"), 0, 1})
              << ChannelLineText({18, QStringLiteral("Tin"), QStringLiteral("Ti"), 0, 1})
              << ChannelLineText({22, QStringLiteral("Cref"), QStringLiteral("Cr"), 0, 1}) << reconversion;
        break;
    }
    lines << QStringLiteral("#30\tTrend Type Number:\t") + number(trend);
    return lines;
}

std::array<int, 3> TDEchoBytes(const TOnlineReply &r)
{
    // The third value puts r[3] into the high nibble, cuts it to one byte and ORs in r[1]: r[3] =
    // 0x1 and r[1] = 0x2 give 0x12.
    return {r[0], r[2], ((r[3] << 4) & 0xFF) | r[1]};
}

std::array<int, 9> CTDEchoBytes(const TOnlineReply &a, const TOnlineReply &b)
{
    // For each reading, this takes bytes 0 and 2, then the byte made from 3 and 1 as in
    // TDEchoBytes; the last three are a[4], b[4] and b[5] over a[5], so a[5] = 0x2 and b[5] = 0x1
    // give 0x12.
    return {a[0],
            a[2],
            ((a[3] << 4) | a[1]) & 0xFF,
            b[0],
            b[2],
            ((b[3] << 4) | b[1]) & 0xFF,
            a[4],
            b[4],
            ((b[5] << 4) | a[5]) & 0xFF};
}

} // namespace pelagon
