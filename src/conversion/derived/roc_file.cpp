/*
 * Builds the rate-of-change file for a .DAT. ConvertDatToRoc reads the .DAT's header,
 * RocSettingsFromCore takes the time unit, milli prefix, decimals and heading channels from the
 * core state, RocFileHeaderLines writes the .ROC header, and MakeRocFile turns each channel value
 * into its change over the time since the row before. A TChannelTrack per channel carries the last
 * value across rows and across gaps, where the missing-value text is written. Heading channels
 * fold their change into -180..180 so that crossing north gives a small rate.
 */
#include "conversion/derived/roc_file.h"

#include "conversion/derived/derived_file_io.h"
#include "core/model/current_logger.h"
#include "core/model/type_families.h"
#include "core/state/core_state.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace pelagon {

namespace {

// With equal time stamps the change is divided by this many units instead
// of by 0, which makes its rate about 0.
constexpr long double EqualTimeSpan = 1e8L;

// Short names of the .DAT's quantities in the rate captions.
struct TRocName {
    // Dat is the quantity name as the .DAT caption has it before any '('; Roc is the name the rate
    // caption uses.
    const char16_t *Dat;
    const char16_t *Roc;
};

constexpr TRocName RocNames[] = {
    {u"Temperature", u"Temp"},   {u"Temp.In", u"Ti"},       {u"Pressure", u"Press"},     {u"Conductivity", u"Conduc"},
    {u"Salinity", u"Salini"},    {u"Tilt-X", u"X-tilt"},    {u"Tilt-Y", u"Y-tilt"},      {u"Tilt-Z", u"Z-tilt"},
    {u"Comp.Head", u"Comp.head"}, {u"Inclination", u"Dip Angel"},
};

struct TRocUnit {
    const char16_t *Dat;
    const char16_t *Roc;
};

// Units are matched whole inside the brackets; a unit not listed passes through unchanged.
constexpr TRocUnit RocUnits[] = {
    {u"Bar", u"bar"},
    {u"FootCandle", u"lm/sqft"},
};

// 10 after 350 gives a change of -340, folded to +20; exactly 180 or -180 stays as it is.
long double Folded(long double change)
{
    if (change > 180)
        return change - 360;
    if (change < -180)
        return change + 360;
    return change;
}

QByteArray RateText(long double rate, int decimals, char decimalSeparator)
{
    // A rate of -0.0004 with 3 decimals prints "-0.000"; zeros and point fill all but the sign, so
    // "0.000" is written. The '.' is then swapped for the data format's decimal separator.
    QByteArray text = QByteArray::number(static_cast<double>(rate), 'f', decimals);
    // A rate that rounds to nothing is written without a sign.
    if (text.startsWith('-') && text.count('0') + text.count('.') == text.size() - 1)
        text.remove(0, 1);
    text.replace('.', decimalSeparator);
    return text;
}

char Latin1(QChar c)
{
    return c.unicode() < 256 ? static_cast<char>(c.unicode()) : '\0';
}

// Previous is the value the next rate starts from. LastValid and LastValidTime hold the last value
// seen and its time, and AfterGap marks that a row since then had none. HasLastValid stays false
// until the channel's first value, so a first value after a gap gets rate 0.
struct TChannelTrack {
    long double Previous = 0;
    long double LastValid = 0;
    long double LastValidTime = 0;
    bool HasLastValid = false;
    bool AfterGap = false;
};

} // namespace

// Row times are in days, so a difference times this is the span in the chosen unit: 30 s is
// 30/86400 day, times 1440 gives 0.5 min.
long double TRocSettings::TimeFactor() const
{
    switch (TimeUnit) {
    case 0:
        return HoursPerDay;
    case 1:
        return MinsPerDay;
    case 2:
        return SecsPerDay;
    default:
        return 1;
    }
}

// Unit 3 and any unknown unit give no suffix, so the caption ends with the unit alone.
QString TRocSettings::TimeSuffix() const
{
    switch (TimeUnit) {
    case 0:
        return QStringLiteral("/hour");
    case 1:
        return QStringLiteral("/min");
    case 2:
        return QStringLiteral("/sec");
    default:
        return {};
    }
}

// Indexed by channel number from 1, with index 0 left false; MakeRocFile looks up channel ch+1.
std::array<bool, 10> RocHeadingChannels(TLoggerType type)
{
    std::array<bool, 10> heading{};
    if (type == TesselCompassNr) {
        heading[3] = heading[4] = true;
    } else if (HeadingTiltTypes[type]) {
        heading[6] = heading[7] = heading[8] = true;
    }
    return heading;
}

