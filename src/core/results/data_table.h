#pragma once

#include "core/results/chart_channel.h"
#include "core/results/chart_setup.h"
#include "core/model/logger_type.h"
#include "platform/date_time.h"
#include "platform/format_settings.h"
#include "platform/large_arrays.h"

#include <QRgb>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pelagon {

class FileWriter;
class IniFile;
class TCurrentLogger;

// One cell of a row as the callers hand it over: a number, or nothing for a
// missing value.
using TDataValue = std::optional<double>;

// What DefineChart builds a table's chart lines from.
struct TChartDefinition {
    QString TitleLine1;
    QString TitleLine2; // the rate-of-change text; may be empty
    // Pasteurisation: reference temperature, PU result and time, and the
    // CO2 limit written after "Maximum Co2 (g/l): " when CO2Flag is set.
    bool PUFlag = false;
    bool CO2Flag = false;
    std::array<QString, 3> PUTexts;
    QString CO2Text;
    // Tilt and compass tables: chooses the histogram kind and the per-kind
    // axis layout.
    bool TiltFlag = false;
    int ChannelCount = 0; // at most 9
    TLoggerType RecorderType = VostrelOrviNr;
    int TrendKind = 1;
    std::int32_t SequenceNumber = 0;
    std::int32_t Serial = 0;
    std::array<TChT, 9> Channels;
};

// The "ddddd tt" text of a row's time, made once for every table that has a
// row at that time.
class TRowTimeText {
public:
    explicit TRowTimeText(const TFormatSettings &settings);
    const std::string &Text(TDateTime time);
    // Whether the last text is plain ASCII, which a row can take as it is.
    bool Ascii() const { return ascii_; }

private:
    TDateTimePattern pattern_;
    std::uint64_t lastBits_ = 0;
    bool valid_ = false;
    bool ascii_ = true;
    std::string text_;
};

// One table of measurements: record number, time and one value column per
// channel, with missing values kept per column as an ascending list of rows,
// and the "##" chart lines that tell a chart how to draw it. Filled and read
// on one thread.
//
// The table is owned by whoever created it; the reference counts of its
// interface are kept but never free it.
class TData : public IChartSetup {
public:
    TData();
    ~TData() override;
    TData(const TData &) = delete;
    TData &operator=(const TData &) = delete;

    int AddRef() override;
    int Release() override;

    // Columns added to a table that has rows are missing in those rows;
    // dropped columns lose their values.
    void SetColumnCount(int count);
    // Room for count rows (1024 when count is 0 or less); never below the
    // rows held. The room is a hint, taken up to a million rows: rows beyond
    // it double it.
    void SetCapacity(int count);
    // Room for at least count rows, however many: for a count the caller has
    // checked against its source (a data file's size), so that rows are
    // never moved while the table fills.
    void ReserveRows(int count);
    // Appends a row; a value left out or given as nothing is missing, values
    // beyond the columns are dropped.
    void AddRow(std::uint32_t recordNumber, TDateTime time, std::span<const TDataValue> values);
    void AddRow(std::uint32_t recordNumber, TDateTime time, std::initializer_list<TDataValue> values)
    {
        AddRow(recordNumber, time, std::span<const TDataValue>(values.begin(), values.size()));
    }
    // The same for a row that has a value in every column it gives: for
    // readers of large files.
    void AddFullRow(std::uint32_t recordNumber, TDateTime time, std::span<const double> values);

    void AddHeaderLine(const QString &text);
    void AddAxisLine(int index, const QString &caption, QRgb colour, bool inverted);
    void AddSeriesLine(int index, const QString &caption, QRgb colour, int axisIndex, const QString &columnCaption,
                       int decimals);
    // Line 2 is left out when empty.
    void AddChartLine(const QString &line1, const QString &line2 = {});
    void AddRecorderLine(int sequenceNumber, const QString &modelName, int serial);
    void AddHistogramLine(int value);
    // Written as a, b, d, c; ParseHeaderLines hands them back as a, b, c, d.
    void AddPUSettingsLine(const QString &a, const QString &b, const QString &c, const QString &d);

    // Passes every well-formed "##" line to the receiver; others are skipped.
    void ParseHeaderLines(IChartSetup &receiver) const;

    // Prepares the table for one file kind ("ONL", "BPD", ...) of the
    // recorder from the recorder-files setup table: its chart lines, columns
    // and output file name (fileName with the kind as extension).
    void SetupForRecorder(const TCurrentLogger &recorder, const QString &kind, const QString &fileName);
    void SetupForRecorder(const IniFile &setup, const TCurrentLogger &recorder, const QString &kind,
                          const QString &fileName);

