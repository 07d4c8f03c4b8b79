/*
 * A chart window for one data table: a QCustomPlot with a time axis at the bottom and value axes
 * on the right, beside a table view of the same rows. The constructor parses the header into
 * setup_, builds the controls, series and model, then sizes the columns and scales the axes. Each
 * axis has a TAxisScaling in scaling_ (index 0 for time, then the value axes).
 * RescaleAutomaticEnds recomputes only the automatic ends; zooming and scrolling fix ends, while
 * UndoZoom and ShowPage make them automatic again. Chart and table follow each other through a
 * cursor row. columnRanges_ and the statistics texts are cached against the row count, so a table
 * growing row by row is not rescanned.
 */
#include "charts/widgets/data_chart.h"

#include "charts/save_window/save_window_data.h"
#include "charts/table/data_table_model.h"
#include "charts/series_list/series_visibility.h"
#include "charts/widgets/chart_dialogs.h"
#include "charts/widgets/chart_editor.h"
#include "charts/widgets/chart_templates_dialog.h"
#include "charts/widgets/histogram_dialog.h"
#include "charts/widgets/plot_painting.h"
#include "charts/widgets/series_plottable.h"
#include "core/services/file_hand_off.h"
#include "core/results/data_table.h"
#include "core/services/message_box.h"
#include "core/util/kelvara_utils.h"
#include "core/widgets/menu_command.h"
#include "platform/format_float.h"

#include <QActionGroup>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QTableView>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace pelagon {

namespace {

constexpr int NumberColumnWidth = 50;
constexpr int TimeColumnWidth = 110;
// The time axis is in days, so one second is this fraction of a day.
constexpr double Second = 1.0 / SecsPerDay;

// Any alpha in the QRgb is dropped, so colours taken from the header are always opaque.
QColor ColourOf(QRgb rgb)
{
    return QColor::fromRgb(qRed(rgb), qGreen(rgb), qBlue(rgb));
}

} // namespace

// fileTime_ holds the output file's modification time at construction, which ShowsFileAsItIs
// compares later. setup_ is filled by ParseHeaderLines before BuildControls, CreateSeries and
// ApplySetup read it.
TDataChart::TDataChart(std::unique_ptr<TData> data, bool showPoints, QWidget *parent)
    : QWidget(parent), data_(std::move(data)), fileTime_(QFileInfo(data_->OutputFileName()).lastModified()),
      showPoints_(showPoints), setup_(data_->ColumnCount())
{
    setMinimumSize(150, 100);
    timeStep_ = ZoomCalculations(0);
    data_->ParseHeaderLines(setup_);
    BuildControls();
    CreateSeries();
    ApplySetup();
    InitColumnWidths();
    scaling_.assign(static_cast<std::size_t>(AxisCount()), TAxisScaling());
    // Each value axis starts at 0..1, so an axis without data or without automatic ends still has
    // a defined range.
    for (QCPAxis *axis : valueAxes_)
        axis->setRange(0, 1);
    RescaleAutomaticEnds();
    // While viewStack_ is null, AfterReplot skips the view stack, so replots made during
    // construction record no views.
    viewStack_ = std::make_unique<TViewStack>(*this);
    UpdatePageButtons();
}

TDataChart::~TDataChart()
{
    // A live frame writes to the table until its end.
    delete leftFrame_.data();
    // The plot and the model read the table: they go before it.
    delete plot_;
    plot_ = nullptr;
    // The view goes before its model: left without one it would take Qt's
    // shared empty model, which is already gone when a chart outlives main.
    delete table_;
    table_ = nullptr;
    delete model_;
    model_ = nullptr;
}

bool TDataChart::ShowsFileAsItIs(const QString &fileName) const
{
    // True only when the same absolute path is shown and the file's current modification time
    // equals the one taken at construction. A missing file, or a chart without a valid time, never
    // matches.
    const QFileInfo shown(data_->OutputFileName());
    const QFileInfo asked(fileName);
    return fileTime_.isValid() && asked.exists() && shown.absoluteFilePath() == asked.absoluteFilePath() &&
           asked.lastModified() == fileTime_;
}