TRocSettings RocSettingsFromCore()
{
    const CoreState &core = Core();
    TRocSettings settings;
    settings.TimeUnit = core.RocTimeUnit;
    settings.Milli = core.RocMilliPrefix;
    // In milli-units the decimals are 0 whatever RocDecimals holds.
    settings.Decimals = core.RocMilliPrefix ? 0 : core.RocDecimals;
    settings.Heading = RocHeadingChannels(core.CurrentLogger.Model);
    return settings;
}

// "Pressure(Bar)" in milli-units per minute gives "Press(mbar/min)". A caption without '(' has an
// empty unit: "Salinity" gives "Salini(m/min)".
QString RocCaption(const QString &datCaption, int k, const TRocSettings &settings)
{
    const qsizetype bracket = datCaption.indexOf(u'(');
    QString name = bracket < 0 ? datCaption : datCaption.left(bracket);
    QString unit;
    if (bracket >= 0) {
        unit = datCaption.mid(bracket + 1);
        if (unit.endsWith(u')'))
            unit.chop(1);
    }
    for (const TRocName &rename : RocNames)
        if (name == QStringView(rename.Dat))
            name = QString::fromUtf16(rename.Roc);
    // The heading of the compass-tilt recorders, beside their own tilt channels.
    if (name == u"Comp.head" && k >= 6)
        name = QStringLiteral("Heading");
    for (const TRocUnit &rename : RocUnits)
        if (unit == QStringView(rename.Dat))
            unit = QString::fromUtf16(rename.Roc);
    QString prefix = settings.Milli ? QStringLiteral("m") : QString();
    // Milli-mS/cm is µS/cm, so the unit is swapped and the prefix dropped: "Conductivity(mS/cm)"
    // gives "Conduc(uS/cm/min)".
    if (settings.Milli && unit == u"mS/cm") {
        unit = QStringLiteral("uS/cm");
        prefix.clear();
    }
    return name + u'(' + prefix + unit + settings.TimeSuffix() + u')';
}

