/*
 * A tabbed dialog that edits a TDataChart live, with one page for the chart, one for its series
 * and one for its axes. It holds a copy of the chart's edit state. Each control writes into that
 * copy through a Set method, which calls Apply to hand the copy to the chart and read back what
 * the chart kept; some Set methods then redraw their page. Reload, ShowSeries and ShowAxis fill
 * the controls from the copy with showing_ set, so the signals this raises do not feed back into
 * the setters. In the axis list, row 0 is the time axis and each later row is a value axis, one
 * past its index in Look.Axes.
 */
#include "charts/widgets/chart_editor.h"

#include "charts/widgets/data_chart.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace pelagon {

namespace {

// Shows a colour both as its "#RRGGBB" text and as the button's background.
void ShowColour(QPushButton *button, QRgb colour)
{
    button->setText(ColourText(colour));
    button->setStyleSheet(QStringLiteral("background-color: %1").arg(ColourText(colour)));
}

// The colour the user picks, or nothing when he cancels.
std::optional<QRgb> PickColour(QWidget *parent, QRgb current)
{
    // getColor returns an invalid colour when the dialog is cancelled; a valid pick comes back
    // through rgb() with full alpha.
    const QColor colour = QColorDialog::getColor(QColor::fromRgb(current), parent);
    if (!colour.isValid())
        return std::nullopt;
    return colour.rgb();
}

} // namespace

