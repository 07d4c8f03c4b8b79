/*
 * Builds the chart window's controls: a wrapping tool bar of command groups, then a horizontal
 * splitter with the table panel and the chart panel, which holds the plot and the statistics box.
 * Each tool bar action and each vertical-grid menu item is kept in actions_, so Action() can find
 * it by object name. The plot's signals feed the window's zoom, scroll, cursor and axis-editing
 * methods. Before every replot the time axis' title and step are updated, and after layout its
 * tick labels are fitted. BuildControls has to run before anything that uses plot_, table_ or
 * splitter_, DockLeft included.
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
#include "core/widgets/flow_layout.h"
#include "core/widgets/menu_command.h"
#include "platform/format_float.h"

#include <QActionGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <utility>

namespace pelagon {

namespace {

// Height in pixels of every table row; the vertical header is set to Fixed, so rows cannot be
// resized by dragging.
constexpr int DefaultRowHeight = 22;

} // namespace

// The window's parts: the tool bar, the chart and the table beside it.

void TDataChart::DockLeft(QWidget *frame)
{
    // Deleting the earlier frame first keeps at most one frame docked; the QPointer reads null if
    // that frame is already gone, and deleting null does nothing.
    delete leftFrame_.data();
    leftFrame_ = frame;
    // At index 0 the frame sits left of the table panel; setCollapsible(0, false) stops a drag of
    // the handle from collapsing it.
    splitter_->insertWidget(0, frame);
    splitter_->setCollapsible(0, false);
    // Docked after the window took its size: the table keeps its width.
    if (shown_)
        SetTableState(tableState_);
}

// A linear search by object name (for example "ZoomInBtn" or "VerticalGridHour") over the tool bar
// actions and the vertical-grid items; a name no action carries gives null.
QAction *TDataChart::Action(const QString &name) const
{
    for (QAction *action : actions_)
        if (action->objectName() == name)
            return action;
    return nullptr;
}

void TDataChart::BuildControls()
{
    // No margins and no spacing, so the tool bar sits flush against the splitter below it.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new QWidget(this);
    BuildToolBar(bar);
    layout->addWidget(bar);

    splitter_ = new QSplitter(Qt::Horizontal, this);
    // Stretch 1 gives the splitter all the height the tool bar leaves.
    layout->addWidget(splitter_, 1);

    tablePanel_ = new QWidget(splitter_);
    auto *tableLayout = new QVBoxLayout(tablePanel_);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    table_ = new QTableView(tablePanel_);
    table_->setObjectName(QStringLiteral("DrawGrid1"));
    // With SelectRows and SingleSelection, a selection is always one whole row.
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
    // Joined, this reads "Chart: Table Columns", and both context menus below are given it.
    const QString columns = QLatin1String(ChartCommandWindow) + QStringLiteral(": ") + QLatin1String(ChartColumnMenuTitle);
    // The viewport and the header both open the same column menu; each maps the click from its own
    // coordinates to the screen.
    ConnectContextMenu(
        table_, this, [this](const QPoint &at) { ShowColumnMenu(table_->viewport()->mapToGlobal(at)); }, columns);
    ConnectContextMenu(
        table_->horizontalHeader(), this,
        [this](const QPoint &at) { ShowColumnMenu(table_->horizontalHeader()->mapToGlobal(at)); }, columns);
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
    // Equal stretch splits the box's width evenly among the three labels.
    for (QLabel *label : {maxLabel_, minLabel_, averageLabel_})
        statisticsLayout->addWidget(label, 1);
    chartLayout->addWidget(statisticsBox_);
    // The filter sees the box's resizes, so FitStatistics can switch between a row and a column.
    statisticsBox_->installEventFilter(this);

    splitter_->addWidget(tablePanel_);
    splitter_->addWidget(chartPanel);
    // When the window is resized, only the chart panel grows or shrinks and the table panel keeps
    // its width; the chart panel also cannot be collapsed.
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    splitter_->setCollapsible(1, false);
    // Dragging the handle switches to Partial at the width dragged to, capped at the whole table's
    // width. For example, a panel dragged to 900 px for a table that needs 600 px is set to 600,
    // and partialWidth_ keeps that value.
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
    // A new top row in the plot layout holds the title at (0, 0), above the axis rect.
    plot_->plotLayout()->insertRow(0);
    title_ = new QCPTextElement(plot_, QString(), QFont(font().family(), 10, QFont::Bold));
    plot_->plotLayout()->addElement(0, 0, title_);
    // Clicking the title opens an input dialog with the current first line filled in; Cancel
    // leaves the line as it was.
    connect(title_, &QCPTextElement::clicked, this, [this] {
        bool ok = false;
        const QString line = QInputDialog::getText(this, QStringLiteral("Chart Title"),
                                                   QStringLiteral("Enter New Chart Title:"), QLineEdit::Normal,
                                                   setup_.TitleLine1, &ok);
        if (ok)
            SetTitleLine1(line);
    });
    // Of QCustomPlot's four default axes only the bottom one stays visible, and it carries time.
    plot_->yAxis->setVisible(false);
    plot_->yAxis2->setVisible(false);
    plot_->xAxis2->setVisible(false);
    plot_->xAxis->setLabel(QStringLiteral("Time"));
    // A text ticker draws ticks only at the positions and labels it is given, so the time axis
    // shows only the labels set for it.
    plot_->xAxis->setTicker(QSharedPointer<QCPAxisTickerText>::create());
    plot_->xAxis->grid()->setVisible(true);
    plot_->xAxis->grid()->setPen(QPen(QColor(160, 160, 160), 0, Qt::DotLine));
    // The title and the step follow the range; the tick labels the room the
    // axis has once laid out, which before a replot is still the old size's
    // and which a drawing at another size (print, image) changes.
    connect(plot_, &QCustomPlot::beforeReplot, this, [this] { UpdateTimeAxis(); });
    connect(plot_, &QCustomPlot::afterLayout, this, [this] { FitTimeTicks(); });
    // In custom mode the rectangle does not zoom the plot itself; it reports its area through
    // accepted, which goes to SelectionAccepted.
    plot_->setSelectionRectMode(QCP::srmCustom);
    connect(plot_, &QCustomPlot::mousePress, this, [this](QMouseEvent *event) {
        pressPos_ = event->pos();
        // A zoom rectangle starts only inside the plotting area: a rectangle
        // takes every press, and the axes and the title outside it would
        // never hear their clicks.
        plot_->setSelectionRectMode(plot_->axisRect()->rect().contains(event->pos()) ? QCP::srmCustom
                                                                                     : QCP::srmNone);
    });
    // The bottom axis opens axis 0; value axis i in valueAxes_ opens axis i + 1, so the second
    // value axis opens axis 2. Clicks on any other axis are ignored.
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
        // Counts as a click when the release lands within 3 pixels (Manhattan) of the press. A
        // press at (100, 50) and a release at (102, 51) differ by 3 and count; a release at (103,
        // 51) differs by 4 and does not.
        if ((event->pos() - pressPos_).manhattanLength() <= 3 && plot_->axisRect()->rect().contains(event->pos()))
            ChartClicked(plot_->xAxis->pixelToCoord(event->pos().x()));
    });
    connect(plot_->selectionRect(), &QCPSelectionRect::accepted, this,
            [this](const QRect &rect, QMouseEvent *) { SelectionAccepted(rect); });
    // Each wheel step scrolls by a tenth of the visible span, backwards for a positive delta: over
    // a 10-day span one step up calls ScrollBy(-1).
    connect(plot_, &QCustomPlot::mouseWheel, this, [this](QWheelEvent *event) {
        const QCPRange range = plot_->xAxis->range();
        ScrollBy((event->angleDelta().y() > 0 ? -0.1 : 0.1) * range.size());
    });
    connect(plot_, &QCustomPlot::afterReplot, this, [this] { AfterReplot(); });

    // The cursor is an infinite vertical line placed in time and on the hidden left axis, and it
    // starts hidden.
    cursor_ = new QCPItemStraightLine(plot_);
    cursor_->setPen(QPen(QColor(0, 0, 128)));
    cursor_->point1->setAxes(plot_->xAxis, plot_->yAxis);
    cursor_->point2->setAxes(plot_->xAxis, plot_->yAxis);
    cursor_->setVisible(false);

    // Positioned by axis-rect ratio with its top-right corner at (0.99, 0.01), the annotation
    // stays just inside the plot's top-right corner at any zoom.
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

bool TDataChart::eventFilter(QObject *watched, QEvent *event)
{
    // Only resizes of the statistics box are handled; every event still goes on to the base class.
    if (watched == statisticsBox_ && event->type() == QEvent::Resize)
        FitStatistics();
    return QWidget::eventFilter(watched, event);
}

void TDataChart::FitStatistics()
{
    auto *layout = static_cast<QBoxLayout *>(statisticsBox_->layout());
    const QMargins margins = layout->contentsMargins();
    // The width the three labels need side by side: both margins, two gaps between three labels,
    // and their size hints. With margins of 9 + 9, spacing 6 and hints of 80, 80 and 100, that is
    // 18 + 12 + 260 = 290, so a box whose contents are at least 290 wide gets a row.
    int row = margins.left() + margins.right() + 2 * layout->spacing();
    for (const QLabel *label : {maxLabel_, minLabel_, averageLabel_})
        row += label->sizeHint().width();
    const QBoxLayout::Direction direction =
        row <= statisticsBox_->contentsRect().width() ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    // Changing the direction only when it differs avoids re-laying out the box on every resize.
    if (layout->direction() != direction)
        layout->setDirection(direction);
}

void TDataChart::BuildToolBar(QWidget *bar)
{
    // The commands in groups that wrap onto further rows where the window
    // is too narrow for one, so that none is ever hidden behind a menu.
    auto *layout = new TFlowLayout(bar, 6);
    layout->setContentsMargins(2, 2, 2, 2);
    QToolBar *target = nullptr;
    // nextGroup starts a new tool bar and makes it the target of add; add needs at least one
    // nextGroup call first, because target starts null.
    const auto nextGroup = [&] {
        target = new QToolBar(bar);
        layout->addWidget(target);
        return target;
    };
    // Each action gets the object name Action() searches for, a tooltip equal to its text and its
    // starting enabled state, and is appended to actions_.
    const auto add = [&](const char *name, const QString &text, bool enabled, std::function<void()> slot) {
        QAction *action = target->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        action->setToolTip(text);
        action->setEnabled(enabled);
        // The chart's commands run from the main window's own loop: what
        // they throw (a file that cannot be written) is told there.
        ConnectMenuCommand(action, this, std::move(slot), QLatin1String(ChartCommandWindow));
        actions_.push_back(action);
        return action;
    };
    nextGroup();
    add("SeriesBtn", QStringLiteral("Active Series List"), true, [this] { ShowSeriesList(); });
    add("HistogramButton", QStringLiteral("Histogram Window"), true, [this] { ShowHistogram(); });
    add("SaveWindowData", QStringLiteral("Save Window Data"), true, [this] { SaveWindowData(); });
    add("PrintBtn", QStringLiteral("Print Chart"), true, [this] { Print(); });
    nextGroup();
    // Both zoom buttons start disabled.
    add("ZoomOutBtn", QStringLiteral("Zoom Out"), false, [this] { ZoomOut(); });
    add("ZoomInBtn", QStringLiteral("Zoom In"), false, [this] { ZoomIn(); });
    // The Scale button's tooltip is cleared after add set it.
    add("ToolButton1", QStringLiteral("Scale"), true, [this] { AutoScaleVisible(); })->setToolTip(QString());
    // The slot reads its own checked state through Action(), because the pointer add returns does
    // not exist yet when the lambda is written.
    QAction *points = add("DataPointMarker", QStringLiteral("Data Point Marker"), true, [this] {
        SetPointMarkers(Action(QStringLiteral("DataPointMarker"))->isChecked());
    });
    points->setCheckable(true);
    nextGroup();
    // Enabled according to FileHandOffInstalled() at build time; nothing here checks it again.
    add("QuillaneButton", QStringLiteral("Open file in Quillane"), FileHandOffInstalled(),
        [this] { HandFileOff(data_->OutputFileName()); });
    add("EditBtn", QStringLiteral("Chart Edit"), true, [this] { EditChart(); });
    add("TemplatesButton", QStringLiteral("Templates"), true, [this] { ShowTemplates(); });

    QToolBar *grids = nextGroup();
    verticalGridButton_ = new QToolButton(grids);
    verticalGridButton_->setText(QStringLiteral("Vertical Gridlines"));
    verticalGridButton_->setToolTip(QStringLiteral("Vertical Gridlines"));
    // Like the bar's other buttons, neither takes the focus from the table.
    verticalGridButton_->setFocusPolicy(Qt::NoFocus);
    verticalGridButton_->setCheckable(true);
    verticalGridButton_->setChecked(true);
    // With InstantPopup, clicking either grid button opens its menu at once instead of toggling
    // it.
    verticalGridButton_->setPopupMode(QToolButton::InstantPopup);
    // Titled for the log's path of its commands; a button's menu shows no title.
    auto *verticalMenu = new QMenu(verticalGridButton_->text(), verticalGridButton_);
    // The action group makes the choices exclusive: checking one unchecks the others. Auto starts
    // checked.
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
        // Copying into c gives the lambda a plain variable to capture instead of a structured
        // binding.
        const TVerticalGridChoice c = choice;
        ConnectMenuCommand(item, this, [this, c] { SetVerticalGrid(c); }, QLatin1String(ChartCommandWindow));
        actions_.push_back(item);
    }
    verticalGridButton_->setMenu(verticalMenu);
    grids->addWidget(verticalGridButton_);

    horizontalGridButton_ = new QToolButton(grids);
    horizontalGridButton_->setText(QStringLiteral("Horizontal Gridlines"));
    horizontalGridButton_->setToolTip(QStringLiteral("Horizontal Gridlines"));
    horizontalGridButton_->setFocusPolicy(Qt::NoFocus);
    horizontalGridButton_->setCheckable(true);
    horizontalGridButton_->setPopupMode(QToolButton::InstantPopup);
    horizontalGridMenu_ = new QMenu(horizontalGridButton_->text(), horizontalGridButton_);
    // The horizontal menu gets no items here; ShowHorizontalGridMenu is connected to its opening.
    ConnectMenuOpening(horizontalGridMenu_, this, [this] { ShowHorizontalGridMenu(); },
                       QLatin1String(ChartCommandWindow));
    horizontalGridButton_->setMenu(horizontalGridMenu_);
    grids->addWidget(horizontalGridButton_);

    nextGroup();
    // Full starts disabled, which matches tableState_ starting as Full.
    add("FullTable", QStringLiteral("Display table completely"), false, [this] { SetTableState(TTableState::Full); });
    add("PartialTable", QStringLiteral("Partial table display"), true,
        [this] { SetTableState(TTableState::Partial); });
    add("HideTable", QStringLiteral("Hide table"), true, [this] { SetTableState(TTableState::Hidden); });
    nextGroup();
    add("FirstRecord", QStringLiteral("First record"), true, [this] { SelectRow(0); });
    // Prior and Next are clamped to 0 and RowCount() - 1; with no cursor row (-1), both go to row
    // 0. With no rows at all, Next and Last pass -1 to SelectRow.
    add("PriorRecord", QStringLiteral("Prior record"), true, [this] { SelectRow(std::max(cursorRow_ - 1, 0)); });
    add("NextRecord", QStringLiteral("Next record"), true,
        [this] { SelectRow(std::min(cursorRow_ + 1, data_->RowCount() - 1)); });
    add("LastRecord", QStringLiteral("Last record"), true, [this] { SelectRow(data_->RowCount() - 1); });

    // This group's object name marks the page navigator, and its four buttons start disabled.
    nextGroup()->setObjectName(QStringLiteral("ChartPNav"));
    add("FirstPage", QStringLiteral("First page"), false, [this] { PageStep(TPageStep::First); });
    add("PriorPage", QStringLiteral("Prior page"), false, [this] { PageStep(TPageStep::Prior); });
    add("NextPage", QStringLiteral("Next page"), false, [this] { PageStep(TPageStep::Next); });
    add("LastPage", QStringLiteral("Last page"), false, [this] { PageStep(TPageStep::Last); });
}

} // namespace pelagon