void TDataChart::CreateSeries()
{
    // Every value series is drawn against an axis of its own on the right;
    // the header's axes come first, a table without them gets one.
    for (const TChartAxisSetup &axisSetup : setup_.Axes) {
        QCPAxis *axis = plot_->axisRect()->addAxis(QCPAxis::atRight);
        const QColor colour = ColourOf(axisSetup.Colour);
        axis->setLabel(axisSetup.Caption);
        axis->setRangeReversed(axisSetup.Inverted);
        axis->setBasePen(QPen(colour));
        axis->setTickPen(QPen(colour));
        axis->setSubTickPen(QPen(colour));
        axis->setLabelColor(colour);
        axis->setTickLabelColor(colour);
        axis->grid()->setPen(QPen(colour, 0, Qt::DotLine));
        axis->grid()->setVisible(false);
        valueAxes_.push_back(axis);
    }
    // A table with columns but no header axes gets one plain axis on the right; a table with no
    // columns gets none.
    if (valueAxes_.empty() && data_->ColumnCount() > 0)
        valueAxes_.push_back(plot_->axisRect()->addAxis(QCPAxis::atRight));
    for (int i = 0; i < data_->ColumnCount(); ++i) {
        const TChartSeriesSetup &seriesSetup = setup_.Series[static_cast<std::size_t>(i)];
        // An axis index outside the axes puts the series on the first value axis. Example: index 3
        // with two axes gives 0.
        const int axisIndex =
            seriesSetup.AxisIndex >= 0 && seriesSetup.AxisIndex < static_cast<int>(valueAxes_.size())
                ? seriesSetup.AxisIndex
                : 0;
        auto *series = new TSeriesPlottable(plot_->xAxis, valueAxes_[static_cast<std::size_t>(axisIndex)], *data_, i);
        // A series the header does not describe as drawn gets a numbered name and dark blue.
        // Column 0 is named "Series 1".
        series->setName(seriesSetup.Drawn ? seriesSetup.Title : QStringLiteral("Series %1").arg(i + 1));
        series->setPen(QPen(seriesSetup.Drawn ? ColourOf(seriesSetup.Colour) : QColor(Qt::darkBlue)));
        series_.push_back(series);
    }
}

void TDataChart::ApplySetup()
{
    title_->setText(setup_.TitleLine2.isEmpty() ? setup_.TitleLine1
                                                : setup_.TitleLine1 + u'\n' + setup_.TitleLine2);
    if (setup_.PUActive) {
        annotation_->setText(QString(setup_.PUText).replace(u'\r', u'\n'));
        annotation_->setVisible(true);
    }
    // The model reads data_ directly, and the destructor deletes it explicitly, after the table
    // view.
    model_ = new TDataTableModel(*data_, setup_.ColumnCaptions, setup_.Decimals, this);
    table_->setModel(model_);
    // The connection is made after setModel, because setModel gives the view a new selection
    // model; one connected earlier would never fire.
    connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { TableRowChanged(current.row()); });
    if (!valueAxes_.empty())
        valueAxes_.front()->grid()->setVisible(true);
    if (showPoints_)
        if (QAction *points = Action(QStringLiteral("DataPointMarker"))) {
            points->setChecked(true);
            SetPointMarkers(true);
        }
    const QFileInfo file(data_->OutputFileName());
    setWindowTitle(QStringLiteral("Chart \"") + file.fileName() + QStringLiteral(" (") +
                   QDir::toNativeSeparators(file.path()) + QStringLiteral(")\""));
}

void TDataChart::InitColumnWidths()
{
    const QFontMetrics metrics(table_->font());
    columnWidths_.assign(static_cast<std::size_t>(data_->ColumnCount()), 0);
    table_->setColumnWidth(TDataTableModel::NumberColumn, NumberColumnWidth);
    // A time wider than its column widens it, as any cell does; a table
    // still empty (a live one) is made wide enough for the times to come.
    const QString time = data_->RowCount() > 0 ? model_->CellText(0, TDataTableModel::TimeColumn)
                                               : model_->TimeText(EncodeDateTime(2000, 12, 28, 20, 58, 58, 0));
    // The time column is at least 110 pixels wide, or the text's width plus 12 when that is
    // larger.
    table_->setColumnWidth(TDataTableModel::TimeColumn, std::max(TimeColumnWidth, metrics.horizontalAdvance(time) + 12));
    const TFormatSettings &settings = DefaultFormatSettings();
    UpdateColumnRanges();
    for (int i = 0; i < data_->ColumnCount(); ++i) {
        int width = metrics.horizontalAdvance(setup_.ColumnCaptions[static_cast<std::size_t>(i)]);
        if (const auto &r = columnRanges_[static_cast<std::size_t>(i)]) {
            const QString pattern = DecimalFormat(setup_.Decimals[static_cast<std::size_t>(i)]);
            // The widest value is the largest or, with its sign, the smallest.
            width = std::max({width, metrics.horizontalAdvance(FormatFloat(pattern, r->Maximum, settings)),
                              metrics.horizontalAdvance(FormatFloat(pattern, r->Minimum, settings))});
        }
        width += 5 + 10; // the cell's own margins besides the 5 pixels of room
        columnWidths_[static_cast<std::size_t>(i)] = width;
        table_->setColumnWidth(TDataTableModel::FirstValueColumn + i, width);
    }
}

// Visible columns are summed at their width plus 1 pixel each, on a base of 40. Value columns
// count at the widths InitColumnWidths computed, not their current ones. Example: number 50, time
// 110 and one value column of 80, all shown, give 40 + 51 + 111 + 81 = 283.
int TDataChart::FullTableWidth() const
{
    int width = 40;
    for (int column = 0; column < model_->columnCount(); ++column)
        if (!table_->isColumnHidden(column))
            width += column < TDataTableModel::FirstValueColumn
                         ? table_->columnWidth(column) + 1
                         : columnWidths_[static_cast<std::size_t>(column - TDataTableModel::FirstValueColumn)] + 1;
    return width;
}

