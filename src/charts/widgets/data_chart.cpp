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
#include "platform/format_float.h"

#include <QActionGroup>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace pelagon {

namespace {

constexpr int DefaultRowHeight = 22;
constexpr int NumberColumnWidth = 50;
constexpr int TimeColumnWidth = 110;
constexpr double Second = 1.0 / SecsPerDay;

QColor ColourOf(QRgb rgb)
{
    return QColor::fromRgb(qRed(rgb), qGreen(rgb), qBlue(rgb));
}

} // namespace

TDataChart::TDataChart(std::unique_ptr<TData> data, bool showPoints, QWidget *parent)
    : QWidget(parent), data_(std::move(data)), showPoints_(showPoints), setup_(data_->ColumnCount())
{
    setMinimumSize(150, 100);
    timeStep_ = ZoomCalculations(0);
    data_->ParseHeaderLines(setup_);
    BuildControls();
    CreateSeries();
    ApplySetup();
    InitColumnWidths();
    scaling_.assign(static_cast<std::size_t>(AxisCount()), TAxisScaling());
    for (QCPAxis *axis : valueAxes_)
        axis->setRange(0, 1);
    RescaleAutomaticEnds();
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

void TDataChart::DockLeft(QWidget *frame)
{
    delete leftFrame_.data();
    leftFrame_ = frame;
    splitter_->insertWidget(0, frame);
    splitter_->setCollapsible(0, false);
}

QAction *TDataChart::Action(const QString &name) const
{
    for (QAction *action : actions_)
        if (action->objectName() == name)
            return action;
    return nullptr;
}

void TDataChart::BuildControls()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new QWidget(this);
    BuildToolBar(bar);
    layout->addWidget(bar);

    splitter_ = new QSplitter(Qt::Horizontal, this);
    layout->addWidget(splitter_, 1);

    tablePanel_ = new QWidget(splitter_);
    auto *tableLayout = new QVBoxLayout(tablePanel_);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    table_ = new QTableView(tablePanel_);
    table_->setObjectName(QStringLiteral("DrawGrid1"));
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setDefaultSectionSize(DefaultRowHeight);
    table_->verticalHeader()->hide();
    table_->setWordWrap(false);
    // "Hide table" leaves a panel one pixel wide.
    table_->setMinimumWidth(1);
    tablePanel_->setMinimumWidth(1);
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    table_->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(table_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { ShowColumnMenu(table_->viewport()->mapToGlobal(at)); });
    connect(table_->horizontalHeader(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { ShowColumnMenu(table_->horizontalHeader()->mapToGlobal(at)); });
    tableLayout->addWidget(table_);

    auto *chartPanel = new QWidget(splitter_);
    auto *chartLayout = new QVBoxLayout(chartPanel);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    plot_ = new QCustomPlot(chartPanel);
    plot_->setObjectName(QStringLiteral("DataChart"));
    chartLayout->addWidget(plot_, 1);

    statisticsBox_ = new QGroupBox(QStringLiteral("Time-Window Statistics for "), chartPanel);
    auto *statisticsLayout = new QHBoxLayout(statisticsBox_);
    maxLabel_ = new QLabel(QStringLiteral("Max: "), statisticsBox_);
    minLabel_ = new QLabel(QStringLiteral("Min: "), statisticsBox_);
    averageLabel_ = new QLabel(QStringLiteral("Average: "), statisticsBox_);
    for (QLabel *label : {maxLabel_, minLabel_, averageLabel_})
        statisticsLayout->addWidget(label, 1);
    chartLayout->addWidget(statisticsBox_);

    splitter_->addWidget(tablePanel_);
    splitter_->addWidget(chartPanel);
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    splitter_->setCollapsible(1, false);
    connect(splitter_, &QSplitter::splitterMoved, this, [this] {
        const int width = std::min(TablePanelWidth(), FullTableWidth());
        partialWidth_ = width;
        tableState_ = TTableState::Partial;
        SetPanelWidth(width);
    });

    // The chart: legend hidden, every value series against an axis of its
    // own on the right, time on the bottom.
    plot_->legend->setVisible(false);
    plot_->setNoAntialiasingOnDrag(true);
    plot_->plotLayout()->insertRow(0);
    title_ = new QCPTextElement(plot_, QString(), QFont(font().family(), 10, QFont::Bold));
    plot_->plotLayout()->addElement(0, 0, title_);
    connect(title_, &QCPTextElement::clicked, this, [this] {
        bool ok = false;
        const QString line = QInputDialog::getText(this, QStringLiteral("Chart Title"),
                                                   QStringLiteral("Enter New Chart Title:"), QLineEdit::Normal,
                                                   setup_.TitleLine1, &ok);
        if (ok)
            SetTitleLine1(line);
    });
    plot_->yAxis->setVisible(false);
    plot_->yAxis2->setVisible(false);
    plot_->xAxis2->setVisible(false);
    plot_->xAxis->setLabel(QStringLiteral("Time"));
    plot_->xAxis->setTicker(QSharedPointer<QCPAxisTickerText>::create());
    plot_->xAxis->grid()->setVisible(true);
    plot_->xAxis->grid()->setPen(QPen(QColor(160, 160, 160), 0, Qt::DotLine));
    // Tick labels follow the range and the room the axis has.
    connect(plot_, &QCustomPlot::beforeReplot, this, [this] { UpdateTimeAxis(); });
    plot_->setSelectionRectMode(QCP::srmCustom);
    connect(plot_, &QCustomPlot::mousePress, this, [this](QMouseEvent *event) {
        pressPos_ = event->pos();
        // A zoom rectangle starts only inside the plotting area: a rectangle
        // takes every press, and the axes and the title outside it would
        // never hear their clicks.
        plot_->setSelectionRectMode(plot_->axisRect()->rect().contains(event->pos()) ? QCP::srmCustom
                                                                                     : QCP::srmNone);
    });
    connect(plot_, &QCustomPlot::axisClick, this, [this](QCPAxis *axis, QCPAxis::SelectablePart, QMouseEvent *) {
        if (axis == plot_->xAxis) {
            EditAxis(0);
            return;
        }
        const auto found = std::find(valueAxes_.begin(), valueAxes_.end(), axis);
        if (found != valueAxes_.end())
            EditAxis(static_cast<int>(found - valueAxes_.begin()) + 1);
    });
    // A click (which cancels the rectangle) moves the cursor line.
    connect(plot_, &QCustomPlot::mouseRelease, this, [this](QMouseEvent *event) {
        if ((event->pos() - pressPos_).manhattanLength() <= 3 && plot_->axisRect()->rect().contains(event->pos()))
            ChartClicked(plot_->xAxis->pixelToCoord(event->pos().x()));
    });
    connect(plot_->selectionRect(), &QCPSelectionRect::accepted, this,
            [this](const QRect &rect, QMouseEvent *) { SelectionAccepted(rect); });
    connect(plot_, &QCustomPlot::mouseWheel, this, [this](QWheelEvent *event) {
        const QCPRange range = plot_->xAxis->range();
        ScrollBy((event->angleDelta().y() > 0 ? -0.1 : 0.1) * range.size());
    });
    connect(plot_, &QCustomPlot::afterReplot, this, [this] { AfterReplot(); });

    cursor_ = new QCPItemStraightLine(plot_);
    cursor_->setPen(QPen(QColor(0, 0, 128)));
    cursor_->point1->setAxes(plot_->xAxis, plot_->yAxis);
    cursor_->point2->setAxes(plot_->xAxis, plot_->yAxis);
    cursor_->setVisible(false);

    annotation_ = new QCPItemText(plot_);
    annotation_->setPositionAlignment(Qt::AlignTop | Qt::AlignRight);
    annotation_->position->setType(QCPItemPosition::ptAxisRectRatio);
    annotation_->position->setCoords(0.99, 0.01);
    annotation_->setTextAlignment(Qt::AlignLeft);
    annotation_->setPen(QPen(Qt::black));
    annotation_->setBrush(QBrush(Qt::white));
    annotation_->setPadding(QMargins(4, 4, 4, 4));
    annotation_->setVisible(false);
}

void TDataChart::BuildToolBar(QWidget *bar)
{
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(2, 2, 2, 2);
    auto *tools = new QToolBar(bar);
    layout->addWidget(tools, 1);
    QToolBar *target = tools;
    const auto add = [&](const char *name, const QString &text, bool enabled, auto slot) {
        QAction *action = target->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        action->setToolTip(text);
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, slot);
        actions_.push_back(action);
        return action;
    };
    add("SeriesBtn", QStringLiteral("Active Series List"), true, [this] { ShowSeriesList(); });
    add("HistogramButton", QStringLiteral("Histogram Window"), true, [this] { ShowHistogram(); });
    add("SaveWindowData", QStringLiteral("Save Window Data"), true, [this] { SaveWindowData(); });
    add("PrintBtn", QStringLiteral("Print Chart"), true, [this] { Print(); });
    add("ZoomOutBtn", QStringLiteral("Zoom Out"), false, [this] { ZoomOut(); });
    add("ZoomInBtn", QStringLiteral("Zoom In"), false, [this] { ZoomIn(); });
    add("ToolButton1", QStringLiteral("Scale"), true, [this] { AutoScaleVisible(); })->setToolTip(QString());
    QAction *points = add("DataPointMarker", QStringLiteral("Data Point Marker"), true, [this](bool on) {
        SetPointMarkers(on);
    });
    points->setCheckable(true);
    add("QuillaneButton", QStringLiteral("Open file in Quillane"), FileHandOffInstalled(),
        [this] { HandFileOff(data_->OutputFileName()); });
    add("EditBtn", QStringLiteral("Chart Edit"), true, [this] { EditChart(); });
    add("TemplatesButton", QStringLiteral("Templates"), true, [this] { ShowTemplates(); });
    tools->addSeparator();

    verticalGridButton_ = new QToolButton(tools);
    verticalGridButton_->setText(QStringLiteral("Vertical Gridlines"));
    verticalGridButton_->setToolTip(QStringLiteral("Vertical Gridlines"));
    verticalGridButton_->setCheckable(true);
    verticalGridButton_->setChecked(true);
    verticalGridButton_->setPopupMode(QToolButton::InstantPopup);
    auto *verticalMenu = new QMenu(verticalGridButton_);
    auto *group = new QActionGroup(verticalMenu);
    const std::pair<const char *, TVerticalGridChoice> choices[] = {
        {"Off", TVerticalGridChoice::Off},     {"Auto", TVerticalGridChoice::Auto}, {"Minute", TVerticalGridChoice::Minute},
        {"Hour", TVerticalGridChoice::Hour},   {"Day", TVerticalGridChoice::Day},   {"Week", TVerticalGridChoice::Week},
        {"Month", TVerticalGridChoice::Month}, {"Year", TVerticalGridChoice::Year},
    };
    for (const auto &[text, choice] : choices) {
        QAction *item = verticalMenu->addAction(QString::fromLatin1(text));
        item->setObjectName(QStringLiteral("VerticalGrid") + QString::fromLatin1(text));
        item->setCheckable(true);
        item->setChecked(choice == TVerticalGridChoice::Auto);
        group->addAction(item);
        const TVerticalGridChoice c = choice;
        connect(item, &QAction::triggered, this, [this, c] { SetVerticalGrid(c); });
        actions_.push_back(item);
    }
    verticalGridButton_->setMenu(verticalMenu);
    tools->addWidget(verticalGridButton_);

    horizontalGridButton_ = new QToolButton(tools);
    horizontalGridButton_->setText(QStringLiteral("Horizontal Gridlines"));
    horizontalGridButton_->setToolTip(QStringLiteral("Horizontal Gridlines"));
    horizontalGridButton_->setCheckable(true);
    horizontalGridButton_->setPopupMode(QToolButton::InstantPopup);
    horizontalGridMenu_ = new QMenu(horizontalGridButton_);
    connect(horizontalGridMenu_, &QMenu::aboutToShow, this, [this] { ShowHorizontalGridMenu(); });
    horizontalGridButton_->setMenu(horizontalGridMenu_);
    tools->addWidget(horizontalGridButton_);
    tools->addSeparator();

    add("FullTable", QStringLiteral("Display table completely"), false, [this] { SetTableState(TTableState::Full); });
    add("PartialTable", QStringLiteral("Partial table display"), true,
        [this] { SetTableState(TTableState::Partial); });
    add("HideTable", QStringLiteral("Hide table"), true, [this] { SetTableState(TTableState::Hidden); });
    tools->addSeparator();
    add("FirstRecord", QStringLiteral("First record"), true, [this] { SelectRow(0); });
    add("PriorRecord", QStringLiteral("Prior record"), true, [this] { SelectRow(std::max(cursorRow_ - 1, 0)); });
    add("NextRecord", QStringLiteral("Next record"), true,
        [this] { SelectRow(std::min(cursorRow_ + 1, data_->RowCount() - 1)); });
    add("LastRecord", QStringLiteral("Last record"), true, [this] { SelectRow(data_->RowCount() - 1); });

    auto *pageNavigator = new QToolBar(bar);
    pageNavigator->setObjectName(QStringLiteral("ChartPNav"));
    layout->addWidget(pageNavigator);
    target = pageNavigator;
    add("FirstPage", QStringLiteral("First page"), false, [this] { PageStep(TPageStep::First); });
    add("PriorPage", QStringLiteral("Prior page"), false, [this] { PageStep(TPageStep::Prior); });
    add("NextPage", QStringLiteral("Next page"), false, [this] { PageStep(TPageStep::Next); });
    add("LastPage", QStringLiteral("Last page"), false, [this] { PageStep(TPageStep::Last); });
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
    if (valueAxes_.empty() && data_->ColumnCount() > 0)
        valueAxes_.push_back(plot_->axisRect()->addAxis(QCPAxis::atRight));
    for (int i = 0; i < data_->ColumnCount(); ++i) {
        const TChartSeriesSetup &seriesSetup = setup_.Series[static_cast<std::size_t>(i)];
        const int axisIndex =
            seriesSetup.AxisIndex >= 0 && seriesSetup.AxisIndex < static_cast<int>(valueAxes_.size())
                ? seriesSetup.AxisIndex
                : 0;
        auto *series = new TSeriesPlottable(plot_->xAxis, valueAxes_[static_cast<std::size_t>(axisIndex)], *data_, i);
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
    model_ = new TDataTableModel(*data_, setup_.ColumnCaptions, setup_.Decimals, this);
    table_->setModel(model_);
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
    // A time wider than its column widens it, as any cell does.
    table_->setColumnWidth(TDataTableModel::TimeColumn,
                           std::max(TimeColumnWidth, metrics.horizontalAdvance(model_->CellText(0, 1)) + 12));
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
    return splitter_->sizes().value(0);
}

void TDataChart::SetPanelWidth(int width)
{
    const int total = std::max(splitter_->width(), width + 200);
    splitter_->setSizes({width, std::max(total - width, 1)});
}

void TDataChart::SetTableState(TTableState state)
{
    tableState_ = state;
    switch (state) {
    case TTableState::Full:
        SetPanelWidth(FullTableWidth());
        break;
    case TTableState::Partial:
        SetPanelWidth(std::min(partialWidth_, FullTableWidth()));
        break;
    case TTableState::Hidden:
        SetPanelWidth(1);
        break;
    }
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
    if (tableColumn < 0 || tableColumn >= model_->columnCount())
        return;
    table_->setColumnHidden(tableColumn, !shown);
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
    QMenu menu(this);
    for (int column = 0; column < model_->columnCount(); ++column) {
        QAction *item = menu.addAction(model_->headerData(column, Qt::Horizontal).toString());
        item->setCheckable(true);
        item->setChecked(!table_->isColumnHidden(column));
        connect(item, &QAction::toggled, this, [this, column](bool on) { SetColumnShown(column, on); });
    }
    menu.exec(at);
}

int TDataChart::AxisCount() const
{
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
            const double hi = std::max(times.back().value, lo + Second);
            span = PaddedRange(lo, hi, 0.01);
        } else if (timeScaling.FullyAutomatic()) {
            const double now = std::floor(Now().value);
            span = TViewRange{now, now + 1};
        }
        SetAxisRange(0, ScaledAxisRange(timeScaling, AxisRange(0), span));
    }
    if (std::none_of(scaling_.begin() + 1, scaling_.end(), [](const TAxisScaling &s) { return s.AnyAutomatic(); }))
        return;
    std::vector<std::optional<TViewRange>> ranges(valueAxes_.size());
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
            if (!series->visible() || axis >= ranges.size() || !column)
                continue;
            if (!ranges[axis])
                ranges[axis] = column;
            ranges[axis]->Minimum = std::min(ranges[axis]->Minimum, column->Minimum);
            ranges[axis]->Maximum = std::max(ranges[axis]->Maximum, column->Maximum);
        }
    } else {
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
    const bool sonicSingle =
        setup_.RecorderType == static_cast<int>(TLoggerType::TesselSonicNr) && data_->ColumnCount() == 1;
    const TFormatSettings &settings = DefaultFormatSettings();
    if (!sonicSingle) {
        plot_->xAxis->setLabel(
            TimeAxisTitle(timeTitlePrefix_, TDateTime(range.lower), TDateTime(range.upper), settings));
        if (autoTimeAxis_)
            timeStep_ = ZoomCalculations(range.size());
    }
    auto ticker = qSharedPointerDynamicCast<QCPAxisTickerText>(plot_->xAxis->ticker());
    if (!ticker)
        return;
    ticker->clear();
    // Labels that would overlap are thinned out by whole steps.
    const QFontMetrics metrics(plot_->xAxis->tickLabelFont());
    const int labelWidth =
        metrics.horizontalAdvance(FormatDateTime(timeStep_.LabelFormat, TDateTime(range.lower), settings)) + 6;
    const int maxTicks = std::max(2, plot_->axisRect()->width() / std::max(labelWidth, 1));
    for (const TTimeTick &tick : TimeAxisTicks(range.lower, range.upper, timeStep_, settings, maxTicks))
        ticker->addTick(tick.Position, tick.Label);
}

