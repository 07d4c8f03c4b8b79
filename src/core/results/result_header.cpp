#include "core/results/result_header.h"

#include "core/state/core_state.h"
#include "core/util/kelvara_utils.h"
#include "core/model/model_table.h"
#include "core/model/type_families.h"
#include "core/model/type_tables.h"
#include "core/results/header_captions.h"
#include "platform/file_writer.h"
#include "platform/format_float.h"

#include <QStringDecoder>

#include <algorithm>
#include <limits>
#include <span>

namespace pelagon {

namespace {

constexpr std::array<int, 9> ChannelTags{9, 10, 14, 18, 22, 23, 24, 25, 32};

QString Number(long long value)
{
    return QString::number(value);
}

// Offsets, references and factors: three decimals with a point, at least five
// characters wide.
QString Fixed3Width5(double value)
{
    static const TFormatSettings point = [] {
        TFormatSettings s;
        s.DecimalSeparator = u'.';
        return s;
    }();
    return FormatFloat(u"0.000", value, point).rightJustified(5, u' ');
}

QString IntWidth5(long long value)
{
    return Number(value).rightJustified(5, u' ');
}

// A blank where the sign of a negative value would stand, then d.dE+dddd.
QString ExponentWidth5(long double value)
{
    static const TFormatSettings point = [] {
        TFormatSettings s;
        s.DecimalSeparator = u'.';
        return s;
    }();
    const QString text = FormatFloat(u"0.0E+0000", value, point);
    return text.startsWith(u'-') ? text : QStringLiteral(" ") + text;
}

QString Body(const QString &longName, const QString &shortName, int decimals, int axis)
{
    return longName + u'\t' + shortName + u'\t' + Number(decimals) + u'\t' + Number(axis);
}

QString Body(const TChannelName &name, int decimals, int axis)
{
    return Body(name.Long, name.Short, decimals, axis);
}

// Unit indexes come from settings files; one outside its list reads as the first.
int UnitIndex(std::uint8_t unit, int count)
{
    return unit < count ? unit : 0;
}

// Indexes into ModelNameSuffixes that the T variants' headers tell apart.
constexpr int TemperatureSuffix = 1; // "-T"
constexpr int PressureSuffix = 2;    // "-P": pressure instead of temperature
constexpr int FirstCtSuffix = 3;     // the conductivity variants' names

// Everything the writers decide on, taken once from the core state.
class Header {
public:
    explicit Header(const CoreState &core)
        : core_(core), recorder_(core.CurrentLogger), model_(recorder_.Model), firmware_(recorder_.FirmwareVersion),
          tVariant_(recorder_.IsTVariant()),
          k_(core.ModelNameSuffixIndex < ModelNameSuffixes.size() ? core.ModelNameSuffixIndex : 0),
          pressureType_(PressureTypes[model_])
    {
    }

    TLoggerType Model() const { return model_; }
    bool TVariant() const { return tVariant_; }
    bool PressureType() const { return pressureType_; }
    bool PressureOnly() const { return tVariant_ && k_ == PressureSuffix; }
    // The suffixes up to "-P" count a single channel.
    bool OneChannelVariant() const { return tVariant_ && k_ <= PressureSuffix; }
    bool VariantWithoutPressure() const { return tVariant_ && (k_ == TemperatureSuffix || k_ >= FirstCtSuffix); }
    bool HeartRate() const { return HeartRateTypes[model_]; }
    bool ConductivityType() const { return ConductivityReportTypes[model_]; }
    const CoreState &Core() const { return core_; }

    const header_captions::TDatForm &DatForm() const
    {
        return header_captions::DatFormOf(model_, firmware_, tVariant_);
    }
    const header_captions::TDabForm &DabForm() const
    {
        return header_captions::DabFormOf(model_, firmware_, tVariant_);
    }

    void Add(const QString &line) { lines_.append(line); }
    void Add(const QString &tag, const QString &captionAndValues) { lines_.append(u'#' + tag + u'\t' + captionAndValues); }

