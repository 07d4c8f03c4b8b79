#include "shell/data_files/data_file_format.h"

#include "core/model/model_table.h"
#include "core/results/dat_row_reader.h"
#include "core/results/data_table.h"
#include "platform/utf8_text.h"
#include "shell/data_files/data_line_reader.h"

#include <QStringDecoder>
#include <QStringList>

#include <algorithm>

namespace pelagon {

namespace {

// Result files are written in Latin-1; a header in UTF-8 is read as such.
QString DecodeLine(std::string_view bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (utf8.hasError())
        return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return text;
}

void ApplyPrefs(TDataFileReading &state, const TDataFilePrefs &prefs, int channelCount)
{
    state.DecimalSeparator = prefs.DecimalPointPref == 1 ? u'.' : u',';
    state.DateSeparator = prefs.DateSeparatorPref == 1 ? u'/' : prefs.DateSeparatorPref == 2 ? u'-' : u'.';
    state.TimeSeparator = prefs.TimeSeparatorPref == 1 ? u'.' : u':';
    state.FieldSeparator = prefs.FieldSeparationPref == 1 ? u' ' : u'\t';
    state.ChannelCount = channelCount;
    state.JoinedDateTime = prefs.SeparateDateTimePref == 0;
    state.DeclaredRows = 0;
}

void UpdateFormatSettings(TDataFileReading &state)
{
    TFormatSettings &format = state.FormatSettings;
    format.ShortDateFormat = state.DateFormat;
    format.DateSeparator = state.DateSeparator;
    format.TimeSeparator = state.TimeSeparator;
    format.DecimalSeparator = state.DecimalSeparator;
}

// The value of a short digit text, or -1.
int SmallNumber(QStringView text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : -1;
}

// The text from the second character after the line's first colon.
QString AfterColon(const QString &line)
{
    const qsizetype colon = line.indexOf(u':');
    return colon < 0 ? QString() : line.mid(colon + 2);
}

void ReadChannelLine(TChannelCaption &channel, const QString &line)
{
    const QString text = AfterColon(line);
    const QStringList parts = text.split(u'\t');
    if (parts.isEmpty())
        return;
    channel.LongCaption = parts.value(0);
    channel.ShortCaption = parts.value(1);
    // The rest: decimals, a separator, then the axis.
    const qsizetype restAt = parts.value(0).size() + 1 + parts.value(1).size() + 1;
    const QString rest = text.mid(restAt);
    channel.Decimals = rest.isEmpty() ? channel.Decimals : DecimalsOfCharacter(rest.at(0));
    channel.SecondAxis = rest.size() >= 3 && rest.at(2) == u'2';
}

void ReadLineColors(std::array<TChannelCaption, 9> &channels, const QString &line)
{
    const QStringList parts = AfterColon(line).split(u'\t');
    for (int i = 0; i < 3 && i < parts.size(); ++i) {
        const int value = SmallNumber(parts.at(i).trimmed());
        if (value >= 0 && value <= 255)
            channels[static_cast<std::size_t>(i)].LineColor = static_cast<std::uint8_t>(value);
    }
    if (parts.size() >= 4 && !parts.at(3).isEmpty() && parts.at(3).at(0).isDigit())
        channels[3].LineColor = static_cast<std::uint8_t>(parts.at(3).at(0).digitValue());
}

bool StartsWithLetter(const QString &text, QChar letter)
{
    return !text.isEmpty() && text.at(0).toUpper() == letter;
}

void ReadRecorderType(TLoggerType &type, const QStringList &fields)
{
    QString letters;
    for (const QChar c : fields.last().toUpper())
        if (c.isLetter())
            letters += c;
    if (letters == u"V") {
        type = TesselHeartNr;
        return;
    }
    for (const TLoggerType candidate : AllLoggerTypes)
        if (Utf8ToQString(RecorderTypes[candidate].FileID) == letters && !letters.isEmpty()) {
            type = candidate;
            return;
        }
}

// One "#" line of the header.
void ReadHeaderLine(const QString &line, TData &table, TLoggerType &type, TDataFileReading &state)
{
    QStringList fields = line.split(u'\t');
    if (fields.isEmpty())
        return;
    const QChar last = line.at(line.size() - 1);
    const auto has = [&](const char *tag) { return line.contains(QLatin1String(tag)); };
    const auto append = [&](const QString &text) { state.HeaderCorrectionsText += text; };
    static const char *const channelTags[] = {"#9\t", "#10", "#14", "#18", "#22", "#23", "#24", "#25", "#32"};

    if (has("#1\t")) {
        ReadRecorderType(type, fields);
    } else if (has("#2\t")) {
        state.JoinedDateTime = last == u'1';
    } else if (has("#4\t")) {
        if (last.isDigit())
            state.ChannelCount = last.digitValue();
    } else if (has("#5\t")) {
        state.FieldSeparator = last == u'1' ? u' ' : u'\t';
    } else if (has("#6\t")) {
        state.DecimalSeparator = last == u'1' ? u'.' : last == u'0' ? u',' : last;
    } else if (fields.at(0) == u"#7") {
        if (fields.size() == 4) {
            const QString &order = fields.at(2);
            const QString &separator = fields.at(3);
            state.DateFormat = order == u"1" ? QStringLiteral("mm.dd.yy") : order == u"0" ? QStringLiteral("dd.mm.yy") : order;
            if (separator == u"1")
                state.DateSeparator = u'/';
            else if (separator == u"2")
                state.DateSeparator = u'-';
            else if (separator == u"0")
                state.DateSeparator = u'.';
            else if (separator.size() == 1)
                state.DateSeparator = separator.at(0);
        } else if (fields.size() == 3 && fields.at(2).size() == 1) {
            state.DateSeparator = fields.at(2).at(0);
        }
    } else if (fields.at(0) == u"#8") {
        if (fields.size() == 3) {
            const QString &separator = fields.at(2);
            if (separator == u"1")
                state.TimeSeparator = u'.';
            else if (separator == u"0")
                state.TimeSeparator = u':';
            else if (separator.size() == 1)
                state.TimeSeparator = separator.at(0);
        }
    } else if (const auto it = std::find_if(std::begin(channelTags), std::end(channelTags), has);
               it != std::end(channelTags)) {
        ReadChannelLine(state.ChannelCaptions[static_cast<std::size_t>(it - std::begin(channelTags))], line);
        if (has("#10")) {
            if (StartsWithLetter(state.ChannelCaptions[1].ShortCaption, u'S'))
                state.ChannelCaptions[1].LineColor = 3;
            if (StartsWithLetter(state.ChannelCaptions[0].ShortCaption, u'P'))
                state.ChannelCaptions[0].LineColor = 2;
        }
    } else if (has("#11")) {
        if (last == u'1')
            append(QStringLiteral("-Reconverted"));
    } else if (has("#12")) {
        if (last == u'1')
            append(QStringLiteral("- No Pressure Temp. Cor."));
    } else if (has("#13")) {
        if (last == u'1')
            append(QStringLiteral("- Pressure Offset Cor."));
    } else if (has("#17")) {
        if (fields.size() >= 4 && fields.at(2).startsWith(u'1'))
            append(QStringLiteral("- Salinity offset corr:") + fields.at(3));
    } else if (has("#19")) {
        ReadLineColors(state.ChannelCaptions, line);
    } else if (has("#20\t")) {
        state.HeaderRocText = AfterColon(line);
    } else if (has("#21")) {
        if (last == u'1')
            append(QStringLiteral("- Temperature Offset Cor."));
    } else if (has("#26")) {
        append(QStringLiteral("- Linear Salinity adj."));
    } else if (has("#27")) {
        append(QStringLiteral("- Linear Press. adj."));
    } else if (has("#28")) {
        append(QStringLiteral("- OCR Lin. Press. Calc."));
    } else if (has("#29")) {
        append(QStringLiteral("- Time linear adj."));
    } else if (has("#30\t")) {
        const int value = SmallNumber(AfterColon(line).trimmed());
        if (value >= 0 && value <= 255)
            state.TrendTypeNumber = static_cast<std::uint8_t>(value);
    } else if (has("#31")) {
        if (fields.size() >= 5 && fields.at(2).startsWith(u'1'))
            append(QStringLiteral("- Salinity load corr:") + fields.at(3) + u';' + fields.at(4));
    } else if (has("#D")) {
        table.AddHeaderLine(line);
        if (fields.size() > 2) {
            bool ok = false;
            const int capacity = fields.at(2).trimmed().toInt(&ok);
            if (ok) {
                table.SetCapacity(capacity);
                state.DeclaredRows = std::max(capacity, 0);
            }
        }
    } else if (has("##")) {
        table.AddHeaderLine(line);
        if (fields.size() > 1 && fields.at(1) == u"Series")
            table.SetColumnCount(table.ColumnCount() + 1);
    }
}

constexpr std::array<const char *, 19> KindNames = {"DAT", "TSD", "ROC", "DAB", "TNR", "MNR", "MHN",
                                                    "ACC", "MAG", "BPD", "BCD", "A90", "BMD", "BAD",
                                                    "HAT", "HAS", "BTD", "SFS", nullptr};
constexpr std::array<const char *, 4> OnlineKindNames = {"ONL", "ONB", "VOH", "BPI"};
constexpr int FirstOnlineKind = 50;

} // namespace

void SetDefaultChannelCaptions(std::array<TChannelCaption, 9> &captions)
{
    captions = {{
        {QStringLiteral("Temperature(°C)"), QStringLiteral("Temp.(°C)"), 3, false, 1},
        {QStringLiteral("Pressure(bar)"), QStringLiteral("Press(bar)"), 2, false, 2},
        {QStringLiteral("Salinity()"), QStringLiteral("Salt()"), 2, false, 3},
        {QStringLiteral("Tilt angle(°)"), QStringLiteral("Tilt(°)"), 1, false, 4},
        {QStringLiteral("Tilt angle(°)"), QStringLiteral("Tilt-Z(°)"), 1, false, 5},
        {QStringLiteral("Compass(°)"), QStringLiteral("Heading(°)"), 1, false, 6},
        {QStringLiteral("Compass(°)"), QStringLiteral("4point(°)"), 1, false, 7},
        {QStringLiteral("Compass(°)"), QStringLiteral("Dip Angle(°)"), 1, false, 8},
        {QStringLiteral("Mag.vec(nT)"), QStringLiteral("Mag.vec(nT)"), 1, false, 9},
    }};
}

std::uint8_t DecimalsOfCharacter(QChar c)
{
    if (c < u'0' || c > u'9')
        return 2;
    return static_cast<std::uint8_t>(std::min(c.unicode() - u'0', 5));
}

void ApplyDataFileFormat(TDataFileReading &state, const TDataFilePrefs &prefs, int channelCount)
{
    ApplyPrefs(state, prefs, channelCount);
    const QChar s = state.DateSeparator;
    state.DateFormat = prefs.DateOrderPref == 1 ? QStringLiteral("mm") + s + QStringLiteral("dd") + s + QStringLiteral("yy")
                                                : QStringLiteral("dd") + s + QStringLiteral("mm") + s + QStringLiteral("yy");
    state.HeaderCorrectionsText.clear();
    state.FormatSettings = DefaultFormatSettings();
    UpdateFormatSettings(state);
    const QChar t = state.TimeSeparator;
    state.FormatSettings.LongTimeFormat = QStringLiteral("hh") + t + QStringLiteral("mm") + t + QStringLiteral("ss");
}

bool DetectDataFileFormat(TDataFileReading &state, QStringView line)
{
    bool result = true;
    const auto set = [&result](auto &field, auto value) {
        if (field != value) {
            field = value;
            result = false;
        }
    };

    const qsizetype tab = line.indexOf(u'\t');
    if (tab >= 0) {
        set(state.FieldSeparator, QChar(u'\t'));
        set(state.JoinedDateTime, line.mid(tab, 17).contains(u' '));
    } else {
        set(state.FieldSeparator, QChar(u' '));
        set(state.JoinedDateTime, false);
    }

    const QStringView dateArea = line.size() > 2 ? line.mid(2, 8) : QStringView();
    set(state.DateSeparator, dateArea.contains(u'/') ? QChar(u'/') : dateArea.contains(u'-') ? QChar(u'-') : QChar(u'.'));
    set(state.TimeSeparator, line.contains(u':') ? QChar(u':') : QChar(u'.'));

    const qsizetype p = line.indexOf(state.DateSeparator) + 1;
    if (p > 3) {
        const int a = SmallNumber(line.mid(p - 3, 2));
        const int b = p + 1 < line.size() ? SmallNumber(line.mid(p, 2)) : -1;
        if (a > 12 && b >= 0 && b < 13) {
            if (state.DateFormat == u"mm.dd.yy")
                result = false;
            state.DateFormat = QStringLiteral("dd.mm.yy");
        } else if (b > 12 && a >= 0 && a < 13) {
            if (state.DateFormat == u"dd.mm.yy")
                result = false;
            state.DateFormat = QStringLiteral("mm.dd.yy");
        }
    }

    const auto separators = static_cast<int>(line.count(state.FieldSeparator));
    set(state.ChannelCount, state.JoinedDateTime ? separators - 1 : separators - 2);

    if (!line.contains(u'_')) {
        if (line.contains(u','))
            set(state.DecimalSeparator, QChar(u','));
        else if (state.DecimalSeparator != u'.')
            result = false;
    }
    UpdateFormatSettings(state);
    return result;
}

void ReadDataFileHeader(TDataLineReader &reader, std::string &firstDataLine, TData &table, TLoggerType &type,
                        TDataFileReading &state, const TDataFilePrefs &prefs, int channelCount)
{
    ApplyPrefs(state, prefs, channelCount);
    state.DateFormat = prefs.DateOrderPref == 1 ? QStringLiteral("mm.dd.yy") : QStringLiteral("dd.mm.yy");
    state.HeaderCorrectionsText.clear();
    state.HeaderRocText.clear();
    state.TrendTypeNumber = 1;
    SetDefaultChannelCaptions(state.ChannelCaptions);

    firstDataLine.clear();
    std::string_view raw;
    while (reader.Next(raw)) {
        const std::string_view trimmed = TrimDatField(raw);
        if (trimmed.find('#') == std::string_view::npos) {
            firstDataLine.assign(trimmed);
            break;
        }
        ReadHeaderLine(DecodeLine(trimmed), table, type, state);
    }

    if (!firstDataLine.empty()) {
        const std::size_t separator = firstDataLine.rfind(static_cast<char>(state.FieldSeparator.unicode()));
        const std::string_view lastField =
            separator == std::string::npos ? std::string_view(firstDataLine)
                                           : std::string_view(firstDataLine).substr(separator + 1);
        if (lastField.find('.') != std::string_view::npos)
            state.DecimalSeparator = u'.';
        else if (lastField.find(',') != std::string_view::npos)
            state.DecimalSeparator = u',';
    }
    state.FormatSettings = DefaultFormatSettings();
    UpdateFormatSettings(state);
}

int DataFileKind(const QString &extensionWithPoint)
{
    if (!extensionWithPoint.startsWith(u'.'))
        return 1;
    const QStringView name = QStringView(extensionWithPoint).mid(1);
    for (std::size_t i = 0; KindNames[i]; ++i)
        if (name == QLatin1String(KindNames[i]))
            return static_cast<int>(i) + 1;
    for (std::size_t i = 0; i < OnlineKindNames.size(); ++i)
        if (name == QLatin1String(OnlineKindNames[i]))
            return FirstOnlineKind + static_cast<int>(i);
    return 1;
}

QString DataFileKindName(int kind)
{
    if (kind >= 1 && kind <= 18)
        return QLatin1String(KindNames[static_cast<std::size_t>(kind - 1)]);
    if (kind >= FirstOnlineKind && kind < FirstOnlineKind + static_cast<int>(OnlineKindNames.size()))
        return QLatin1String(OnlineKindNames[static_cast<std::size_t>(kind - FirstOnlineKind)]);
    return QStringLiteral("DAT");
}

} // namespace pelagon