void TDataChart::SetVerticalGrid(TVerticalGridChoice choice)
{
    autoTimeAxis_ = choice == TVerticalGridChoice::Off || choice == TVerticalGridChoice::Auto;
    timeStep_ = VerticalGridStep(choice, plot_->xAxis->range().size());
    verticalGridButton_->setChecked(choice != TVerticalGridChoice::Off);
    plot_->xAxis->grid()->setVisible(choice != TVerticalGridChoice::Off);
    for (QAction *action : actions_)
        if (action->objectName().startsWith(QStringLiteral("VerticalGrid")))
            action->setChecked(false);
    static const char *const names[] = {"Off", "Auto", "Minute", "Hour", "Day", "Week", "Month", "Year"};
    if (QAction *item = Action(QStringLiteral("VerticalGrid") +
                               QString::fromLatin1(names[static_cast<int>(choice)])))
        item->setChecked(true);
    UpdateTimeAxis();
    plot_->replot();
}

void TDataChart::ShowHorizontalGridMenu()
{
    horizontalGridMenu_->clear();
    auto *group = new QActionGroup(horizontalGridMenu_);
    QAction *off = horizontalGridMenu_->addAction(QStringLiteral("Off"));
    off->setCheckable(true);
    off->setChecked(statisticsSeries_ == -1);
    group->addAction(off);
    connect(off, &QAction::triggered, this, [this] { SetStatisticsSeries(-1); });
    for (std::size_t i = 0; i < series_.size(); ++i) {
        if (!series_[i]->visible())
            continue;
        QAction *item = horizontalGridMenu_->addAction(series_[i]->name());
        item->setCheckable(true);
        item->setChecked(statisticsSeries_ == static_cast<int>(i));
        group->addAction(item);
        connect(item, &QAction::triggered, this, [this, i] { SetStatisticsSeries(static_cast<int>(i)); });
    }
}