int TDataChart::TablePanelWidth() const
{
    // QList::value returns 0 when tablePanel_ is not in the splitter (index -1).
    return splitter_->sizes().value(splitter_->indexOf(tablePanel_));
}

void TDataChart::SetPanelWidth(int width)
{
    // A frame docked at the left keeps its width; the chart, last, takes
    // what the table leaves.
    QList<int> sizes = splitter_->sizes();
    const int table = splitter_->indexOf(tablePanel_);
    const int chart = static_cast<int>(sizes.size()) - 1;
    int docked = 0;
    for (int i = 0; i < chart; ++i)
        if (i != table) {
            // Docked panes are kept at least at their minimum width.
            sizes[i] = std::max(sizes[i], splitter_->widget(i)->minimumWidth());
            docked += sizes[i];
        }
    // The total is widened when needed so the chart pane keeps at least 200 pixels. Example:
    // nothing docked, width 300 and a 400-pixel splitter give a total of 500 and a chart of 200.
    const int total = std::max(splitter_->width(), docked + width + 200);
    sizes[table] = width;
    // At least 1, because a size of 0 would collapse the chart pane.
    sizes[chart] = std::max(total - docked - width, 1);
    splitter_->setSizes(sizes);
}

void TDataChart::SetTableState(TTableState state)
{
    tableState_ = state;
    switch (state) {
    case TTableState::Full:
        SetPanelWidth(FullTableWidth());
        break;
    case TTableState::Partial:
        // A partial table is never wider than the full one.
        SetPanelWidth(std::min(partialWidth_, FullTableWidth()));
        break;
    case TTableState::Hidden:
        SetPanelWidth(1);
        break;
    }
    // Each state's menu action is disabled while that state is current.
    Action(QStringLiteral("FullTable"))->setEnabled(state != TTableState::Full);
    Action(QStringLiteral("PartialTable"))->setEnabled(state != TTableState::Partial);
    Action(QStringLiteral("HideTable"))->setEnabled(state != TTableState::Hidden);
}

void TDataChart::ShrinkTableToFit()
{
    if (TablePanelWidth() > FullTableWidth())
        SetPanelWidth(FullTableWidth());
}

void TDataChart::SetColumnShown(int tableColumn, bool shown)
{
    // Column indexes outside the model are ignored.
    if (tableColumn < 0 || tableColumn >= model_->columnCount())
        return;
    table_->setColumnHidden(tableColumn, !shown);
    // Hiding a column only shrinks a panel wider than the remaining columns. Showing one regrows
    // the panel according to the table state, and a hidden table stays hidden.
    if (!shown) {
        ShrinkTableToFit();
        return;
    }
    if (tableState_ == TTableState::Full)
        SetPanelWidth(FullTableWidth());
    else if (tableState_ == TTableState::Partial)
        SetPanelWidth(std::min(partialWidth_, FullTableWidth()));
}

void TDataChart::ShowColumnMenu(const QPoint &at)
{
    // Titled for the log's path of its commands; a pop-up shows no title.
    QMenu menu(QLatin1String(ChartColumnMenuTitle), this);
    for (int column = 0; column < model_->columnCount(); ++column) {
        QAction *item = menu.addAction(model_->headerData(column, Qt::Horizontal).toString());
        item->setCheckable(true);
        item->setChecked(!table_->isColumnHidden(column));
        ConnectMenuCommand(
            item, this, [this, column, item] { SetColumnShown(column, item->isChecked()); },
            QLatin1String(ChartCommandWindow));
    }
    menu.exec(at);
}

int TDataChart::AxisCount() const
{
    // Axis 0 is the time axis, and 1 onwards are valueAxes_ in order. AxisRange and SetAxisRange
    // use the same numbering and expect 0..AxisCount()-1.
    return 1 + static_cast<int>(valueAxes_.size());
}

TViewRange TDataChart::AxisRange(int axis) const
{
    const QCPAxis *a = axis == 0 ? plot_->xAxis : valueAxes_[static_cast<std::size_t>(axis - 1)];
    return {a->range().lower, a->range().upper};
}

void TDataChart::SetAxisRange(int axis, TViewRange range)
{
    QCPAxis *a = axis == 0 ? plot_->xAxis : valueAxes_[static_cast<std::size_t>(axis - 1)];
    a->setRange(range.Minimum, range.Maximum);
}

