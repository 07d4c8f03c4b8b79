/*
 * Works out how a data file's text is laid out (separators, date order, channel count, captions)
 * into a TDataFileReading kept between reads. The layout comes from the user's preferences, from
 * the "#" header lines, or from one data line. ReadDataFileHeader resets the state from the
 * preferences and passes each "#" line to ReadHeaderLine, which dispatches by tag to small
 * readers. It stops at the first line without "#", whose last field then decides the decimal
 * separator. DetectDataFileFormat instead guesses from a data line and reports whether anything
 * changed. Each path ends by copying the separators and date format into FormatSettings, which the
 * row readers use.
 */
#include "shell/data_files/data_file_format.h"

#include "core/model/model_table.h"
#include "core/results/dat_row_reader.h"
#include "core/results/data_table.h"
#include "core/results/result_header.h"
#include "platform/utf8_text.h"
#include "shell/data_files/data_line_reader.h"

#include <QStringDecoder>
#include <QStringList>

#include <algorithm>

namespace pelagon {

namespace {

// A preference number not listed falls to the last choice; DateSeparatorPref 5, for example, gives
// '.'. DeclaredRows is reset so that an earlier file's "#D" count is not used.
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

// Must run after every change to the separators or date format, because rows are read with
// FormatSettings alone.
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
    // Skips the colon and the one character after it: "#20: 1.5" gives "1.5". A line without a
    // colon gives an empty text.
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
    // An empty rest keeps the decimals the caption already had.
    channel.Decimals = rest.isEmpty() ? channel.Decimals : DecimalsOfCharacter(rest.at(0));
    channel.SecondAxis = rest.size() >= 3 && rest.at(2) == u'2';
}

void ReadLineColors(std::array<TChannelCaption, 9> &channels, const QString &line)
{
    const QStringList parts = AfterColon(line).split(u'\t');
    // The first three fields must be numbers 0 to 255; any other value leaves that channel's color
    // as it was.
    for (int i = 0; i < 3 && i < parts.size(); ++i) {
        const int value = SmallNumber(parts.at(i).trimmed());
        if (value >= 0 && value <= 255)
            channels[static_cast<std::size_t>(i)].LineColor = static_cast<std::uint8_t>(value);
    }
    // The fourth channel takes only the first digit of its field, so "12" gives 1.
    if (parts.size() >= 4 && !parts.at(3).isEmpty() && parts.at(3).at(0).isDigit())
        channels[3].LineColor = static_cast<std::uint8_t>(parts.at(3).at(0).digitValue());
}

bool StartsWithLetter(const QString &text, QChar letter)
{
    return !text.isEmpty() && text.at(0).toUpper() == letter;
}

void ReadRecorderType(TLoggerType &type, const QString &field)
{
    QString letters;
    // Only letters are kept, so " v 1" compares as "V".
    for (const QChar c : field.toUpper())
        if (c.isLetter())
            letters += c;
    if (letters == u"V") {
        type = TesselHeartNr;
        return;
    }
    // The first type whose FileID equals the letters wins; no match leaves type untouched.
    for (const TLoggerType candidate : AllLoggerTypes)
        if (Utf8ToQString(RecorderTypes[candidate].FileID) == letters && !letters.isEmpty()) {
            type = candidate;
            return;
        }
}

// The number of a tag as the writers write it ("9", never "09"), or -1.
int TagNumber(const QString &tag)
{
    bool ok = false;
    const int number = tag.toInt(&ok);
    // Rejects "09", "+9" and " 9". The -1 then matches no channel, correction or case below.
    return ok && number >= 0 && tag == QString::number(number) ? number : -1;
}

// The corrections a header line names by its tag alone, or only when its
// last character is "1".
struct TCorrectionTag {
    int Tag;
    bool WhenOne;
    const char *Text;
};
// Entries with WhenOne add their text only when the line's last character is '1'; the others add
// it whenever the tag appears.
constexpr std::array<TCorrectionTag, 8> CorrectionTags{{
    {11, true, "-Reconverted"},
    {12, true, "- No Pressure Temp. Cor."},
    {13, true, "- Pressure Offset Cor."},
    {21, true, "- Temperature Offset Cor."},
    {26, false, "- Linear Salinity adj."},
    {27, false, "- Linear Press. adj."},
    {28, false, "- OCR Lin. Press. Calc."},
    {29, false, "- Time linear adj."},
}};

void ReadDateLine(const QStringList &values, TDataFileReading &state)
{
    // With two values, the first is the order code and the second the separator code: "1","2"
    // gives mm.dd.yy with '-'. Any other order text is taken as the format itself. A single
    // one-character value sets only the separator.
    if (values.size() == 2) {
        const QString &order = values.at(0);
        const QString &separator = values.at(1);
        state.DateFormat = order == u"1" ? QStringLiteral("mm.dd.yy") : order == u"0" ? QStringLiteral("dd.mm.yy") : order;
        if (separator == u"1")
            state.DateSeparator = u'/';
        else if (separator == u"2")
            state.DateSeparator = u'-';
        else if (separator == u"0")
            state.DateSeparator = u'.';
        else if (separator.size() == 1)
            state.DateSeparator = separator.at(0);
    } else if (values.size() == 1 && values.at(0).size() == 1) {
        state.DateSeparator = values.at(0).at(0);
    }
}

void ReadTimeLine(const QStringList &values, TDataFileReading &state)
{
    // Any other count of values, or an unknown text of several characters, leaves the separator
    // unchanged.
    if (values.size() != 1)
        return;
    const QString &separator = values.at(0);
    if (separator == u"1")
        state.TimeSeparator = u'.';
    else if (separator == u"0")
        state.TimeSeparator = u':';
    else if (separator.size() == 1)
        state.TimeSeparator = separator.at(0);
}

void ReadDataCountLine(const QString &text, const THeaderLine &line, TData &table, TDataFileReading &state)
{
    // The line is kept as a header line even when its count is unreadable.
    table.AddHeaderLine(text);
    if (line.Values.isEmpty())
        return;
    // The count is only kept here: the rows read take it once they show the
    // file can hold it (ReadDataRows). Room taken now for a count the file
    // may not confirm would be thrown away when the rows size the table.
    bool ok = false;
    // A negative count becomes 0; an unreadable one leaves the 0 set by ApplyPrefs.
    const int count = line.Values.at(0).trimmed().toInt(&ok);
    if (ok)
        state.DeclaredRows = std::max(count, 0);
}

// One "#" line of the header, known by its tag. The values are read from the
// line's text as the writers place them, forgiving what an editor may have
// done to the rest.
void ReadHeaderLine(const QString &text, TData &table, TLoggerType &type, TDataFileReading &state)
{
    const THeaderLine line = SplitHeaderLine(text);
    const bool tabbed = text.contains(u'\t');
    const QChar last = text.at(text.size() - 1);
    // "##" lines are kept as header lines, and each "Series" caption adds one column to the table.
    if (line.Tag == u"#") {
        table.AddHeaderLine(text);
        if (line.Caption == u"Series")
            table.SetColumnCount(table.ColumnCount() + 1);
        return;
    }
    if (line.Tag == u"D") {
        ReadDataCountLine(text, line, table, state);
        return;
    }
    const int tag = TagNumber(line.Tag);
    // ChannelOfTag gives a 1-based channel, or 0 for a tag that names none; a channel line also
    // needs a tab.
    if (const int k = ChannelOfTag(tag); k != 0 && tabbed) {
        ReadChannelLine(state.ChannelCaptions[static_cast<std::size_t>(k - 1)], text);
        // Checked when channel 2's line is read. Channel 1's caption counts only as far as it has
        // been read by then, or its default.
        if (k == 2) {
            if (StartsWithLetter(state.ChannelCaptions[1].ShortCaption, u'S'))
                state.ChannelCaptions[1].LineColor = 3;
            if (StartsWithLetter(state.ChannelCaptions[0].ShortCaption, u'P'))
                state.ChannelCaptions[0].LineColor = 2;
        }
        return;
    }
    for (const TCorrectionTag &correction : CorrectionTags)
        if (correction.Tag == tag) {
            // last is the final character of the whole line, not of a value.
            if (!correction.WhenOne || last == u'1')
                state.HeaderCorrectionsText += QLatin1String(correction.Text);
            return;
        }
    switch (tag) {
    case 7:
        ReadDateLine(line.Values, state);
        return;
    case 8:
        ReadTimeLine(line.Values, state);
        return;
    case 17:
        // Only a first value starting with '1' counts: "1\t0.5" appends "- Salinity offset
        // corr:0.5".
        if (line.Values.size() >= 2 && line.Values.at(0).startsWith(u'1'))
            state.HeaderCorrectionsText += QStringLiteral("- Salinity offset corr:") + line.Values.at(1);
        return;
    case 19:
        ReadLineColors(state.ChannelCaptions, text);
        return;
    case 31:
        // As for tag 17, but three values are needed: "1\t2\t3" appends "- Salinity load
        // corr:2;3".
        if (line.Values.size() >= 3 && line.Values.at(0).startsWith(u'1'))
            state.HeaderCorrectionsText +=
                QStringLiteral("- Salinity load corr:") + line.Values.at(1) + u';' + line.Values.at(2);
        return;
    default:
        break;
    }
    // The lines below are read only with a value after the tag.
    if (!tabbed)
        return;
    // These tags take their value from the text itself: the last tab field, the last character, or
    // what follows the colon.
    switch (tag) {
    case 1:
        ReadRecorderType(type, text.section(u'\t', -1));
        break;
    case 2:
        state.JoinedDateTime = last == u'1';
        break;
    case 4:
        // Only the last character is read, so a count from this line is always 0 to 9.
        if (last.isDigit())
            state.ChannelCount = last.digitValue();
        break;
    case 5:
        state.FieldSeparator = last == u'1' ? u' ' : u'\t';
        break;
    case 6:
        // '1' gives a point and '0' a comma; any other last character becomes the separator
        // itself.
        state.DecimalSeparator = last == u'1' ? u'.' : last == u'0' ? u',' : last;
        break;
    case 20:
        state.HeaderRocText = AfterColon(text);
        break;
    case 30: {
        // A value outside 0 to 255 keeps the 1 set when header reading started.
        const int value = SmallNumber(AfterColon(text).trimmed());
        if (value >= 0 && value <= 255)
            state.TrendTypeNumber = static_cast<std::uint8_t>(value);
        break;
    }
    default:
        break;
    }
}

// The name at index i is kind i + 1, so the 18 names cover kinds 1 to 18. The closing nullptr ends
// the scan in DataFileKind.
constexpr std::array<const char *, 19> KindNames = {"DAT", "TSD", "ROC", "DAB", "TNR", "MNR", "MHN",
                                                    "ACC", "MAG", "BPD", "BCD", "A90", "BMD", "BAD",
                                                    "HAT", "HAS", "BTD", "SFS", nullptr};
// Online kinds start at FirstOnlineKind: ONL is 50 and BPI is 53.
constexpr std::array<const char *, 4> OnlineKindNames = {"ONL", "ONB", "VOH", "BPI"};
constexpr int FirstOnlineKind = 50;

} // namespace

