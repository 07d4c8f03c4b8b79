/*
 * Parses and checks the "#n" header at the start of a result file. ReadResultFileHeader walks the
 * bytes line by line and decodes each line as UTF-8 or Latin-1. It splits each line with
 * SplitHeaderLine and checks its tag and caption frame in SplitLine. It then checks the values by
 * tag in CheckLine, which also fills the channel table. The first error discards the whole header
 * and returns a message naming the file and the line. On success every line is kept in file order,
 * together with where the data begins.
 */
#include "core/results/result_header.h"

#include <QStringDecoder>

#include <algorithm>
#include <limits>

namespace pelagon {

QString THeaderLine::Text() const
{
    // Example: a line split from "#5" has tag "5", no caption and CaptionColon false, so it comes
    // back as "#5\t".
    QString text = u'#' + Tag + u'\t' + Caption;
    if (CaptionColon)
        text += u':';
    for (const QString &value : Values)
        text += u'\t' + value;
    return text;
}

const THeaderLine *TResultFileHeader::Find(const QString &tag) const
{
    // The returned pointer points into Lines and is only valid while Lines is not changed.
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

QString DecodeHeaderLine(QByteArrayView bytes)
{
    // A stateless decoder treats each line on its own. Any invalid sequence rereads the whole line
    // as Latin-1, so a line is never half UTF-8, half Latin-1.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError())
        return QString::fromLatin1(bytes);
    return text;
}

THeaderLine SplitHeaderLine(const QString &text)
{
    THeaderLine line;
    const QStringList fields = text.split(u'\t');
    // split always yields at least one field, so fields[0] exists even for empty text.
    const QString &first = fields[0];
    line.Tag = first.startsWith(u'#') ? first.mid(1) : QString();
    if (fields.size() < 2) {
        line.CaptionColon = false;
        return line;
    }
    line.Caption = fields[1];
    line.Values = fields.mid(2);
    // Example: "#3\tCount:\t5" gives tag "3", caption "Count" and values ["5"]. "##" lines get tag
    // "#" and keep any colon in their caption.
    line.CaptionColon = line.Tag != u"#" && line.Caption.endsWith(u':');
    if (line.CaptionColon)
        line.Caption.chop(1);
    return line;
}

namespace {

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
    // The length check rejects " 1" and "01", which toInt on the trimmed text would accept.
    return ParseInt(text, 0, high).has_value() && text.size() == 1;
}

// A preference by number or the character it stands for.
bool IsFlagOrCharacter(const QString &text, int high)
{
    // Any value of exactly one character passes, whether a digit or a separator such as '.' or
    // '/'.
    return IsFlag(text, high) || text.size() == 1;
}

// Upper bound for the counts in #3, #4 and #30: 1 << 20 = 1048576.
constexpr int MaxCount = 1 << 20;

// Checks one numbered line; an empty text means it is well formed.
QString CheckLine(const THeaderLine &line, TResultFileHeader &header)
{
    const QStringList &v = line.Values;
    // Example: "#2" with two values gives "\"#2\" needs 1 value(s), found 2".
    const auto count = [&](qsizetype n) -> QString {
        return v.size() == n ? QString()
                             : QStringLiteral("\"#%1\" needs %2 value(s), found %3").arg(line.Tag).arg(n).arg(v.size());
    };

    if (line.Tag == u"#")
        return line.Caption.isEmpty() ? QStringLiteral("chart line without keyword") : QString();
    // "#D" takes one to three values; only the first is checked, as a non-negative row count.
    if (line.Tag == u"D") {
        if (v.isEmpty() || v.size() > 3 || !ParseInt(v[0], 0, std::numeric_limits<int>::max()))
            return QStringLiteral("\"#D\" needs a row count");
        return {};
    }
    if (line.Tag == u"B")
        return v.isEmpty() ? QStringLiteral("\"#B\" without value") : QString();

    // SplitLine has already limited the tag to 0..34 in plain digits, so this conversion cannot
    // fail.
    const int tag = line.Tag.toInt();
    if (const int k = ChannelOfTag(tag); k != 0) {
        // Example: tag 22 must carry the caption "Channel 5". Its values are long name, short
        // name, decimals 0..99 and axis 1 or 2.
        if (line.Caption != QStringLiteral("Channel %1").arg(k))
            return QStringLiteral("\"#%1\" must be channel %2").arg(tag).arg(k);
        if (QString error = count(4); !error.isEmpty())
            return error;
        const auto decimals = ParseInt(v[2], 0, 99);
        const auto axis = ParseInt(v[3], 1, 2);
        if (!decimals || !axis)
            return QStringLiteral("channel %1 needs decimals and an axis of 1 or 2").arg(k);
        // This is the only place Channels is filled; a repeated channel tag overwrites the earlier
        // entry.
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
        // All other tags only need at least one value.
        return v.isEmpty() ? QStringLiteral("\"#%1\" without value").arg(tag) : QString();
    }
}

// Splits "#<tag>\t<caption>[:]\t<values>" and checks its frame; an empty
// text means success.
QString SplitLine(const QString &text, THeaderLine &line)
{
    line = SplitHeaderLine(text);
    const QString first = text.section(u'\t', 0, 0);
    if (line.Tag != u"#" && line.Tag != u"B" && line.Tag != u"D") {
        const QStringView digits = QStringView(first).mid(1);
        // The tag must be one or two digits without a leading zero: "#0" and "#34" pass, "#07"
        // fails here and "#35" fails the bound below.
        const bool plain = first.startsWith(u'#') && !digits.isEmpty() && digits.size() <= 2 &&
                           std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }) &&
                           !(digits.size() == 2 && digits[0] == u'0');
        if (!plain || digits.toInt() > 34)
            return QStringLiteral("unknown header tag \"%1\"").arg(first);
    }
    // Example: a bare "#5" has a valid tag but no tab, giving "\"#5\" without caption".
    if (!text.contains(u'\t'))
        return QStringLiteral("\"%1\" without caption").arg(first);
    // "##" lines skip the colon and caption checks here; CheckLine then requires their keyword.
    if (line.Tag == u"#")
        return {};
    // The heart lines #33 and #34 may go without the colon.
    if (!line.CaptionColon && line.Tag != u"33" && line.Tag != u"34")
        return QStringLiteral("\"%1\" caption must end with a colon").arg(first);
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
        // Lines ending in CR LF lose the CR, so both line endings read alike.
        if (raw.endsWith('\r'))
            raw.chop(1);
        ++lineNumber;
        // The first line not starting with '#' ends the header. An empty last line with nothing
        // after it, as left by a trailing newline, does not count as data and leaves 0 and -1.
        if (!raw.startsWith('#')) {
            if (!raw.isEmpty() || next < bytes.size()) {
                result.DataLine = lineNumber;
                result.DataOffset = offset;
            }
            break;
        }
        THeaderLine line;
        QString error = SplitLine(DecodeHeaderLine(raw), line);
        if (error.isEmpty())
            error = CheckLine(line, result.Header);
        if (!error.isEmpty()) {
            result.Error = QStringLiteral("%1, line %2: %3").arg(where).arg(lineNumber).arg(error);
            // Clearing the header means a failed read returns no partial lines or channels.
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