    // Builds the chart lines and the columns of a conversion table.
    void DefineChart(const TChartDefinition &definition);

    // Writes the table to OutputFileName as a whole (the old file stays until
    // the new one is complete); throws EKelvaraError naming the file when it
    // cannot be written. created stamps the "#B" line; the first form uses
    // the current time.
    void SaveToFile(const QString &separator, const TFormatSettings &settings) const;
    void SaveToFile(const QString &separator, const TFormatSettings &settings, TDateTime created) const;
    // The same text into an open writer, left for the caller to commit (a
    // conversion keeps its tables until it knows whether it completed).
    void WriteTo(FileWriter &file, const QString &separator, const TFormatSettings &settings, TDateTime created) const;

    // From now on rows go straight into file as text, and the table keeps
    // none of them: for a table of millions of rows that is only ever
    // written (a conversion's). Room is kept at the start of the file for
    // the header, sized for expectedRows; FinishStream writes it there once
    // the rows are known. The row count and column decimals are those of
    // now; the times' texts come from times, which tables sharing rows share.
    void StreamTo(FileWriter &file, const QString &separator, const TFormatSettings &settings, TRowTimeText &times,
                  int expectedRows);
    // Puts the header in front of the streamed rows; false when the writer
    // failed (its errorText says why).
    bool FinishStream(TDateTime created);
    bool Streaming() const { return stream_ != nullptr; }
    // Rows written to the stream.
    int StreamedRowCount() const;

    int RowCount() const { return rowCount_; }
    int ColumnCount() const { return static_cast<int>(values_.size()); }
    int Capacity() const { return static_cast<int>(times_.capacity()); }
    const QString &OutputFileName() const { return outputFileName_; }
    void SetOutputFileName(const QString &fileName) { outputFileName_ = fileName; }
    const QStringList &HeaderLines() const { return headerLines_; }
    int HeaderLineCount() const { return static_cast<int>(headerLines_.size()); }

    // Accessors; a row or column outside the table throws std::out_of_range.
    std::uint32_t GetRecordNumber(int row) const;
    // One time per row; valid until the next row is added.
    std::span<const TDateTime> GetTimes() const;
    // One value per row, 0 where the value is missing; valid until the next
    // row is added.
    std::span<const double> GetColumnValues(int column) const;
    int GetNullCount(int column) const;
    // Row of the j-th missing value of the column, ascending in j.
    int GetNullRow(int column, int j) const;
    // The rows of the column's missing values, ascending; valid until the
    // next row is added.
    std::span<const int> GetNullRows(int column) const;
    int Decimals(int column) const;
    void SetDecimals(int column, int decimals);

    // IChartSetup: only SetSeries does something: it adds a column whose
    // decimals are the decimals text, or 2 when that is not a number.
    void SetAxis(int index, const QString &caption, bool inverted, QRgb colour) override;
    void SetSeries(int index, const QString &caption, QRgb colour, int axisIndex, const QString &columnCaption,
                   const QString &decimalsText) override;
    void SetChartTitle(const QString &line1, const QString &line2) override;
    void SetRecorder(int sequenceNumber, TLoggerType type, int serial) override;
    void SetHistogramSetting(std::uint8_t value) override;
    void SetPUSettings(const QString &referenceTemperature, const QString &puResult, const QString &time,
                       const QString &extra) override;

private:
    struct TStream;

    void CheckColumn(int column) const;
    // Room for exactly count rows in every column, never below the rows held.
    void SetRoom(int count);
    // The text WriteTo writes before the rows, each line with lineEnd.
    std::string HeaderText(const QString &separator, const TFormatSettings &settings, TDateTime created, int rows,
                           TDateTime first, TDateTime last, const std::string &lineEnd) const;
    void StreamRow(std::uint32_t recordNumber, TDateTime time, std::span<const TDataValue> values);

    // Columns of millions of rows come from the large-array memory.
    TLargeArray<std::uint32_t> recordNumbers_;
    TLargeArray<TDateTime> times_;
    std::vector<TLargeArray<double>> values_;
    std::vector<std::vector<int>> nullRows_;
    std::vector<int> decimals_;
    int rowCount_ = 0;
    QStringList headerLines_;
    QString outputFileName_;
    int references_ = 0;
    std::unique_ptr<TStream> stream_;
};

// "##" chart lines of the pasteurisation table start their extra text with this.
inline constexpr const char *MaximumCo2Caption = "Maximum Co2 (g/l): ";

} // namespace pelagon