QStringList RocFileHeaderLines(const TResultFileHeader &datHeader, const TRocSettings &settings,
                               const THeaderStamp &stamp)
{
    const CoreState &core = Core();
    const TCurrentLogger &recorder = core.CurrentLogger;
    const std::size_t type = TypeNumber(recorder.Model);
    const TDataFilePrefs &prefs = core.DataFilePrefs;
    // Only SeparateDateTimePref 1 puts date and time in two columns: file type 0 and one column
    // more.
    const bool separate = prefs.SeparateDateTimePref == 1;
    const auto number = [](long long value) { return QString::number(value); };

    int channels = 0;
    for (const auto &channel : datHeader.Channels)
        channels += channel.has_value() ? 1 : 0;

    QStringList lines;
    lines << QStringLiteral("#0\tDate-time:\t") + FormatDateTime(u"ddddd tt", stamp.Time, stamp.Format);
    lines << QStringLiteral("#1\tRecorder:\t") + number(recorder.SeqNumber) + recorder.RecorderID;
    lines << QStringLiteral("#2\tFile type:\t") + (separate ? u'0' : u'1');
    // Channels plus record number and date-time: 4 channels with separate date and time give 7
    // columns.
    lines << QStringLiteral("#3\tColumns:\t") + number(channels + (separate ? 3 : 2));
    lines << QStringLiteral("#4\tChannels:\t") + number(channels);
    lines << QStringLiteral("#5\tField separation:\t") + number(prefs.FieldSeparationPref);
    lines << QStringLiteral("#6\tDecimal point:\t") + number(prefs.DecimalPointPref);
    lines << QStringLiteral("#7\tDate def.:\t") + number(prefs.DateOrderPref) + u'\t' + number(prefs.DateSeparatorPref);
    lines << QStringLiteral("#8\tTime def.:\t") + number(prefs.TimeSeparatorPref);

    // k counts from 1, and it is called only for channels the header holds. Channel 9 with a
    // "Mag.vec" caption gets fixed captions instead of its rate caption twice.
    const auto channelLine = [&](int k) {
        const auto &channel = datHeader.Channels[static_cast<std::size_t>(k - 1)];
        const QString caption = RocCaption(channel->Name.Long, k, settings);
        const QString names = k == 9 && channel->Name.Long.startsWith(QStringLiteral("Mag.vec"))
                                  ? QStringLiteral("Mag.vec(nT)\tF(nT)")
                                  : caption + u'\t' + caption;
        return u'#' + number(ChannelTag(k)) + QStringLiteral("\tChannel ") + number(k) + QStringLiteral(":\t") +
               names + u'\t' + number(settings.Decimals) + u'\t' + number(channel->Axis);
    };
    // Channels 1 to 8 in order; channel 9 follows the trend line further down.
    for (int k = 1; k <= 8; ++k)
        if (datHeader.Channels[static_cast<std::size_t>(k - 1)])
            lines << channelLine(k);

    QString colors = QStringLiteral("1\t2\t3\t4");
    if (recorder.IsTVariant() && (type == 6 || type == 25))
        colors = QStringLiteral("1\t3\t3\t4");
    else if (recorder.IsPressureOnlyVariant())
        colors = QStringLiteral("2\t2\t3\t4");
    lines << QStringLiteral("#19\tLine color:\t") + colors;
    lines << QStringLiteral("#20\tROC:\tRate Of Change:") +
                 (settings.Milli ? QStringLiteral("(Change in mUnit Value)") : QStringLiteral("(Change in Unit Value)")) +
                 settings.TimeSuffix();

    // The corrections the conversion applied, as its own header names them.
    const auto lastValue = [&](const char *tag) -> std::optional<QString> {
        const THeaderLine *line = datHeader.Find(QString::fromLatin1(tag));
        if (!line)
            return std::nullopt;
        return line->Values.isEmpty() ? QString() : line->Values.back().trimmed();
    };
    if (const auto value = lastValue("26"))
        lines << QStringLiteral("#26\tSalinity linear correction:\tNst\t") + *value;
    if (const auto value = lastValue("27"))
        lines << QStringLiteral("#27\tPressure linear correction:\tNst\t") + *value;
    // For tag 28 only its presence counts; the .ROC line always says 1.
    if (lastValue("28"))
        lines << QStringLiteral("#28\tPressure Linear Calc OCR:\t1");
    if (const auto value = lastValue("29"))
        lines << QStringLiteral("#29\tTime linear correction:\tNst\t") + *value;

    // The tests run in order and the first match wins; types matching none get trend 1.
    int trend = 1;
    if (recorder.Model == TesselTiltNr)
        trend = 3;
    else if (recorder.Model == TesselCompTiltNr)
        trend = 5;
    else if (MagneticTypes[recorder.Model])
        trend = 6;
    lines << QStringLiteral("#30\tTrend Type Number:\t") + number(trend);
    // Index 8 is channel 9.
    if (datHeader.Channels[8])
        lines << channelLine(9);
    // The correction outside the calibration range that the conversion
    // applied, as its header names it; the heart recorders' "MS interval"
    // shares the tag.
    for (const THeaderLine &line : datHeader.Lines)
        if (line.Tag == u"33" &&
            (line.Caption == u"Limit Temp. Corr. OTCR" || line.Caption == u"No Temp. Corr. OTCR")) {
            lines << QStringLiteral("#33\t") + line.Caption + QStringLiteral(":\t1");
            break;
        }
    return lines;
}

