/*
 * Stores a table of logged rows, each holding a record number, a time and one double per column,
 * and writes it as a text file with a header. A missing value is stored as 0.0, and its row index
 * goes into that column's ascending null list. Header lines of the form "##<tab>keyword..." are
 * kept as text. ParseHeaderLines hands them to an IChartSetup receiver, and TData is one too: its
 * SetSeries adds a column, so setting up from header lines creates the columns. Rows are either
 * kept in memory and written by WriteTo/SaveToFile, or written to the file as they come once
 * StreamTo has been called, with FinishStream writing the final header last. Both ways format rows
 * through WriteTableRow.
 */
#include "core/results/data_table.h"

#include "core/results/chart_rows.h"
#include "core/results/color_names.h"
#include "core/state/core_state.h"
#include "core/model/current_logger.h"
#include "core/util/decimal_text.h"
#include "core/util/kelvara_utils.h"
#include "core/model/model_table.h"
#include "core/results/recorder_files_setup.h"
#include "platform/file_writer.h"
#include "platform/large_arrays.h"
#include "platform/short_copy.h"
#include "platform/utf8_text.h"

#include <QFileInfo>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

namespace pelagon {

namespace {

// Room given when none or a non-positive count is asked for, the smallest step when rows outgrow
// the room, and the least room reserved for a new column's null list.
constexpr int DefaultCapacity = 1024;
// A capacity asked for ahead is only a hint; beyond this many rows the
// table grows as rows come.
constexpr int MaxCapacityHint = 1 << 20;

// Written into axis lines in the form ToBool reads back.
QString Bool(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// Reads the text with QString::toInt, so "2.5" or "abc" gives nullopt and the header line that
// holds it is skipped.
std::optional<int> ToInt(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// "True"/"False" in any case, or a number (0 is false).
std::optional<bool> ToBool(const QString &text)
{
    // Example: "TRUE" and "false" read as words, "2" as true and "0" as false; anything else is
    // nullopt.
    if (text.compare(u"True", Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(u"False", Qt::CaseInsensitive) == 0)
        return false;
    if (const auto number = ToInt(text))
        return *number != 0;
    return std::nullopt;
}

// Linear search over AllLoggerTypes for an exact model-name match; the first match wins, and an
// unknown name gives nullopt, which drops the recorder line.
std::optional<TLoggerType> ModelByName(const QString &name)
{
    for (const TLoggerType type : AllLoggerTypes) {
        const std::string_view model = RecorderTypes[type].ModelName;
        if (name == Utf8ToQString(model))
            return type;
    }
    return std::nullopt;
}

// The name written into recorder lines, in the form ModelByName matches when the header is read
// back.
QString ModelName(TLoggerType type)
{
    const std::string_view model = RecorderTypes[type].ModelName;
    return Utf8ToQString(model);
}

// Replaces the extension of the file-name part, or appends one; unlike
// ChangeFileExt a backslash also ends a folder here.
QString ChangeFileExtAnySeparator(const QString &fileName, const QString &extension)
{
    // The later of the last '/' and '\' bounds the file-name part, and a dot before it belongs to
    // a folder. Example: "logs\run.1\a" with ".DAT" gives "logs\run.1\a.DAT", while "a.b" gives
    // "a.DAT"; with no slash the index is -1.
    const qsizetype slash = std::max(fileName.lastIndexOf(u'/'), fileName.lastIndexOf(u'\\'));
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QString base = dot > slash ? fileName.left(dot) : fileName;
    return base + extension;
}

// With no slash of either kind, slash is -1 and the whole name is returned.
QString FileNamePart(const QString &fileName)
{
    const qsizetype slash = std::max(fileName.lastIndexOf(u'/'), fileName.lastIndexOf(u'\\'));
    return fileName.mid(slash + 1);
}

// An index beyond the core's colour list falls back to its first entry.
QRgb ChannelColor(std::uint8_t index)
{
    const auto &colors = Core().ChannelColors;
    return colors[index < colors.size() ? index : 0];
}

// Eight bytes a step: this looks at every row time of a table.
bool IsAscii(std::string_view text)
{
    // ORs every byte together and tests each byte's high bit at the end, so byte order does not
    // matter. memcpy reads each eight-byte word without needing alignment, and the tail loop takes
    // the last 0 to 7 bytes.
    std::uint64_t any = 0;
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, sizeof word);
        any |= word;
    }
    for (; i < text.size(); ++i)
        any |= static_cast<unsigned char>(text[i]);
    return (any & 0x8080808080808080ULL) == 0;
}

// Rows are written in UTF-8 by the formatters, the file itself in Latin-1
// like its header; only rows with other than ASCII text need converting.
void AppendLatin1(std::string &out, std::size_t from)
{
    // The common case: an ASCII row is the same in UTF-8 and Latin-1, so it stays as written.
    if (IsAscii(std::string_view(out).substr(from)))
        return;
    // Only the bytes from `from` on are decoded and re-encoded, so text before this row in `out`
    // is left alone.
    const QByteArray latin1 =
        QString::fromUtf8(out.data() + from, static_cast<qsizetype>(out.size() - from)).toLatin1();
    out.resize(from);
    out.append(latin1.constData(), static_cast<std::size_t>(latin1.size()));
}

// What a table row's text is made with, fixed for a whole file.
struct TTableRowFormat {
    TTableRowFormat() = default;
    // Separator and missing text are taken to UTF-8 once per file; Ascii decides, for every row,
    // whether WriteTableRow may take its direct path.
    TTableRowFormat(const QString &separator, const std::string &lineEnd, const TFormatSettings &settings,
                    const std::vector<int> *decimals)
        : Separator(separator.toStdString()), Missing(Core().MissingValueText.toStdString()), LineEnd(lineEnd),
          Settings(settings), Decimals(decimals),
          Ascii(IsAscii(Separator) && IsAscii(Missing) && IsAscii(LineEnd) && settings.DecimalSeparator.unicode() < 0x80)
    {
    }

    std::string Separator;
    std::string Missing;
    std::string LineEnd;
    // A copy, so the format holds its own settings for a stream that outlives the caller's.
    TFormatSettings Settings;
    // The table's own decimals, read as each row is written.
    const std::vector<int> *Decimals = nullptr;
    // Every fixed text is ASCII, so rows of ASCII times need no converting.
    bool Ascii = false;
};

// One row as the file holds it: number, date-time, then each column's value
// or the missing-value text. appendTime writes the date-time text; valueAt(c)
// gives column c's value, null where the row has none.
template <class AppendTime, class ValueAt>
void AppendTableRow(std::string &out, const TTableRowFormat &format, std::uint32_t recordNumber,
                    const AppendTime &appendTime, const ValueAt &valueAt)
{
    // Marks where this row begins, so that AppendLatin1 converts only this row and the line end
    // goes on after it.
    const std::size_t rowStart = out.size();
    // A uint32 needs at most 10 digits, so 16 bytes always hold it.
    char number[16];
    out.append(number, std::to_chars(number, number + sizeof number, recordNumber).ptr);
    out += format.Separator;
    appendTime(out);
    // The count of decimals fixes the count of value fields: each column gets a field, with the
    // missing-value text where valueAt gives null.
    const std::vector<int> &decimals = *format.Decimals;
    for (std::size_t c = 0; c < decimals.size(); ++c) {
        out += format.Separator;
        if (const double *value = valueAt(c))
            AppendDecimalFormat(out, decimals[c], *value, format.Settings);
        else
            out += format.Missing;
    }
    // Converted before the line end is added, so the line end is never re-encoded.
    AppendLatin1(out, rowStart);
    out += format.LineEnd;
}

// Writes a table row into the file. Stored and streamed tables both write
// through this, so both give the same bytes. The usual row (ASCII texts,
// ordinary values) is formatted in the writer's own buffer; any other takes
// AppendTableRow. valueAt must give the same answer when asked twice.
template <class ValueAt>
void WriteTableRow(FileWriter &file, const TTableRowFormat &format, std::uint32_t recordNumber,
                   std::string_view timeText, bool timeAscii, const ValueAt &valueAt)
{
    const std::vector<int> &decimals = *format.Decimals;
    // Only an all-ASCII row may skip AppendLatin1, because the bytes go into the file as
    // formatted.
    if (format.Ascii && timeAscii) {
        // Room for one value field: its separator plus the larger of a formatted number's bound
        // and the missing-value text.
        const std::size_t column = format.Separator.size() + std::max(DecimalTextBound, format.Missing.size());
        // 10 is the digit count of the largest uint32. Example: a 1-byte separator, a 19-byte
        // time, 2 columns and a 2-byte line end give 10 + 1 + 19 + 2 × (1 + max(DecimalTextBound,
        // missing size)) + 2.
        const std::size_t bound = 10 + format.Separator.size() + timeText.size() + decimals.size() * column
                                  + format.LineEnd.size();
        char *const start = file.rowSpace(bound);
        // The record number is written straight into the space rowSpace returns; its bound of 10
        // bytes always holds it.
        char *p = std::to_chars(start, start + 10, recordNumber).ptr;
        p = CopyShort(p, format.Separator);
        p = CopyShort(p, timeText);
        // Ascii is only set when this separator is below 0x80, so it fits in one byte.
        const char16_t point = format.Settings.DecimalSeparator.unicode();
        // A null p, from PutDecimalFormat or CopyShort, ends the loop early. rowEnd is then not
        // called, and the row is built again from its start by AppendTableRow, which asks valueAt
        // for every column a second time.
        for (std::size_t c = 0; p != nullptr && c < decimals.size(); ++c) {
            p = CopyShort(p, format.Separator);
            if (const double *value = valueAt(c))
                p = PutDecimalFormat(p, decimals[c], *value, point);
            else
                p = CopyShort(p, format.Missing);
        }
        if (p != nullptr) {
            file.rowEnd(CopyShort(p, format.LineEnd));
            return;
        }
    }
    // The general path: the row is built as text, made Latin-1 where needed, and appended whole.
    std::string row;
    AppendTableRow(row, format, recordNumber, [&](std::string &text) { text += timeText; }, valueAt);
    file.append(row);
}

} // namespace

TData::TData() = default;
TData::~TData() = default;

// Only counts references; neither method frees anything here.
int TData::AddRef()
{
    return ++references_;
}

int TData::Release()
{
    return --references_;
}

namespace {

// Gives each column room for exactly rows rows; what it holds stays. Growing
// only reserves, so neither zeros nor the rows held are written twice when
// the room was asked for ahead.
template <typename T>
void SetColumnRoom(TLargeArray<T> &column, std::size_t rows)
{
    // Example: room 2048 asked down to 1024 while 10 rows are held gives a new array with room for
    // 1024 holding those 10, swapped in. Equal room does nothing.
    if (rows > column.capacity()) {
        ReserveLargeArray(column, rows);
    } else if (rows < column.capacity()) {
        TLargeArray<T> smaller;
        smaller.reserve(rows);
        smaller.assign(column.begin(), column.end());
        column.swap(smaller);
    }
}

} // namespace

void TData::SetColumnCount(int count)
{
    // A negative count is taken as no columns.
    count = std::max(count, 0);
    const int old = ColumnCount();
    // Values, null lists and decimals are resized together, so all three always have one entry per
    // column; shrinking drops the trailing columns.
    values_.resize(static_cast<std::size_t>(count));
    nullRows_.resize(static_cast<std::size_t>(count));
    decimals_.resize(static_cast<std::size_t>(count), 0);
    // A column added after rows exist gets a 0.0 and a null entry for each of those rows. Example:
    // with 5 rows held, its null list becomes 0..4.
    for (int column = old; column < count; ++column) {
        TLargeArray<double> &values = values_[static_cast<std::size_t>(column)];
        // Given the same room as the time column, so later rows need no growth of their own.
        values.reserve(times_.capacity());
        values.assign(static_cast<std::size_t>(rowCount_), 0.0);
        std::vector<int> &nulls = nullRows_[static_cast<std::size_t>(column)];
        // At least DefaultCapacity entries, so the null list of a new column rarely grows while
        // rows are added.
        nulls.reserve(static_cast<std::size_t>(std::max(DefaultCapacity, rowCount_)));
        for (int row = 0; row < rowCount_; ++row)
            nulls.push_back(row);
    }
}

void TData::SetCapacity(int count)
{
    // Example: 0 gives 1024 rows of room, and 5,000,000 is cut to 1,048,576; rows beyond that grow
    // the table as they come.
    if (count <= 0)
        count = DefaultCapacity;
    SetRoom(std::min(count, MaxCapacityHint));
}

void TData::ReserveRows(int count)
{
    // Only ever grows the room, and unlike SetCapacity applies no upper limit.
    SetRoom(std::max(count, Capacity()));
}

void TData::SetRoom(int count)
{
    // Never below the rows held, so no row is lost when room shrinks. Every column, the times and
    // the record numbers get the same room.
    const auto rows = static_cast<std::size_t>(std::max(count, rowCount_));
    SetColumnRoom(recordNumbers_, rows);
    SetColumnRoom(times_, rows);
    for (TLargeArray<double> &column : values_)
        SetColumnRoom(column, rows);
}

void TData::AddRow(std::uint32_t recordNumber, TDateTime time, std::span<const TDataValue> values)
{
    // A streamed row goes to the file and is not kept, so the row count and the column spans do
    // not include it.
    if (stream_) {
        StreamRow(recordNumber, time, values);
        return;
    }
    // Doubles the room when full, starting at DefaultCapacity: 0 rows give 1024, and 1024 give
    // 2048.
    if (rowCount_ == Capacity())
        SetRoom(std::max(DefaultCapacity, rowCount_ * 2));
    recordNumbers_.push_back(recordNumber);
    times_.push_back(time);
    // A column with no given value, or with an empty one, gets 0.0 and its row index in the null
    // list. As rowCount_ only grows, each null list stays ascending. Values past the last column
    // are dropped.
    for (std::size_t column = 0; column < values_.size(); ++column) {
        if (column < values.size() && values[column].has_value()) {
            values_[column].push_back(*values[column]);
        } else {
            values_[column].push_back(0.0);
            nullRows_[column].push_back(rowCount_);
        }
    }
    ++rowCount_;
}

void TData::AddFullRow(std::uint32_t recordNumber, TDateTime time, std::span<const double> values)
{
    // A streamed row, or one short of the columns, takes the general way.
    if (stream_ || values.size() < values_.size()) {
        // Made into optional values for AddRow, which marks columns past the given values as
        // missing.
        const std::vector<TDataValue> given(values.begin(), values.end());
        AddRow(recordNumber, time, given);
        return;
    }
    if (rowCount_ == Capacity())
        SetRoom(std::max(DefaultCapacity, rowCount_ * 2));
    recordNumbers_.push_back(recordNumber);
    times_.push_back(time);
    // Every column gets its value and none is marked null; values beyond the column count are
    // ignored.
    for (std::size_t column = 0; column < values_.size(); ++column)
        values_[column].push_back(values[column]);
    ++rowCount_;
}

void TData::AddHeaderLine(const QString &text)
{
    headerLines_.append(text);
}

// Six tab fields, the count ParseHeaderLines requires for an axis line.
void TData::AddAxisLine(int index, const QString &caption, QRgb colour, bool inverted)
{
    AddHeaderLine(QStringLiteral("##\tAxis\t%1\t%2\t%3\t%4")
                      .arg(QString::number(index), caption, ColorToString(colour), Bool(inverted)));
}

// Eight tab fields; the decimals are written as text and read back by the receiver's SetSeries.
void TData::AddSeriesLine(int index, const QString &caption, QRgb colour, int axisIndex, const QString &columnCaption,
                          int decimals)
{
    AddHeaderLine(QStringLiteral("##\tSeries\t%1\t%2\t%3\t%4\t%5\t%6")
                      .arg(QString::number(index), caption, ColorToString(colour), QString::number(axisIndex),
                           columnCaption, QString::number(decimals)));
}

void TData::AddChartLine(const QString &line1, const QString &line2)
{
    // An empty second title leaves out the fourth field; ParseHeaderLines reads that three-field
    // line back with an empty second title.
    AddHeaderLine(QStringLiteral("##\tChart\t") + line1 + (line2.isEmpty() ? QString() : u'\t' + line2));
}

void TData::AddRecorderLine(int sequenceNumber, const QString &modelName, int serial)
{
    // Five tab fields, with the model by name so ModelByName can read it back.
    AddHeaderLine(QStringLiteral("##\tRecorder\t%1\t%2\t%3")
                      .arg(QString::number(sequenceNumber), modelName, QString::number(serial)));
}

void TData::AddHistogramLine(int value)
{
    AddHeaderLine(QStringLiteral("##\tHistogram Setting\t") + QString::number(value));
}

void TData::AddPUSettingsLine(const QString &a, const QString &b, const QString &c, const QString &d)
{
    // d is written before c; ParseHeaderLines passes f[5] before f[4], so the receiver gets a, b,
    // c, d in the order given here.
    AddHeaderLine(QStringLiteral("##\tPU Settings\t%1\t%2\t%3\t%4").arg(a, b, d, c));
}

void TData::ParseHeaderLines(IChartSetup &receiver) const
{
    // Copied: a receiver may be this table, which adds to its lines.
    const QStringList lines = headerLines_;
    for (const QString &line : lines) {
        // A caption that holds a tab changes the field count, and the line is then skipped.
        // Example: an axis caption "a<tab>b" gives seven fields instead of six.
        const QStringList f = line.split(u'\t');
        // Lines written by HeaderText, such as "#B", and lines that are not "##" lines are
        // skipped.
        if (f.size() < 2 || f[0] != u"##")
            continue;
        const QString &keyword = f[1];
        if (keyword == u"Axis" && f.size() == 6) {
            const auto index = ToInt(f[2]);
            const auto colour = StringToColor(f[4]);
            const auto inverted = ToBool(f[5]);
            // If any of index, colour or flag does not read, the whole axis line is dropped
            // without an error.
            if (index && colour && inverted)
                receiver.SetAxis(*index, f[3], *inverted, *colour);
        } else if (keyword == u"Series" && f.size() == 8) {
            const auto index = ToInt(f[2]);
            const auto colour = StringToColor(f[4]);
            const auto axis = ToInt(f[5]);
            if (index && colour && axis)
                receiver.SetSeries(*index, f[3], *colour, *axis, f[6], f[7]);
        } else if (keyword == u"Chart" && (f.size() == 3 || f.size() == 4)) {
            receiver.SetChartTitle(f[2], f.size() == 4 ? f[3] : QString());
        } else if (keyword == u"Recorder" && f.size() == 5) {
            const auto sequence = ToInt(f[2]);
            const auto type = ModelByName(f[3]);
            const auto serial = ToInt(f[4]);
            if (sequence && type && serial)
                receiver.SetRecorder(*sequence, *type, *serial);
        } else if (keyword == u"Histogram Setting" && f.size() == 3) {
            const auto value = ToInt(f[2]);
            // Values outside 0..255 cannot be held in the uint8_t setting, so the line is dropped.
            if (value && *value >= 0 && *value <= 255)
                receiver.SetHistogramSetting(static_cast<std::uint8_t>(*value));
        } else if (keyword == u"PU Settings" && f.size() == 6) {
            receiver.SetPUSettings(f[2], f[3], f[5], f[4]);
        }
    }
}

void TData::SetupForRecorder(const TCurrentLogger &recorder, const QString &kind, const QString &fileName)
{
    // Uses the program's recorder files setup.
    SetupForRecorder(RecorderFilesSetup(), recorder, kind, fileName);
}

void TData::SetupForRecorder(const IniFile &setup, const TCurrentLogger &recorder, const QString &kind,
                             const QString &fileName)
{
    // The setup lines come first, and parsing them into this table adds one column per series
    // line, in order, with its decimals.
    for (const QString &line : RecorderFilesSetupLines(setup, RecorderFilesSetupSection(recorder), kind))
        AddHeaderLine(line);
    ParseHeaderLines(*this);
    SetCapacity(DefaultCapacity);
    AddRecorderLine(recorder.SeqNumber, ModelName(recorder.Model), recorder.Serial);
    const QString extension = u'.' + kind;
    // Example: "C:\in\run.bin" with kind "CSV" gives the output name "C:\in\run.CSV" and the chart
    // title "run.CSV".
    outputFileName_ = ChangeFileExtAnySeparator(fileName, extension);
    AddChartLine(ChangeFileExtAnySeparator(FileNamePart(fileName), extension));
}

void TData::DefineChart(const TChartDefinition &definition)
{
    // Cut to 0..9, the size of the channel and axis arrays below.
    const int count = std::clamp(definition.ChannelCount, 0, 9);
    // A copy, because some kinds below change captions and colours before the series lines are
    // written.
    std::array<TChT, 9> ch = definition.Channels;

    SetColumnCount(count);
    SetCapacity(DefaultCapacity);
    AddChartLine(definition.TitleLine1, definition.TitleLine2);
    AddRecorderLine(definition.SequenceNumber, ModelName(definition.RecorderType), definition.Serial);
    // The fourth PU text is the CO2 caption and text only when CO2 is flagged, and empty
    // otherwise.
    if (definition.PUFlag)
        AddPUSettingsLine(definition.PUTexts[0], definition.PUTexts[1], definition.PUTexts[2],
                          definition.CO2Flag ? QString::fromLatin1(MaximumCo2Caption) + definition.CO2Text
                                             : QString());

    const chart_rows::TChartRow &row = chart_rows::ChartRows[definition.RecorderType];
    // A histogram setting of 0 when there is no tilt.
    AddHistogramLine(definition.TiltFlag ? row.Histogram : 0);

    // An axis with its own caption, or one taken from a channel.
    struct Axis {
        QString Caption;
        QRgb Colour;
        bool Inverted;
    };
    // An axis taking its caption, colour and inverted flag from channel n.
    const auto fromChannel = [&](int n) {
        const TChT &c = ch[static_cast<std::size_t>(n)];
        return Axis{c.Caption, ChannelColor(c.ColorIndex), c.Inverted != 0};
    };
    // Like fromChannel, but without the first two characters of the caption.
    const auto withoutPrefix = [&](int n) {
        Axis axis = fromChannel(n);
        axis.Caption = axis.Caption.mid(2);
        return axis;
    };
    // A named axis that is never inverted and borrows the colour of channel colourOf.
    const auto named = [&](const QString &caption, int colourOf) {
        return Axis{caption, ChannelColor(ch[static_cast<std::size_t>(colourOf)].ColorIndex), false};
    };
    // Always called after the axes are built, so axes keep the channel captions and only the
    // series lines show the column captions.
    const auto columnCaptionsAsCaptions = [&](int channels) {
        for (int i = 0; i < channels; ++i)
            ch[static_cast<std::size_t>(i)].Caption = ch[static_cast<std::size_t>(i)].ColumnCaption;
    };
    const QString angle = QStringLiteral("Angle (°)");

    std::vector<Axis> axes;
    // axisOf[i] is the axis of channel i; channels left out by a layout stay on axis 0.
    std::array<int, 9> axisOf{};
    // Sets only the leading entries, one per given index.
    const auto layout = [&](std::initializer_list<int> indexes) {
        std::copy(indexes.begin(), indexes.end(), axisOf.begin());
    };
    // Every channel on axis 0, which has no caption and the colour of index 1.
    const auto singleAxis = [&] {
        axisOf.fill(0);
        axes = {Axis{QString(), ChannelColor(1), false}};
    };
    const auto threeDTilt = [&] {
        layout({0, 1, 1, 1});
        axes = {fromChannel(0), withoutPrefix(1)};
    };
    // Axis i for channel i, each taken from its channel.
    const auto oneAxisPerChannel = [&] {
        for (int i = 0; i < count; ++i) {
            axisOf[static_cast<std::size_t>(i)] = i;
            axes.push_back(fromChannel(i));
        }
    };

    const int kind = definition.TrendKind;
    // Tilt kinds not listed below set this back to false and take the general layout.
    bool laidOut = definition.TiltFlag;
    if (definition.TiltFlag) {
        // Kinds 1 and 20 choose their layout by channel count, the same way as the general layout.
        if (kind == 1 || kind == 20) {
            if (count <= 3) {
                oneAxisPerChannel();
            } else if (count == 4 && row.FourChannels == chart_rows::ThreeDTilt) {
                threeDTilt();
            } else if (count == 4) {
                layout({0, 1, 2, 2});
                axes = {fromChannel(0), fromChannel(1), named(Utf8ToQString(row.AngleAxisCaption), 2)};
            } else {
                singleAxis();
            }
        } else if (kind == 2) {
            layout({0, 1, 1});
            axes = {fromChannel(0), withoutPrefix(1)};
        } else if (kind == 3) {
            layout({0, 1, 2, 2, 2});
            axes = {fromChannel(0), fromChannel(1), named(angle, 2)};
        } else if (kind == 4) {
            layout({0, 1, 2, 2, 2, 3});
            axes = {fromChannel(0), fromChannel(1), named(QStringLiteral("Unity Scaled Values"), 2),
                    named(QStringLiteral("Relative values"), 5)};
        } else if (kind == 5) {
            layout({0, 1, 2, 2, 2, 3, 3});
            axes = {fromChannel(0), fromChannel(1), named(angle, 2), named(QStringLiteral("Compass"), 5)};
        } else if (kind == 6 || kind == 7) {
            layout({0, 1, 2, 2, 2, 3, 3, 3, 4});
            axes = {fromChannel(0), fromChannel(1),
                    named(kind == 6 ? angle : QStringLiteral("Unity Scaled values"), 2),
                    named(kind == 6 ? QStringLiteral("Compass") : QStringLiteral("Relative values"), 5),
                    named(QStringLiteral("Mag.vec(nT)"), 8)};
        } else if (kind == 8 || kind == 9) {
            layout({0, 1, 1, 1});
            axes = {fromChannel(0), fromChannel(1)};
            columnCaptionsAsCaptions(4);
        } else if (kind == 11) {
            layout({0, 1, 2, 3, 4});
            axes = {fromChannel(0), fromChannel(1), named(QStringLiteral("Cond"), 2), fromChannel(3),
                    fromChannel(4)};
        } else if (kind == 22 || kind == 23) {
            layout({0, 0, 0, 1, 1, 1});
            axes = {fromChannel(0), fromChannel(3)};
            columnCaptionsAsCaptions(6);
        } else if (kind == 90) {
            layout({0, 0, 0, 1, 1, 1, 2, 2});
            axes = {Axis{ch[0].Caption, ChannelColor(3), false}, Axis{ch[3].Caption, ChannelColor(1), false},
                    Axis{ch[6].Caption, ChannelColor(7), false}};
            columnCaptionsAsCaptions(8);
            const std::array<std::uint8_t, 8> colours{3, 4, 5, 1, 2, 6, 7, 8};
            for (std::size_t i = 0; i < colours.size(); ++i)
                ch[i].ColorIndex = colours[i];
        } else {
            laidOut = false;
        }
    }
    if (!laidOut) {
        if (count <= 3) {
            // Kinds 20 and 21 recolour the first two channels before their axes copy the colours.
            if (kind == 20 || kind == 21) {
                ch[0].ColorIndex = kind == 20 ? 2 : 3;
                ch[1].ColorIndex = 9;
            }
            oneAxisPerChannel();
        } else if (count == 4 && row.FourChannels == chart_rows::ThreeDTilt) {
            threeDTilt();
        } else if (count == 4 && row.FourChannels == chart_rows::TwoAngles) {
            layout({0, 1, 2, 2});
            axes = {fromChannel(0), fromChannel(1), fromChannel(2)};
        } else if (count == 4) {
            oneAxisPerChannel();
        } else {
            singleAxis();
        }
    }

    // Only the axes that a channel of this table uses.
    int usedAxes = 0;
    // usedAxes is one more than the highest axis any channel uses. Example: 2 channels with layout
    // {0,1,2,2,2} give 2, so only axes 0 and 1 are written; with no channels no axis line is
    // written.
    for (int i = 0; i < count; ++i)
        usedAxes = std::max(usedAxes, axisOf[static_cast<std::size_t>(i)] + 1);
    // Also never past the axes built, as a layout may name an axis index that has no entry.
    for (int a = 0; a < std::min<int>(usedAxes, static_cast<int>(axes.size())); ++a) {
        const Axis &axis = axes[static_cast<std::size_t>(a)];
        AddAxisLine(a, axis.Caption, axis.Colour, axis.Inverted);
    }
    for (int i = 0; i < count; ++i) {
        const TChT &c = ch[static_cast<std::size_t>(i)];
        // The decimals go into the table too, so rows are written with the same decimals the
        // series line shows.
        decimals_[static_cast<std::size_t>(i)] = c.Decimals;
        AddSeriesLine(i, c.Caption, ChannelColor(c.ColorIndex), axisOf[static_cast<std::size_t>(i)], c.ColumnCaption,
                      c.Decimals);
    }
}

void TData::SaveToFile(const QString &separator, const TFormatSettings &settings) const
{
    SaveToFile(separator, settings, Now());
}

void TData::SaveToFile(const QString &separator, const TFormatSettings &settings, TDateTime created) const
{
    FileWriter file;
    // A failure to open or to commit throws with the writer's error text; rows are only kept if
    // commit succeeds.
    if (!file.open(outputFileName_))
        throw EKelvaraError(file.errorText());
    WriteTo(file, separator, settings, created);
    if (!file.commit())
        throw EKelvaraError(file.errorText());
}

std::string TData::HeaderText(const QString &separator, const TFormatSettings &settings, TDateTime created, int rows,
                              TDateTime first, TDateTime last, const std::string &lineEnd) const
{
    const auto stamp = [&](TDateTime time) { return FormatDateTime(u"ddddd tt", time, settings); };
    // A tab separator is written as field separation 0 with date & time 1, and any other separator
    // as 1 and 0.
    const bool tab = separator == u"\t";
    std::string text;
    const auto line = [&](const QString &l) {
        // Header lines are written in Latin-1, like the rows.
        const QByteArray bytes = l.toLatin1();
        text.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        text += lineEnd;
    };
    line(QStringLiteral("#B\tCreated:\t") + stamp(created));
    line(tab ? QStringLiteral("#5\tField separation:\t0") : QStringLiteral("#5\tField separation:\t1"));
    line(tab ? QStringLiteral("#2\tDate & Time:\t1") : QStringLiteral("#2\tDate & Time:\t0"));
    line(QStringLiteral("#6\tDecimal point:\t") + settings.DecimalSeparator);
    line(QStringLiteral("#7\tDate def.:\t") + settings.ShortDateFormat + u'\t' + settings.DateSeparator);
    line(QStringLiteral("#8\tTime def.:\t") + settings.TimeSeparator);
    for (const QString &l : headerLines_)
        line(l);
    QString data = QStringLiteral("#D\tData:\t") + QString::number(rows);
    // The first and last time stamps follow the row count only when there are rows.
    if (rows > 0)
        data += u'\t' + stamp(first) + u'\t' + stamp(last);
    line(data);
    return text;
}

void TData::WriteTo(FileWriter &file, const QString &separator, const TFormatSettings &settings,
                    TDateTime created) const
{
    // An empty table passes default times, which HeaderText does not write.
    const TDateTime first = rowCount_ > 0 ? times_.front() : TDateTime();
    const TDateTime last = rowCount_ > 0 ? times_[static_cast<std::size_t>(rowCount_ - 1)] : TDateTime();
    file.append(HeaderText(separator, settings, created, rowCount_, first, last, file.lineEnd()));

    const TTableRowFormat format(separator, file.lineEnd(), settings, &decimals_);
    const std::size_t columns = values_.size();
    // One cursor per column into its ascending null list, so the rows together walk each list
    // once.
    std::vector<std::size_t> nextNull(columns, 0);
    TRowTimeText times(settings);
    for (int row = 0; row < rowCount_; ++row) {
        const auto r = static_cast<std::size_t>(row);
        // Asked again for the same row when the row is written the long way:
        // the lists only move past rows before this one.
        const auto value = [&](std::size_t c) -> const double * {
            const std::vector<int> &nulls = nullRows_[c];
            std::size_t &next = nextNull[c];
            // Moves only past rows before this one, never past this row's own entry, so a second
            // ask for the same row gives the same answer.
            while (next < nulls.size() && nulls[next] < row)
                ++next;
            // Example: nulls {2, 5} at row 5: the cursor moves past 2 to index 1, nulls[1] equals
            // 5, and the value is null.
            return next < nulls.size() && nulls[next] == row ? nullptr : &values_[c][r];
        };
        const std::string &timeText = times.Text(times_[r]);
        // Consecutive rows with the same time reuse the time text times formatted before.
        WriteTableRow(file, format, recordNumbers_[r], timeText, times.Ascii(), value);
    }
}

// The stream's state between StreamTo and FinishStream: where the rows go, how they look, and the
// count and times the final header needs.
struct TData::TStream {
    FileWriter *File = nullptr;
    TRowTimeText *Times = nullptr;
    QString Separator;
    TTableRowFormat Format;
    int Rows = 0;
    TDateTime First;
    TDateTime Last;
};

TRowTimeText::TRowTimeText(const TFormatSettings &settings) : pattern_(u"ddddd tt", settings) {}

const std::string &TRowTimeText::Text(TDateTime time)
{
    // Compares the double's bits, so only the same bit pattern reuses the text; 0.0 and -0.0 are
    // formatted apart.
    std::uint64_t bits;
    std::memcpy(&bits, &time.value, sizeof bits);
    if (!valid_ || bits != lastBits_) {
        text_.clear();
        pattern_.Append(text_, time);
        // Found once per new text and reused by every row with that time.
        ascii_ = IsAscii(text_);
        lastBits_ = bits;
        valid_ = true;
    }
    return text_;
}

void TData::StreamTo(FileWriter &file, const QString &separator, const TFormatSettings &settings, TRowTimeText &times,
                     int expectedRows)
{
    // Replaces any earlier stream; from here on AddRow writes rows to this file instead of keeping
    // them.
    stream_ = std::make_unique<TStream>();
    TStream &s = *stream_;
    s.File = &file;
    s.Times = &times;
    s.Separator = separator;
    s.Format = TTableRowFormat(separator, file.lineEnd(), settings, &decimals_);
    // The header's size for that many rows; stamps of the same pattern
    // have the same size whatever the time, in the usual patterns.
    const TDateTime now = Now();
    // At least one row, so the estimate includes the first and last time stamps of the Data line.
    const int rows = std::max(expectedRows, 1);
    file.reserveFront(HeaderText(separator, settings, now, rows, now, now, file.lineEnd()).size());
}

int TData::StreamedRowCount() const
{
    return stream_ ? stream_->Rows : 0;
}

void TData::StreamRow(std::uint32_t recordNumber, TDateTime time, std::span<const TDataValue> values)
{
    TStream &s = *stream_;
    const auto value = [&](std::size_t c) -> const double * {
        // A column past the given values, or an empty one, is written as missing.
        return c < values.size() && values[c].has_value() ? &*values[c] : nullptr;
    };
    const std::string &timeText = s.Times->Text(time);
    WriteTableRow(*s.File, s.Format, recordNumber, timeText, s.Times->Ascii(), value);
    // The first streamed row's time is kept as First, and each later row moves Last, for the final
    // header.
    if (s.Rows == 0)
        s.First = time;
    s.Last = time;
    ++s.Rows;
}

bool TData::FinishStream(TDateTime created)
{
    // Without StreamTo there is nothing to finish, and false is returned.
    if (!stream_)
        return false;
    const TStream &s = *stream_;
    // The header with the true row count and times goes into the front space StreamTo reserved;
    // the result is whatever writeFront returns.
    return s.File->writeFront(
        HeaderText(s.Separator, s.Format.Settings, created, s.Rows, s.First, s.Last, s.File->lineEnd()));
}

void TData::CheckColumn(int column) const
{
    // Any column outside 0..ColumnCount()-1 throws out_of_range.
    if (column < 0 || column >= ColumnCount())
        throw std::out_of_range("Column " + std::to_string(column) + " of " + std::to_string(ColumnCount()));
}

std::uint32_t TData::GetRecordNumber(int row) const
{
    if (row < 0 || row >= rowCount_)
        throw std::out_of_range("Row " + std::to_string(row) + " of " + std::to_string(rowCount_));
    return recordNumbers_[static_cast<std::size_t>(row)];
}

std::span<const TDateTime> TData::GetTimes() const
{
    return {times_.data(), static_cast<std::size_t>(rowCount_)};
}

std::span<const double> TData::GetColumnValues(int column) const
{
    CheckColumn(column);
    return {values_[static_cast<std::size_t>(column)].data(), static_cast<std::size_t>(rowCount_)};
}

int TData::GetNullCount(int column) const
{
    CheckColumn(column);
    return static_cast<int>(nullRows_[static_cast<std::size_t>(column)].size());
}

std::span<const int> TData::GetNullRows(int column) const
{
    CheckColumn(column);
    // The rows with a missing value, in ascending order.
    return nullRows_[static_cast<std::size_t>(column)];
}

int TData::GetNullRow(int column, int j) const
{
    CheckColumn(column);
    const std::vector<int> &nulls = nullRows_[static_cast<std::size_t>(column)];
    if (j < 0 || static_cast<std::size_t>(j) >= nulls.size())
        throw std::out_of_range("Missing value " + std::to_string(j) + " of " + std::to_string(nulls.size()));
    return nulls[static_cast<std::size_t>(j)];
}

int TData::Decimals(int column) const
{
    CheckColumn(column);
    return decimals_[static_cast<std::size_t>(column)];
}

void TData::SetDecimals(int column, int decimals)
{
    CheckColumn(column);
    decimals_[static_cast<std::size_t>(column)] = decimals;
}

// As a receiver, the table ignores every header line except series lines.
void TData::SetAxis(int, const QString &, bool, QRgb) {}

void TData::SetSeries(int, const QString &, QRgb, int, const QString &, const QString &decimalsText)
{
    const int column = ColumnCount();
    // Each series line adds one column at the end, missing for every row already held; unreadable
    // decimals give 2.
    SetColumnCount(column + 1);
    decimals_[static_cast<std::size_t>(column)] = ToInt(decimalsText).value_or(2);
}

void TData::SetChartTitle(const QString &, const QString &) {}

void TData::SetRecorder(int, TLoggerType, int) {}

void TData::SetHistogramSetting(std::uint8_t) {}

void TData::SetPUSettings(const QString &, const QString &, const QString &, const QString &) {}

} // namespace pelagon
