#pragma once

#include "charts/axis/axis_scaling.h"
#include "charts/axis/time_axis.h"
#include "charts/axis_settings/axis_settings_state.h"
#include "charts/editor/chart_edit.h"
#include "charts/pages/chart_pages.h"
#include "charts/setup/chart_setup_state.h"
#include "charts/statistics/window_statistics.h"
#include "charts/templates/chart_template.h"
#include "charts/zoom/view_stack.h"
#include "core/services/chart_services.h"

#include <QColor>
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QAction;
class QCPAxis;
class QCPItemStraightLine;
class QCPItemText;
class QCPTextElement;
class QCustomPlot;
class QGroupBox;
class QLabel;
class QMenu;
class QPainter;
class QPrinter;
class QSplitter;
class QTableView;
class QToolButton;

namespace pelagon {

class TData;
class TDataTableModel;
class TGMTChartTemplates;
class THistogramDialog1;
class TSeriesPlottable;

// The name the chart window's commands are logged after ("Chart: Zoom In").
inline constexpr char ChartCommandWindow[] = "Chart";
// The title of the table's column menu, in the log's path of its commands.
inline constexpr char ChartColumnMenuTitle[] = "Table Columns";

// The window of one table of measurements: a chart of every column against
// time beside a table of the same rows, the statistics of the visible time
// window, a zoom history and the tools around them. It owns the table.
class TDataChart : public QWidget, public IDataChartWindow, public IViewAxes {
    Q_OBJECT

public:
    enum class TTableState { Full, Partial, Hidden };

    TDataChart(std::unique_ptr<TData> data, bool showPoints, QWidget *parent = nullptr);
    ~TDataChart() override;

    TData &Data() override { return *data_; }
    // Re-reads the table after rows were appended: the table view, the
    // series and the cursor, when it stood on the last row, follow.
    void RefreshFromData() override;
    void SetCaption(const QString &caption) override { setWindowTitle(caption); }
    // The window shows fileName as the file still is (not written since).
    bool ShowsFileAsItIs(const QString &fileName) const;
    // Puts frame at the left edge; it is freed before the table.
    void DockLeft(QWidget *frame);

    // The controls, for tests and the main window.
    QCustomPlot *Plot() const { return plot_; }
    QTableView *Table() const { return table_; }
    TDataTableModel *TableModel() const { return model_; }
    const TChartSetupState &Setup() const { return setup_; }
    QAction *Action(const QString &name) const;
    TStatisticsTexts StatisticsLabels() const;
    const TTimeAxisStep &TimeStep() const { return timeStep_; }
    TTableState TableState() const { return tableState_; }
    int TablePanelWidth() const;
    int FullTableWidth() const;
    int CursorRow() const { return cursorRow_; }
    // The cursor line is off while the chart shows pages.
    bool CursorActive() const { return cursorActive_; }
    const TChartPages &Pages() const { return pages_; }

    // What the user does, callable from tests.
    // A zoom rectangle over minimum..maximum of time and, per value axis,
    // lower..upper (null: the axis keeps its range).
    void ZoomTo(double minimum, double maximum, const std::vector<std::optional<TViewRange>> &values = {});
    void ZoomOut();
    void ZoomIn();
    void UndoZoom();
    // The page navigator: the zoom is undone first, then the page changes.
    void PageStep(TPageStep step);
    void ScrollBy(double days);
    void SelectRow(int row);
    void SetTableState(TTableState state);
    void SetVerticalGrid(TVerticalGridChoice choice);
    void SetStatisticsSeries(int series);
    void SetColumnShown(int tableColumn, bool shown);
    void AutoScaleVisible();
    void SetPointMarkers(bool on);
    void Print();
    // The page Print Chart sends to printer and its preview shows: the chart
    // across the printable area.
    void PrintOn(QPrinter &printer);
    // The printed chart on a page (device pixels).
    void PaintPage(QPainter &painter, const QRectF &page);
    void SaveWindowData();
    // The histogram of the visible points, set up without being shown
    // (tests) or run modally.
    void PrepareHistogram();
    void ShowHistogram();
    THistogramDialog1 &HistogramDialog();
    // The look a template keeps, and taking one over: only the look
    // changes, never the data (gaps stay gaps).
    TChartLook Look() const;
    void ApplyLook(const TChartLook &look);
    // What the chart editor changes: the look and the texts around it.
    TChartEdit EditState() const;
    void ApplyEdit(TChartEdit edit);
    // "Chart Edit": the editor on this chart; afterwards the record buttons
    // and the cursor are back.
    void EditChart();
    const QString &TimeTitlePrefix() const { return timeTitlePrefix_; }
    void SetTimeTitlePrefix(const QString &prefix);
    // What clicking the chart title asks for: its first line.
    void SetTitleLine1(const QString &line);
    void ShowTemplates();
    // The series list; after OK the table columns follow the visibility.
    void ShowSeriesList();
    void SeriesListAccepted(bool onlyActiveColumns);
    // Axis 0 is the time axis, the value axes follow; its title for the
    // time axis is the prefix of the time title.
    TAxisSettings AxisSettingsOf(int axis) const;
    void ApplyAxisSettings(int axis, const TAxisSettings &settings);
    void EditAxis(int axis);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    // IViewAxes: axis 0 is the time axis, the value axes follow.
    int AxisCount() const override;
    TViewRange AxisRange(int axis) const override;
    void SetAxisRange(int axis, TViewRange range) override;

private:

