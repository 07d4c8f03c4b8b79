/*
 * Tests the histogram dialog that a data chart opens on a 40-row heart-rate table. The fixture
 * builds the table, then shows the chart at 1000 x 600 and replots it. Each test calls
 * PrepareHistogram on the chart before taking its HistogramDialog by reference, so the chart keeps
 * the dialog. The tests drive the dialog through its series selection and bin texts, and read back
 * its Bars, Texts and ReportRow. They also catch what its Print menu throws through a seam and
 * logged boxes, write its report to a PDF, and sample pixels of its plot and of a painted report
 * page.
 */
#include "charts/widgets/histogram_dialog.h"

#include "charts/widgets/data_chart.h"
#include "core/results/data_table.h"
#include "core/test_application.h"
#include "core/util/kelvara_utils.h"
#include "support/scoped_title.h"
#include "support/day_fractions.h"
#include "support/logged_boxes.h"
#include "support/menu_seam.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <qcustomplot.h>

#include <gtest/gtest.h>

namespace pelagon {
namespace {

using test::Minute;

// A heart-rate table: rate, a second value and the signal quality third.
std::unique_ptr<TData> HeartRateTable()
{
    auto table = std::make_unique<TData>();
    table->AddAxisLine(0, QStringLiteral("Rate"), qRgb(255, 0, 0), false);
    table->SetColumnCount(3);
    table->AddSeriesLine(0, QStringLiteral("Heart Rate"), qRgb(255, 0, 0), 0, QStringLiteral("HR"), 0);
    table->AddSeriesLine(1, QStringLiteral("Interval"), qRgb(0, 128, 0), 0, QStringLiteral("I"), 2);
    table->AddSeriesLine(2, QStringLiteral("Quality"), qRgb(0, 0, 255), 0, QStringLiteral("Q"), 0);
    // The dialog is expected to show five bars by default for the rate and interval series, the
    // same count as this histogram line.
    table->AddHistogramLine(5);
    table->SetOutputFileName(QStringLiteral("/data/23A0001.DAT"));
    const double day = EncodeDate(2026, 12, 10).value;
    // Forty rows, with record numbers 1 to 40, one minute apart. The rate runs 60 to 99 with row 7
    // left empty. Quality i % 4 cycles 0, 1, 2, 3, so each quality value occurs exactly 10 times,
    // the counts the quality bars are checked against.
    for (int i = 0; i < 40; ++i)
        table->AddRow(static_cast<std::uint32_t>(i + 1), TDateTime(day + i * Minute),
                      {i == 7 ? TDataValue() : TDataValue(60 + i), 0.5 + i * 0.01, double(i % 4)});
    return table;
}

class HistogramDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Showing the chart and processing events lets it take its size before the plot is
        // replotted.
        chart = std::make_unique<TDataChart>(HeartRateTable(), false);
        chart->resize(1000, 600);
        chart->show();
        QApplication::processEvents();
        chart->Plot()->replot();
    }

    // Declared before the chart, so the application is built first and, since members are
    // destroyed in reverse order, outlives the chart.
    test::ScopedWidgetApplication application;
    std::unique_ptr<TDataChart> chart;
};