void TDataChart::SetStatisticsSeries(int series)
{
    for (QCPAxis *axis : valueAxes_)
        axis->grid()->setVisible(false);
    statisticsSeries_ = series;
    if (series >= 0 && series < static_cast<int>(series_.size())) {
        horizontalGridButton_->setChecked(true);
        QCPAxis *axis = series_[static_cast<std::size_t>(series)]->valueAxis();
        axis->grid()->setPen(QPen(series_[static_cast<std::size_t>(series)]->pen().color(), 0, Qt::DotLine));
        axis->grid()->setVisible(true);
    } else {
        statisticsSeries_ = -1;
        horizontalGridButton_->setChecked(false);
    }
    statisticsFor_ = -2;
    UpdateStatistics();
    plot_->replot();
}

int TDataChart::StatisticsSeriesIndex() const
{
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
        texts = StatisticsTexts(series->name(), statistics, setup_.Decimals[static_cast<std::size_t>(index)],
                                timeStep_.LabelFormat, DefaultFormatSettings());
    }
    statisticsBox_->setTitle(texts.Caption);
    maxLabel_->setText(texts.MaximumText);
    minLabel_->setText(texts.MinimumText);
    averageLabel_->setText(texts.AverageText);
}

void TDataChart::AfterReplot()
{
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
    const QPoint end = plot_->mapFromGlobal(QCursor::pos());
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
    viewStack_->Restore(0);
    scaling_.assign(scaling_.size(), TAxisScaling());
    RescaleAutomaticEnds();
    UpdateZoomButtons();
    plot_->replot();
}

