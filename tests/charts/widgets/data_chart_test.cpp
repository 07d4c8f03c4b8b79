#include "charts/widgets/data_chart.h"

#include "charts/table/data_table_model.h"
#include "charts/widgets/chart_editor.h"
#include "charts/widgets/plot_painting.h"
#include "core/results/data_table.h"
#include "core/test_application.h"
#include "support/day_fractions.h"
#include "support/run_until.h"

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QImage>
#include <QLabel>
#include <QPaintEngine>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <qcustomplot.h>

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <map>

namespace pelagon {
namespace {

using test::Minute;


class DataChartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        chart = std::make_unique<TDataChart>(MakeTable(), false);
        chart->resize(1000, 600);
        chart->show();
        QApplication::processEvents();
        chart->Plot()->replot();
    }

    // 100 rows a minute apart from day; row 50 misses its first value.
    std::unique_ptr<TData> MakeTable() const
    {
        auto table = std::make_unique<TData>();
        table->AddAxisLine(0, QStringLiteral("Temperature"), qRgb(255, 0, 0), false);
        table->SetColumnCount(2);
        table->AddSeriesLine(0, QStringLiteral("Temp"), qRgb(255, 0, 0), 0, QStringLiteral("T"), 2);
        table->AddSeriesLine(1, QStringLiteral("Press"), qRgb(0, 0, 255), 0, QStringLiteral("P"), 1);
        table->AddChartLine(QStringLiteral("Title"));
        table->SetOutputFileName(QStringLiteral("/data/12T1234.DAT"));
        for (int i = 0; i < 100; ++i)
            table->AddRow(static_cast<std::uint32_t>(i + 1), TDateTime(day + i * Minute),
                          {i == 50 ? TDataValue() : TDataValue(i), 100.0 - i});
        return table;
    }

    test::ScopedWidgetApplication application;
    double day = EncodeDate(2026, 12, 10).value;
    std::unique_ptr<TDataChart> chart;
};

TEST_F(DataChartTest, ShowsTheTableWithStatisticsAndZoomHistory)
{
    EXPECT_EQ(chart->windowTitle(), QStringLiteral("Chart \"12T1234.DAT (/data)\""));
    EXPECT_EQ(chart->TableModel()->rowCount(), 100);
    EXPECT_EQ(chart->TableModel()->CellText(50, 2), QString());
    EXPECT_EQ(chart->StatisticsLabels().Caption, QStringLiteral("Time-Window Statistics for Temp"));
    EXPECT_TRUE(chart->StatisticsLabels().MinimumText.startsWith(QStringLiteral("Min: 0.00 at ")));
    EXPECT_EQ(chart->StatisticsLabels().AverageText, QStringLiteral("Average: 49.49")); // row 50 is missing
    EXPECT_FALSE(chart->Action(QStringLiteral("ZoomOutBtn"))->isEnabled());
    EXPECT_TRUE(chart->Action(QStringLiteral("SeriesBtn"))->isEnabled());
    EXPECT_TRUE(chart->Action(QStringLiteral("TemplatesButton"))->isEnabled());

    chart->ZoomTo(day + 10.5 * Minute, day + 40.5 * Minute);
    EXPECT_EQ(chart->Plot()->xAxis->range().lower, day + 11 * Minute); // snapped to the points
    EXPECT_TRUE(chart->Action(QStringLiteral("ZoomOutBtn"))->isEnabled());
    chart->ZoomTo(day + 20 * Minute, day + 30 * Minute);
    chart->Plot()->replot();
    EXPECT_EQ(chart->StatisticsLabels().MaximumText.left(10), QStringLiteral("Max: 30.00"));
    EXPECT_EQ(chart->TimeStep().LabelFormat, QStringLiteral(" hh:nn "));

    chart->ZoomOut();
    EXPECT_EQ(chart->Plot()->xAxis->range().upper, day + 40 * Minute);
    EXPECT_TRUE(chart->Action(QStringLiteral("ZoomInBtn"))->isEnabled());
    chart->ZoomIn();
    EXPECT_EQ(chart->Plot()->xAxis->range().upper, day + 30 * Minute);
    chart->ZoomOut();
    chart->ZoomTo(day + 60 * Minute, day + 70 * Minute);
    EXPECT_FALSE(chart->Action(QStringLiteral("ZoomInBtn"))->isEnabled());
    // The cursor was left of the new range: it moved into it.
    EXPECT_GE(chart->CursorRow(), 60);
}

