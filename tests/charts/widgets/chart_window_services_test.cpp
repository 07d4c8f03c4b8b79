/*
 * Checks the chart window services inside a QMainWindow with an MDI area: a new chart opens wholly
 * inside the area after existing report windows, ShowOpenDataChart brings an open chart forward
 * only while its file is unchanged, and TileDataCharts lays charts and reports out without
 * overlap. InstallChartServices must run after the area exists and before ChartServices() is used.
 * Each test ends with SetChartServices(nullptr) so no service outlives its window.
 */
#include "charts/widgets/chart_window_services.h"

#include "charts/widgets/data_chart.h"
#include "core/results/data_table.h"
#include "core/services/chart_services.h"
#include "core/test_application.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStatusBar>

#include <gtest/gtest.h>

namespace pelagon {
namespace {

// Three columns, each on its own axis with its own series, and 200 rows a minute apart (i / 1440
// of a day). The output file name is what charts are matched by.
std::unique_ptr<TData> Table()
{
    auto table = std::make_unique<TData>();
    table->SetColumnCount(3);
    for (int column = 0; column < 3; ++column) {
        table->AddAxisLine(column, QStringLiteral("Axis %1").arg(column), qRgb(0, 0, 255), false);
        table->AddSeriesLine(column, QStringLiteral("Series %1").arg(column), qRgb(0, 0, 255), column,
                             QStringLiteral("Column %1").arg(column), 2);
    }
    table->AddChartLine(QStringLiteral("Title"));
    table->SetOutputFileName(QStringLiteral("/data/Tessel zerva/C0105/12C0105.DAT"));
    for (int i = 0; i < 200; ++i)
        table->AddRow(static_cast<std::uint32_t>(i + 1), TDateTime(46000 + i / 1440.0), {12.5 + i, 3.25, -1.0 * i});
    return table;
}

TEST(ChartWindowServices, TheChartOpensWhollyInsideASmallMainWindowAfterTheReports)
{
    test::ScopedWidgetApplication application;
    QMainWindow main;
    main.menuBar()->addMenu(QStringLiteral("&File"));
    main.statusBar()->showMessage(QStringLiteral("PowOn"));
    auto *area = new QMdiArea(&main);
    main.setCentralWidget(area);
    main.resize(955, 630);
    main.show();
    QApplication::processEvents();
    // A retrieval shows its two reports before the chart.
    for (const char *report : {"12C0105.MIT", "12C0105.CIT"}) {
        auto *text = new QPlainTextEdit(QString::fromLatin1(report));
        area->addSubWindow(text)->show();
    }
    InstallChartServices();
    IDataChartWindow *chart = ChartServices().CreateDataChart(Table(), false);
    ASSERT_NE(chart, nullptr);
    QApplication::processEvents();

    QMdiSubWindow *child = area->activeSubWindow();
    ASSERT_NE(child, nullptr);
    ASSERT_NE(qobject_cast<TDataChart *>(child->widget()), nullptr);
    const QRect room = area->viewport()->rect();
    // The whole sub-window must lie inside the viewport and take at least 80% of its width and
    // height.
    EXPECT_TRUE(room.contains(child->geometry())) << "chart " << child->geometry().x() << "," << child->geometry().y()
                                                  << " " << child->width() << "x" << child->height() << " in "
                                                  << room.width() << "x" << room.height();
    EXPECT_GE(child->width(), room.width() * 8 / 10);
    EXPECT_GE(child->height(), room.height() * 8 / 10);
    // Clears the services so that no later test reaches one bound to this test's destroyed window.
    SetChartServices(nullptr);
}

// The destructor body runs before the members are destroyed, so the services are cleared while
// `main` and its area still exist. The area is owned by `main`.
struct TMainWindowOfTest {
    TMainWindowOfTest()
    {
        area = new QMdiArea(&main);
        main.setCentralWidget(area);
        main.resize(955, 630);
        main.show();
        QApplication::processEvents();
        InstallChartServices();
    }
    ~TMainWindowOfTest() { SetChartServices(nullptr); }