    void BuildControls();
    // The statistics side by side when the box has room for them whole,
    // else one under another.
    void FitStatistics();
    void BuildToolBar(QWidget *bar);
    void CreateSeries();
    void ApplySetup();
    void InitColumnWidths();
    // Each automatic axis end follows the shown data: the time axis the
    // first and last row, a value axis its active series inside the time
    // axis' range. Fixed ends stay.
    void RescaleAutomaticEnds();
    // The range of every column over all rows, extended by the rows added
    // since the last call.
    void UpdateColumnRanges();
    // The time axis' title and, when automatic, its step for the range.
    void UpdateTimeAxis();
    // As many tick labels as fit the axis at the size the plot was just
    // laid out for: on the screen, on a printed page or in an image alike.
    void FitTimeTicks();
    void UpdateStatistics();
    void UpdateZoomButtons();
    void UpdatePageButtons();
    // The page shown in full, with a zoom history of its own.
    void ShowPage();
    // After the chart editor: with pages the table leads, else the record
    // buttons and the cursor line.
    void AfterChartEdit();
    void AfterReplot();
    void MoveCursorToRow(int row, bool report);
    void KeepCursorVisible();
    void ChartClicked(double key);
    void SelectionAccepted(const QRect &rect);
    void TableRowChanged(int row);
    void ShowColumnMenu(const QPoint &at);
    void ShowHorizontalGridMenu();
    void ShrinkTableToFit();
    void SetPanelWidth(int width);
    int StatisticsSeriesIndex() const;
    TPointRange VisibleRows() const;

    std::unique_ptr<TData> data_;
    // When the table's file was last written as the window opened.
    QDateTime fileTime_;
    QPointer<QWidget> leftFrame_;
    bool showPoints_;
    TChartSetupState setup_;
    QString timeTitlePrefix_ = QStringLiteral("Measurement time:");
    bool autoTimeAxis_ = true;
    TTimeAxisStep timeStep_;
    int statisticsSeries_ = 0;
    std::vector<int> columnWidths_;
    std::vector<std::optional<TViewRange>> columnRanges_;
    int rangedRows_ = 0;
    std::unique_ptr<TViewStack> viewStack_;
    bool shown_ = false;
    // Per axis, 0 the time axis.
    std::vector<TAxisScaling> scaling_;
    int cursorRow_ = -1;
    bool cursorActive_ = true;
    TChartPages pages_;
    bool settingRow_ = false;
    TTableState tableState_ = TTableState::Full;
    int partialWidth_ = 0;
    QPoint pressPos_;
    std::optional<TViewRange> statisticsRange_;
    int statisticsRows_ = -1;
    int statisticsFor_ = -2;

    QCustomPlot *plot_ = nullptr;
    QCPTextElement *title_ = nullptr;
    QCPItemStraightLine *cursor_ = nullptr;
    QCPItemText *annotation_ = nullptr;
    std::vector<QCPAxis *> valueAxes_;
    std::vector<TSeriesPlottable *> series_;
    QTableView *table_ = nullptr;
    TDataTableModel *model_ = nullptr;
    QSplitter *splitter_ = nullptr;
    QWidget *tablePanel_ = nullptr;
    QGroupBox *statisticsBox_ = nullptr;
    QLabel *maxLabel_ = nullptr;
    QLabel *minLabel_ = nullptr;
    QLabel *averageLabel_ = nullptr;
    QToolButton *verticalGridButton_ = nullptr;
    QToolButton *horizontalGridButton_ = nullptr;
    QMenu *horizontalGridMenu_ = nullptr;
    std::vector<QAction *> actions_;
    THistogramDialog1 *histogramDialog_ = nullptr;
    TGMTChartTemplates *templatesDialog_ = nullptr;
    QColor background_ = Qt::white;
};

} // namespace pelagon