TEST_F(HistogramDialogTest, OpensFromTheChartWithTheDefaultBinsOfEachSeries)
{
    QAction *button = chart->Action(QStringLiteral("HistogramButton"));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled());
    chart->PrepareHistogram();
    THistogramDialog1 &dialog = chart->HistogramDialog();
    EXPECT_EQ(dialog.windowTitle(), "Histogram and data statistics");
    // Series are numbered from 1: SelectSeries(3) below picks the quality column.
    EXPECT_EQ(dialog.SelectedSeries(), 1);
    // A gap in the rate: 39 points, none of them 0.
    EXPECT_EQ(dialog.Texts().Points, "Points: 39");
    EXPECT_EQ(dialog.Texts().Min, "Min: 60");
    EXPECT_EQ(dialog.Bars().Labels.size(), 5);

    dialog.SelectSeries(3);
    EXPECT_EQ(dialog.Bars().Labels, QStringList({"Great", "Good", "Fair", "Poor"}));
    EXPECT_EQ(dialog.Bars().Values, std::vector<double>({10, 10, 10, 10}));

    dialog.SelectSeries(1);
    dialog.SetUser(true);
    // The texts are bin count, low edge and high edge: 10 bins over 60 to 100 are each 4 wide, so
    // the first bar reads 60 - 64.
    dialog.SetBinTexts(QStringLiteral("10"), QStringLiteral("60"), QStringLiteral("100"));
    ASSERT_EQ(dialog.Bars().Labels.size(), 10);
    EXPECT_EQ(dialog.Bars().Labels.front(), "60 - 64");
    // Not a number: the bars stay.
    dialog.SetBinTexts(QStringLiteral("ten"), QStringLiteral("60"), QStringLiteral("100"));
    EXPECT_EQ(dialog.Bars().Labels.size(), 10);
    EXPECT_EQ(dialog.findChild<QLabel *>(QStringLiteral("PointsLabel"))->text(), "Points: 39");

    // Each series keeps its own bin settings.
    dialog.SetBinTexts(QStringLiteral("10"), QStringLiteral("60"), QStringLiteral("100"));
    dialog.SelectSeries(2);
    EXPECT_EQ(dialog.Bars().Labels.size(), 5);
    dialog.SelectSeries(1);
    EXPECT_EQ(dialog.Bars().Labels.size(), 10);

    // Edits that are no numbers never show another series' bars.
    dialog.SetBinTexts(QStringLiteral("ten"), QStringLiteral("60"), QStringLiteral("100"));
    dialog.SelectSeries(2);
    dialog.SelectSeries(1);
    EXPECT_TRUE(dialog.Bars().Labels.isEmpty());

    const THistogramReportRow row = dialog.ReportRow();
    EXPECT_EQ(row.FileName, "File name: /data/23A0001.DAT");
    // The data range is given in record numbers: 1 and 40 are the first and last numbers passed to
    // AddRow, not row indices 0 and 39.
    EXPECT_EQ(row.DataRangeFrom, "1");
    EXPECT_EQ(row.DataRangeTo, "40");
}

// What each command of the Print button's menu throws is told in a box and
// logged under the dialog's title and the command's path.
TEST_F(HistogramDialogTest, WhatThePrintMenuThrowsIsToldUnderItsPath)
{
    // Box captions take the application title, so the title is fixed for the length of the test.
    const test::ScopedApplicationTitle title(QStringLiteral("Pelagon 4.00"));
    chart->PrepareHistogram();
    THistogramDialog1 &dialog = chart->HistogramDialog();
    auto *print = dialog.findChild<QPushButton *>(QStringLiteral("PrintButton"));
    ASSERT_NE(print, nullptr);
    ASSERT_NE(print->menu(), nullptr);
    test::LoggedBoxes logged;
    test::ThrowingMenuSeam seam;
    QStringList commands;
    // Each menu command is triggered through the seam with a body that throws EKelvaraError. Each
    // must count one guarded throw with nothing escaping, and the command's text tags any failure.
    for (QAction *item : print->menu()->actions()) {
        commands.append(item->text());
        const auto chosen = seam.Run(*item, 1, [] { throw EKelvaraError(QStringLiteral("No printer answered.")); },
                                     [item] { item->trigger(); });
        EXPECT_EQ(chosen.Guarded, 1) << item->text().toStdString();
        EXPECT_FALSE(chosen.Escaped) << item->text().toStdString();
    }
    EXPECT_EQ(commands, (QStringList{QStringLiteral("Print..."), QStringLiteral("Save as PDF...")}));
    const auto boxes = logged.Boxes();
    // One box per command, each with the thrown message as its text. The log line prefixes it with
    // the dialog title and the Print > command path.
    ASSERT_EQ(boxes.size(), 2u);
    for (const auto &box : boxes) {
        EXPECT_EQ(box.Text, QStringLiteral("No printer answered."));
        EXPECT_EQ(box.Caption, QStringLiteral("Pelagon 4.00"));
    }
    EXPECT_EQ(logged.NewLogLines(),
              (QStringList{QStringLiteral("Histogram and data statistics: Print > Print...: No printer answered."),
                           QStringLiteral("Histogram and data statistics: Print > Save as PDF...: No printer answered.")}));
}

TEST_F(HistogramDialogTest, WritesTheReportAsOneLetterPage)
{
    chart->PrepareHistogram();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString name = folder.filePath(QStringLiteral("report.pdf"));
    ASSERT_TRUE(chart->HistogramDialog().WritePdf(name));
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    // In a PDF page tree, "/Count 1" means one page; 612 x 792 points is 8.5 x 11 inches at 72
    // points an inch.
    EXPECT_TRUE(pdf.contains("/Count 1"));
    EXPECT_TRUE(pdf.contains("612") && pdf.contains("792")) << "US Letter in points";
}