// A chart laid in a narrow tile still shows each statistic whole: they go
// one under another when the row of them does not fit.
TEST_F(DataChartTest, TheStatisticsShowWholeInANarrowWindow)
{
    for (const int width : {1000, 420, 300}) {
        chart->resize(width, 500);
        QApplication::processEvents();
        for (const char *name : {"Max: ", "Min: ", "Average: "}) {
            QLabel *label = nullptr;
            for (QLabel *candidate : chart->findChildren<QLabel *>())
                if (candidate->text().startsWith(QLatin1String(name)))
                    label = candidate;
            ASSERT_NE(label, nullptr) << name;
            const QRect shown(label->mapTo(chart.get(), QPoint(0, 0)), label->size());
            EXPECT_GE(label->width(), label->sizeHint().width()) << name << " in " << width;
            EXPECT_TRUE(chart->rect().contains(shown)) << name << " in " << width;
        }
    }
}

TEST_F(DataChartTest, TableAndCursorFollowEachOtherAndRowsAppend)
{
    chart->SelectRow(99);
    EXPECT_EQ(chart->CursorRow(), 99);
    chart->Data().AddRow(101, TDateTime(day + 100 * Minute), {1.0, 2.0});
    chart->RefreshFromData();
    EXPECT_EQ(chart->TableModel()->rowCount(), 101);
    EXPECT_EQ(chart->CursorRow(), 100); // it stood on the last row
    EXPECT_EQ(chart->Table()->currentIndex().row(), 100);

    chart->SetTableState(TDataChart::TTableState::Hidden);
    EXPECT_LE(chart->TablePanelWidth(), 1);
    EXPECT_FALSE(chart->Action(QStringLiteral("HideTable"))->isEnabled());
    chart->SetTableState(TDataChart::TTableState::Full);
    EXPECT_EQ(chart->TablePanelWidth(), chart->FullTableWidth());
    const int full = chart->FullTableWidth();
    chart->SetColumnShown(TDataTableModel::FirstValueColumn, false);
    EXPECT_LT(chart->FullTableWidth(), full);

    chart->SetStatisticsSeries(1);
    EXPECT_EQ(chart->StatisticsLabels().Caption, QStringLiteral("Time-Window Statistics for Press"));
    chart->SetStatisticsSeries(-1); // off: the first active series
    EXPECT_EQ(chart->StatisticsLabels().Caption, QStringLiteral("Time-Window Statistics for Temp"));
}

bool CursorShown(const TDataChart &chart)
{
    for (int i = 0; i < chart.Plot()->itemCount(); ++i)
        if (const auto *line = qobject_cast<QCPItemStraightLine *>(chart.Plot()->item(i)))
            return line->visible();
    return false;
}

// "Chart Edit" with the editor set to points per page, then closed.
void EditPointsPerPage(TDataChart &chart, int points)
{
    bool edited = false;
    QTimer::singleShot(0, [&] {
        auto *editor = qobject_cast<TChartEditor *>(QApplication::activeModalWidget());
        ASSERT_NE(editor, nullptr);
        editor->SetPointsPerPage(points);
        editor->accept();
        edited = true;
    });
    chart.Action(QStringLiteral("EditBtn"))->trigger();
    EXPECT_TRUE(edited);
}