void TDataChart::PageStep(TPageStep step)
{
    UndoZoom();
    if (pages_.Step(step, data_->RowCount()))
        ShowPage();
}

void TDataChart::ShowPage()
{
    scaling_.assign(scaling_.size(), TAxisScaling());
    // The zoom history of another page would lead off this one.
    viewStack_->Reset();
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
    cursor_->setVisible(cursorActive_);
    if (report) {
        settingRow_ = true;
        model_->ShowRow(row);
        table_->selectRow(row);
        table_->scrollTo(model_->index(row, 0), QAbstractItemView::PositionAtCenter);
        settingRow_ = false;
    }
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
    partialWidth_ = std::max(TablePanelWidth(), 100);
    // Once the window has its size: the table in full.
    QMetaObject::invokeMethod(
        this, [this] { SetTableState(TTableState::Full); plot_->replot(); }, Qt::QueuedConnection);
}

void TDataChart::Print()
{
    QPrinter printer;
    printer.setPageOrientation(QPageLayout::Landscape);
    // At the resolution the plot is recorded at, it goes out as vectors.
    printer.setResolution(PlotRecordingResolution());
    QPrintPreviewDialog preview(&printer, this);
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter *target) {
        QPainter painter(target);
        PaintPage(painter, target->pageLayout().paintRectPixels(target->resolution()));
    });
    preview.exec();
}