// All three pages share one edit copy. Each handler checks showing_, or relies on textEdited,
// which only user typing raises, so that filling the controls does not write back.
TChartEditor::TChartEditor(TDataChart &chart, QWidget *parent) : QDialog(parent), chart_(chart)
{
    setObjectName(QStringLiteral("CEdit"));
    setWindowTitle(QStringLiteral("Edit chart"));
    auto *layout = new QVBoxLayout(this);
    auto *tabs = new QTabWidget(this);
    layout->addWidget(tabs, 1);

    auto *chartPage = new QWidget(tabs);
    auto *chartForm = new QFormLayout(chartPage);
    title1_ = new QLineEdit(chartPage);
    title2_ = new QLineEdit(chartPage);
    background_ = new QPushButton(chartPage);
    chartForm->addRow(QStringLiteral("Title line 1:"), title1_);
    chartForm->addRow(QStringLiteral("Title line 2:"), title2_);
    chartForm->addRow(QStringLiteral("Background:"), background_);
    pointsPerPage_ = new QSpinBox(chartPage);
    pointsPerPage_->setObjectName(QStringLiteral("PointsPerPage"));
    // 0 is the lowest value, and the spin box shows it as "All points".
    pointsPerPage_->setRange(0, MaximumPointsPerPage);
    pointsPerPage_->setSpecialValueText(QStringLiteral("All points"));
    chartForm->addRow(QStringLiteral("Points per page:"), pointsPerPage_);
    tabs->addTab(chartPage, QStringLiteral("Chart"));
    // Both lines are sent on every keystroke in either box.
    const auto titlesChanged = [this] {
        if (!showing_)
            SetTitleLines(title1_->text(), title2_->text());
    };
    connect(title1_, &QLineEdit::textEdited, this, titlesChanged);
    connect(title2_, &QLineEdit::textEdited, this, titlesChanged);
    connect(background_, &QPushButton::clicked, this, [this] {
        if (const auto colour = PickColour(this, edit_.Look.Background))
            SetBackground(*colour);
    });

    connect(pointsPerPage_, &QSpinBox::valueChanged, this, [this](int points) {
        if (!showing_)
            SetPointsPerPage(points);
    });

    auto *seriesPage = new QWidget(tabs);
    auto *seriesLayout = new QHBoxLayout(seriesPage);
    seriesList_ = new QListWidget(seriesPage);
    seriesLayout->addWidget(seriesList_, 1);
    auto *seriesForm = new QFormLayout;
    seriesLayout->addLayout(seriesForm, 2);
    seriesTitle_ = new QLineEdit(seriesPage);
    seriesColour_ = new QPushButton(seriesPage);
    penWidth_ = new QSpinBox(seriesPage);
    penWidth_->setRange(1, MaximumPenWidth);
    penStyle_ = new QComboBox(seriesPage);
    // Each pen style entry carries its style number as item data, which the pen handler reads and
    // ShowSeries looks up.
    for (const auto &[name, style] : ChartEditPenStyles())
        penStyle_->addItem(name, style);
    markers_ = new QCheckBox(QStringLiteral("Point markers"), seriesPage);
    visible_ = new QCheckBox(QStringLiteral("Visible"), seriesPage);
    seriesAxis_ = new QComboBox(seriesPage);
    seriesForm->addRow(QStringLiteral("Title:"), seriesTitle_);
    seriesForm->addRow(QStringLiteral("Colour:"), seriesColour_);
    seriesForm->addRow(QStringLiteral("Line width:"), penWidth_);
    seriesForm->addRow(QStringLiteral("Line style:"), penStyle_);
    seriesForm->addRow(markers_);
    seriesForm->addRow(visible_);
    seriesForm->addRow(QStringLiteral("Vertical axis:"), seriesAxis_);
    tabs->addTab(seriesPage, QStringLiteral("Series"));
    // A negative row comes from a list with no current row and is ignored.
    connect(seriesList_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!showing_ && row >= 0)
            SelectSeries(row);
    });
    connect(seriesTitle_, &QLineEdit::textEdited, this, [this](const QString &text) { SetSeriesTitle(text); });
    connect(seriesColour_, &QPushButton::clicked, this, [this] {
        // The colour dialog opens only when there is a series for Series() to return.
        if (!edit_.Look.Series.empty())
            if (const auto colour = PickColour(this, Series().Colour))
                SetSeriesColour(*colour);
    });
    const auto penChanged = [this] {
        if (!showing_)
            SetSeriesPen(penWidth_->value(), penStyle_->currentData().toInt());
    };
    connect(penWidth_, &QSpinBox::valueChanged, this, penChanged);
    connect(penStyle_, &QComboBox::currentIndexChanged, this, penChanged);
    connect(markers_, &QCheckBox::toggled, this, [this](bool on) {
        if (!showing_)
            SetSeriesMarkers(on);
    });
    connect(visible_, &QCheckBox::toggled, this, [this](bool on) {
        if (!showing_)
            SetSeriesVisible(on);
    });
    // The combo index is stored as the series' Axis as it stands, so combo entry k stands for
    // custom axis k.
    connect(seriesAxis_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!showing_ && index >= 0)
            SetSeriesAxis(index);
    });

    auto *axisPage = new QWidget(tabs);
    auto *axisLayout = new QHBoxLayout(axisPage);
    axisList_ = new QListWidget(axisPage);
    axisLayout->addWidget(axisList_, 1);
    auto *axisForm = new QFormLayout;
    axisLayout->addLayout(axisForm, 2);
    axisTitle_ = new QLineEdit(axisPage);
    axisColour_ = new QPushButton(axisPage);
    inverted_ = new QCheckBox(QStringLiteral("Inverted"), axisPage);
    grid_ = new QCheckBox(QStringLiteral("Gridlines"), axisPage);
    scale_ = new QPushButton(QStringLiteral("Scale..."), axisPage);
    axisForm->addRow(QStringLiteral("Title:"), axisTitle_);
    axisForm->addRow(QStringLiteral("Colour:"), axisColour_);
    axisForm->addRow(inverted_);
    axisForm->addRow(grid_);
    axisForm->addRow(scale_);
    tabs->addTab(axisPage, QStringLiteral("Axes"));
    connect(axisList_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!showing_ && row >= 0)
            SelectAxis(row);
    });
    connect(axisTitle_, &QLineEdit::textEdited, this, [this](const QString &text) { SetAxisTitle(text); });
    connect(axisColour_, &QPushButton::clicked, this, [this] {
        if (const TTemplateAxis *axis = ValueAxis())
            if (const auto colour = PickColour(this, axis->Colour))
                SetAxisColour(*colour);
    });
    connect(inverted_, &QCheckBox::toggled, this, [this](bool on) {
        if (!showing_)
            SetAxisInverted(on);
    });
    connect(grid_, &QCheckBox::toggled, this, [this](bool on) {
        if (!showing_)
            SetAxisGrid(on);
    });
    // The chart edits the scale itself, given the row index (0 for time); edit_ is reloaded
    // afterwards because the chart changed outside it.
    connect(scale_, &QPushButton::clicked, this, [this] {
        chart_.EditAxis(axis_);
        Reload();
    });

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // A Close button has the reject role; it is wired to accept because every change has already
    // been applied.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::accept);
    layout->addWidget(buttons);

    Reload();
}