void TDataChart::RescaleAutomaticEnds()
{
    // resize keeps the existing entries and gives any new axis the default scaling.
    scaling_.resize(static_cast<std::size_t>(AxisCount()));
    const TAxisScaling &timeScaling = scaling_[0];
    if (timeScaling.AnyAutomatic()) {
        const auto times = data_->GetTimes();
        std::optional<TViewRange> span;
        if (pages_.Paged()) {
            // A page spans exactly its own points, so its statistics are
            // those of the page.
            span = PageTimeSpan(times, pages_.Rows(static_cast<int>(times.size())));
        } else if (!times.empty()) {
            const double lo = times.front().value;
            // A single point still gets a span of one second; the span is then padded by 0.01.
            const double hi = std::max(times.back().value, lo + Second);
            span = PaddedRange(lo, hi, 0.01);
        } else if (timeScaling.FullyAutomatic()) {
            const double now = std::floor(Now().value);
            span = TViewRange{now, now + 1};
        }
        SetAxisRange(0, ScaledAxisRange(timeScaling, AxisRange(0), span));
    }
    // When no value axis has an automatic end, the work stops here.
    if (std::none_of(scaling_.begin() + 1, scaling_.end(), [](const TAxisScaling &s) { return s.AnyAutomatic(); }))
        return;
    std::vector<std::optional<TViewRange>> ranges(valueAxes_.size());
    // Gives the position of the series' axis in valueAxes_, or valueAxes_.size() when it is not
    // found; the first branch below skips that case.
    const auto axisOf = [this](const TSeriesPlottable *series) {
        return static_cast<std::size_t>(std::find(valueAxes_.begin(), valueAxes_.end(), series->valueAxis()) -
                                        valueAxes_.begin());
    };
    if (timeScaling.FullyAutomatic() && !pages_.Paged()) {
        // Every row is in view: the ranges kept per column serve without a
        // pass over the table (an online window refreshes after each row).
        UpdateColumnRanges();
        for (const TSeriesPlottable *series : series_) {
            const std::size_t axis = axisOf(series);
            const auto &column = columnRanges_[static_cast<std::size_t>(series->Column())];
            // Hidden series and columns without values add nothing, so an axis with no such series
            // keeps its current range.
            if (!series->visible() || axis >= ranges.size() || !column)
                continue;
            // The first column on an axis seeds that axis's range, and later ones widen it.
            if (!ranges[axis])
                ranges[axis] = column;
            ranges[axis]->Minimum = std::min(ranges[axis]->Minimum, column->Minimum);
            ranges[axis]->Maximum = std::max(ranges[axis]->Maximum, column->Maximum);
        }
    } else {
        // A zoomed, scrolled or paged view is scaled only to the rows inside the current time
        // range.
        std::vector<TScaledSeries> scaled;
        for (const TSeriesPlottable *series : series_)
            scaled.push_back({series->Column(), static_cast<int>(axisOf(series)), series->visible()});
        const QCPRange time = plot_->xAxis->range();
        ranges = AutoScaleVisibleRange(*data_, scaled, static_cast<int>(valueAxes_.size()), time.lower, time.upper);
    }
    for (std::size_t i = 0; i < valueAxes_.size(); ++i) {
        const TAxisScaling &scaling = scaling_[i + 1];
        if (!scaling.AnyAutomatic() || !ranges[i])
            continue;
        const TViewRange span = PaddedRange(ranges[i]->Minimum, ranges[i]->Maximum, 0.03);
        SetAxisRange(static_cast<int>(i) + 1, ScaledAxisRange(scaling, AxisRange(static_cast<int>(i) + 1), span));
    }
}

void TDataChart::UpdateColumnRanges()
{
    // Incremental: the first rangedRows_ rows are already folded in, so only the rows after them
    // are scanned. A table that shrank starts over from nothing. Example: 100 rows ranged and 103
    // now means rows 100 to 102 are scanned and merged.
    columnRanges_.resize(static_cast<std::size_t>(data_->ColumnCount()));
    const int rows = data_->RowCount();
    if (rows < rangedRows_) {
        columnRanges_.assign(columnRanges_.size(), std::nullopt);
        rangedRows_ = 0;
    }
    if (rows == rangedRows_)
        return;
    for (int column = 0; column < data_->ColumnCount(); ++column) {
        const TWindowStatistics added = ComputeWindowStatistics(*data_, column, {rangedRows_, rows - 1});
        // A column with no values in the new rows keeps whatever range it had, including none.
        if (added.Count == 0)
            continue;
        auto &range = columnRanges_[static_cast<std::size_t>(column)];
        if (!range)
            range = TViewRange{added.Minimum, added.Maximum};
        range->Minimum = std::min(range->Minimum, added.Minimum);
        range->Maximum = std::max(range->Maximum, added.Maximum);
    }
    rangedRows_ = rows;
}

