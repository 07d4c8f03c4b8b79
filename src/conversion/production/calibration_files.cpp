/*
 * Reads the text files of calibration production (a run's item list, salinity reference points,
 * bath readings), turns a set of coefficients into a constants file of extended-precision values
 * and back, and writes columns as a tab-separated table. The parsers share a line splitter and a
 * token reader that accepts only space and tab as separators. Every parse failure raises
 * EKelvaraError naming the file and the 1-based line, so a caller gets either a whole result or an
 * exception, never a partial one. ReadWholeFile supplies the bytes that the parsers and
 * DecodeConstants take.
 */
#include "conversion/production/calibration_files.h"

#include "core/util/base_name.h"
#include "core/util/kelvara_utils.h"
#include "platform/extended_codec.h"
#include "platform/number_text.h"

#include <QFile>

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

namespace pelagon {
namespace {

// ParseCalibrationRun skips this many lines before the first item line.
constexpr int CalibrationRunHeaderLines = 12;
// More than any bath holds; a count beyond it is a damaged file, not a reason
// to allocate.
constexpr int MaxSalinityItems = 1000;
// Together with MaxSalinityItems this bounds the items-by-points grid that
// ParseSalinityConversions allocates before it reads any data line.
constexpr int MaxSalinityPoints = 1000;

// Splits on '\n' and strips one trailing '\r' per line; a final newline adds no empty line, and
// empty input gives no lines at all.
std::vector<QByteArray> Lines(const QByteArray &bytes)
{
    std::vector<QByteArray> lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        QByteArray line = bytes.mid(start, end - start);
        if (line.endsWith('\r'))
            line.chop(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

[[noreturn]] void Bad(const QString &fileName, std::size_t lineIndex, const char *what)
{
    // The index is 0-based inside the parsers and shown 1-based here.
    throw EKelvaraError(QStringLiteral("%1 line %2: %3").arg(fileName).arg(lineIndex + 1).arg(QLatin1String(what)));
}

// Whitespace-separated numbers, read the way a text file's numbers are read
// one after the other.
class TNumberReader {
public:
    explicit TNumberReader(QByteArrayView text) : text_(text) {}

    bool AtEnd()
    {
        SkipBlanks();
        return pos_ >= text_.size();
    }

    // Fails on an empty token or one that ReadFiniteNumber rejects.
    std::optional<long double> Real()
    {
        const auto [first, last] = Token();
        long double value = 0;
        if (!ReadFiniteNumber(std::string_view(first, static_cast<std::size_t>(last - first)), value))
            return std::nullopt;
        return value;
    }

    std::optional<long long> Integer()
    {
        const auto [first, last] = Token();
        long long value = 0;
        const auto [ptr, ec] = std::from_chars(first, last, value);
        // Fails on an empty token or one with characters left after the number, so "12x" is not
        // read as 12.
        if (first == last || ec != std::errc() || ptr != last)
            return std::nullopt;
        return value;
    }

private:
    void SkipBlanks()
    {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t'))
            ++pos_;
    }

    std::pair<const char *, const char *> Token()
    {
        SkipBlanks();
        // A leading '+' is skipped because std::from_chars does not accept one; a lone "+" leaves
        // an empty token and so fails.
        if (pos_ < text_.size() && text_[pos_] == '+')
            ++pos_;
        const qsizetype start = pos_;
        while (pos_ < text_.size() && text_[pos_] != ' ' && text_[pos_] != '\t')
            ++pos_;
        return {text_.data() + start, text_.data() + pos_};
    }

    QByteArrayView text_;
    qsizetype pos_ = 0;
};

// Uses the last four characters of the name: "ABC1234" gives 1234, while a name shorter than four
// characters or ending in non-digits gives 0.
std::int32_t SerialOfName(const QString &name)
{
    bool ok = false;
    const int serial = name.right(4).toInt(&ok);
    return ok && name.size() >= 4 ? serial : 0;
}

} // namespace

std::vector<TCalibrationItem> ParseCalibrationRun(const QByteArray &bytes, const QString &fileName)
{
    const std::vector<QByteArray> lines = Lines(bytes);
    std::vector<TCalibrationItem> items;
    for (std::size_t i = CalibrationRunHeaderLines; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        TCalibrationItem item;
        // Fixed columns: the code is the two characters from column 3, and a line too short or
        // blank there is skipped, not rejected.
        item.Code = QString::fromLatin1(line.mid(3, 2)).trimmed();
        if (item.Code.isEmpty())
            continue;
        item.Name = QString::fromLatin1(line.mid(7, 8)).trimmed();
        if (!IsPlainBaseName(item.Name))
            Bad(fileName, i, "the recorder name is not a file name");
        item.Serial = SerialOfName(item.Name);
        // The numbers are not used here; what is there must still be numbers.
        TNumberReader numbers(QByteArrayView(line).sliced(std::min<qsizetype>(line.size(), 15)));
        // Integers fill first, then Reals; a line with fewer numbers leaves the remaining values
        // at their defaults, and numbers beyond both arrays are not read.
        for (std::int16_t &value : item.Integers) {
            if (numbers.AtEnd())
                break;
            const std::optional<long long> v = numbers.Integer();
            if (!v || *v < std::numeric_limits<std::int16_t>::min() || *v > std::numeric_limits<std::int16_t>::max())
                Bad(fileName, i, "a whole number was expected");
            value = static_cast<std::int16_t>(*v);
        }
        for (long double &value : item.Reals) {
            if (numbers.AtEnd())
                break;
            const std::optional<long double> v = numbers.Real();
            if (!v)
                Bad(fileName, i, "a number was expected");
            value = *v;
        }
        items.push_back(item);
    }
    return items;
}

TSalinityConversions ParseSalinityConversions(const QByteArray &bytes, const QString &fileName)
{
    const std::vector<QByteArray> lines = Lines(bytes);
    if (lines.empty())
        Bad(fileName, 0, "the file is empty");
    TSalinityConversions result;
    TNumberReader head(lines[0]);
    const std::optional<long long> items = head.Integer();
    const std::optional<long long> points = head.Integer();
    // The first line holds the item count and the point count, each from 1 to 1000.
    if (!items || !points || *items < 1 || *points < 1 || *items > MaxSalinityItems || *points > MaxSalinityPoints)
        Bad(fileName, 0, "the numbers of items and points are wrong");
    result.Items = static_cast<int>(*items);
    result.Points = static_cast<int>(*points);
    result.Values.assign(static_cast<std::size_t>(result.Items),
                         std::vector<TSalinityPoint>(static_cast<std::size_t>(result.Points)));
    for (std::size_t i = 1; i < lines.size(); ++i) {
        TNumberReader numbers(lines[i]);
        // Blank lines are skipped; every other line must begin with item, point, reference value
        // and count.
        if (numbers.AtEnd())
            continue;
        const std::optional<long long> item = numbers.Integer();
        const std::optional<long long> point = numbers.Integer();
        const std::optional<long double> value = numbers.Real();
        const std::optional<long long> count = numbers.Integer();
        if (!item || !point || !value || !count)
            Bad(fileName, i, "four numbers were expected");
        if (*item < 1 || *item > result.Items || *point < 1 || *point > result.Points)
            Bad(fileName, i, "the item or point is out of range");
        if (*count < std::numeric_limits<std::int32_t>::min() || *count > std::numeric_limits<std::int32_t>::max())
            Bad(fileName, i, "the count is out of range");
        // Item and point are 1-based in the file; a repeated item and point overwrites the
        // reference and appends another count.
        TSalinityPoint &p = result.Values[static_cast<std::size_t>(*item - 1)][static_cast<std::size_t>(*point - 1)];
        p.Reference = *value;
        p.Counts.push_back(static_cast<std::int32_t>(*count));
    }
    return result;
}

TBathValues ParseBathValues(const QByteArray &bytes, const QString &fileName)
{
    constexpr int LabelWidth = 28;
    // A line equal to 79 dashes after trimming starts a block of bath values.
    const QByteArray rule(79, '-');
    const std::vector<QByteArray> lines = Lines(bytes);
    std::optional<TBathValues> last;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].trimmed() != rule)
            continue;
        if (i + 4 >= lines.size())
            Bad(fileName, i, "the bath values are missing");
        std::array<long double, 3> values{};
        for (std::size_t k = 0; k < 3; ++k) {
            const std::size_t at = i + 2 + k;
            TNumberReader numbers(QByteArrayView(lines[at]).sliced(std::min<qsizetype>(lines[at].size(), LabelWidth)));
            const std::optional<long double> v = numbers.Real();
            if (!v)
                Bad(fileName, at, "a number was expected after the label");
            values[k] = *v;
        }
        // Each later block replaces the earlier one, so the last block in the file is returned.
        last = TBathValues{values[0], values[1], values[2]};
    }
    if (!last)
        throw EKelvaraError(fileName + QStringLiteral(": no bath values found"));
    return *last;
}