// Refills every control from a fresh copy of the chart's edit state.
void TChartEditor::Reload()
{
    edit_ = chart_.EditState();
    // Keeps the selections in range. With 3 series, a series_ of 5 becomes 2, and with none it
    // becomes 0. axis_ may equal Axes.size() because row 0 is time, so with 2 value axes an axis_
    // of 4 becomes 2.
    series_ = std::clamp(series_, 0, std::max<int>(0, static_cast<int>(edit_.Look.Series.size()) - 1));
    axis_ = std::clamp(axis_, 0, static_cast<int>(edit_.Look.Axes.size()));
    // Blocking the lists stops clear and addItems from firing currentRowChanged into SelectSeries
    // and SelectAxis; seriesAxis_ is not blocked, so showing_ guards its handler.
    const QSignalBlocker blockSeries(seriesList_);
    const QSignalBlocker blockAxes(axisList_);
    showing_ = true;
    title1_->setText(edit_.TitleLine1);
    title2_->setText(edit_.TitleLine2);
    ShowColour(background_, edit_.Look.Background);
    pointsPerPage_->setValue(edit_.PointsPerPage);
    seriesList_->clear();
    seriesList_->addItems(edit_.SeriesTitles);
    seriesAxis_->clear();
    axisList_->clear();
    axisList_->addItem(QStringLiteral("Time"));
    // The axis list and the series axis combo get the same "k: title" text, with the list one row
    // lower because of the Time row.
    for (int k = 0; k < edit_.AxisTitles.size(); ++k) {
        const QString name = QString::number(k + 1) + QStringLiteral(": ") + edit_.AxisTitles[k];
        seriesAxis_->addItem(name);
        axisList_->addItem(name);
    }
    // Cleared here because ShowSeries and ShowAxis set and clear showing_ themselves.
    showing_ = false;
    ShowSeries();
    ShowAxis();
}

void TChartEditor::ShowSeries()
{
    // With no series the page is disabled, and the method returns before calling Series(), which
    // needs at least one entry; the controls keep their old text.
    const bool any = !edit_.Look.Series.empty();
    for (QWidget *w : std::initializer_list<QWidget *>{seriesTitle_, seriesColour_, penWidth_, penStyle_, markers_,
                                                        visible_, seriesAxis_})
        w->setEnabled(any);
    if (!any)
        return;
    showing_ = true;
    const TTemplateSeries &s = Series();
    {
        const QSignalBlocker block(seriesList_);
        // Blocked so that selecting the row does not re-enter SelectSeries.
        seriesList_->setCurrentRow(series_);
    }
    // value gives an empty title when SeriesTitles has no entry at series_.
    seriesTitle_->setText(edit_.SeriesTitles.value(series_));
    ShowColour(seriesColour_, s.Colour);
    penWidth_->setValue(s.PenWidth);
    // findData returns -1 for a style that is not in the combo, and max then shows the first entry
    // instead.
    penStyle_->setCurrentIndex(std::max(0, penStyle_->findData(s.PenStyle)));
    markers_->setChecked(s.Markers);
    visible_->setChecked(s.Visible);
    seriesAxis_->setCurrentIndex(s.Axis);
    showing_ = false;
}

void TChartEditor::ShowAxis()
{
    showing_ = true;
    {
        const QSignalBlocker block(axisList_);
        axisList_->setCurrentRow(axis_);
    }
    const TTemplateAxis *axis = ValueAxis();
    // Row 0 edits the time title prefix; each row from 1 edits AxisTitles[row - 1].
    axisTitle_->setText(axis_ == 0 ? edit_.TimeTitlePrefix : edit_.AxisTitles.value(axis_ - 1));
    // The time axis' grid belongs to the vertical grid button.
    axisColour_->setEnabled(axis != nullptr);
    inverted_->setEnabled(axis != nullptr);
    grid_->setEnabled(axis != nullptr);
    if (axis) {
        ShowColour(axisColour_, axis->Colour);
        inverted_->setChecked(axis->Inverted);
        grid_->setChecked(axis->Grid);
    } else {
        axisColour_->setText(QString());
        axisColour_->setStyleSheet(QString());
        inverted_->setChecked(false);
        grid_->setChecked(false);
    }
    showing_ = false;
}

// Precondition: at least one series; each caller checks Look.Series first.
TTemplateSeries &TChartEditor::Series()
{
    return edit_.Look.Series[static_cast<std::size_t>(series_)];
}

// Null for row 0 (time) and for any row past Look.Axes; otherwise row k is Axes[k - 1].
TTemplateAxis *TChartEditor::ValueAxis()
{
    if (axis_ < 1 || axis_ > static_cast<int>(edit_.Look.Axes.size()))
        return nullptr;
    return &edit_.Look.Axes[static_cast<std::size_t>(axis_ - 1)];
}

