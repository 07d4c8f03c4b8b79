#pragma once

#include "charts/histogram/histogram.h"
#include "charts/histogram/histogram_report.h"

#include <QBrush>
#include <QDialog>
#include <QRgb>

#include <cstdint>
#include <vector>

class QButtonGroup;
class QCPBars;
class QCPItemText;
class QCPTextElement;
class QCustomPlot;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPainter;
class QPushButton;
class QRadioButton;

namespace pelagon {

class TData;

// One series of a chart window as the histogram sees it.
struct THistogramSeries {
    QString Title;
    QRgb Colour = 0;
    int Column = 0;
    bool Active = true;
};

// The fill of the histogram's bars: a gradient in each bar from colour.
QBrush BarGradient(const QColor &colour);

// The resolution the report is laid out at, in dots per inch: the one the
// histogram is recorded at as vectors.
int ReportResolution();

// The distribution and statistics of one series' visible values at a time,
// with its printed report.
class THistogramDialog1 : public QDialog {
    Q_OBJECT

public:
    explicit THistogramDialog1(QWidget *parent = nullptr);

    // Sets the dialog up for a chart's series over rows; Show runs it.
    void Prepare(const QString &fileName, const TData &data, std::vector<THistogramSeries> series, TPointRange rows,
                 std::uint8_t histogramSetting, std::vector<std::uint8_t> decimals);
    // Opens the dialog modally; true when it was closed with "Close".
    bool ShowHistogram(const QString &fileName, const TData &data, std::vector<THistogramSeries> series,
                       TPointRange rows, std::uint8_t histogramSetting, std::vector<std::uint8_t> decimals);

    // What the user does, callable from tests.
    void SelectSeries(int series); // 1-based
    void SetUser(bool user);
    void SetBinTexts(const QString &bins, const QString &minimum, const QString &maximum);

    int SelectedSeries() const { return selected_; }
    const THistogramChart &Bars() const { return bars_; }
    const THistogramTexts &Texts() const { return texts_; }
    QCustomPlot *Chart() const { return chart_; }
    THistogramReportRow ReportRow() const;

    // The report on painter's device (a printer or PDF writer page).
    void PaintReport(QPainter &painter, const QRectF &pageRect);
    // The report as a one-page PDF; false when the file cannot be written.
    bool WritePdf(const QString &fileName);
    void PrintPreview();

private:
    void Recompute();
    void ShowBars();
    void FillEdits();
    void EditsChanged();

    const TData *data_ = nullptr;
    QString fileName_;
    std::vector<THistogramSeries> series_;
    std::vector<std::uint8_t> decimals_;
    std::vector<TBin> bins_;
    TPointRange rows_;
    std::uint8_t setting_ = 0;
    int selected_ = 1;
    // The sorted values of one series, kept while only the bins change.
    THistogram histogram_;
    TPresentValues present_;
    int histogramFor_ = 0;
    std::vector<THistogramBin> binCounts_;
    THistogramChart bars_;
    THistogramTexts texts_;
    bool filling_ = false;

    QCustomPlot *chart_ = nullptr;
    QCPBars *series1_ = nullptr;
    std::vector<QCPItemText *> marks_;
    QCPTextElement *title_ = nullptr;
    QGroupBox *radioGroup_ = nullptr;
    QButtonGroup *radioButtons_ = nullptr;
    QGroupBox *statBox_ = nullptr;
    QLabel *maxLabel_ = nullptr;
    QLabel *minLabel_ = nullptr;
    QLabel *rangeLabel_ = nullptr;
    QLabel *pointsLabel_ = nullptr;
    QLabel *meanLabel_ = nullptr;
    QLabel *medianLabel_ = nullptr;
    QLabel *modeLabel_ = nullptr;
    QLabel *stdDevLabel_ = nullptr;
    QLabel *varianceLabel_ = nullptr;
    QRadioButton *defaultRdo_ = nullptr;
    QRadioButton *userRdo_ = nullptr;
    QLineEdit *binsEdit_ = nullptr;
    QLineEdit *minEdit_ = nullptr;
    QLineEdit *maxEdit_ = nullptr;
    QPushButton *printButton_ = nullptr;
};

} // namespace pelagon