    // Lines 1 to 9 of every writer; columns is the count with date and time
    // in two columns.
    void Common(bool datFile, int columns, int channels, const THeaderStamp &stamp)
    {
        const bool separate = core_.DataFilePrefs.SeparateDateTimePref == 1;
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

    void Channel(int k, const QString &body)
    {
        Add(Number(ChannelTag(k)), QStringLiteral("Channel ") + Number(k) + QStringLiteral(":\t") + body);
    }

    void LineColor(const QString &colors) { Add(QStringLiteral("19"), QStringLiteral("Line color:\t") + colors); }
    void Trend(int trend) { Add(QStringLiteral("30"), QStringLiteral("Trend Type Number:\t") + Number(trend)); }

    void HeartLines(const THeartBurst &heart)
    {
        Add(QStringLiteral("34"), QStringLiteral("Heart Burst\t") + Number(heart.Count));
        Add(QStringLiteral("33"), QStringLiteral("MS interval\t") + Number(heart.IntervalMs));
    }

    // "#19": the same for the .DAT and the .DAB.
    QString DatLineColors() const
    {
        return Text(PressureOnly() ? header_captions::PressureOnlyLineColors(model_) : DatForm().LineColors);
    }

    // The body of a .DAT channel line.
    QString Caption(const header_captions::TCaption &caption) const
    {
        using header_captions::TCaptionKind;
        switch (caption.Kind) {
        case TCaptionKind::None:
            break;
        case TCaptionKind::Temperature:
            return Temperature();
        case TCaptionKind::Pressure:
            return Pressure();
        case TCaptionKind::Salinity:
            return Conductivity(Text(caption.Short));
        case TCaptionKind::Light:
            return Light();
        case TCaptionKind::InnerTemperature:
            return InnerTemperature();
        case TCaptionKind::Angle:
            return Body(Text(caption.Long), Text(caption.Short), core_.AngleUnits.Decimals, 1);
        case TCaptionKind::Compass:
            return Body(CompassName(), CompassName(), core_.AngleUnits.Decimals, 1);
        case TCaptionKind::WholeCompass:
            return Body(CompassName(), CompassName(), 0, 1);
        case TCaptionKind::Fixed:
            return Body(Text(caption.Long), Text(caption.Short), caption.Decimals, 1);
        }
        return {};
    }

    // Channel k's line of the form, when it has one.
    void DatChannel(int k, const header_captions::TCaption &caption)
    {
        if (caption.Kind != header_captions::TCaptionKind::None)
            Channel(k, Caption(caption));
    }

    void DabChannel(int k, const header_captions::TRawCaption &caption)
    {
        if (!caption.Long.empty())
            Channel(k, Text(caption.Long) + u'\t' + Text(caption.Short) + QStringLiteral("\t0\t1"));
    }

    QString Temperature() const
    {
        const bool fahrenheit = UnitIndex(core_.TemperatureUnits.Unit, 2) == 1;
        return Body(fahrenheit ? QStringLiteral("Temperature(°F)") : QStringLiteral("Temperature(°C)"),
                    fahrenheit ? QStringLiteral("Temp(°F)") : QStringLiteral("Temp(°C)"),
                    core_.TemperatureUnits.Decimals, 1);
    }

    QStringList Take() { return std::move(lines_); }

private:
    static QString Text(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

    QString Pressure() const
    {
        static const std::array<TChannelName, 4> names{{
            {QStringLiteral("Pressure(Bar)"), QStringLiteral("Press(Bar)")},
            {QStringLiteral("Depth(m)"), QStringLiteral("Depth(m)")},
            {QStringLiteral("Depth(fthm)"), QStringLiteral("Depth(fthm)")},
            {QStringLiteral("Pressure(psi)"), QStringLiteral("Press(psi)")},
        }};
        static constexpr std::array<int, 4> axes{1, 2, 2, 1};
        const int unit = UnitIndex(core_.PressureUnits.Unit, 4);
        return Body(names[unit], core_.PressureUnits.Decimals, axes[unit]);
    }

    // The conductivity column: salinity unless the unit setting asks for conductivity.
    QString Conductivity(const QString &conductivityShort) const
    {
        const bool conductivity = UnitIndex(core_.SalinityUnits.Unit, 2) == 1;
        return Body(conductivity ? QStringLiteral("Conductivity(mS/cm)") : QStringLiteral("Salinity(psu)"),
                    conductivity ? conductivityShort : QStringLiteral("Salt(psu)"), core_.SalinityUnits.Decimals, 1);
    }

    QString Light() const
    {
        const bool footCandle = UnitIndex(core_.LightUnits.Unit, 2) == 1;
        return Body(footCandle ? QStringLiteral("Light(FootCandle)") : QStringLiteral("Light(Lux)"),
                    footCandle ? QStringLiteral("Light(lm/sqft)") : QStringLiteral("Light(lx)"),
                    core_.LightUnits.Decimals, 1);
    }

    QString InnerTemperature() const
    {
        const bool fahrenheit = UnitIndex(core_.InnerTemperatureUnits.Unit, 2) == 1;
        return Body(fahrenheit ? QStringLiteral("Temp.In(°F)") : QStringLiteral("Temp.In(°C)"),
                    fahrenheit ? QStringLiteral("Ti(°F)") : QStringLiteral("Ti(°C)"),
                    core_.InnerTemperatureUnits.Decimals, 1);
    }

    // With the degree sign, as the compass channels are captioned.
    QString CompassName() const
    {
        static const std::array<QString, 3> names{QStringLiteral("Comp.4p(°)"), QStringLiteral("Comp.8p(°)"),
                                                  QStringLiteral("Comp16p(°)")};
        return names[UnitIndex(core_.AngleUnits.Unit, 3)];
    }

    const CoreState &core_;
    const TCurrentLogger &recorder_;
    TLoggerType model_;
    int firmware_;
    bool tVariant_;
    int k_;
    bool pressureType_;
    QStringList lines_;
};


} // namespace

int ChannelTag(int k)
{
    return k >= 1 && k <= 9 ? ChannelTags[static_cast<std::size_t>(k - 1)] : 0;
}

int ChannelOfTag(int tag)
{
    const auto it = std::find(ChannelTags.begin(), ChannelTags.end(), tag);
    return it == ChannelTags.end() ? 0 : static_cast<int>(it - ChannelTags.begin()) + 1;
}

QStringList DatFileHeaderLines(const TDatHeaderOptions &options, const THeaderStamp &stamp)
{
    Header h(Core());
    const CoreState &core = h.Core();
    const header_captions::TDatForm &form = h.DatForm();
    const auto &captions = form.Captions;

    h.Common(true, form.Columns, h.OneChannelVariant() ? 1 : form.Channels, stamp);
    if (h.PressureOnly())
        h.DatChannel(1, header_captions::Pressure);
    else
        h.DatChannel(1, captions[0]);
    h.DatChannel(2, captions[1]);

    h.Add(QStringLiteral("11"), QStringLiteral("Reconvertion:\t") + (options.Reconversion ? u'1' : u'0'));
    if (options.Reconversion && core.NoTemperatureCorrection && h.PressureType())
        h.Add(QStringLiteral("12"), QStringLiteral("No Temperature correction:\t1"));
    if (options.PressureOffsetApplied && h.PressureType() && !h.VariantWithoutPressure())
        h.Add(QStringLiteral("13"),
              QStringLiteral("Pressure offset correction:\t1\t") + Fixed3Width5(-options.PressureOffset));

    h.DatChannel(3, captions[2]);

    if (h.PressureOnly())
        h.Add(QStringLiteral("15"), QStringLiteral("Temperature Referance:\t") +
                                        (options.TemperatureReferenceMeasured ? u'1' : u'0') + u'\t' +
                                        Fixed3Width5(options.TemperatureReference));
    else if (core.FixedTemperatureReference && h.PressureType())
        h.Add(QStringLiteral("15"),
              QStringLiteral("Fixed Temperature Ref:\t1\t") + Fixed3Width5(options.FixedTemperatureReference));
    if (header_captions::WritesPressureReference(h.Model(), h.TVariant()))
        h.Add(QStringLiteral("16"), QStringLiteral("Pressure Referance:\t") + Fixed3Width5(options.PressureReference));
    if (h.ConductivityType() && options.ConductivityOffsetApplied)
        h.Add(QStringLiteral("17"), QStringLiteral("Conductivity offset correction:\t1\t") +
                                        Fixed3Width5(-options.ConductivityOffset));

    h.DatChannel(4, captions[3]);
    h.LineColor(h.DatLineColors());
    if (options.TemperatureOffsetApplied && !h.PressureOnly())
        h.Add(QStringLiteral("21"), QStringLiteral("Temperature offset correction:\t1\t") +
                                        Fixed3Width5(-options.TemperatureOffset));
    for (int k = 5; k <= 8; ++k)
        h.DatChannel(k, captions[static_cast<std::size_t>(k - 1)]);

    if (h.ConductivityType() && options.ConductivityLinearCorrection)
        h.Add(QStringLiteral("26"), QStringLiteral("Conductivity linear correction:\tNst\t") +
                                        ExponentWidth5(options.ConductivityLinearSpanDays));
    if (h.PressureType() && options.PressureLinearCorrection)
        h.Add(QStringLiteral("27"), QStringLiteral("Pressure linear correction:\t") +
                                        IntWidth5(options.PressureLinearValue) + u'\t' +
                                        IntWidth5(options.PressureLinearSpanDays));
    if (h.PressureType() && options.PressureLinearEstimation)
        h.Add(QStringLiteral("28"), QStringLiteral("Pressure Linear Estimation OutSide Cal. Range:\t1"));
    if (options.TimeLinearCorrection)
        h.Add(QStringLiteral("29"),
              QStringLiteral("Time linear correction:\tNst\t") + IntWidth5(options.TimeLinearSpanDays));

    h.Trend(form.Trend);
    if (options.ConductivityLoadCorrection)
        h.Add(QStringLiteral("31"), QStringLiteral("Conductivity load correction:\t1\t") +
                                        Fixed3Width5(options.ConductivityLoadX) + u'\t' +
                                        Fixed3Width5(options.ConductivityLoadY));
    h.DatChannel(9, captions[8]);
    if (core.LimitTempCorrOTCR)
        h.Add(QStringLiteral("33"), QStringLiteral("Limit Temp. Corr. OTCR:\t1"));
    else if (core.NoTempCorrOTCR)
        h.Add(QStringLiteral("33"), QStringLiteral("No Temp. Corr. OTCR:\t1"));
    if (h.HeartRate())
        h.HeartLines(options.Heart);
    return h.Take();
}

QStringList PUDatFileHeaderLines(const THeaderStamp &stamp)
{
    Header h(Core());
    const CoreState &core = h.Core();
    const QString pasteurisation =
        Body(QStringLiteral("Pasteurisation(PU)"), QStringLiteral("Pasteur(PU)"), core.PUDecimals, 1);
    if (h.TVariant()) {
        h.Common(true, 5, 2, stamp);
        h.Channel(1, h.Temperature());
        h.Channel(2, pasteurisation);
    } else {
        h.Common(true, 7, 4, stamp);
        h.Channel(1, h.Temperature());
        const bool psi = UnitIndex(core.PressureUnits.Unit, 4) == 3;
        h.Channel(2, Body(psi ? QStringLiteral("Pressure(psi)") : QStringLiteral("Pressure(bar)"),
                          psi ? QStringLiteral("Press(psi)") : QStringLiteral("Press(bar)"),
                          core.PressureUnits.Decimals, 1));
        h.Channel(3, pasteurisation);
        h.Channel(4, Body(QStringLiteral("Co2(g/l)"), QStringLiteral("Co2(g/l)"), core.PUDecimals, 1));
    }
    h.LineColor(QStringLiteral("1\t2\t3\t4"));
    return h.Take();
}

QStringList DabFileHeaderLines(const THeartBurst &heart, const THeaderStamp &stamp)
{
    Header h(Core());
    const header_captions::TDabForm &form = h.DabForm();

    h.Common(false, form.Columns, h.OneChannelVariant() ? 1 : form.Channels, stamp);
    if (h.PressureOnly())
        h.DabChannel(1, header_captions::RawPressure);
    else
        h.DabChannel(1, form.Captions[0]);
    for (int k = 2; k <= 4; ++k)
        h.DabChannel(k, form.Captions[static_cast<std::size_t>(k - 1)]);
    h.LineColor(h.DatLineColors());
    for (int k = 5; k <= 8; ++k)
        h.DabChannel(k, form.Captions[static_cast<std::size_t>(k - 1)]);
    h.Trend(form.Trend);
    h.DabChannel(9, form.Captions[8]);
    if (h.HeartRate())
        h.HeartLines(heart);
    return h.Take();
}

namespace {

// The tilt family's files: fixed counts, one name pair per channel, decimals
// 0 and axis 1.
template <std::size_t N>
QStringList NamedChannelLines(int columns, std::span<const TChannelName, N> channels, const QString &lineColors,
                              int trend, const THeaderStamp &stamp, int channelCount = static_cast<int>(N))
{
    Header h(Core());
    h.Common(false, columns, channelCount, stamp);
    // In tag order: "#19" stands between channels 4 (#18) and 5 (#22).
    for (std::size_t i = 0; i < N; ++i) {
        if (i == 4)
            h.LineColor(lineColors);
        h.Channel(static_cast<int>(i) + 1, Body(channels[i], 0, 1));
    }
    if (N <= 4)
        h.LineColor(lineColors);
    h.Trend(trend);
    return h.Take();
}

std::array<TChannelName, 6> DifferenceChannels(const QString &rawLong, const QString &diffLong, QChar a, QChar b, QChar c)
{
    return {{{rawLong, QString(a) + u'r'},
             {rawLong, QString(b) + u'r'},
             {rawLong, QString(c) + u'r'},
             {diffLong, QString(a) + u'd'},
             {diffLong, QString(b) + u'd'},
             {diffLong, QString(c) + u'd'}}};
}

} // namespace

QStringList TnrFileHeaderLines(const std::array<TChannelName, 8> &channels, const THeaderStamp &stamp)
{
    return NamedChannelLines<8>(11, channels, QStringLiteral("1\t2\t3\t4"), 7, stamp);
}

QStringList BmdFileHeaderLines(const THeaderStamp &stamp)
{
    const auto channels = DifferenceChannels(QStringLiteral("UVWuncor"), QStringLiteral("UVWrcor-UVWr"), u'U', u'V', u'W');
    return NamedChannelLines<6>(9, channels, QStringLiteral("1\t2\t3\t4"), 22, stamp, 8);
}

QStringList BadFileHeaderLines(const THeaderStamp &stamp)
{
    const auto channels = DifferenceChannels(QStringLiteral("XYZ"), QStringLiteral("Diff-XYZ"), u'X', u'Y', u'Z');
    return NamedChannelLines<6>(9, channels, QStringLiteral("1\t2\t3\t4"), 23, stamp, 8);
}

QStringList MhnFileHeaderLines(const std::array<TChannelName, 3> &channels, const THeaderStamp &stamp)
{
    return NamedChannelLines<3>(6, channels, QStringLiteral("1\t2\t3\t4"), 2, stamp);
}

QStringList AccMagFileHeaderLines(bool magnetic, const std::array<TChannelName, 4> &channels,
                                  const THeaderStamp &stamp)
{
    return NamedChannelLines<4>(7, channels, QStringLiteral("9\t3\t4\t5"), magnetic ? 9 : 8, stamp);
}

QStringList HeartFileHeaderLines(const THeartBurst &heart, const THeaderStamp &stamp)
{
    Header h(Core());
    h.Common(false, 4, 1, stamp);
    h.Channel(1, QStringLiteral("Bin ECG\tBin ECG\t0\t1"));
    h.LineColor(QStringLiteral("1\t2\t3\t4"));
    h.Trend(1);
    h.HeartLines(heart);
    return h.Take();
}

QStringList OorFileHeaderLines(const QString &dataFileName, TOorDetection detection, TOorCorrection dvCorrection,
                               TOorCorrection uvCorrection, const THeaderStamp &stamp)
{
    static const std::array<QString, 4> detections{QStringLiteral("Full Scale (1-4094)"), QStringLiteral("RBD values"),
                                                   QStringLiteral("RID values"), QStringLiteral("User definition")};
    static const std::array<QString, 3> dvCorrections{QStringLiteral("No correction"),
                                                      QStringLiteral("Last value before"),
                                                      QStringLiteral("Max/Min DV-limits")};
    static const std::array<QString, 3> uvCorrections{QStringLiteral("No correction"),
                                                      QStringLiteral("Last value before"),
                                                      QStringLiteral("Max/Min UV-limits")};
    return {
        QStringLiteral("\tFilename               : ") + dataFileName,
        QStringLiteral("\tTime of Conversion     : ") + FormatDateTime(u"ddddd tt", stamp.Time, stamp.Format),
        QStringLiteral("\tDV OOR detection method: ") + detections[static_cast<std::size_t>(detection)],
        QStringLiteral("\tDV correction method   : ") + dvCorrections[static_cast<std::size_t>(dvCorrection)],
        QStringLiteral("\tUV correction method   : ") + uvCorrections[static_cast<std::size_t>(uvCorrection)],
        QString(),
        QStringLiteral("     \t              Measurement"),
        QStringLiteral("\tMeas.Nr. Time&Date         Type    Value  OOR   CORR.-Value"),
        QStringLiteral("\t------------------------------------------------------------"),
    };
}

void WriteHeaderLines(FileWriter &file, const QStringList &lines)
{
    for (const QString &line : lines)
        file.appendLine(line);
    if (!file.errorText().isEmpty())
        throw EKelvaraError(file.errorText());
}

void WriteDatFileHeader(FileWriter &file, const TDatHeaderOptions &options)
{
    WriteHeaderLines(file, DatFileHeaderLines(options));
}

void WritePUDatFileHeader(FileWriter &file)
{
    WriteHeaderLines(file, PUDatFileHeaderLines());
}

void WriteDabFileHeader(FileWriter &file, const THeartBurst &heart)
{
    WriteHeaderLines(file, DabFileHeaderLines(heart));
}

void WriteTnrFileHeader(FileWriter &file, const std::array<TChannelName, 8> &channels)
{
    WriteHeaderLines(file, TnrFileHeaderLines(channels));
}

void WriteBmdFileHeader(FileWriter &file)
{
    WriteHeaderLines(file, BmdFileHeaderLines());
}

void WriteBadFileHeader(FileWriter &file)
{
    WriteHeaderLines(file, BadFileHeaderLines());
}

void WriteMhnFileHeader(FileWriter &file, const std::array<TChannelName, 3> &channels)
{
    WriteHeaderLines(file, MhnFileHeaderLines(channels));
}

void WriteAccMagFileHeader(FileWriter &file, bool magnetic, const std::array<TChannelName, 4> &channels)
{
    WriteHeaderLines(file, AccMagFileHeaderLines(magnetic, channels));
}

void WriteHeartFileHeader(FileWriter &file, const THeartBurst &heart)
{
    WriteHeaderLines(file, HeartFileHeaderLines(heart));
}

void WriteOorFileHeader(FileWriter &file, const QString &dataFileName, TOorDetection detection,
                        TOorCorrection dvCorrection, TOorCorrection uvCorrection)
{
    WriteHeaderLines(file, OorFileHeaderLines(dataFileName, detection, dvCorrection, uvCorrection));
}

// ---- Reading ----

QString THeaderLine::Text() const
{
    QString text = u'#' + Tag + u'\t' + Caption;
    if (CaptionColon)
        text += u':';
    for (const QString &value : Values)
        text += u'\t' + value;
    return text;
}

const THeaderLine *TResultFileHeader::Find(const QString &tag) const
{
    for (const THeaderLine &line : Lines)
        if (line.Tag == tag)
            return &line;
    return nullptr;
}

QStringList TResultFileHeader::ChartLines() const
{
    QStringList lines;
    for (const THeaderLine &line : Lines)
        if (line.Tag == u"#")
            lines.append(line.Text());
    return lines;
}

namespace {

QString DecodeResultText(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError())
        return QString::fromLatin1(bytes);
    return text;
}

std::optional<int> ParseInt(const QString &text, int low, int high)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < low || value > high)
        return std::nullopt;
    return value;
}

bool IsFlag(const QString &text, int high)
{
    return ParseInt(text, 0, high).has_value() && text.size() == 1;
}

// A preference by number or the character it stands for.
bool IsFlagOrCharacter(const QString &text, int high)
{
    return IsFlag(text, high) || text.size() == 1;
}

constexpr int MaxCount = 1 << 20;

// Checks one numbered line; an empty text means it is well formed.
QString CheckLine(const THeaderLine &line, TResultFileHeader &header)
{
    const QStringList &v = line.Values;
    const auto count = [&](qsizetype n) -> QString {
        return v.size() == n ? QString()
                             : QStringLiteral("\"#%1\" needs %2 value(s), found %3").arg(line.Tag).arg(n).arg(v.size());
    };

    if (line.Tag == u"#")
        return line.Caption.isEmpty() ? QStringLiteral("chart line without keyword") : QString();
    if (line.Tag == u"D") {
        if (v.isEmpty() || v.size() > 3 || !ParseInt(v[0], 0, std::numeric_limits<int>::max()))
            return QStringLiteral("\"#D\" needs a row count");
        return {};
    }
    if (line.Tag == u"B")
        return v.isEmpty() ? QStringLiteral("\"#B\" without value") : QString();

    const int tag = line.Tag.toInt();
    if (const int k = ChannelOfTag(tag); k != 0) {
        if (line.Caption != QStringLiteral("Channel %1").arg(k))
            return QStringLiteral("\"#%1\" must be channel %2").arg(tag).arg(k);
        if (QString error = count(4); !error.isEmpty())
            return error;
        const auto decimals = ParseInt(v[2], 0, 99);
        const auto axis = ParseInt(v[3], 1, 2);
        if (!decimals || !axis)
            return QStringLiteral("channel %1 needs decimals and an axis of 1 or 2").arg(k);
        header.Channels[static_cast<std::size_t>(k - 1)] = TChannelHeader{{v[0], v[1]}, *decimals, *axis};
        return {};
    }

    switch (tag) {
    case 2:
    case 5:
        if (QString error = count(1); !error.isEmpty())
            return error;
        return IsFlag(v[0], 1) ? QString() : QStringLiteral("\"#%1\" must be 0 or 1").arg(tag);
    case 3:
    case 4:
    case 30:
        if (QString error = count(1); !error.isEmpty())
            return error;
        return ParseInt(v[0], 0, MaxCount) ? QString() : QStringLiteral("\"#%1\" needs a number").arg(tag);
    case 6:
        if (QString error = count(1); !error.isEmpty())
            return error;
        return IsFlagOrCharacter(v[0], 1) ? QString() : QStringLiteral("\"#6\" needs 0, 1 or the decimal point");
    case 7:
        if (QString error = count(2); !error.isEmpty())
            return error;
        if (v[0].isEmpty())
            return QStringLiteral("\"#7\" needs the date order or format");
        return IsFlagOrCharacter(v[1], 2) ? QString() : QStringLiteral("\"#7\" needs 0, 1, 2 or the date separator");
    case 8:
        if (QString error = count(1); !error.isEmpty())
            return error;
        return IsFlagOrCharacter(v[0], 1) ? QString() : QStringLiteral("\"#8\" needs 0, 1 or the time separator");
    case 19:
        if (QString error = count(4); !error.isEmpty())
            return error;
        for (const QString &colour : v)
            if (!ParseInt(colour, 0, 255))
                return QStringLiteral("\"#19\" needs four colour numbers");
        return {};
    default:
        return v.isEmpty() ? QStringLiteral("\"#%1\" without value").arg(tag) : QString();
    }
}

// Splits "#<tag>\t<caption>[:]\t<values>"; an empty text means success.
QString SplitLine(const QString &text, THeaderLine &line)
{
    const QStringList fields = text.split(u'\t');
    const QString &first = fields[0];
    if (first == u"##") {
        line.Tag = QStringLiteral("#");
    } else if (first == u"#B" || first == u"#D") {
        line.Tag = first.mid(1);
    } else {
        const QStringView digits = QStringView(first).mid(1);
        const bool plain = !digits.isEmpty() && digits.size() <= 2 &&
                           std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }) &&
                           !(digits.size() == 2 && digits[0] == u'0');
        if (!plain || digits.toInt() > 34)
            return QStringLiteral("unknown header tag \"%1\"").arg(first);
        line.Tag = first.mid(1);
    }
    if (fields.size() < 2)
        return QStringLiteral("\"%1\" without caption").arg(first);
    line.Caption = fields[1];
    line.Values = fields.mid(2);
    if (line.Tag == u"#") {
        line.CaptionColon = false;
        return {};
    }
    if (line.Caption.endsWith(u':')) {
        line.Caption.chop(1);
    } else if (line.Tag == u"33" || line.Tag == u"34") {
        line.CaptionColon = false;
    } else {
        return QStringLiteral("\"%1\" caption must end with a colon").arg(first);
    }
    if (line.Caption.isEmpty())
        return QStringLiteral("\"%1\" without caption").arg(first);
    return {};
}

} // namespace