void SetDefaultChannelCaptions(std::array<TChannelCaption, 9> &captions)
{
    // Each entry gives long caption, short caption, decimals, second axis and line color; the
    // colors run 1 to 9 in channel order.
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
    // '7' gives 5, and any non-digit gives 2.
    return static_cast<std::uint8_t>(std::min(c.unicode() - u'0', 5));
}

void ApplyDataFileFormat(TDataFileReading &state, const TDataFilePrefs &prefs, int channelCount)
{
    ApplyPrefs(state, prefs, channelCount);
    const QChar s = state.DateSeparator;
    // The pattern carries the real separator: DateOrderPref 1 with '/' gives "mm/dd/yy".
    state.DateFormat = prefs.DateOrderPref == 1 ? QStringLiteral("mm") + s + QStringLiteral("dd") + s + QStringLiteral("yy")
                                                : QStringLiteral("dd") + s + QStringLiteral("mm") + s + QStringLiteral("yy");
    state.HeaderCorrectionsText.clear();
    // The settings are rebuilt from defaults before the separators are copied in, so nothing from
    // an earlier file stays.
    state.FormatSettings = DefaultFormatSettings();
    UpdateFormatSettings(state);
    const QChar t = state.TimeSeparator;
    state.FormatSettings.LongTimeFormat = QStringLiteral("hh") + t + QStringLiteral("mm") + t + QStringLiteral("ss");
}