TDerivedFileResult MakeRocFile(const QByteArray &dat, const QString &fileName, const QStringList &header,
                               const TRocSettings &settings, const TDatRowFormat &format,
                               const QString &missingValueText)
{
    TDerivedFileResult result;
    QByteArray &out = result.Output;
    // Header lines are written as Latin-1, each ending in CRLF.
    for (const QString &line : header)
        out += line.toLatin1() + "\r\n";

    const QList<QByteArray> lines = DatLines(dat);
    qsizetype k = 0;
    while (k < lines.size() && lines[k].startsWith('#'))
        ++k;

    // Values start after the record number and one or two date-time fields.
    const int dateTimeFields = format.TwoDateTimeFields() ? 2 : 1;
    const long double factor = settings.TimeFactor();
    const long double milli = settings.MilliFactor();
    // Unit 3 makes every span 1, so the rate is the plain change per row.
    const bool noUnit = settings.TimeUnit == 3;
    const char decimal = Latin1(format.Format.DecimalSeparator);
    const QByteArray missing = missingValueText.toLatin1();
    const TDatFields datFields = DatFieldsOf(format);

    std::array<TChannelTrack, 9> tracks{};
    // -1 until the first data row, which fixes the count for the whole file; a later row with
    // fewer fields shows the extra channels as gaps, and one with more has its extras ignored.
    int channels = -1;
    long double previousTime = 0;
    // The line number counts from 1 over the whole file, header lines included; the output is
    // cleared and Ok stays false.
    const auto fail = [&](qsizetype index, const char *what) {
        result.Error = DatLineError(fileName, index + 1, what);
        result.Output.clear();
        return result;
    };

    for (; k < lines.size(); ++k) {
        const QByteArray &line = lines[k];
        if (line.trimmed().isEmpty())
            continue;
        const std::optional<TDatRowTexts> texts = SplitDatRow(line, format.Separator, format.TwoDateTimeFields());
        if (!texts)
            return fail(k, "the row has no record number, date and time");
        const QList<QByteArray> &fields = texts->Fields;
        const auto day = ReadDatDate(DatField(texts->Date), datFields);
        const auto clock = ReadDatTime(DatField(texts->Time), datFields);
        if (!day || !clock)
            return fail(k, "the date and time do not read");
        // Day number plus the day's fraction, the unit that TimeFactor scales.
        const long double t = static_cast<long double>(day->value) + clock->value;

        const qsizetype firstValue = 1 + dateTimeFields;
        const bool firstRow = channels < 0;
        if (firstRow) {
            // Seven fields with separate date and time give firstValue 3 and 4 channels; at most 9
            // are kept.
            channels = static_cast<int>(std::min<qsizetype>(9, fields.size() - firstValue));
            // The first row's span is then 0 and becomes EqualTimeSpan, and each of its rates is
            // 0.
            previousTime = t;
        }

        std::array<std::optional<long double>, 9> values{};
        for (int ch = 0; ch < channels; ++ch) {
            const qsizetype index = firstValue + ch;
            const QByteArray field = index < fields.size() ? fields[index].trimmed() : QByteArray();
            // An empty field or one holding '_' is a gap; any other text must read as a number, or
            // the file fails.
            if (field.isEmpty() || field.contains('_'))
                continue;
            long double value = 0;
            if (!ReadDatNumber(DatField(field), datFields, value))
                return fail(k, "a value is no number");
            values[static_cast<std::size_t>(ch)] = value;
        }

        // Rows 10 minutes apart with TimeUnit 1 give a span of 10.
        long double span = noUnit ? 1 : (t - previousTime) * factor;
        if (span == 0)
            span = EqualTimeSpan;

        // The row starts with the .DAT's own record number and date-time fields, joined with the
        // same separator.
        QByteArray row = fields.mid(0, firstValue).join(format.Separator);
        for (int ch = 0; ch < channels; ++ch) {
            TChannelTrack &track = tracks[static_cast<std::size_t>(ch)];
            const auto &value = values[static_cast<std::size_t>(ch)];
            const bool heading = settings.Heading[static_cast<std::size_t>(ch + 1)];
            row += format.Separator;
            // A gap writes the missing text and leaves Previous alone; the next value is measured
            // from LastValid instead.
            if (!value) {
                row += missing;
                track.AfterGap = true;
                continue;
            }
            if (firstRow)
                track.Previous = *value;
            long double rate = 0;
            // 5, then a gap, then 8 ten minutes after the 5, in milli-units per minute: 3 × 1000 /
            // 10 = 300.
            if (track.AfterGap) {
                // The change since the last value before the gap, over the time
                // since then, in the same units as every other row.
                if (track.HasLastValid) {
                    long double change = *value - track.LastValid;
                    if (heading)
                        change = Folded(change);
                    long double gap = noUnit ? 1 : (t - track.LastValidTime) * factor;
                    if (gap == 0)
                        gap = EqualTimeSpan;
                    rate = change * milli / gap;
                }
                track.AfterGap = false;
            } else {
                // 2.000 then 2.003 one minute later, in milli-units per minute: 0.003 × 1000 / 1 =
                // 3.
                long double change = *value - track.Previous;
                if (heading)
                    change = Folded(change);
                rate = change * milli / span;
            }
            row += RateText(rate, settings.Decimals, decimal);
            // Every written value updates the whole track, so a later gap measures from here.
            track.Previous = *value;
            track.LastValid = *value;
            track.LastValidTime = t;
            track.HasLastValid = true;
        }
        out += row + "\r\n";
        // Moves on even when every channel was a gap, so the next row's span counts from this row.
        previousTime = t;
    }
    result.Ok = true;
    return result;
}

// The settings and the missing text are taken from the core state when the conversion runs; a
// header that does not read returns its error for ConvertDerivedFile to show.
TDerivedFileResult ConvertDatToRoc(const QString &name)
{
    return ConvertDerivedFile(name, QStringLiteral(".ROC"), QStringLiteral("Terminating DAT->ROC conversion!"),
                              [](const QByteArray &dat, const QString &shownName, const TDatRowFormat &format) {
                                  const TResultHeaderReadResult header = ReadResultFileHeader(dat, shownName);
                                  if (!header.Ok) {
                                      TDerivedFileResult result;
                                      result.Error = header.Error;
                                      return result;
                                  }
                                  const TRocSettings settings = RocSettingsFromCore();
                                  return MakeRocFile(dat, shownName, RocFileHeaderLines(header.Header, settings),
                                                     settings, format, Core().MissingValueText);
                              });
}

} // namespace pelagon