QByteArray EncodeConstants(const TCoefficientSet &coefficients)
{
    QByteArray bytes;
    for (const long double c : coefficients) {
        // Each coefficient becomes one extended-precision value, appended in array order;
        // DecodeConstants reads them back in the same order.
        const auto encoded = EncodeExtended(c);
        bytes.append(reinterpret_cast<const char *>(encoded.data()), static_cast<qsizetype>(encoded.size()));
    }
    return bytes;
}

TCoefficientSet DecodeConstants(const QByteArray &bytes, const QString &fileName)
{
    // The size must match exactly, so a truncated or padded file is rejected before any value is
    // decoded.
    if (bytes.size() != ConstantsFileSize)
        throw EKelvaraError(fileName + QStringLiteral(" does not hold 12 constants"));
    TCoefficientSet coefficients{};
    for (std::size_t i = 0; i < coefficients.size(); ++i) {
        const auto *raw = reinterpret_cast<const std::uint8_t *>(bytes.constData()) + i * ExtendedSize;
        const ExtendedKind kind = ClassifyExtended(raw);
        // Only zero, normal and subnormal values are accepted; the message gives the constant's
        // 0-based position.
        if (kind != ExtendedKind::Zero && kind != ExtendedKind::Normal && kind != ExtendedKind::Subnormal)
            throw EKelvaraError(fileName + QStringLiteral(": constant %1 is not a number").arg(i));
        coefficients[i] = DecodeExtended(raw);
    }
    return coefficients;
}

QByteArray TableFileText(const std::vector<std::vector<long double>> &columns)
{
    // The table has as many rows as the longest column; a shorter column is padded with "NA", so
    // columns {1, 2} and {3} give "1.00000\t3.00000\r\n2.00000\tNA\r\n".
    std::size_t rows = 0;
    for (const auto &column : columns)
        rows = std::max(rows, column.size());
    QByteArray text;
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (c > 0)
                text += '\t';
            // Values pass through double and are written with five decimals.
            text += r < columns[c].size() ? QByteArray::number(static_cast<double>(columns[c][r]), 'f', 5)
                                          : QByteArray("NA");
        }
        text += "\r\n";
    }
    return text;
}

QByteArray ReadWholeFile(const QString &fileName)
{
    QFile file(fileName);
    // A file that cannot be opened raises instead of giving empty bytes.
    if (!file.open(QIODevice::ReadOnly))
        throw EKelvaraError(fileName + QStringLiteral(" could not be read"));
    return file.readAll();
}

} // namespace pelagon