TEST_F(DataChartTest, PagesSetInTheEditorAreWalkedWithTheNavigatorAfterTheZoomIsUndone)
{
    const QStringList pageButtons = {"FirstPage", "PriorPage", "NextPage", "LastPage"};
    const QStringList recordButtons = {"FirstRecord", "PriorRecord", "NextRecord", "LastRecord"};
    const auto enabled = [&](const QStringList &names) {
        QList<bool> on;
        for (const QString &name : names)
            on << chart->Action(name)->isEnabled();
        return on;
    };
    const auto range = [&] { return std::pair(chart->Plot()->xAxis->range().lower, chart->Plot()->xAxis->range().upper); };
    const auto *navigator = chart->findChild<QToolBar *>(QStringLiteral("ChartPNav"));
    ASSERT_NE(navigator, nullptr);
    EXPECT_EQ(navigator->actions().size(), 4);
    EXPECT_EQ(enabled(pageButtons), QList<bool>({false, false, false, false})) << "no pages";
    chart->SelectRow(5);

    EditPointsPerPage(*chart, 30);
    EXPECT_EQ(chart->Pages().PointsPerPage(), 30);
    EXPECT_EQ(chart->EditState().PointsPerPage, 30);
    EXPECT_EQ(range(), std::pair(day, day + 29 * Minute)) << "page 1: rows 0 to 29";
    EXPECT_EQ(enabled(pageButtons), QList<bool>({false, false, true, true}));
    // The table leads: record buttons off, cursor line off, focus on the table.
    EXPECT_EQ(enabled(recordButtons), QList<bool>({false, false, false, false}));
    EXPECT_FALSE(chart->CursorActive());
    EXPECT_FALSE(CursorShown(*chart));
    EXPECT_EQ(chart->focusWidget(), chart->Table());
    chart->Plot()->replot();
    EXPECT_EQ(chart->StatisticsLabels().MaximumText.left(10), QStringLiteral("Max: 29.00"));

    // A zoom inside the page, then "Next page": the zoom is undone first.
    chart->ZoomTo(day + 10 * Minute, day + 20 * Minute);
    ASSERT_TRUE(chart->Action(QStringLiteral("ZoomOutBtn"))->isEnabled());
    chart->Action(QStringLiteral("NextPage"))->trigger();
    EXPECT_EQ(range(), std::pair(day + 30 * Minute, day + 59 * Minute));
    EXPECT_FALSE(chart->Action(QStringLiteral("ZoomOutBtn"))->isEnabled());
    EXPECT_FALSE(chart->Action(QStringLiteral("ZoomInBtn"))->isEnabled());
    chart->Plot()->replot();
    EXPECT_EQ(chart->StatisticsLabels().MaximumText.left(10), QStringLiteral("Max: 59.00"));
    EXPECT_EQ(enabled(pageButtons), QList<bool>({true, true, true, true}));

    // The last page holds the 10 rows left, drawn across the whole chart.
    chart->ZoomTo(day + 40 * Minute, day + 45 * Minute);
    chart->Action(QStringLiteral("LastPage"))->trigger();
    EXPECT_EQ(range(), std::pair(day + 90 * Minute, day + 99 * Minute));
    EXPECT_EQ(enabled(pageButtons), QList<bool>({true, true, false, false}));
    // A zoom there goes back to that page, not to another one.
    chart->ZoomTo(day + 92 * Minute, day + 95 * Minute);
    chart->ZoomOut();
    EXPECT_EQ(range(), std::pair(day + 90 * Minute, day + 99 * Minute));
    chart->Action(QStringLiteral("PriorPage"))->trigger();
    EXPECT_EQ(range(), std::pair(day + 60 * Minute, day + 89 * Minute));

    // A row chosen in the table brings its page; the cursor line stays off.
    chart->SelectRow(10);
    EXPECT_EQ(range(), std::pair(day, day + 29 * Minute));
    EXPECT_EQ(chart->CursorRow(), 10);
    EXPECT_FALSE(CursorShown(*chart));
    // Rows appended make more pages.
    chart->Action(QStringLiteral("LastPage"))->trigger();
    chart->Data().AddRow(101, TDateTime(day + 100 * Minute), {1.0, 2.0});
    chart->RefreshFromData();
    EXPECT_EQ(range(), std::pair(day + 90 * Minute, day + 100 * Minute)) << "the last page grows";
    EXPECT_FALSE(chart->Action(QStringLiteral("NextPage"))->isEnabled());
    for (int i = 101; i < 121; ++i)
        chart->Data().AddRow(static_cast<std::uint32_t>(i + 1), TDateTime(day + i * Minute), {1.0, 2.0});
    chart->RefreshFromData();
    EXPECT_EQ(range(), std::pair(day + 90 * Minute, day + 119 * Minute));
    EXPECT_TRUE(chart->Action(QStringLiteral("NextPage"))->isEnabled());

    // Back to every point: the record buttons and the cursor line serve again.
    EditPointsPerPage(*chart, 0);
    EXPECT_EQ(enabled(pageButtons), QList<bool>({false, false, false, false}));
    EXPECT_EQ(enabled(recordButtons), QList<bool>({true, true, true, true}));
    EXPECT_TRUE(chart->CursorActive());
    EXPECT_TRUE(CursorShown(*chart));
    EXPECT_LT(range().first, day);
    EXPECT_GT(range().second, day + 120 * Minute);
}

