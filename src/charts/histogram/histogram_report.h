#pragma once

#include "charts/histogram/histogram.h"
#include "charts/statistics/window_statistics.h"
#include "platform/date_time.h"
#include "platform/format_settings.h"

#include <QRectF>
#include <QString>

#include <span>
#include <vector>

namespace pelagon {

class TData;

// The present values of one column over range, in row order, and the first
// and last row that holds one (-1 when none).
struct TPresentValues {
    std::vector<double> Values;
    int FirstRow = -1;
    int LastRow = -1;
};
TPresentValues CollectPresentValues(const TData &data, int column, TPointRange range);

// The one row of the printed histogram.
struct THistogramReportRow {
    QString AppTitle;
    QString FileName;
    QString TimeRange;
    QString DataRangeFrom;
    QString DataRangeTo;
    THistogramTexts Texts;
};

// The times and numbers name the first and last present point, so a gap
// in the data does not shift the range shown.
THistogramReportRow HistogramReportRow(const QString &programName, const QString &fileName, const TData &data,
                                       const TPresentValues &values,
                                       const THistogramTexts &texts,
                                       const TFormatSettings &settings = DefaultFormatSettings());

enum class TReportItemKind { Text, Icon, Chart, Line };

// One thing printed on the page; positions in inches from the page's
// top-left corner.
struct TReportItem {
    TReportItemKind Kind = TReportItemKind::Text;
    QString Text;
    QRectF Inches;
    int PointSize = 12;
    bool Bold = false;
    bool Italic = false;
    bool AlignRight = false;

    bool operator==(const TReportItem &) const = default;
};

struct TReportBand {
    QString Name;
    double Top = 0; // inches from the page's top
    double Height = 0;
};

inline constexpr double ReportPageWidth = 8.5;
inline constexpr double ReportPageHeight = 11.0;
inline constexpr double ReportRegionLeft = 0.8;
inline constexpr double ReportRegionTop = 0.5;
inline constexpr double ReportRegionWidth = 7.1;

std::vector<TReportBand> HistogramReportBands();

// The page of the report; printedAt is the date and time line of its
// header.
std::vector<TReportItem> HistogramReportLayout(const THistogramReportRow &row, const QString &printedAt);

// "yyyy-mm-dd" and the long time of when.
QString ReportDateTimeText(TDateTime when, const TFormatSettings &settings = DefaultFormatSettings());

} // namespace pelagon