// Unlike RescaleAutomaticEnds, this always scales to the rows in view and then fixes each axis it
// rescaled, so later automatic rescaling leaves those axes alone.
void TDataChart::AutoScaleVisible()
{
    std::vector<TScaledSeries> scaled;
    for (const TSeriesPlottable *series : series_) {
        const auto at = std::find(valueAxes_.begin(), valueAxes_.end(), series->valueAxis());
        scaled.push_back({series->Column(), static_cast<int>(at - valueAxes_.begin()), series->visible()});
    }
    const QCPRange time = plot_->xAxis->range();
    const auto ranges =
        AutoScaleVisibleRange(*data_, scaled, static_cast<int>(valueAxes_.size()), time.lower, time.upper);
    for (std::size_t i = 0; i < valueAxes_.size(); ++i)
        if (ranges[i]) {
            const TViewRange r = PaddedRange(ranges[i]->Minimum, ranges[i]->Maximum, 0.03);
            valueAxes_[i]->setRange(r.Minimum, r.Maximum);
            // The axis now stands where this put it.
            scaling_[i + 1] = TAxisScaling::Fixed();
        }
    plot_->replot();
}

void TDataChart::UpdateTimeAxis()
{
    const QCPRange range = plot_->xAxis->range();
    // For a single-column table of this recorder type, the time axis label and tick step are left
    // untouched.
    const bool sonicSingle =
        setup_.RecorderType == static_cast<int>(TLoggerType::TesselSonicNr) && data_->ColumnCount() == 1;
    const TFormatSettings &settings = DefaultFormatSettings();
    if (!sonicSingle) {
        plot_->xAxis->setLabel(
            TimeAxisTitle(timeTitlePrefix_, TDateTime(range.lower), TDateTime(range.upper), settings));
        // The title is centred under the plot area: a plot narrower than it
        // would cut off its first and last letters.
        const QMargins margins = plot_->axisRect()->margins();
        plot_->setMinimumWidth(QFontMetrics(plot_->xAxis->labelFont()).horizontalAdvance(plot_->xAxis->label()) +
                               margins.left() + margins.right());
        // The tick step follows the zoom only while the vertical grid is automatic.
        if (autoTimeAxis_)
            timeStep_ = ZoomCalculations(range.size());
    }
}

void TDataChart::FitTimeTicks()
{
    // Works only when the x axis uses a text ticker; any other ticker is left unchanged.
    auto ticker = qSharedPointerDynamicCast<QCPAxisTickerText>(plot_->xAxis->ticker());
    if (!ticker)
        return;
    const QCPRange range = plot_->xAxis->range();
    const TFormatSettings &settings = DefaultFormatSettings();
    // Labels that would overlap are thinned out by whole steps.
    const QFontMetrics metrics(plot_->xAxis->tickLabelFont());
    // The label width is measured on the text of the range's first time, plus 6 pixels.
    const int labelWidth =
        metrics.horizontalAdvance(FormatDateTime(timeStep_.LabelFormat, TDateTime(range.lower), settings)) + 6;
    QMap<double, QString> ticks;
    for (const TTimeTick &tick :
         FittedTimeAxisTicks(range.lower, range.upper, timeStep_, settings, plot_->axisRect()->width(), labelWidth))
        ticks.insert(tick.Position, tick.Label);
    // Unchanged ticks need no new layout, so repeated calls for the same range and size stop here.
    if (ticks == ticker->ticks())
        return;
    ticker->setTicks(ticks);
    // The plot was laid out with the ticks of its last size or range: it is
    // laid out again with these, which changes only the bottom margin, not
    // the width they were fitted to.
    QCPLayoutGrid *layout = plot_->plotLayout();
    layout->update(QCPLayoutElement::upPreparation);
    layout->update(QCPLayoutElement::upMargins);
    layout->update(QCPLayoutElement::upLayout);
}

void TDataChart::SetVerticalGrid(TVerticalGridChoice choice)
{
    // Off and Auto let the step follow the zoom; a fixed unit keeps the step computed here.
    autoTimeAxis_ = choice == TVerticalGridChoice::Off || choice == TVerticalGridChoice::Auto;
    timeStep_ = VerticalGridStep(choice, plot_->xAxis->range().size());
    verticalGridButton_->setChecked(choice != TVerticalGridChoice::Off);
    plot_->xAxis->grid()->setVisible(choice != TVerticalGridChoice::Off);
    for (QAction *action : actions_)
        if (action->objectName().startsWith(QStringLiteral("VerticalGrid")))
            action->setChecked(false);
    // The array is indexed by the enum's value, so its order must match TVerticalGridChoice.
    static const char *const names[] = {"Off", "Auto", "Minute", "Hour", "Day", "Week", "Month", "Year"};
    if (QAction *item = Action(QStringLiteral("VerticalGrid") +
                               QString::fromLatin1(names[static_cast<int>(choice)])))
        item->setChecked(true);
    UpdateTimeAxis();
    plot_->replot();
}