void TDataChart::PaintPage(QPainter &painter, const QRectF &page)
{
    // The plot as it stands on the screen, across the page's width.
    const int width = std::max(plot_->width(), 1);
    const int height = std::max(plot_->height(), 1);
    const double scale = std::min(page.width() / width, page.height() / height);
    DrawPlot(painter, *plot_, width, height, QRectF(page.topLeft(), QSizeF(width * scale, height * scale)));
}

THistogramDialog1 &TDataChart::HistogramDialog()
{
    if (!histogramDialog_)
        histogramDialog_ = new THistogramDialog1(this);
    return *histogramDialog_;
}

void TDataChart::PrepareHistogram()
{
    std::vector<THistogramSeries> series;
    for (const TSeriesPlottable *plottable : series_)
        series.push_back({plottable->name(), plottable->pen().color().rgb(), plottable->Column(), plottable->visible()});
    HistogramDialog().Prepare(data_->OutputFileName(), *data_, std::move(series), VisibleRows(),
                              setup_.HistogramSetting, setup_.Decimals);
}

void TDataChart::ShowHistogram()
{
    PrepareHistogram();
    HistogramDialog().exec();
}

TChartLook TDataChart::Look() const
{
    TChartLook look;
    look.Background = background_.rgb();
    const QMargins margins = plot_->plotLayout()->margins();
    look.MarginLeft = margins.left();
    look.MarginTop = margins.top();
    look.MarginRight = margins.right();
    look.MarginBottom = margins.bottom();
    look.TitleFont = title_->font().toString();
    look.AxisFont = plot_->xAxis->tickLabelFont().toString();
    for (std::size_t k = 0; k < valueAxes_.size(); ++k) {
        const QCPAxis *axis = valueAxes_[k];
        const TAxisScaling &scaling = scaling_[k + 1];
        TTemplateAxis a;
        a.Colour = axis->basePen().color().rgb();
        a.Inverted = axis->rangeReversed();
        a.Grid = axis->grid()->visible();
        if (!scaling.MinimumAutomatic())
            a.Minimum = axis->range().lower;
        if (!scaling.MaximumAutomatic())
            a.Maximum = axis->range().upper;
        a.LabelFormat = axis->numberFormat() + QString::number(axis->numberPrecision());
        look.Axes.push_back(a);
    }
    for (const TSeriesPlottable *series : series_) {
        TTemplateSeries s;
        s.Colour = series->pen().color().rgb();
        s.PenWidth = static_cast<int>(series->pen().widthF());
        s.PenStyle = static_cast<int>(series->pen().style());
        s.Visible = series->visible();
        s.Markers = series->ShowPoints();
        const auto axis = std::find(valueAxes_.begin(), valueAxes_.end(), series->valueAxis());
        s.Axis = axis == valueAxes_.end() ? 0 : static_cast<int>(axis - valueAxes_.begin());
        look.Series.push_back(s);
    }
    return look;
}