TEST_F(HistogramDialogTest, BarsAreFilledWithAGradientOfTheSeriesColour)
{
    chart->PrepareHistogram();
    THistogramDialog1 &dialog = chart->HistogramDialog();
    // Series 3 is the quality series, drawn in qRgb(0, 0, 255), with four bars of height 10 each.
    dialog.SelectSeries(3);
    auto *plot = dialog.findChild<QCustomPlot *>(QStringLiteral("Chart1"));
    ASSERT_NE(plot, nullptr);
    auto *bars = qobject_cast<QCPBars *>(plot->plottable(0));
    ASSERT_NE(bars, nullptr);
    const QGradient *gradient = bars->brush().gradient();
    ASSERT_NE(gradient, nullptr);
    EXPECT_EQ(gradient->type(), QGradient::LinearGradient);
    ASSERT_FALSE(gradient->stops().empty());
    // The gradient's first stop is the series colour itself.
    EXPECT_EQ(gradient->stops().front().second, QColor(0, 0, 255));

    // Drawn in each bar's own box: near its top the series colour, near its
    // base a light tint, in every bar alike.
    plot->resize(610, 360);
    // The widget and its pixmap share one 610 x 360 size, so coordToPixel matches positions in the
    // image.
    plot->replot();
    const QImage image = plot->toPixmap(610, 360).toImage();
    // Bars sit at x 1 to 4, and every bar is 10 high, so 9.5 lies near each top and 0.5 near each
    // base.
    for (int bar = 1; bar <= 4; ++bar) {
        const int x = static_cast<int>(plot->xAxis->coordToPixel(bar));
        const QColor top = image.pixelColor(x, static_cast<int>(plot->yAxis->coordToPixel(9.5)));
        const QColor base = image.pixelColor(x, static_cast<int>(plot->yAxis->coordToPixel(0.5)));
        EXPECT_GT(top.blue(), 200) << bar;
        EXPECT_LT(top.red(), 60) << bar;
        EXPECT_GT(base.red(), 150) << bar;
    }
}

TEST_F(HistogramDialogTest, TheReportKeepsTheChartInItsBandAtAnyResolution)
{
    chart->PrepareHistogram();
    THistogramDialog1 &dialog = chart->HistogramDialog();
    dialog.SelectSeries(3); // blue bars
    // Each pass paints a US Letter page of 8.5 x 11 inches at the given resolution, e.g. 2550 x
    // 3300 pixels at 300 dpi. The dots per metre give the painter the same resolution: 300 /
    // 0.0254 rounds to 11811.
    for (const int dpi : {ReportResolution(), 150, 300}) {
        QImage page(static_cast<int>(8.5 * dpi), 11 * dpi, QImage::Format_RGB32);
        page.setDotsPerMeterX(qRound(dpi / 0.0254));
        page.setDotsPerMeterY(qRound(dpi / 0.0254));
        page.fill(Qt::white);
        {
            // The painter lives in its own scope, so painting has ended before any pixel is read.
            QPainter painter(&page);
            dialog.PaintReport(painter, QRectF(0, 0, page.width(), page.height()));
        }
        // The chart band: 0.5 + 1.0 + 0.6 + 0.9 inches down, the chart 0.2
        // inside it, 6.1 x 3.6 inches from 0.8 + 0.2 inches left.
        const QRect band(static_cast<int>(1.0 * dpi), static_cast<int>(3.2 * dpi), static_cast<int>(6.1 * dpi),
                         static_cast<int>(3.6 * dpi));
        // At 150 dpi the band is 915 x 540 pixels from (150, 480). Sampling every second pixel
        // each way still leaves about 123000 samples there, of which more than 100 must be bluish.
        int bluish = 0;
        int outside = 0;
        for (int y = 0; y < page.height(); y += 2)
            for (int x = 0; x < page.width(); x += 2) {
                const QColor c = page.pixelColor(x, y);
                if (band.contains(x, y)) {
                    bluish += c.blue() > 150 && c.red() < 120;
                } else if (y > 9.4 * dpi || x > 8.0 * dpi) {
                    // Below the last band and right of the region: nothing.
                    outside += c != QColor(Qt::white);
                }
            }
        // Pixels that are neither in the band nor in the outer strips are not counted either way.
        EXPECT_GT(bluish, 100) << dpi << " dpi: no bars in the chart band";
        EXPECT_EQ(outside, 0) << dpi << " dpi: drawn outside the bands";
    }
}

} // namespace
} // namespace pelagon