    QMainWindow main;
    QMdiArea *area = nullptr;
};

std::unique_ptr<TData> TableOf(const QString &fileName)
{
    std::unique_ptr<TData> table = Table();
    table->SetOutputFileName(fileName);
    return table;
}

TEST(ChartWindowServices, TheOpenChartOfAFileComesForwardWhileTheFileIsUnchanged)
{
    test::ScopedWidgetApplication application;
    TMainWindowOfTest window;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString dat = folder.filePath(QStringLiteral("12C0105.DAT"));
    const QString tsd = folder.filePath(QStringLiteral("12C0105.TSD"));
    // Both files get the same content. They differ only in extension, so a match must come from
    // the whole name.
    for (const QString &name : {dat, tsd}) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("1\t10.12.26 00:00:00\t1.50\r\n");
    }
    EXPECT_FALSE(ChartServices().ShowOpenDataChart(dat)) << "nothing open yet";
    ChartServices().CreateDataChart(TableOf(dat), false);
    ChartServices().CreateDataChart(TableOf(tsd), false);
    QApplication::processEvents();
    ASSERT_EQ(window.area->subWindowList().size(), 2);
    QMdiSubWindow *datWindow = window.area->subWindowList().front();
    // The second chart is active. Minimising the first shows that ShowOpenDataChart both restores
    // and activates it.
    ASSERT_NE(window.area->activeSubWindow(), datWindow);
    datWindow->showMinimized();

    EXPECT_TRUE(ChartServices().ShowOpenDataChart(dat));
    EXPECT_EQ(window.area->activeSubWindow(), datWindow);
    EXPECT_FALSE(datWindow->isMinimized());
    EXPECT_EQ(window.area->subWindowList().size(), 2);
    // No chart is open for the .ROC file: the call answers false and opens no window.
    EXPECT_FALSE(ChartServices().ShowOpenDataChart(folder.filePath(QStringLiteral("12C0105.ROC"))));

    // Written again since (a reconversion): the chart shows an old state,
    // a new one is read.
    {
        QFile file(dat);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("1\t10.12.26 00:00:00\t2.50\r\n");
        file.close();
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // The modification time is moved 5 seconds ahead, so it differs from the one seen at
        // opening even when both writes fall within one second.
        file.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime);
    }
    // false tells the caller that the open chart is stale and the file must be read again.
    EXPECT_FALSE(ChartServices().ShowOpenDataChart(dat));
}

TEST(ChartWindowServices, TiledChartsLieSideBySideWithinTheAreaBesideTheirReportsAndClosedOnesAreLeftOut)
{
    test::ScopedWidgetApplication application;
    TMainWindowOfTest window;
    // The reports of the run, shown as text before the charts came.
    const QStringList reports{QStringLiteral("/runs/RUN._KT"), QStringLiteral("/runs/RUN._KO")};
    for (const QString &report : reports) {
        auto *text = new QPlainTextEdit(report);
        text->setWindowTitle(report);
        QMdiSubWindow *child = window.area->addSubWindow(text);
        // 260 is the width the tiling must keep for each report.
        child->resize(260, 200);
        child->show();
    }
    std::vector<IDataChartWindow *> charts;
    for (int i = 0; i < 5; ++i) {
        charts.push_back(ChartServices().CreateDataChart(Table(), false));
        charts.back()->SetCaption(QStringLiteral("Chart %1").arg(i));
    }
    QApplication::processEvents();
    // One closed before the windows are laid out.
    QMdiSubWindow *closed = window.area->subWindowList()[4];
    EXPECT_EQ(closed->windowTitle(), QStringLiteral("Chart 2"));
    closed->close();
    QApplication::processEvents();
    // Two reports and five charts, less the closed one, leave 6 windows.
    ASSERT_EQ(window.area->subWindowList().size(), 6);

    // `charts` still lists the closed Chart 2, which the tiling must leave out.
    ChartServices().TileDataCharts(charts, reports);
    const QRect room = window.area->viewport()->rect();
    const QList<QMdiSubWindow *> open = window.area->subWindowList();
    for (QMdiSubWindow *child : open) {
        EXPECT_TRUE(room.contains(child->geometry())) << child->windowTitle().toStdString();
        for (QMdiSubWindow *other : open) {
            if (other != child) {
                EXPECT_FALSE(child->geometry().intersects(other->geometry()))
                    << child->windowTitle().toStdString() << " and " << other->windowTitle().toStdString();
            }
        }
    }
    // The reports keep the width of their text, at the right.
    for (QMdiSubWindow *child : open)
        if (reports.contains(child->windowTitle())) {
            EXPECT_EQ(child->width(), 260);
            // The reports form a column at the right edge, as wide as the widest report, 260.
            EXPECT_EQ(child->geometry().right(), room.right());
        }
}

} // namespace
} // namespace pelagon