void TDataChart::ShowHorizontalGridMenu()
{
    // The menu is rebuilt on each call, so it lists only the series visible now and checks the one
    // chosen.
    horizontalGridMenu_->clear();
    auto *group = new QActionGroup(horizontalGridMenu_);
    QAction *off = horizontalGridMenu_->addAction(QStringLiteral("Off"));
    off->setCheckable(true);
    off->setChecked(statisticsSeries_ == -1);
    group->addAction(off);
    const QString window = QLatin1String(ChartCommandWindow);
    ConnectMenuCommand(off, this, [this] { SetStatisticsSeries(-1); }, window);
    for (std::size_t i = 0; i < series_.size(); ++i) {
        if (!series_[i]->visible())
            continue;
        QAction *item = horizontalGridMenu_->addAction(series_[i]->name());
        item->setCheckable(true);
        item->setChecked(statisticsSeries_ == static_cast<int>(i));
        group->addAction(item);
        ConnectMenuCommand(item, this, [this, i] { SetStatisticsSeries(static_cast<int>(i)); }, window);
    }
}

void TDataChart::SetStatisticsSeries(int series)
{
    for (QCPAxis *axis : valueAxes_)
        axis->grid()->setVisible(false);
    statisticsSeries_ = series;
    // An index out of range becomes -1: grid off, with the statistics taken from the default
    // series.
    if (series >= 0 && series < static_cast<int>(series_.size())) {
        horizontalGridButton_->setChecked(true);
        QCPAxis *axis = series_[static_cast<std::size_t>(series)]->valueAxis();
        // The grid of the series' axis is drawn dotted in the series' own colour.
        axis->grid()->setPen(QPen(series_[static_cast<std::size_t>(series)]->pen().color(), 0, Qt::DotLine));
        axis->grid()->setVisible(true);
    } else {
        statisticsSeries_ = -1;
        horizontalGridButton_->setChecked(false);
    }
    // -2 is never returned by StatisticsSeriesIndex, which gives -1 or more, so the next
    // UpdateStatistics always recomputes.
    statisticsFor_ = -2;
    UpdateStatistics();
    plot_->replot();
}

int TDataChart::StatisticsSeriesIndex() const
{
    // The chosen series counts only while it is visible; otherwise the first visible series is
    // used, and -1 when none is visible.
    if (statisticsSeries_ >= 0 && statisticsSeries_ < static_cast<int>(series_.size()) &&
        series_[static_cast<std::size_t>(statisticsSeries_)]->visible())
        return statisticsSeries_;
    for (std::size_t i = 0; i < series_.size(); ++i)
        if (series_[i]->visible())
            return static_cast<int>(i);
    return -1;
}

TPointRange TDataChart::VisibleRows() const
{
    const QCPRange range = plot_->xAxis->range();
    return VisiblePointRange(data_->GetTimes(), range.lower, range.upper);
}

TStatisticsTexts TDataChart::StatisticsLabels() const
{
    return {statisticsBox_->title(), maxLabel_->text(), minLabel_->text(), averageLabel_->text()};
}

void TDataChart::UpdateStatistics()
{
    const int index = StatisticsSeriesIndex();
    const QCPRange range = plot_->xAxis->range();
    // Nothing changed since the last drawing: the texts stand.
    if (index == statisticsFor_ && statisticsRows_ == data_->RowCount() && statisticsRange_ &&
        statisticsRange_->Minimum == range.lower && statisticsRange_->Maximum == range.upper)
        return;
    statisticsFor_ = index;
    statisticsRows_ = data_->RowCount();
    statisticsRange_ = TViewRange{range.lower, range.upper};
    TStatisticsTexts texts;
    if (index < 0) {
        texts = StatisticsTexts(QString(), std::nullopt, 0, QString(), DefaultFormatSettings());
    } else {
        const TSeriesPlottable *series = series_[static_cast<std::size_t>(index)];
        const TWindowStatistics statistics = ComputeWindowStatistics(*data_, series->Column(), VisibleRows());
        // Decimals is indexed by series index, which is also the column index, since CreateSeries
        // makes series i for column i.
        texts = StatisticsTexts(series->name(), statistics, setup_.Decimals[static_cast<std::size_t>(index)],
                                timeStep_.LabelFormat, DefaultFormatSettings());
    }
    statisticsBox_->setTitle(texts.Caption);
    maxLabel_->setText(texts.MaximumText);
    minLabel_->setText(texts.MinimumText);
    averageLabel_->setText(texts.AverageText);
    FitStatistics();
}

void TDataChart::AfterReplot()
{
    // Replots made before the view stack exists only update the statistics.
    if (viewStack_)
        viewStack_->PushInitial();
    UpdateStatistics();
}

void TDataChart::UpdateZoomButtons()
{
    Action(QStringLiteral("ZoomOutBtn"))->setEnabled(viewStack_->CanZoomOut());
    Action(QStringLiteral("ZoomInBtn"))->setEnabled(viewStack_->CanZoomIn());
}

