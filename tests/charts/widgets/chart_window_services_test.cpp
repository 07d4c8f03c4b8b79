#include "charts/widgets/chart_window_services.h"

#include "charts/widgets/data_chart.h"
#include "core/results/data_table.h"
#include "core/services/chart_services.h"
#include "core/test_application.h"

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStatusBar>

#include <gtest/gtest.h>

namespace pelagon {
namespace {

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
    EXPECT_TRUE(room.contains(child->geometry())) << "chart " << child->geometry().x() << "," << child->geometry().y()
                                                  << " " << child->width() << "x" << child->height() << " in "
                                                  << room.width() << "x" << room.height();
    EXPECT_GE(child->width(), room.width() * 8 / 10);
    EXPECT_GE(child->height(), room.height() * 8 / 10);
    SetChartServices(nullptr);
}

} // namespace
} // namespace pelagon
