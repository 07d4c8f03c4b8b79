/*
 * A dialog that shows one series at a time as a bar histogram with nine statistics over given
 * rows, with bin settings kept per series, plus a letter-size report for print or PDF. Prepare
 * must run before the dialog is shown: it stores the data, rebuilds one radio button per series
 * and selects the first active one. SelectSeries collects that series' present values and seeds
 * its bin texts, Recompute turns the histogram into bars and statistic texts, and ShowBars draws
 * the bars. filling_ is raised while code writes the edits, so EditsChanged does not copy them
 * back. PaintReport places report items given in inches onto any device rectangle, for both the
 * printer and the PDF.
 */
#include "charts/widgets/histogram_dialog.h"

#include "charts/widgets/plot_painting.h"
#include "core/model/program_names.h"
#include "core/results/data_table.h"
#include "core/services/message_box.h"
#include "core/state/core_state.h"
#include "core/widgets/menu_command.h"
#include "platform/format_float.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <qcustomplot.h>

#include <algorithm>

namespace pelagon {

namespace {

// The value axis writes its ticks with the bars' pattern.
class TPatternTicker : public QCPAxisTicker {
public:
    // Tick labels come only from FormatFloat with the stored pattern. The locale, format character
    // and precision QCustomPlot passes are ignored.
    explicit TPatternTicker(QString pattern) : pattern_(std::move(pattern)) {}

protected:
    QString getTickLabel(double tick, const QLocale &, QChar, int) override { return FormatFloat(pattern_, tick); }

private:
    QString pattern_;
};

// The label is created empty and named; Recompute fills its text.
QLabel *StatLabel(QWidget *parent, const char *name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

} // namespace

// With ObjectMode, 0..1 spans each bar's own bounding box. The base colour mixes a quarter of the
// series colour with three quarters of white: for pure red (1, 0, 0) it is (1, 0.75, 0.75).
QBrush BarGradient(const QColor &colour)
{
    // In each bar's own box: the series colour at the top, fading towards
    // white at the base.
    QLinearGradient gradient(0, 0, 0, 1);
    gradient.setCoordinateMode(QGradient::ObjectMode);
    gradient.setColorAt(0, colour);
    gradient.setColorAt(1, QColor::fromRgbF(colour.redF() * 0.25f + 0.75f, colour.greenF() * 0.25f + 0.75f,
                                            colour.blueF() * 0.25f + 0.75f));
    return QBrush(gradient);
}

THistogramDialog1::THistogramDialog1(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("HistogramDialog1"));
    setWindowTitle(QStringLiteral("Histogram and data statistics"));
    auto *layout = new QVBoxLayout(this);

    chart_ = new QCustomPlot(this);
    chart_->setObjectName(QStringLiteral("Chart1"));
    chart_->setMinimumSize(610, 360);
    chart_->legend->setVisible(false);
    // A new row 0 above the axis rect holds the title.
    chart_->plotLayout()->insertRow(0);
    title_ = new QCPTextElement(chart_, QString(), QFont(font().family(), 11, QFont::Bold));
    chart_->plotLayout()->addElement(0, 0, title_);
    // Bars sit at whole keys 1..n, so a width of 0.7 leaves a gap of 0.3 between neighbours.
    series1_ = new QCPBars(chart_->xAxis, chart_->yAxis);
    series1_->setName(QStringLiteral("Series1"));
    series1_->setWidth(0.7);
    chart_->xAxis->grid()->setVisible(false);
    chart_->xAxis->setPadding(44);
    layout->addWidget(chart_, 1);

    auto *lower = new QHBoxLayout;
    layout->addLayout(lower);
    radioGroup_ = new QGroupBox(QStringLiteral("Select"), this);
    radioGroup_->setObjectName(QStringLiteral("RadioGroup1"));
    new QVBoxLayout(radioGroup_);
    radioButtons_ = new QButtonGroup(this);
    // Button ids are 0-based series indices while selected_ is 1-based. Clicking the series
    // already shown does nothing.
    connect(radioButtons_, &QButtonGroup::idClicked, this, [this](int id) {
        if (id + 1 != selected_)
            SelectSeries(id + 1);
    });
    lower->addWidget(radioGroup_);

