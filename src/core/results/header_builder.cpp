/*
 * Builds the tagged "#" header lines of the current recorder's data files. The constructor reads
 * the recorder, model, firmware and T-variant flag from the core state once, and clamps the suffix
 * index. Every line goes through Add with a tag and a caption followed by tab-separated fields.
 * Common writes the general lines from the data-file preferences. Channel helpers turn a caption
 * kind and the current unit settings into a "long, short, decimals, axis" body. The free helpers
 * format numbers with a point separator whatever the user's settings.
 */
#include "core/results/header_builder.h"

#include "core/model/type_families.h"
#include "core/model/type_tables.h"
#include "core/state/core_state.h"
#include "platform/format_float.h"
#include "platform/utf8_text.h"

#include <array>

namespace pelagon::header_builder {

namespace {

// The last index into ModelNameSuffixes of a one-channel variant ("-P").
constexpr int PressureSuffix = 2;

// The header's numbers always take a decimal point.
const TFormatSettings &PointSettings()
{
    // Built once on first use; only the decimal separator differs from the default settings.
    static const TFormatSettings point = [] {
        TFormatSettings s;
        s.DecimalSeparator = u'.';
        return s;
    }();
    return point;
}

// The channel of a setting with two units: the first names for unit 0 (and
// for an index outside the list), the second for unit 1.
QString TwoUnitBody(const TUnitSetting &setting, const TChannelName &first, const TChannelName &second)
{
    // Any unit other than 1 counts as unit 0, so unit 5 picks first; the axis is always 1.
    return Body(UnitIndex(setting.Unit, 2) == 1 ? second : first, setting.Decimals, 1);
}

} // namespace

QString Number(long long value)
{
    return QString::number(value);
}

QString Fixed3Width5(double value)
{
    // Three decimals, padded on the left to five characters; longer text such as "12.345" keeps
    // all six.
    return FormatFloat(u"0.000", value, PointSettings()).rightJustified(5, u' ');
}

QString IntWidth5(long long value)
{
    return Number(value).rightJustified(5, u' ');
}

QString ExponentWidth5(long double value)
{
    const QString text = FormatFloat(u"0.0E+0000", value, PointSettings());
    // A leading space takes the place of a minus sign, so positive and negative values have the
    // same width.
    return text.startsWith(u'-') ? text : QStringLiteral(" ") + text;
}

QString Body(const QString &longName, const QString &shortName, int decimals, int axis)
{
    // Four tab-separated fields: long name, short name, decimals, axis.
    return longName + u'\t' + shortName + u'\t' + Number(decimals) + u'\t' + Number(axis);
}

QString Body(const TChannelName &name, int decimals, int axis)
{
    return Body(name.Long, name.Short, decimals, axis);
}

int UnitIndex(std::uint8_t unit, int count)
{
    // A unit at or past count falls back to 0: count 4 with unit 7 gives 0. The unit is unsigned,
    // so there is no negative case.
    return unit < count ? unit : 0;
}

// model_ and firmware_ come from recorder_. k_ becomes 0 when the core's suffix index lies past
// ModelNameSuffixes, so later lookups stay in range.
THeaderBuilder::THeaderBuilder(const CoreState &core)
    : core_(core), recorder_(core.CurrentLogger), model_(recorder_.Model), firmware_(recorder_.FirmwareVersion),
      tVariant_(recorder_.IsTVariant()),
      k_(core.ModelNameSuffixIndex < ModelNameSuffixes.size() ? core.ModelNameSuffixIndex : 0),
      pressureType_(PressureTypes[model_])
{
}

bool THeaderBuilder::PressureOnly() const
{
    return recorder_.IsPressureOnlyVariant();
}

bool THeaderBuilder::OneChannelVariant() const
{
    // True only for T variants whose suffix index is 0 through PressureSuffix.
    return tVariant_ && k_ <= PressureSuffix;
}

bool THeaderBuilder::VariantWithoutPressure() const
{
    return recorder_.IsVariantWithoutPressure();
}

bool THeaderBuilder::HeartRate() const
{
    return HeartRateTypes[model_];
}

bool THeaderBuilder::ConductivityType() const
{
    return ConductivityReportTypes[model_];
}

const header_captions::TDatForm &THeaderBuilder::DatForm() const
{
    return header_captions::DatFormOf(model_, firmware_, tVariant_);
}

const header_captions::TDabForm &THeaderBuilder::DabForm() const
{
    return header_captions::DabFormOf(model_, firmware_, tVariant_);
}

void THeaderBuilder::LineColor(const QString &colors)
{
    Add(QStringLiteral("19"), QStringLiteral("Line color:\t") + colors);
}

void THeaderBuilder::Trend(int trend)
{
    Add(QStringLiteral("30"), QStringLiteral("Trend Type Number:\t") + Number(trend));
}

void THeaderBuilder::Common(bool datFile, int columns, int channels, const THeaderStamp &stamp)
{
    // With the separate date-time preference set to 1, the file type is '0' and the column count
    // is written as given. Otherwise it is '1' and one less: 5 columns are written as 4.
    const bool separate = core_.DataFilePrefs.SeparateDateTimePref == 1;
    // Dat files tag the date-time line "0", other files "B"; the stamp carries its own time and
    // format.
    Add(datFile ? QStringLiteral("0") : QStringLiteral("B"),
        QStringLiteral("Date-time:\t") + FormatDateTime(u"ddddd tt", stamp.Time, stamp.Format));
    Add(QStringLiteral("1"), QStringLiteral("Recorder:\t") + Number(recorder_.SeqNumber) + recorder_.RecorderID);
    Add(QStringLiteral("2"), QStringLiteral("File type:\t") + (separate ? u'0' : u'1'));
    Add(QStringLiteral("3"), QStringLiteral("Columns:\t") + Number(separate ? columns : columns - 1));
    Add(QStringLiteral("4"), QStringLiteral("Channels:\t") + Number(channels));
    Add(QStringLiteral("5"), QStringLiteral("Field separation:\t") + Number(core_.DataFilePrefs.FieldSeparationPref));
    Add(QStringLiteral("6"), QStringLiteral("Decimal point:\t") + Number(core_.DataFilePrefs.DecimalPointPref));
    Add(QStringLiteral("7"), QStringLiteral("Date def.:\t") + Number(core_.DataFilePrefs.DateOrderPref) + u'\t' +
                                 Number(core_.DataFilePrefs.DateSeparatorPref));
    Add(QStringLiteral("8"), QStringLiteral("Time def.:\t") + Number(core_.DataFilePrefs.TimeSeparatorPref));
}

void THeaderBuilder::Channel(int k, const QString &body)
{
    // The tag comes from ChannelTag(k), while the text keeps k itself: "Channel 3:\t" followed by
    // the body.
    Add(Number(ChannelTag(k)), QStringLiteral("Channel ") + Number(k) + QStringLiteral(":\t") + body);
}

void THeaderBuilder::HeartLines(const THeartBurst &heart)
{
    // The burst count (tag 34) is added before the interval (tag 33).
    Add(QStringLiteral("34"), QStringLiteral("Heart Burst\t") + Number(heart.Count));
    Add(QStringLiteral("33"), QStringLiteral("MS interval\t") + Number(heart.IntervalMs));
}

QString THeaderBuilder::DatLineColors() const
{
    // Pressure-only recorders take a per-model colour list in place of the dat form's.
    return Utf8ToQString(PressureOnly() ? header_captions::PressureOnlyLineColors(model_) : DatForm().LineColors);
}

QString THeaderBuilder::Caption(const header_captions::TCaption &caption) const
{
    using header_captions::TCaptionKind;
    // None gives an empty string, and so does any kind not listed below.
    switch (caption.Kind) {
    case TCaptionKind::None:
        break;
    case TCaptionKind::Temperature:
        return Temperature();
    case TCaptionKind::Pressure:
        return Pressure();
    case TCaptionKind::Salinity:
        return Conductivity(Utf8ToQString(caption.Short));
    case TCaptionKind::Light:
        return Light();
    case TCaptionKind::InnerTemperature:
        return InnerTemperature();
    case TCaptionKind::Angle:
        // Angle and compass use the angle-unit decimals, WholeCompass forces 0 decimals and Fixed
        // uses the caption's own. Every body here goes on axis 1.
        return Body(Utf8ToQString(caption.Long), Utf8ToQString(caption.Short), core_.AngleUnits.Decimals, 1);
    case TCaptionKind::Compass:
        return Body(CompassName(), CompassName(), core_.AngleUnits.Decimals, 1);
    case TCaptionKind::WholeCompass:
        return Body(CompassName(), CompassName(), 0, 1);
    case TCaptionKind::Fixed:
        return Body(Utf8ToQString(caption.Long), Utf8ToQString(caption.Short), caption.Decimals, 1);
    }
    return {};
}

void THeaderBuilder::DatChannel(int k, const header_captions::TCaption &caption)
{
    // A None caption writes no line, so the channel numbers of the other lines are unchanged.
    if (caption.Kind != header_captions::TCaptionKind::None)
        Channel(k, Caption(caption));
}

void THeaderBuilder::DabChannel(int k, const header_captions::TRawCaption &caption)
{
    // An empty long name writes no line; any other raw caption gets 0 decimals and axis 1.
    if (!caption.Long.empty())
        Channel(k, Utf8ToQString(caption.Long) + u'\t' + Utf8ToQString(caption.Short) + QStringLiteral("\t0\t1"));
}

QString THeaderBuilder::Temperature() const
{
    return TwoUnitBody(core_.TemperatureUnits, {QStringLiteral("Temperature(°C)"), QStringLiteral("Temp(°C)")},
                       {QStringLiteral("Temperature(°F)"), QStringLiteral("Temp(°F)")});
}

QString THeaderBuilder::Pressure() const
{
    static const std::array<TChannelName, 4> names{{
        {QStringLiteral("Pressure(Bar)"), QStringLiteral("Press(Bar)")},
        {QStringLiteral("Depth(m)"), QStringLiteral("Depth(m)")},
        {QStringLiteral("Depth(fthm)"), QStringLiteral("Depth(fthm)")},
        {QStringLiteral("Pressure(psi)"), QStringLiteral("Press(psi)")},
    }};
    // Both depth units go on axis 2 and both pressure units on axis 1. For example, unit 2 gives
    // "Depth(fthm)" on axis 2.
    static constexpr std::array<int, 4> axes{1, 2, 2, 1};
    const int unit = UnitIndex(core_.PressureUnits.Unit, 4);
    return Body(names[unit], core_.PressureUnits.Decimals, axes[unit]);
}

QString THeaderBuilder::Conductivity(const QString &conductivityShort) const
{
    // Unit 1 (conductivity) takes its short name from the caller; unit 0 always uses "Salt(psu)".
    return TwoUnitBody(core_.SalinityUnits, {QStringLiteral("Salinity(psu)"), QStringLiteral("Salt(psu)")},
                       {QStringLiteral("Conductivity(mS/cm)"), conductivityShort});
}

QString THeaderBuilder::Light() const
{
    return TwoUnitBody(core_.LightUnits, {QStringLiteral("Light(Lux)"), QStringLiteral("Light(lx)")},
                       {QStringLiteral("Light(FootCandle)"), QStringLiteral("Light(lm/sqft)")});
}

QString THeaderBuilder::InnerTemperature() const
{
    return TwoUnitBody(core_.InnerTemperatureUnits, {QStringLiteral("Temp.In(°C)"), QStringLiteral("Ti(°C)")},
                       {QStringLiteral("Temp.In(°F)"), QStringLiteral("Ti(°F)")});
}

QString THeaderBuilder::CompassName() const
{
    static const std::array<QString, 3> names{QStringLiteral("Comp.4p(°)"), QStringLiteral("Comp.8p(°)"),
                                              QStringLiteral("Comp16p(°)")};
    // Units 0 to 2 pick the 4-, 8- or 16-point name; any other unit falls back to the 4-point
    // name.
    return names[UnitIndex(core_.AngleUnits.Unit, 3)];
}

} // namespace pelagon::header_builder