TResultHeaderReadResult ReadResultFileHeader(const QByteArray &bytes, const QString &fileName)
{
    TResultHeaderReadResult result;
    const QString where = fileName.isEmpty() ? QStringLiteral("Result file") : fileName;

    qsizetype offset = 0;
    int lineNumber = 0;
    while (offset < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', offset);
        const qsizetype next = end < 0 ? bytes.size() : end + 1;
        if (end < 0)
            end = bytes.size();
        QByteArray raw = bytes.mid(offset, end - offset);
        if (raw.endsWith('\r'))
            raw.chop(1);
        ++lineNumber;
        if (!raw.startsWith('#')) {
            if (!raw.isEmpty() || next < bytes.size()) {
                result.DataLine = lineNumber;
                result.DataOffset = offset;
            }
            break;
        }
        THeaderLine line;
        QString error = SplitLine(DecodeResultText(raw), line);
        if (error.isEmpty())
            error = CheckLine(line, result.Header);
        if (!error.isEmpty()) {
            result.Error = QStringLiteral("%1, line %2: %3").arg(where).arg(lineNumber).arg(error);
            result.Header = {};
            return result;
        }
        result.Header.Lines.append(std::move(line));
        offset = next;
    }
    result.Ok = true;
    return result;
}

} // namespace pelagon
