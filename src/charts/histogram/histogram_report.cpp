/*
 * Builds the printed histogram report. CollectPresentValues gathers a column's present values over
 * a point range, along with the first and last rows that hold one. HistogramReportRow turns those
 * rows and the statistics texts into the report's single row of strings. HistogramReportLayout
 * places that row on a page as text, icon, line and chart items. It takes the band tops from
 * HistogramReportBands, so the items and the bands agree on where each band starts.
 */
#include "charts/histogram/histogram_report.h"

#include "core/results/data_table.h"

#include <algorithm>

namespace pelagon {

TPresentValues CollectPresentValues(const TData &data, int column, TPointRange range)
{
    TPresentValues result;
    // The range is clamped to the table's rows: 5..200 on a table of 100 rows becomes 5..99.
    range.First = std::max(range.First, 0);
    range.Last = std::min(range.Last, data.RowCount() - 1);
    // When clamping leaves no row, the result keeps no values and FirstRow and LastRow of -1.
    if (range.Empty())
        return result;
    const std::span<const double> values = data.GetColumnValues(column);
    // The missing rows are listed ascending: find the first one in range.
    const std::span<const int> nulls = data.GetNullRows(column);
    // Both the missing rows and the loop ascend, so one iterator walked in step with row finds
    // each missing row without a search per row.
    auto nextNull = std::lower_bound(nulls.begin(), nulls.end(), range.First);
    // This is an upper bound; fewer values are kept when rows are missing.
    result.Values.reserve(static_cast<std::size_t>(range.Last - range.First + 1));
    for (int row = range.First; row <= range.Last; ++row) {
        if (nextNull != nulls.end() && *nextNull == row) {
            ++nextNull;
            continue;
        }
        // FirstRow is set only at the first present row, while LastRow follows every present row
        // and so ends at the last one.
        if (result.FirstRow < 0)
            result.FirstRow = row;
        result.LastRow = row;
        // The column's values are indexed by row, with an entry kept even for missing rows.
        result.Values.push_back(values[static_cast<std::size_t>(row)]);
    }
    return result;
}

THistogramReportRow HistogramReportRow(const QString &programName, const QString &fileName, const TData &data,
                                       const TPresentValues &values, const THistogramTexts &texts,
                                       const TFormatSettings &settings)
{
    THistogramReportRow row;
    row.AppTitle = programName;
    row.FileName = QStringLiteral("File name: ") + fileName;
    row.Texts = texts;
    // With no present value, the time range stays blank and the measurements read "0 to 0".
    if (values.FirstRow < 0) {
        row.TimeRange = QStringLiteral("Time range: ");
        row.DataRangeFrom = QStringLiteral("0");
        row.DataRangeTo = QStringLiteral("0");
        return row;
    }
    const std::span<const TDateTime> times = data.GetTimes();
    const QString pattern = QStringLiteral("ddddd tt");
    row.TimeRange = QStringLiteral("Time range: ") +
                    FormatDateTime(pattern, times[static_cast<std::size_t>(values.FirstRow)], settings) +
                    QStringLiteral(" to ") +
                    FormatDateTime(pattern, times[static_cast<std::size_t>(values.LastRow)], settings);
    // Rows are shown 1-based: present rows 4..9 print "5" and "10".
    row.DataRangeFrom = QString::number(values.FirstRow + 1);
    row.DataRangeTo = QString::number(values.LastRow + 1);
    return row;
}

std::vector<TReportBand> HistogramReportBands()
{
    // Bands are stacked top down from ReportRegionTop, each starting where the one before ends:
    // 0.5, 1.5, 2.1, 3.0, 7.6 and 8.1 inches, ending at 9.2.
    const std::pair<const char *, double> bands[] = {
        {"HeaderBand", 1.0},          {"TitleBand", 0.6},           {"InformationBand", 0.9},
        {"ChartBand", 4.6},           {"StatisticsTitleBand", 0.5}, {"StatisticsDataBand", 1.1},
    };
    std::vector<TReportBand> result;
    double top = ReportRegionTop;
    for (const auto &[name, height] : bands) {
        result.push_back({QString::fromLatin1(name), top, height});
        top += height;
    }
    return result;
}

std::vector<TReportItem> HistogramReportLayout(const THistogramReportRow &row, const QString &printedAt)
{
    const std::vector<TReportBand> bands = HistogramReportBands();
    std::vector<TReportItem> items;
    // Positions inside band b.
    const auto at = [&](std::size_t b, double left, double top, double width, double height) {
        // Converts a position inside band b into page inches; b indexes the bands in the order
        // HistogramReportBands lists them.
        return QRectF(ReportRegionLeft + left, bands[b].Top + top, width, height);
    };
    const auto text = [&](std::size_t b, const QString &t, double left, double top, double width, int size,
                          bool bold = false, bool italic = false, bool right = false) {
        // The height is the point size in inches (72 points per inch) times 1.3, so 12 pt text
        // gets about 0.217 in.
        items.push_back({TReportItemKind::Text, t, at(b, left, top, width, size / 72.0 * 1.3), size, bold, italic,
                         right});
    };
    items.push_back({TReportItemKind::Icon, {}, at(0, 0.3, 0.0, 0.4, 0.4)});
    text(0, row.AppTitle, 0.8, 0.1, 2.5, 18, true, true);
    text(0, printedAt, 3.5, 0.3, 3.6, 11, false, false, true);
    items.push_back({TReportItemKind::Line, {}, at(0, 0.0, 0.5, ReportRegionWidth, 0.0)});
    text(1, QStringLiteral("Histogram and Statistics"), 0.3, 0.0, 6.8, 16, true);
    text(2, row.FileName, 0.3, 0.0, 6.8, 12);
    text(2, row.TimeRange, 0.3, 0.3, 6.8, 12);
    text(2, QStringLiteral("Measurements: ") + row.DataRangeFrom + QStringLiteral(" to ") + row.DataRangeTo, 0.3, 0.6,
         6.8, 12);
    items.push_back({TReportItemKind::Chart, {}, at(3, 0.2, 0.2, 6.1, 3.6)});
    text(4, QStringLiteral("Data Statistics"), 0.3, 0.0, 6.8, 14, true, true);
    const THistogramTexts &t = row.Texts;
    // The nine statistics are laid out three by three, with columns at 0.3, 2.5 and 4.8 inches and
    // rows 0.3 inches apart. The third column is 2.3 wide, the others 2.2.
    const QString grid[3][3] = {
        {t.Min, t.Max, t.Range},
        {t.Mean, t.Median, t.Points},
        {t.StdDev, t.Variance, t.Mode},
    };
    const double lefts[3] = {0.3, 2.5, 4.8};
    const double tops[3] = {0.0, 0.3, 0.6};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            text(5, grid[r][c], lefts[c], tops[r], c == 2 ? 2.3 : 2.2, 12);
    return items;
}

QString ReportDateTimeText(TDateTime when, const TFormatSettings &settings)
{
    return FormatDateTime(QStringLiteral("yyyy-mm-dd tt"), when, settings);
}

} // namespace pelagon