void TDataChart::ApplyLook(const TChartLook &look)
{
    background_ = QColor::fromRgb(look.Background);
    plot_->setBackground(QBrush(background_));
    plot_->plotLayout()->setMargins(QMargins(look.MarginLeft, look.MarginTop, look.MarginRight, look.MarginBottom));
    QFont font;
    if (!look.TitleFont.isEmpty() && font.fromString(look.TitleFont))
        title_->setFont(font);
    if (!look.AxisFont.isEmpty() && font.fromString(look.AxisFont)) {
        plot_->xAxis->setTickLabelFont(font);
        for (QCPAxis *axis : valueAxes_)
            axis->setTickLabelFont(font);
    }
    // A template with more axes or series than this chart applies to those
    // it has.
    for (std::size_t k = 0; k < std::min(look.Axes.size(), valueAxes_.size()); ++k) {
        const TTemplateAxis &a = look.Axes[k];
        QCPAxis *axis = valueAxes_[k];
        const QColor colour = QColor::fromRgb(a.Colour);
        axis->setBasePen(QPen(colour));
        axis->setTickPen(QPen(colour));
        axis->setSubTickPen(QPen(colour));
        axis->setLabelColor(colour);
        axis->setTickLabelColor(colour);
        axis->setRangeReversed(a.Inverted);
        axis->grid()->setPen(QPen(colour, 0, Qt::DotLine));
        axis->grid()->setVisible(a.Grid);
        // Format letters, then the precision digits.
        qsizetype digits = 0;
        while (digits < a.LabelFormat.size() && !a.LabelFormat[digits].isDigit())
            ++digits;
        if (digits > 0 && digits < a.LabelFormat.size()) {
            axis->setNumberFormat(a.LabelFormat.left(digits));
            axis->setNumberPrecision(std::clamp(a.LabelFormat.mid(digits).toInt(), 0, 17));
        }
        // An end the template leaves open scales itself here too.
        TAxisScaling &scaling = scaling_[k + 1];
        scaling = {!a.Minimum && !a.Maximum, !a.Minimum, !a.Maximum};
        const QCPRange range = axis->range();
        axis->setRange(a.Minimum.value_or(range.lower), a.Maximum.value_or(range.upper));
    }
    for (std::size_t j = 0; j < std::min(look.Series.size(), series_.size()); ++j) {
        const TTemplateSeries &s = look.Series[j];
        TSeriesPlottable *series = series_[j];
        series->setPen(QPen(QColor::fromRgb(s.Colour), s.PenWidth, static_cast<Qt::PenStyle>(s.PenStyle)));
        series->setVisible(s.Visible);
        series->SetShowPoints(s.Markers);
        const int axis = s.Axis < 0 ? 0 : s.Axis;
        if (axis < static_cast<int>(valueAxes_.size()))
            series->setValueAxis(valueAxes_[static_cast<std::size_t>(axis)]);
    }
    RescaleAutomaticEnds();
    statisticsFor_ = -2;
    UpdateStatistics();
    plot_->replot();
}