TEST_F(DataChartTest, EveryNextPageMovesOnePageAlsoWhenTheTableTakesTheFocusLate)
{
    // As in a chart inside the main window whose table has had no focus
    // yet: the table has no current row when the pages are switched on, and
    // the focus the editor gives it arrives only when the window is next
    // activated, after the first click on the navigator.
    const auto range = [&] { return std::pair(chart->Plot()->xAxis->range().lower, chart->Plot()->xAxis->range().upper); };
    const auto focusTable = [&] {
        QFocusEvent focus(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
        QApplication::sendEvent(chart->Table(), &focus);
        QApplication::processEvents();
    };
    chart->SelectRow(5);
    chart->Table()->selectionModel()->clearCurrentIndex();
    ASSERT_FALSE(chart->Table()->currentIndex().isValid());
    EditPointsPerPage(*chart, 30);
    ASSERT_EQ(range(), std::pair(day, day + 29 * Minute));

    const struct {
        const char *button;
        int firstRow;
        int lastRow;
    } steps[] = {
        {"NextPage", 30, 59}, {"NextPage", 60, 89}, {"NextPage", 90, 99}, {"PriorPage", 60, 89},
        {"FirstPage", 0, 29}, {"LastPage", 90, 99},
    };
    for (const auto &step : steps) {
        chart->Action(QString::fromLatin1(step.button))->trigger();
        focusTable();
        EXPECT_EQ(range(), std::pair(day + step.firstRow * Minute, day + step.lastRow * Minute)) << step.button;
        EXPECT_EQ(chart->Pages().Rows(100), (TPointRange{step.firstRow, step.lastRow})) << step.button;
        // The table stands on the page shown.
        EXPECT_EQ(chart->Table()->currentIndex().row(), step.firstRow) << step.button;
    }
}

// A chart opens at nine tenths of the main window's default client width
// (954): every command of its tool bars shows there, none behind a menu.
TEST_F(DataChartTest, EveryCommandShowsAtTheDefaultWidth)
{
    for (const int width : {858, 600}) {
        SCOPED_TRACE(width);
        chart->resize(width, 600);
        QApplication::processEvents();
        const auto bars = chart->findChildren<QToolBar *>();
        ASSERT_FALSE(bars.isEmpty());
        int commands = 0;
        for (const QToolBar *bar : bars) {
            for (QAction *action : bar->actions()) {
                if (action->isSeparator())
                    continue;
                ++commands;
                const QWidget *button = bar->widgetForAction(action);
                ASSERT_NE(button, nullptr) << action->text().toStdString();
                EXPECT_TRUE(button->isVisible()) << action->text().toStdString();
                const QRect shown(button->mapTo(chart.get(), QPoint(0, 0)), button->size());
                EXPECT_TRUE(chart->rect().contains(shown)) << action->text().toStdString();
            }
        }
        EXPECT_GE(commands, 22);
    }
}

// The time axis title is centred under the plot area: the plot is never
// narrower than the title, whose ends it would cut off.
TEST_F(DataChartTest, ThePlotIsNeverNarrowerThanItsTimeAxisTitle)
{
    chart->resize(420, 600);
    QApplication::processEvents();
    chart->Plot()->replot();
    QApplication::processEvents();
    const QCustomPlot *plot = chart->Plot();
    const QMargins margins = plot->axisRect()->margins();
    const int title = QFontMetrics(plot->xAxis->labelFont()).horizontalAdvance(plot->xAxis->label());
    EXPECT_TRUE(plot->xAxis->label().startsWith(QStringLiteral("Measurement time:")))
        << plot->xAxis->label().toStdString();
    EXPECT_GE(plot->axisRect()->width(), title);
    EXPECT_GE(plot->width(), title + margins.left() + margins.right());
}

TEST_F(DataChartTest, ThePrintedChartKeepsItsProportionsAtAnyResolution)
{
    // Texts sized by the sheet's resolution against lines sized by the
    // screen's would run off the page.
    for (const int dpi : {96, 150, 300}) {
        QImage page(11 * dpi, static_cast<int>(8.5 * dpi), QImage::Format_RGB32);
        page.setDotsPerMeterX(qRound(dpi / 0.0254));
        page.setDotsPerMeterY(qRound(dpi / 0.0254));
        page.fill(Qt::white);
        {
            QPainter painter(&page);
            chart->PaintPage(painter, QRectF(0, 0, page.width(), page.height()));
        }
        const double scale = std::min(double(page.width()) / chart->Plot()->width(),
                                      double(page.height()) / chart->Plot()->height());
        const int bottom = static_cast<int>(chart->Plot()->height() * scale) + 2;
        int below = 0;
        int red = 0;
        for (int y = 0; y < page.height(); y += 2)
            for (int x = 0; x < page.width(); x += 2) {
                const QColor c = page.pixelColor(x, y);
                if (y > bottom)
                    below += c != QColor(Qt::white);
                else
                    red += c.red() > 200 && c.green() < 80 && c.blue() < 80;
            }
        EXPECT_EQ(below, 0) << dpi << " dpi";
        EXPECT_GT(red, 20) << dpi << " dpi: the red series is missing";
    }
}

// Rows a quarter of an hour apart from 08.12. 07:00 to 11.12. 10:00: the
// time axis steps by days, with a tick at midnight of the 9th, the 10th and
// the 11th.
std::unique_ptr<TData> ThreeDayTable()
{
    auto table = std::make_unique<TData>();
    table->AddAxisLine(0, QStringLiteral("Temperature"), qRgb(255, 0, 0), false);
    table->SetColumnCount(1);
    table->AddSeriesLine(0, QStringLiteral("Temp"), qRgb(255, 0, 0), 0, QStringLiteral("T"), 2);
    table->AddChartLine(QStringLiteral("Title"));
    table->SetOutputFileName(QStringLiteral("/data/12T1234.DAT"));
    const double start = EncodeDateTime(2026, 12, 8, 7, 0, 0, 0).value;
    for (int i = 0; i <= 300; ++i)
        table->AddRow(static_cast<std::uint32_t>(i + 1), TDateTime(start + i * 15 * Minute), {10.0 + i % 7});
    return table;
}

const QStringList AllThreeDays = {QStringLiteral("09.12 00:00"), QStringLiteral("10.12 00:00"),
                                  QStringLiteral("11.12 00:00")};

bool IsDayLabel(const QString &text)
{
    static const QRegularExpression day(QStringLiteral("^\\d\\d\\.12 00:00$"));
    return day.match(text.trimmed()).hasMatch();
}

// The time axis' tick labels as the plot was last laid out, trimmed.
QStringList TimeLabels(const QCustomPlot &plot)
{
    QStringList labels;
    for (const QString &label : plot.xAxis->tickVectorLabels())
        labels << label.trimmed();
    return labels;
}

// Lets a window take its size and its parts their places; the plot's
// replots follow those.
void Settle(TDataChart &chart, QSize size)
{
    chart.resize(size);
    const QCustomPlot *plot = chart.Plot();
    EXPECT_TRUE(testing::RunUntil([&] { return chart.size() == size && plot->viewport() == plot->rect(); },
                                  "the chart and its plot at the new size"))
        << "the chart stayed " << chart.width() << "x" << chart.height() << " for " << size.width() << "x"
        << size.height() << ", the plot's viewport " << plot->viewport().width() << " for its width "
        << plot->width();
    for (int i = 0; i < 3; ++i) {
        QApplication::sendPostedEvents();
        QApplication::processEvents();
    }
}

// What the user sees of the time axis as the plot was last laid out:
// labels inside the plot area, none over another, and thinned out no
// further than needed: one step of the axis less between two labels would
// leave no room for them.
void ExpectLabelsFit(const TDataChart &chart, const std::string &where)
{
    const QCustomPlot &plot = *chart.Plot();
    const QStringList labels = TimeLabels(plot);
    const QVector<double> ticks = plot.xAxis->tickVector();
    ASSERT_EQ(labels.size(), ticks.size()) << where;
    ASSERT_FALSE(labels.isEmpty()) << where << ": no label on the time axis";
    const QFontMetrics metrics(plot.xAxis->tickLabelFont());
    int widest = 0;
    for (const QString &label : labels)
        widest = std::max(widest, metrics.horizontalAdvance(label));
    const auto pixel = [&](double time) { return plot.xAxis->coordToPixel(time); };
    const QRect area = plot.axisRect()->rect();
    for (qsizetype i = 0; i < ticks.size(); ++i) {
        EXPECT_TRUE(pixel(ticks[i]) >= area.left() && pixel(ticks[i]) <= area.right())
            << where << ": " << labels[i].toStdString() << " at " << pixel(ticks[i]) << " outside "
            << area.left() << ".." << area.right();
        if (i > 0)
            EXPECT_GE(pixel(ticks[i]) - pixel(ticks[i - 1]), widest)
                << where << ": " << labels[i - 1].toStdString() << " and " << labels[i].toStdString() << " overlap";
    }
    const QCPRange range = plot.xAxis->range();
    const double step = pixel(range.lower + chart.TimeStep().StepDays) - pixel(range.lower);
    const auto every = TimeAxisTicks(range.lower, range.upper, chart.TimeStep(), DefaultFormatSettings(), INT_MAX);
    if (static_cast<std::size_t>(labels.size()) < every.size()) {
        const double apart = labels.size() > 1 ? pixel(ticks[1]) - pixel(ticks[0]) : 2 * step;
        EXPECT_LT(apart - step, 1.5 * widest)
            << where << ": " << labels.size() << " labels (" << labels.join(u',').toStdString() << ") on "
            << area.width() << " pixels, where " << every.size() << " ticks of the step lie " << step
            << " pixels apart";
    }
}

// Opened, maximised, made small and large again: after each the time axis
// carries as many labels as its width holds, the same as a chart opened at
// that size, never those of the size before.
TEST(DataChartTimeAxis, TheLabelsFollowTheChartsSizeAfterOpeningAndEveryResize)
{
    test::ScopedWidgetApplication application;
    struct TSize {
        const char *name;
        QSize size;
    };
    // The chart's default size in the default main window, that window's
    // whole screen, a narrow tile and a wide window.
    const TSize sizes[] = {
        {"default", {858, 540}}, {"maximised", {1280, 980}}, {"small", {460, 400}},
        {"large", {1600, 1000}}, {"small again", {460, 400}}, {"default again", {858, 540}},
    };
    TDataChart chart(ThreeDayTable(), false);
    chart.resize(sizes[0].size);
    chart.show();
    Settle(chart, sizes[0].size);
    // Every drawing on the way, not only the last of each size: a replot
    // with the labels of the size before shows until the next one.
    int replots = 0;
    const QObject watching; // goes first: the chart replots as it closes
    QObject::connect(chart.Plot(), &QCustomPlot::afterReplot, &watching, [&] {
        ++replots;
        ExpectLabelsFit(chart, "replot " + std::to_string(replots) + " at " +
                                   std::to_string(chart.Plot()->width()) + " pixels");
    });
    std::map<int, QStringList> counts;
    for (const TSize &step : sizes) {
        SCOPED_TRACE(step.name);
        Settle(chart, step.size);
        ExpectLabelsFit(chart, step.name);
        const QStringList labels = TimeLabels(*chart.Plot());
        for (const QString &label : labels)
            EXPECT_TRUE(IsDayLabel(label)) << label.toStdString();

        TDataChart opened(ThreeDayTable(), false);
        opened.resize(step.size);
        opened.show();
        Settle(opened, step.size);
        EXPECT_EQ(labels, TimeLabels(*opened.Plot())) << "resized to the size another chart was opened at";
        counts[chart.Plot()->axisRect()->width()] = labels;
    }
    // Each day has room at the default size and above; the small size has
    // fewer labels, and more width never fewer.
    EXPECT_GT(replots, static_cast<int>(std::size(sizes)));
    EXPECT_EQ(TimeLabels(*chart.Plot()), AllThreeDays);
    EXPECT_LT(counts.begin()->second.size(), AllThreeDays.size());
    qsizetype before = 0;
    for (const auto &[width, labels] : counts) {
        EXPECT_GE(labels.size(), before) << "at " << width << " pixels: " << labels.join(u',').toStdString();
        before = labels.size();
    }

    // A frame docked at the left (an online measurement) narrows the plot:
    // its labels follow.
    auto *frame = new QWidget;
    frame->setMinimumWidth(600);
    chart.DockLeft(frame);
    Settle(chart, chart.size());
    ExpectLabelsFit(chart, "beside a docked frame");
    EXPECT_LT(TimeLabels(*chart.Plot()).size(), AllThreeDays.size());
}

// A paint engine that keeps the texts drawn with it and where they stand in
// the device's pixels.
class TTextRecorder : public QPaintEngine {
public:
    struct TPlacedText {
        QString Text;
        QRectF Box;
    };

    TTextRecorder() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawPath(const QPainterPath &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawTextItem(const QPointF &at, const QTextItem &item) override
    {
        const QRectF box(at.x(), at.y() - item.ascent(), item.width(), item.ascent() + item.descent());
        Placed.push_back({item.text(), state->transform().mapRect(box)});
    }
    Type type() const override { return QPaintEngine::User; }

    QStringList Texts() const
    {
        QStringList texts;
        for (const TPlacedText &placed : Placed)
            texts << placed.Text;
        return texts;
    }
    QStringList DayLabels() const
    {
        QStringList days;
        for (const TPlacedText &placed : Placed)
            if (IsDayLabel(placed.Text))
                days << placed.Text.trimmed();
        return days;
    }

    std::vector<TPlacedText> Placed;
};

// A page that keeps the texts drawn on it. It has the resolution a plot is
// recorded at, so a chart goes onto it as vectors, its texts as texts.
class TTextPage : public QPaintDevice {
public:
    TTextPage(int width, int height) : width_(width), height_(height) {}
    ~TTextPage() override = default;

    QPaintEngine *paintEngine() const override { return &engine_; }
    QStringList Texts() const { return engine_.Texts(); }
    QStringList DayLabels() const { return engine_.DayLabels(); }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        const int dpi = PlotRecordingResolution();
        switch (metric) {
        case PdmWidth:
            return width_;
        case PdmHeight:
            return height_;
        case PdmWidthMM:
            return width_ * 254 / (10 * dpi);
        case PdmHeightMM:
            return height_ * 254 / (10 * dpi);
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return dpi;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return static_cast<int>(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    int width_;
    int height_;
    mutable TTextRecorder engine_;
};

// A PDF printer whose pages keep their texts: its size, resolution and
// margins are a real printer's, only the drawing is recorded.
class TTextPrinter : public QPrinter {
public:
    explicit TTextPrinter(const QString &fileName)
    {
        setOutputFormat(QPrinter::PdfFormat);
        setOutputFileName(fileName);
    }

    QPaintEngine *paintEngine() const override { return &engine_; }
    const TTextRecorder &Page() const { return engine_; }

private:
    mutable TTextRecorder engine_;
};

// Print Chart's page holds the whole chart inside the printable area: a
// painter on a printer starts at that area's corner, so the chart placed at
// the area's place on the paper ran over the bottom and right margins, the
// time axis' title first.
TEST(DataChartTimeAxis, ThePrintedPageHoldsTheWholeChartInsideItsMargins)
{
    test::ScopedWidgetApplication application;
    TDataChart chart(ThreeDayTable(), false);
    chart.resize(1280, 980);
    chart.show();
    Settle(chart, QSize(1280, 980));
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    struct TPaper {
        const char *name;
        QPageSize::PageSizeId size;
        QPageLayout::Orientation orientation;
        QMarginsF margins;
    };
    for (const TPaper &paper : {TPaper{"letter, landscape", QPageSize::Letter, QPageLayout::Landscape, {15, 15, 15, 15}},
                                TPaper{"A4, landscape", QPageSize::A4, QPageLayout::Landscape, {25, 20, 10, 30}},
                                TPaper{"A4, portrait", QPageSize::A4, QPageLayout::Portrait, {20, 20, 20, 20}}}) {
        SCOPED_TRACE(paper.name);
        // As Print Chart sets it up.
        TTextPrinter printer(folder.filePath(QStringLiteral("page.pdf")));
        printer.setPageSize(QPageSize(paper.size));
        printer.setPageOrientation(paper.orientation);
        printer.setPageMargins(paper.margins, QPageLayout::Millimeter);
        printer.setResolution(PlotRecordingResolution());
        chart.PrintOn(printer);

        const QRectF area = QRectF(0, 0, printer.width(), printer.height()).adjusted(-1, -1, 1, 1);
        ASSERT_FALSE(printer.Page().Placed.empty());
        for (const auto &[text, box] : printer.Page().Placed)
            EXPECT_TRUE(area.contains(box)) << text.toStdString() << " at " << box.left() << "," << box.top() << " to "
                                            << box.right() << "," << box.bottom() << ", outside the printable "
                                            << printer.width() << "x" << printer.height();
        EXPECT_TRUE(printer.Page().Texts().contains(chart.Plot()->xAxis->label()))
            << printer.Page().Texts().join(u'|').toStdString();
        EXPECT_EQ(printer.Page().DayLabels(), AllThreeDays);
    }
}

// Print Preview draws the chart as it stands on the screen across the page:
// the labels printed are those that fit the chart's width. A plot drawn at
// another size gets the labels of that size, and the screen keeps its own.
TEST(DataChartTimeAxis, ThePrintedAxisCarriesTheLabelsThatFitTheDrawnSize)
{
    test::ScopedWidgetApplication application;
    TDataChart chart(ThreeDayTable(), false);
    chart.resize(460, 400);
    chart.show();
    Settle(chart, QSize(460, 400));
    const QStringList screen = TimeLabels(*chart.Plot());
    ASSERT_LT(screen.size(), AllThreeDays.size()) << "the small chart has room for every day";

    for (const QSize size : {QSize(460, 400), QSize(1600, 1000)}) {
        SCOPED_TRACE(size.width());
        Settle(chart, size);
        const QStringList shown = TimeLabels(*chart.Plot());
        // A landscape letter sheet.
        const int dpi = PlotRecordingResolution();
        TTextPage page(11 * dpi, 17 * dpi / 2);
        {
            QPainter painter(&page);
            chart.PaintPage(painter, QRectF(0, 0, 11 * dpi, 17 * dpi / 2));
        }
        EXPECT_TRUE(page.Texts().contains(chart.Plot()->xAxis->label()))
            << "the page shows no axis title: " << page.Texts().join(u'|').toStdString();
        EXPECT_EQ(page.DayLabels(), shown);
    }
    EXPECT_EQ(TimeLabels(*chart.Plot()), AllThreeDays);

    Settle(chart, QSize(460, 400));
    const auto corners = [](const QRect &r) { return std::array{r.left(), r.top(), r.right(), r.bottom()}; };
    const auto area = corners(chart.Plot()->axisRect()->rect());
    {
        TTextPage page(1600, 1000);
        QPainter painter(&page);
        DrawPlot(painter, *chart.Plot(), 1600, 1000, QRectF(0, 0, 1600, 1000));
        painter.end();
        EXPECT_EQ(page.DayLabels(), AllThreeDays) << "drawn 1600 pixels wide";
    }
    EXPECT_EQ(TimeLabels(*chart.Plot()), screen) << "the screen after a drawing at another size";
    EXPECT_EQ(corners(chart.Plot()->axisRect()->rect()), area) << "the plot area after a drawing at another size";
    {
        TTextPage page(1600, 1000);
        QPainter painter(&page);
        DrawPlot(painter, *chart.Plot(), 300, 250, QRectF(0, 0, 1600, 1000));
        painter.end();
        EXPECT_LE(page.DayLabels().size(), 1) << "drawn 300 pixels wide: " << page.DayLabels().join(u',').toStdString();
    }
}

// A user's fixed ends typed into the axis settings up to the last day a
// date can hold, with a year or a month grid: the labels go up to 9999, and
// the layout goes through where the grid has no step left inside the range.
TEST(DataChartTimeAxis, AUsersAxisUpToTheLastYearADateHoldsIsLabelledUpToIt)
{
    test::ScopedWidgetApplication application;
    const TDateTime lastSecond = EncodeDateTime(9999, 12, 31, 23, 59, 59, 0);
    const TDateTime lastMidnight = EncodeDate(9999, 12, 31);
    const struct {
        const char *What;
        TVerticalGridChoice Grid;
        TDateTime Minimum;
        TDateTime Maximum;
        QStringList Labels;
    } cases[] = {
        {"the last years", TVerticalGridChoice::Year, EncodeDate(9994, 1, 1), lastSecond,
         {QStringLiteral("9994"), QStringLiteral("9995"), QStringLiteral("9996"), QStringLiteral("9997"),
          QStringLiteral("9998"), QStringLiteral("9999")}},
        {"the last months", TVerticalGridChoice::Month, EncodeDate(9999, 9, 15), lastSecond,
         {QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec")}},
        {"years inside the last year", TVerticalGridChoice::Year, EncodeDate(9999, 3, 1), lastMidnight, {}},
        {"months inside the last month", TVerticalGridChoice::Month, EncodeDate(9999, 12, 5), lastSecond, {}},
        {"months inside the last month to its last midnight", TVerticalGridChoice::Month, EncodeDate(9999, 12, 5),
         lastMidnight, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        TDataChart chart(ThreeDayTable(), false);
        chart.resize(858, 540);
        chart.show();
        Settle(chart, QSize(858, 540));
        chart.SetVerticalGrid(c.Grid);

        TAxisSettings axis = chart.AxisSettingsOf(0);
        TAxisSettingsState state;
        state.Load(axis);
        state.SetAutomatic(false);
        EXPECT_EQ(state.ChangeMaximum(FormatDateTime(u"ddddd tt", c.Maximum)), QString());
        EXPECT_EQ(state.ChangeMinimum(FormatDateTime(u"ddddd tt", c.Minimum)), QString());
        QString message;
        ASSERT_TRUE(state.Store(axis, message)) << message.toStdString();
        ASSERT_NO_THROW(chart.ApplyAxisSettings(0, axis));
        ASSERT_NO_THROW(Settle(chart, QSize(858, 540)));
        EXPECT_EQ(chart.AxisSettingsOf(0).Maximum, c.Maximum.value);
        EXPECT_EQ(TimeLabels(*chart.Plot()), c.Labels);
    }
}

TEST(DataChartEmpty, ATableWithoutColumnsOrRowsShowsTheEmptyTexts)
{
    test::ScopedWidgetApplication application;
    auto table = std::make_unique<TData>();
    TDataChart chart(std::move(table), true);
    chart.show();
    chart.Plot()->replot();
    EXPECT_EQ(chart.TableModel()->rowCount(), 1);
    EXPECT_EQ(chart.StatisticsLabels().MaximumText, QStringLiteral("Max: "));
    chart.AutoScaleVisible();
    chart.UndoZoom();
}

TEST(DataChartLive, TheTimeColumnOfATableStillEmptyShowsTheSecondsOfTheRowsToCome)
{
    // A live table starts empty and gets a row a second.
    test::ScopedWidgetApplication application;
    auto table = std::make_unique<TData>();
    table->AddSeriesLine(0, QStringLiteral("Temp"), qRgb(255, 0, 0), 0, QStringLiteral("T"), 2);
    table->SetColumnCount(1);
    TDataChart chart(std::move(table), false);
    chart.resize(1000, 600);
    chart.show();
    QApplication::processEvents();
    for (int i = 0; i < 3; ++i)
        chart.Data().AddRow(static_cast<std::uint32_t>(i + 1),
                            EncodeDateTime(2026, 12, 13, 22, 56, 8 + i, 0), {12.5});
    chart.RefreshFromData();
    const QString time = chart.TableModel()->CellText(2, TDataTableModel::TimeColumn);
    EXPECT_TRUE(time.endsWith(QStringLiteral("22:56:10"))) << time.toStdString();
    // The text with the cell's margins on both sides.
    const QFontMetrics metrics(chart.Table()->font());
    EXPECT_GE(chart.Table()->columnWidth(TDataTableModel::TimeColumn), metrics.horizontalAdvance(time) + 8);
}

TEST(DataChartLarge, ARowBeyondTheRowsTheTableWasToldOfIsSelectedAndFollowed)
{
    test::ScopedWidgetApplication application;
    const double day = EncodeDate(2026, 12, 10).value;
    const int rows = TDataTableModel::RowsAtATime + 100;
    auto table = std::make_unique<TData>();
    table->SetColumnCount(1);
    for (int i = 0; i < rows; ++i)
        table->AddRow(static_cast<std::uint32_t>(i + 1), TDateTime(day + i * Minute), {i * 0.5});
    TDataChart chart(std::move(table), false);
    chart.resize(1000, 600);
    chart.show();
    QApplication::processEvents();
    EXPECT_EQ(chart.TableModel()->rowCount(), TDataTableModel::RowsAtATime);

    chart.Action(QStringLiteral("LastRecord"))->trigger();
    EXPECT_EQ(chart.CursorRow(), rows - 1);
    EXPECT_EQ(chart.Table()->currentIndex().row(), rows - 1);
    EXPECT_EQ(chart.TableModel()->rowCount(), rows);

    // The cursor on the last row follows rows appended.
    chart.Data().AddRow(static_cast<std::uint32_t>(rows + 1), TDateTime(day + rows * Minute), {1.0});
    chart.RefreshFromData();
    EXPECT_EQ(chart.CursorRow(), rows);
    EXPECT_EQ(chart.Table()->currentIndex().row(), rows);
}

} // namespace
} // namespace pelagon