void TDataChart::SelectionAccepted(const QRect &rect)
{
    // The release point in plot coordinates. It is compared with pressPos_ to find the drag's
    // direction, which rect does not carry.
    const QPoint end = plot_->mapFromGlobal(QCursor::pos());
    // Under 3 pixels in both directions counts as a click, which moves the cursor to the nearest
    // point.
    if (rect.width() < 3 && rect.height() < 3) {
        ChartClicked(plot_->xAxis->pixelToCoord(rect.center().x()));
        return;
    }
    // A rectangle drawn towards the upper left undoes the zoom.
    if (end.x() < pressPos_.x() && end.y() < pressPos_.y()) {
        UndoZoom();
        return;
    }
    std::vector<std::optional<TViewRange>> values;
    for (QCPAxis *axis : valueAxes_) {
        // Pixel y grows downwards, so the bottom gives the lower value; taking min and max also
        // copes with inverted axes.
        const double lower = axis->pixelToCoord(rect.bottom());
        const double upper = axis->pixelToCoord(rect.top());
        values.push_back(TViewRange{std::min(lower, upper), std::max(lower, upper)});
    }
    ZoomTo(plot_->xAxis->pixelToCoord(rect.left()), plot_->xAxis->pixelToCoord(rect.right()), values);
}

void TDataChart::ZoomTo(double minimum, double maximum, const std::vector<std::optional<TViewRange>> &values)
{
    if (maximum < minimum)
        std::swap(minimum, maximum);
    const TPointRange rows = VisiblePointRange(data_->GetTimes(), minimum, maximum);
    // When the range holds at least two points, its ends snap to the first and last of them;
    // otherwise the drawn ends stay.
    if (rows.First < rows.Last) {
        const auto times = data_->GetTimes();
        minimum = times[static_cast<std::size_t>(rows.First)].value;
        maximum = times[static_cast<std::size_t>(rows.Last)].value;
    }
    plot_->xAxis->setRange(minimum, maximum);
    for (std::size_t i = 0; i < valueAxes_.size() && i < values.size(); ++i)
        if (values[i])
            valueAxes_[i]->setRange(values[i]->Minimum, values[i]->Maximum);
    // A zoom fixes every end.
    scaling_.assign(scaling_.size(), TAxisScaling::Fixed());
    viewStack_->PushInitial();
    viewStack_->Push();
    UpdateZoomButtons();
    KeepCursorVisible();
    plot_->replot();
}

void TDataChart::ZoomOut()
{
    viewStack_->Restore(viewStack_->Count() - 2);
    UpdateZoomButtons();
    plot_->replot();
}

void TDataChart::ZoomIn()
{
    viewStack_->Restore(viewStack_->Count());
    UpdateZoomButtons();
    plot_->replot();
}

void TDataChart::UndoZoom()
{
    // Back to the first view, then every end becomes automatic and is recomputed, so rows added
    // since the zoom come into view.
    viewStack_->Restore(0);
    scaling_.assign(scaling_.size(), TAxisScaling());
    RescaleAutomaticEnds();
    UpdateZoomButtons();
    plot_->replot();
}

void TDataChart::PageStep(TPageStep step)
{
    // Paging starts from the unzoomed view. When Step finds no page to move to, the page shown
    // stays.
    UndoZoom();
    if (pages_.Step(step, data_->RowCount()))
        ShowPage();
}

void TDataChart::ShowPage()
{
    // A new page starts with every end automatic.
    scaling_.assign(scaling_.size(), TAxisScaling());
    // The zoom history of another page would lead off this one.
    viewStack_->Reset();
    // The table's row stays on the page shown: a row elsewhere (or none,
    // which the table makes its first row when it takes the focus) would
    // bring its own page back at the next row change.
    if (pages_.Paged()) {
        const TPointRange rows = pages_.Rows(data_->RowCount());
        const int current = table_->currentIndex().row();
        if (!rows.Empty() && (current < rows.First || current > rows.Last))
            MoveCursorToRow(rows.First, true);
    }
    RescaleAutomaticEnds();
    UpdateZoomButtons();
    UpdatePageButtons();
    plot_->replot();
}

void TDataChart::UpdatePageButtons()
{
    const int rows = data_->RowCount();
    Action(QStringLiteral("FirstPage"))->setEnabled(pages_.CanStep(TPageStep::First, rows));
    Action(QStringLiteral("PriorPage"))->setEnabled(pages_.CanStep(TPageStep::Prior, rows));
    Action(QStringLiteral("NextPage"))->setEnabled(pages_.CanStep(TPageStep::Next, rows));
    Action(QStringLiteral("LastPage"))->setEnabled(pages_.CanStep(TPageStep::Last, rows));
}

void TDataChart::ScrollBy(double days)
{
    const QCPRange range = plot_->xAxis->range();
    plot_->xAxis->setRange(range.lower + days, range.upper + days);
    // Scrolling fixes only the time axis; automatic value axes are then rescaled to the rows now
    // in view.
    scaling_[0] = TAxisScaling::Fixed();
    RescaleAutomaticEnds();
    KeepCursorVisible();
    plot_->replot();
}