// edit_ is replaced as a whole, so references from Series() and pointers from ValueAxis must be
// taken again after this call, as ShowSeries and ShowAxis do.
void TChartEditor::Apply()
{
    chart_.ApplyEdit(edit_);
    // The chart may have limited what it took.
    edit_ = chart_.EditState();
}

void TChartEditor::SetTitleLines(const QString &line1, const QString &line2)
{
    edit_.TitleLine1 = line1;
    edit_.TitleLine2 = line2;
    Apply();
}

void TChartEditor::SetBackground(QRgb colour)
{
    edit_.Look.Background = colour;
    Apply();
    ShowColour(background_, edit_.Look.Background);
}

void TChartEditor::SetPointsPerPage(int points)
{
    edit_.PointsPerPage = points;
    Apply();
    // The spin box is set to the value the chart kept, with its signals blocked so that this does
    // not call SetPointsPerPage again.
    const QSignalBlocker block(pointsPerPage_);
    pointsPerPage_->setValue(edit_.PointsPerPage);
}

void TChartEditor::SelectSeries(int series)
{
    if (series < 0 || series >= static_cast<int>(edit_.Look.Series.size()))
        return;
    series_ = series;
    ShowSeries();
}

void TChartEditor::SetSeriesTitle(const QString &title)
{
    if (edit_.Look.Series.empty())
        return;
    edit_.SeriesTitles[series_] = title;
    Apply();
    // Only the list entry is renamed; the page is not redrawn, so the line being typed in keeps
    // its text and cursor.
    if (QListWidgetItem *item = seriesList_->item(series_))
        item->setText(title);
}

void TChartEditor::SetSeriesColour(QRgb colour)
{
    if (edit_.Look.Series.empty())
        return;
    Series().Colour = colour;
    Apply();
    // Redrawn after Apply so that the controls show what the chart kept.
    ShowSeries();
}

void TChartEditor::SetSeriesPen(int width, int style)
{
    if (edit_.Look.Series.empty())
        return;
    Series().PenWidth = width;
    Series().PenStyle = style;
    Apply();
    ShowSeries();
}

void TChartEditor::SetSeriesMarkers(bool on)
{
    if (edit_.Look.Series.empty())
        return;
    // No redraw: the check box that called this already shows the value.
    Series().Markers = on;
    Apply();
}

void TChartEditor::SetSeriesVisible(bool on)
{
    if (edit_.Look.Series.empty())
        return;
    Series().Visible = on;
    Apply();
}

void TChartEditor::SetSeriesAxis(int axis)
{
    if (edit_.Look.Series.empty())
        return;
    Series().Axis = axis;
    Apply();
    ShowSeries();
}

void TChartEditor::SelectAxis(int axis)
{
    // Accepts 0 (time) up to Axes.size(), matching the rows of the axis list.
    if (axis < 0 || axis > static_cast<int>(edit_.Look.Axes.size()))
        return;
    axis_ = axis;
    ShowAxis();
}

void TChartEditor::SetAxisTitle(const QString &title)
{
    if (axis_ == 0)
        edit_.TimeTitlePrefix = title;
    else
        edit_.AxisTitles[axis_ - 1] = title;
    Apply();
    // For example, renaming row 2 to "Depth" sets AxisTitles[1], and then list row 2 and combo
    // entry 1 both read "2: Depth".
    if (axis_ > 0) {
        const QString name = QString::number(axis_) + QStringLiteral(": ") + title;
        if (QListWidgetItem *item = axisList_->item(axis_))
            item->setText(name);
        // Blocked so that the rename cannot reach the series axis handler.
        const QSignalBlocker block(seriesAxis_);
        seriesAxis_->setItemText(axis_ - 1, name);
    }
}

void TChartEditor::SetAxisColour(QRgb colour)
{
    // Does nothing on the time row, where the colour button is disabled; the same holds for
    // Inverted and Gridlines below.
    if (TTemplateAxis *axis = ValueAxis()) {
        axis->Colour = colour;
        Apply();
        ShowAxis();
    }
}

void TChartEditor::SetAxisInverted(bool on)
{
    if (TTemplateAxis *axis = ValueAxis()) {
        axis->Inverted = on;
        Apply();
    }
}

void TChartEditor::SetAxisGrid(bool on)
{
    if (TTemplateAxis *axis = ValueAxis()) {
        axis->Grid = on;
        Apply();
    }
}

} // namespace pelagon