TChartEdit TDataChart::EditState() const
{
    TChartEdit edit;
    edit.TitleLine1 = setup_.TitleLine1;
    edit.TitleLine2 = setup_.TitleLine2;
    edit.TimeTitlePrefix = timeTitlePrefix_;
    for (const TSeriesPlottable *series : series_)
        edit.SeriesTitles << series->name();
    for (const QCPAxis *axis : valueAxes_)
        edit.AxisTitles << axis->label();
    edit.Look = Look();
    edit.PointsPerPage = pages_.PointsPerPage();
    return edit;
}

void TDataChart::ApplyEdit(TChartEdit edit)
{
    LimitChartEdit(edit, static_cast<int>(valueAxes_.size()));
    setup_.TitleLine1 = edit.TitleLine1;
    setup_.TitleLine2 = edit.TitleLine2;
    title_->setText(setup_.TitleLine2.isEmpty() ? setup_.TitleLine1
                                                : setup_.TitleLine1 + u'\n' + setup_.TitleLine2);
    timeTitlePrefix_ = edit.TimeTitlePrefix;
    for (std::size_t j = 0; j < series_.size() && j < static_cast<std::size_t>(edit.SeriesTitles.size()); ++j)
        series_[j]->setName(edit.SeriesTitles[static_cast<qsizetype>(j)]);
    for (std::size_t k = 0; k < valueAxes_.size() && k < static_cast<std::size_t>(edit.AxisTitles.size()); ++k)
        valueAxes_[k]->setLabel(edit.AxisTitles[static_cast<qsizetype>(k)]);
    UpdateTimeAxis();
    const bool newPages = edit.PointsPerPage != pages_.PointsPerPage();
    pages_.SetPointsPerPage(edit.PointsPerPage);
    ApplyLook(edit.Look);
    if (newPages) {
        UndoZoom();
        ShowPage();
    }
}

void TDataChart::EditChart()
{
    plot_->replot();
    TChartEditor editor(*this, this);
    editor.exec();
    AfterChartEdit();
}

void TDataChart::AfterChartEdit()
{
    // The record buttons and the cursor line would lead off the page shown;
    // with pages the table is the way through the rows.
    const bool paged = pages_.Paged();
    for (const char *name : {"FirstRecord", "PriorRecord", "NextRecord", "LastRecord"})
        Action(QString::fromLatin1(name))->setEnabled(!paged);
    cursorActive_ = !paged;
    cursor_->setVisible(cursorActive_ && cursorRow_ >= 0);
    if (paged)
        table_->setFocus();
    plot_->replot();
}

void TDataChart::SetTitleLine1(const QString &line)
{
    setup_.TitleLine1 = line;
    title_->setText(setup_.TitleLine2.isEmpty() ? setup_.TitleLine1
                                                : setup_.TitleLine1 + u'\n' + setup_.TitleLine2);
    plot_->replot();
}