bool DetectDataFileFormat(TDataFileReading &state, QStringView line)
{
    bool result = true;
    // Changes the field only when it differs, and records the change by clearing result.
    const auto set = [&result](auto &field, auto value) {
        if (field != value) {
            field = value;
            result = false;
        }
    };

    const qsizetype tab = line.indexOf(u'\t');
    // The date and time count as joined when a space lies in the 17 characters from the first tab.
    // "1\t01.02.24 12:00:00" is one such case. Without a tab, fields are space-separated and never
    // joined.
    if (tab >= 0) {
        set(state.FieldSeparator, QChar(u'\t'));
        set(state.JoinedDateTime, line.mid(tab, 17).contains(u' '));
    } else {
        set(state.FieldSeparator, QChar(u' '));
        set(state.JoinedDateTime, false);
    }

    // The date separator is looked for in characters 2 to 9 only; without '/' or '-' there it is
    // '.'.
    const QStringView dateArea = line.size() > 2 ? line.mid(2, 8) : QStringView();
    set(state.DateSeparator, dateArea.contains(u'/') ? QChar(u'/') : dateArea.contains(u'-') ? QChar(u'-') : QChar(u'.'));
    set(state.TimeSeparator, line.contains(u':') ? QChar(u':') : QChar(u'.'));

    // p is the index just after the first date separator; a is the two characters before it and b
    // the two after. "1\t25.03.24" gives p 5, a 25 and b 3, so the order is dd.mm.yy.
    const qsizetype p = line.indexOf(state.DateSeparator) + 1;
    if (p > 3) {
        const int a = SmallNumber(line.mid(p - 3, 2));
        const int b = p + 1 < line.size() ? SmallNumber(line.mid(p, 2)) : -1;
        // Only a number above 12 decides the order; when both are 12 or lower the format stays.
        // result turns false only when the opposite order was set.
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

    // Channels are the separators minus 1 when date and time share a field, minus 2 otherwise; 5
    // tabs with separate date and time give 3 channels.
    const auto separators = static_cast<int>(line.count(state.FieldSeparator));
    set(state.ChannelCount, state.JoinedDateTime ? separators - 1 : separators - 2);

    // A line holding '_' leaves the decimal separator alone; otherwise a comma anywhere makes it
    // ','.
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
    // The format here keeps '.' as a fixed pattern, while the separator is held on its own.
    // ApplyDataFileFormat, in contrast, writes the separator into the pattern.
    state.DateFormat = prefs.DateOrderPref == 1 ? QStringLiteral("mm.dd.yy") : QStringLiteral("dd.mm.yy");
    state.HeaderCorrectionsText.clear();
    state.HeaderRocText.clear();
    // Defaults are reset before any line so that whatever the header does not name comes from the
    // preferences.
    state.TrendTypeNumber = 1;
    SetDefaultChannelCaptions(state.ChannelCaptions);

    firstDataLine.clear();
    std::string_view raw;
    while (reader.Next(raw)) {
        const std::string_view trimmed = TrimDatField(raw);
        // Any '#' in the line makes it a header line; the first line without one ends the header
        // and is kept trimmed.
        if (trimmed.find('#') == std::string_view::npos) {
            firstDataLine.assign(trimmed);
            break;
        }
        ReadHeaderLine(DecodeHeaderLine(QByteArrayView(trimmed.data(), static_cast<qsizetype>(trimmed.size()))), table,
                       type, state);
    }

    if (!firstDataLine.empty()) {
        // The last field decides the decimal separator: "...\t12,5" gives ','. A field with
        // neither '.' nor ',' keeps what the header or preferences set.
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
    // The compare is case-sensitive, so ".dat" gives 1 while ".ROC" gives 3 and ".VOH" gives 52.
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
    // Kinds 1 to 18 read the table; any other value outside the online range is named "DAT", the
    // same as kind 1.
    if (kind >= 1 && kind <= 18)
        return QLatin1String(KindNames[static_cast<std::size_t>(kind - 1)]);
    if (kind >= FirstOnlineKind && kind < FirstOnlineKind + static_cast<int>(OnlineKindNames.size()))
        return QLatin1String(OnlineKindNames[static_cast<std::size_t>(kind - FirstOnlineKind)]);
    return QStringLiteral("DAT");
}

} // namespace pelagon