void TDataChart::KeepCursorVisible()
{
    if (!cursorActive_)
        return;
    const auto times = data_->GetTimes();
    if (times.empty() || cursorRow_ < 0 || cursorRow_ >= static_cast<int>(times.size()))
        return;
    const QCPRange range = plot_->xAxis->range();
    const double t = times[static_cast<std::size_t>(cursorRow_)].value;
    if (t >= range.lower && t <= range.upper)
        return;
    // A cursor scrolled out of view jumps to the point nearest the centre of the new range.
    ChartClicked(range.center());
}

void TDataChart::ChartClicked(double key)
{
    if (!cursorActive_)
        return;
    const auto times = data_->GetTimes();
    if (times.empty())
        return;
    // The nearest point.
    const TPointRange before = VisiblePointRange(times, -std::numeric_limits<double>::infinity(), key);
    // Starts from the last row that VisiblePointRange gives up to key, clamped into the table,
    // then takes the next row if it lies nearer. Example: times 10 and 20 with key 16 start at row
    // 0; 20 is 4 away against 6, so row 1 is chosen.
    int row = std::clamp(before.Last, 0, static_cast<int>(times.size()) - 1);
    if (row + 1 < static_cast<int>(times.size()) &&
        std::abs(times[static_cast<std::size_t>(row + 1)].value - key) <
            std::abs(times[static_cast<std::size_t>(row)].value - key))
        ++row;
    MoveCursorToRow(row, true);
}

void TDataChart::MoveCursorToRow(int row, bool report)
{
    const auto times = data_->GetTimes();
    if (row < 0 || row >= static_cast<int>(times.size()))
        return;
    cursorRow_ = row;
    const double t = times[static_cast<std::size_t>(row)].value;
    cursor_->point1->setCoords(t, 0);
    cursor_->point2->setCoords(t, 1);
    // The cursor is placed even while inactive, but it is shown only when active.
    cursor_->setVisible(cursorActive_);
    if (report) {
        // settingRow_ keeps TableRowChanged from reacting to the selection made here, which would
        // move the chart a second time.
        settingRow_ = true;
        model_->ShowRow(row);
        table_->selectRow(row);
        table_->scrollTo(model_->index(row, 0), QAbstractItemView::PositionAtCenter);
        settingRow_ = false;
    }
    // A queued replot merges several quick moves into one redraw.
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

void TDataChart::SelectRow(int row)
{
    if (row < 0 || row >= data_->RowCount())
        return;
    model_->ShowRow(row);
    table_->selectRow(row);
    table_->scrollTo(model_->index(row, 0), QAbstractItemView::PositionAtCenter);
    TableRowChanged(row);
}

void TDataChart::TableRowChanged(int row)
{
    // The cursor's own row is ignored, so selecting it again does not move the chart.
    if (settingRow_ || row < 0 || row >= data_->RowCount() || row == cursorRow_)
        return;
    // The chart follows the table: with pages, to the row's page; else the
    // row's time is brought into view by the distance it lies outside (at
    // least a second).
    const double t = data_->GetTimes()[static_cast<std::size_t>(row)].value;
    const QCPRange range = plot_->xAxis->range();
    if (pages_.Paged()) {
        if (pages_.ShowRow(row, data_->RowCount())) {
            UndoZoom();
            ShowPage();
        }
    } else if (t < range.lower)
        plot_->xAxis->setRange(range.lower - std::max(range.lower - t, Second),
                               range.upper - std::max(range.lower - t, Second));
    else if (t > range.upper)
        plot_->xAxis->setRange(range.lower + std::max(t - range.upper, Second),
                               range.upper + std::max(t - range.upper, Second));
    // report is false because the table already shows this row.
    MoveCursorToRow(row, false);
}

void TDataChart::SetPointMarkers(bool on)
{
    for (TSeriesPlottable *series : series_)
        series->SetShowPoints(on);
    plot_->replot();
}

void TDataChart::RefreshFromData()
{
    const int oldCount = model_->TableRows();
    // A cursor on the last row follows the new rows as they arrive; a cursor anywhere else stays
    // where it is.
    const bool cursorOnLast = cursorRow_ >= 0 && cursorRow_ + 1 == oldCount;
    model_->RowsAppended();
    RescaleAutomaticEnds();
    if (cursorOnLast)
        MoveCursorToRow(data_->RowCount() - 1, true);
    UpdatePageButtons();
    plot_->replot();
}

void TDataChart::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (shown_)
        return;
    shown_ = true;
    // The table panel's first width becomes the partial width, with a minimum of 100.
    partialWidth_ = std::max(TablePanelWidth(), 100);
    // Once the window has its size: the table in full.
    QMetaObject::invokeMethod(
        this, [this] { SetTableState(TTableState::Full); plot_->replot(); }, Qt::QueuedConnection);
}


} // namespace pelagon