void TDataChart::SetTimeTitlePrefix(const QString &prefix)
{
    timeTitlePrefix_ = prefix;
    UpdateTimeAxis();
    plot_->replot();
}

void TDataChart::ShowTemplates()
{
    if (!templatesDialog_)
        templatesDialog_ = new TGMTChartTemplates(this);
    QString prefix = timeTitlePrefix_;
    templatesDialog_->Execute(*this, setup_.RecorderType, prefix, data_->ColumnCount());
    SetTimeTitlePrefix(prefix);
}

void TDataChart::ShowSeriesList()
{
    QStringList titles;
    std::vector<bool> visible;
    for (const TSeriesPlottable *series : series_) {
        titles << series->name();
        visible.push_back(series->visible());
    }
    TActiveSeriesListForm form(titles, visible, [this](int series, bool on) {
        series_[static_cast<std::size_t>(series)]->setVisible(on);
        RescaleAutomaticEnds();
        statisticsFor_ = -2;
        UpdateStatistics();
        plot_->replot();
    }, this);
    if (form.exec() == QDialog::Accepted)
        SeriesListAccepted(form.OnlyActiveColumns());
}

void TDataChart::SeriesListAccepted(bool onlyActiveColumns)
{
    std::vector<bool> visible;
    for (const TSeriesPlottable *series : series_)
        visible.push_back(series->visible());
    const std::vector<bool> shown = ShownTableColumns(visible, onlyActiveColumns);
    for (std::size_t i = 0; i < shown.size(); ++i)
        table_->setColumnHidden(TDataTableModel::FirstValueColumn + static_cast<int>(i), !shown[i]);
    SetTableState(tableState_);
    plot_->replot();
}

TAxisSettings TDataChart::AxisSettingsOf(int axis) const
{
    TAxisSettings settings;
    const QCPAxis *target = axis == 0 ? plot_->xAxis : valueAxes_[static_cast<std::size_t>(axis - 1)];
    settings.DateTime = axis == 0;
    settings.Title = axis == 0 ? timeTitlePrefix_ : target->label();
    const TAxisScaling &scaling = scaling_[static_cast<std::size_t>(axis)];
    settings.Automatic = scaling.Automatic;
    settings.AutoMaximum = scaling.MaximumAutomatic();
    settings.AutoMinimum = scaling.MinimumAutomatic();
    settings.Minimum = target->range().lower;
    settings.Maximum = target->range().upper;
    settings.Grid = target->grid()->visible();
    return settings;
}

void TDataChart::ApplyAxisSettings(int axis, const TAxisSettings &settings)
{
    QCPAxis *target = axis == 0 ? plot_->xAxis : valueAxes_[static_cast<std::size_t>(axis - 1)];
    if (axis == 0)
        timeTitlePrefix_ = settings.Title;
    else
        target->setLabel(settings.Title);
    target->grid()->setVisible(settings.Grid);
    TAxisScaling &scaling = scaling_[static_cast<std::size_t>(axis)];
    scaling = {settings.Automatic, settings.Automatic || settings.AutoMinimum,
               settings.Automatic || settings.AutoMaximum};
    const QCPRange range = target->range();
    target->setRange(scaling.MinimumAutomatic() ? range.lower : settings.Minimum,
                     scaling.MaximumAutomatic() ? range.upper : settings.Maximum);
    // The automatic ends, and value axes that follow a changed time axis.
    RescaleAutomaticEnds();
    UpdateTimeAxis();
    statisticsFor_ = -2;
    UpdateStatistics();
    plot_->replot();
}

void TDataChart::EditAxis(int axis)
{
    TAxisSettings settings = AxisSettingsOf(axis);
    if (ShowAxisSettings(settings, false, this))
        ApplyAxisSettings(axis, settings);
}

void TDataChart::SaveWindowData()
{
    const QString tableFile = data_->OutputFileName();
    const TSaveWindowProposal proposal =
        ProposeSaveWindowFile(tableFile, [](const QString &name) { return QFileInfo::exists(name); });
    QDir().mkpath(proposal.Folder);
    const QString target = QFileDialog::getSaveFileName(this, QStringLiteral("Save Window Data"), proposal.FileName);
    if (target.isEmpty())
        return;
    TPointRange rows = VisibleRows();
    try {
        WriteWindowData(tableFile, target, rows, Now(), DefaultFormatSettings());
    } catch (const EKelvaraError &error) {
        ShowKelvaraMessage(error.Message(), QString(), MB_OK | MB_ICONSTOP);
    }
}

} // namespace pelagon