    statBox_ = new QGroupBox(QStringLiteral("Data Statistics"), this);
    statBox_->setObjectName(QStringLiteral("StatBox1"));
    auto *stats = new QGridLayout(statBox_);
    maxLabel_ = StatLabel(statBox_, "MaxLabel");
    minLabel_ = StatLabel(statBox_, "MinLabel");
    rangeLabel_ = StatLabel(statBox_, "RangeLabel");
    pointsLabel_ = StatLabel(statBox_, "PointsLabel");
    meanLabel_ = StatLabel(statBox_, "MeanLabel");
    medianLabel_ = StatLabel(statBox_, "MedianLabel");
    modeLabel_ = StatLabel(statBox_, "ModeLabel");
    stdDevLabel_ = StatLabel(statBox_, "StdDevLabel");
    varianceLabel_ = StatLabel(statBox_, "VarianceLabel");
    // Three rows of three: extremes and range, then mean, median and mode, then spread and count.
    QLabel *const grid[3][3] = {{maxLabel_, meanLabel_, stdDevLabel_},
                                {minLabel_, medianLabel_, varianceLabel_},
                                {rangeLabel_, modeLabel_, pointsLabel_}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            stats->addWidget(grid[r][c], r, c);
    lower->addWidget(statBox_, 1);

    auto *binBox = new QGroupBox(QStringLiteral("Bin Settings"), this);
    auto *binLayout = new QFormLayout(binBox);
    defaultRdo_ = new QRadioButton(QStringLiteral("Default"), binBox);
    defaultRdo_->setObjectName(QStringLiteral("DefaultRdo"));
    userRdo_ = new QRadioButton(QStringLiteral("User"), binBox);
    userRdo_->setObjectName(QStringLiteral("UserRdo"));
    auto *modes = new QHBoxLayout;
    modes->addWidget(defaultRdo_);
    modes->addWidget(userRdo_);
    binLayout->addRow(modes);
    binsEdit_ = new QLineEdit(binBox);
    binsEdit_->setObjectName(QStringLiteral("BinsEdit"));
    minEdit_ = new QLineEdit(binBox);
    minEdit_->setObjectName(QStringLiteral("MinEdit"));
    maxEdit_ = new QLineEdit(binBox);
    maxEdit_->setObjectName(QStringLiteral("MaxEdit"));
    binLayout->addRow(QStringLiteral("Number of Bins"), binsEdit_);
    binLayout->addRow(QStringLiteral("Minimum"), minEdit_);
    binLayout->addRow(QStringLiteral("Maximum"), maxEdit_);
    lower->addWidget(binBox);
    connect(defaultRdo_, &QRadioButton::clicked, this, [this] { SetUser(false); });
    connect(userRdo_, &QRadioButton::clicked, this, [this] { SetUser(true); });
    // Every keystroke recomputes, unless the edits are being filled from code.
    for (QLineEdit *edit : {binsEdit_, minEdit_, maxEdit_})
        connect(edit, &QLineEdit::textChanged, this, [this] { EditsChanged(); });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    printButton_ = new QPushButton(QStringLiteral("Print"), this);
    printButton_->setObjectName(QStringLiteral("PrintButton"));
    // Titled for the log's path of its commands; a button's menu shows no title.
    auto *printMenu = new QMenu(printButton_->text(), printButton_);
    ConnectMenuCommand(printMenu->addAction(QStringLiteral("Print...")), this, [this] { PrintPreview(); }, windowTitle());
    ConnectMenuCommand(
        printMenu->addAction(QStringLiteral("Save as PDF...")), this,
        [this] {
            const QString target = QFileDialog::getSaveFileName(this, QStringLiteral("Save as PDF"), QString(),
                                                                QStringLiteral("PDF (*.pdf)"));
            // A cancelled dialog returns an empty name and writes nothing. Only a failed write is
            // reported.
            if (!target.isEmpty() && !WritePdf(target))
                ShowLoggedFailure(QStringLiteral("Unable to write ") + target, windowTitle(), MB_OK | MB_ICONWARNING);
        },
        windowTitle());
    printButton_->setMenu(printMenu);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("CloseButton1"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(printButton_);
    buttons->addWidget(close);
    layout->addLayout(buttons);
}

void THistogramDialog1::Prepare(const QString &fileName, const TData &data, std::vector<THistogramSeries> series,
                                TPointRange rows, std::uint8_t histogramSetting, std::vector<std::uint8_t> decimals)
{
    data_ = &data;
    fileName_ = fileName;
    series_ = std::move(series);
    decimals_ = std::move(decimals);
    // Series without a decimals entry get 2. bins_ is reset, so every series' bin texts are seeded
    // again by SelectSeries.
    decimals_.resize(series_.size(), 2);
    bins_.assign(series_.size(), TBin{});
    rows_ = rows;
    setting_ = histogramSetting;
    // Zero matches no selection, since selected_ is always at least 1, so the next SelectSeries
    // collects values afresh.
    histogramFor_ = 0;
    binCounts_.clear();

    // Old buttons are removed from the group before being deleted, so ids 0..n-1 match the new
    // series list.
    for (QAbstractButton *button : radioButtons_->buttons()) {
        radioButtons_->removeButton(button);
        delete button;
    }
    for (std::size_t i = 0; i < series_.size(); ++i) {
        auto *item = new QRadioButton(series_[i].Title, radioGroup_);
        item->setEnabled(series_[i].Active);
        radioGroup_->layout()->addWidget(item);
        radioButtons_->addButton(item, static_cast<int>(i));
    }
    // With a single series there is nothing to choose, so the group is disabled.
    radioGroup_->setEnabled(series_.size() > 1);
    // Falls back to the first series when none is active.
    selected_ = 1;
    for (std::size_t i = 0; i < series_.size(); ++i)
        if (series_[i].Active) {
            selected_ = static_cast<int>(i) + 1;
            break;
        }
    filling_ = true;
    defaultRdo_->setChecked(true);
    filling_ = false;
    if (!series_.empty())
        SelectSeries(selected_);
}

// Returns true only when the dialog ends through accept, which the Close button triggers.
bool THistogramDialog1::ShowHistogram(const QString &fileName, const TData &data, std::vector<THistogramSeries> series,
                                      TPointRange rows, std::uint8_t histogramSetting,
                                      std::vector<std::uint8_t> decimals)
{
    Prepare(fileName, data, std::move(series), rows, histogramSetting, std::move(decimals));
    return exec() == QDialog::Accepted;
}

void THistogramDialog1::SelectSeries(int series)
{
    // Numbers outside 1..series count are ignored.
    if (series < 1 || series > static_cast<int>(series_.size()))
        return;
    selected_ = series;
    if (QAbstractButton *item = radioButtons_->button(series - 1))
        item->setChecked(true);
    // Values are collected again only when the series differs from the one last collected for.
    if (histogramFor_ != selected_) {
        present_ = CollectPresentValues(*data_, series_[static_cast<std::size_t>(series - 1)].Column, rows_);
        histogram_.SetValues(present_.Values);
        histogramFor_ = selected_;
    }
    TBin &bin = bins_[static_cast<std::size_t>(series - 1)];
    // Seeding happens only while the texts are empty, that is, the first time a series is shown
    // after Prepare. Later switches keep what the user typed.
    if (bin.MinText.isEmpty())
        bin.MinText = FloatToStr(histogram_.Statistics().Min);
    if (bin.MaxText.isEmpty())
        bin.MaxText = FloatToStr(histogram_.Statistics().Max);
    if (bin.BinsText.isEmpty())
        bin.BinsText = QStringLiteral("5");
    FillEdits();
    // The last bars belong to another series.
    binCounts_.clear();
    bars_ = {};
    Recompute();
}

void THistogramDialog1::FillEdits()
{
    // Writes the stored bin state to the widgets. The three edits accept input only in User mode.
    const TBin &bin = bins_[static_cast<std::size_t>(selected_ - 1)];
    filling_ = true;
    binsEdit_->setText(bin.BinsText);
    minEdit_->setText(bin.MinText);
    maxEdit_->setText(bin.MaxText);
    (bin.User ? userRdo_ : defaultRdo_)->setChecked(true);
    for (QLineEdit *edit : {binsEdit_, minEdit_, maxEdit_})
        edit->setEnabled(bin.User);
    filling_ = false;
}

void THistogramDialog1::SetUser(bool user)
{
    if (series_.empty())
        return;
    // Only the mode changes. The texts stay, and are shown disabled in Default mode.
    bins_[static_cast<std::size_t>(selected_ - 1)].User = user;
    FillEdits();
    Recompute();
}

// All three edits are set under filling_, then one EditsChanged stores them and recomputes once
// instead of once per edit.
void THistogramDialog1::SetBinTexts(const QString &bins, const QString &minimum, const QString &maximum)
{
    filling_ = true;
    binsEdit_->setText(bins);
    minEdit_->setText(minimum);
    maxEdit_->setText(maximum);
    filling_ = false;
    EditsChanged();
}

void THistogramDialog1::EditsChanged()
{
    if (filling_ || series_.empty())
        return;
    TBin &bin = bins_[static_cast<std::size_t>(selected_ - 1)];
    bin.BinsText = binsEdit_->text();
    bin.MinText = minEdit_->text();
    bin.MaxText = maxEdit_->text();
    // The mode is read from the radio button, so a text change also records whether User is
    // checked.
    bin.User = userRdo_->isChecked();
    Recompute();
}

void THistogramDialog1::Recompute()
{
    const THistogramSeries &series = series_[static_cast<std::size_t>(selected_ - 1)];
    const int decimals = decimals_[static_cast<std::size_t>(selected_ - 1)];
    const THistogramStatistics &statistics = histogram_.Statistics();
    const TBin &bin = bins_[static_cast<std::size_t>(selected_ - 1)];
    // The kind depends on the histogram setting and the 1-based series number.
    const THistogramKind kind = DefaultHistogramKind(setting_, selected_);
    // With no present values there are no bars, but the statistic texts below are still refreshed.
    if (statistics.Points == 0) {
        binCounts_.clear();
        bars_ = {};
    } else if (!bin.User) {
        binCounts_ = histogram_.DefaultBins(kind);
        bars_ = HistogramBars(kind, false, binCounts_, statistics.Points, decimals);
    } else {
        int count = 0;
        double lower = 0, upper = 0;
        // Edits that are no numbers leave the last bars standing.
        if (ParseUserBins(bin, count, lower, upper)) {
            binCounts_ = histogram_.UserBins(count, lower, upper);
            bars_ = HistogramBars(kind, true, binCounts_, statistics.Points, decimals);
        }
    }
    title_->setText(series.Title);
    const QColor colour = QColor::fromRgb(series.Colour);
    // The outline is the series colour darkened (factor 130), and the fill is the gradient.
    series1_->setPen(QPen(colour.darker(130)));
    series1_->setBrush(BarGradient(colour));
    ShowBars();

    texts_ = HistogramTexts(statistics, decimals);
    maxLabel_->setText(texts_.Max);
    minLabel_->setText(texts_.Min);
    rangeLabel_->setText(texts_.Range);
    pointsLabel_->setText(texts_.Points);
    meanLabel_->setText(texts_.Mean);
    medianLabel_->setText(texts_.Median);
    modeLabel_->setText(texts_.Mode);
    stdDevLabel_->setText(texts_.StdDev);
    varianceLabel_->setText(texts_.Variance);
}

void THistogramDialog1::ShowBars()
{
    QVector<double> keys;
    QVector<double> values;
    auto ticker = QSharedPointer<QCPAxisTickerText>::create();
    for (int i = 0; i < bars_.Labels.size(); ++i) {
        // Bar i sits at key i + 1. A label with no matching value gets a bar of 0.
        keys << i + 1;
        values << (static_cast<std::size_t>(i) < bars_.Values.size() ? bars_.Values[static_cast<std::size_t>(i)] : 0);
        // Long bounds go on two lines.
        QString label = bars_.Labels[i];
        // For example, "10.5 - 20.5" becomes "10.5 -" over "20.5".
        label.replace(QStringLiteral(" - "), QStringLiteral(" -\n"));
        ticker->addTick(i + 1, label);
    }
    series1_->setData(keys, values);
    chart_->xAxis->setTicker(ticker);
    // Half a bar's room is left at each end. Five bars give 0.4..5.6, and no bars still give
    // 0.4..1.6.
    chart_->xAxis->setRange(0.4, std::max<double>(1, keys.size()) + 0.6);
    chart_->yAxis->setLabel(bars_.LeftTitle);
    chart_->yAxis->setTicker(
        QSharedPointer<TPatternTicker>::create(bars_.Percent ? QStringLiteral("0.###'%'") : QStringLiteral("####")));
    // Quality classes show their counts on the bars.
    for (QCPItemText *mark : marks_)
        chart_->removeItem(mark);
    marks_.clear();
    if (bars_.MarksShown)
        for (qsizetype i = 0; i < keys.size(); ++i) {
            auto *mark = new QCPItemText(chart_);
            mark->setPositionAlignment(Qt::AlignBottom | Qt::AlignHCenter);
            mark->position->setCoords(keys[i], values[i]);
            mark->setText(QString::number(values[i]));
            marks_.push_back(mark);
        }
    double top = 0;
    for (const double v : values)
        top = std::max(top, v);
    // Ten percent of headroom above the tallest bar keeps marks inside: a top of 40 gives 0..44.
    // All-zero bars give 0..1.
    chart_->yAxis->setRange(0, top > 0 ? top * 1.1 : 1);
    chart_->replot();
}

THistogramReportRow THistogramDialog1::ReportRow() const
{
    const auto &names = ProgramNames;
    // An Edition past the end of the names list takes the last name.
    const std::string_view program = names[std::min<std::size_t>(Core().Edition, names.size() - 1)];
    return HistogramReportRow(QString::fromUtf8(program.data(), static_cast<qsizetype>(program.size())), fileName_,
                              *data_, present_, texts_);
}

int ReportResolution()
{
    return PlotRecordingResolution();
}

// Report items come in inches, and toDevice turns them into device pixels by scaling each axis
// separately, so the same layout fills any page rectangle.
void THistogramDialog1::PaintReport(QPainter &painter, const QRectF &pageRect)
{
    // pageRect is the whole sheet in device pixels.
    const double dpiX = pageRect.width() / ReportPageWidth;
    const double dpiY = pageRect.height() / ReportPageHeight;
    const auto toDevice = [&](const QRectF &inches) {
        return QRectF(pageRect.left() + inches.left() * dpiX, pageRect.top() + inches.top() * dpiY,
                      inches.width() * dpiX, inches.height() * dpiY);
    };
    const THistogramReportRow row = ReportRow();
    const std::vector<TReportItem> items = HistogramReportLayout(row, ReportDateTimeText(Now()));
    const QIcon icon = QApplication::windowIcon();
    for (const TReportItem &item : items) {
        const QRectF rect = toDevice(item.Inches);
        switch (item.Kind) {
        case TReportItemKind::Text: {
            QFont font(QStringLiteral("Arial"));
            font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
            font.setPointSize(item.PointSize);
            font.setBold(item.Bold);
            font.setItalic(item.Italic);
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.drawText(rect, (item.AlignRight ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop | Qt::TextDontClip,
                             item.Text);
            break;
        }
        case TReportItemKind::Icon:
            // No icon leaves the space empty.
            if (!icon.isNull())
                painter.drawPixmap(rect.toRect(), icon.pixmap(64, 64));
            break;
        case TReportItemKind::Line:
            // One pixel per 96 dpi, and never under 1 pixel: at 600 dpi the rule is 6.25 pixels
            // thick.
            painter.setPen(QPen(Qt::black, std::max(1.0, dpiX / 96)));
            painter.drawLine(rect.topLeft(), rect.topRight());
            break;
        case TReportItemKind::Chart:
            // The on-screen size is used, but never below the chart's minimum of 610×360, so a
            // dialog that was never shown still draws a full-sized chart.
            DrawPlot(painter, *chart_, std::max(chart_->width(), 610), std::max(chart_->height(), 360), rect);
            break;
        }
    }
}

bool THistogramDialog1::WritePdf(const QString &fileName)
{
    QPdfWriter writer(fileName);
    writer.setPageSize(QPageSize(QPageSize::Letter));
    writer.setPageOrientation(QPageLayout::Portrait);
    // Zero margins place the report's inch coordinates from the paper's corner, as the full page
    // rectangle below assumes.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // The chart goes in as vectors at the resolution it is recorded at.
    writer.setResolution(ReportResolution());
    QPainter painter;
    // If the file cannot be opened for painting, nothing is drawn and false is returned. Otherwise
    // the result of end() is returned.
    if (!painter.begin(&writer))
        return false;
    PaintReport(painter, QRectF(0, 0, ReportPageWidth * writer.resolution(), ReportPageHeight * writer.resolution()));
    return painter.end();
}

void THistogramDialog1::PrintPreview()
{
    QPrinter printer;
    printer.setPageSize(QPageSize(QPageSize::Letter));
    printer.setPageOrientation(QPageLayout::Portrait);
    // Full-page mode puts the painter's origin at the paper's corner, which matches the full-page
    // rectangle passed to PaintReport.
    printer.setFullPage(true);
    printer.setResolution(ReportResolution());
    QPrintPreviewDialog preview(&printer, this);
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter *target) {
        QPainter painter(target);
        PaintReport(painter, target->pageLayout().fullRectPixels(target->resolution()));
    });
    preview.exec();
}

} // namespace pelagon
