/*
 * Prints the chart through a preview dialog. It reads the chart's look (background, margins,
 * fonts, value axes, series pens) into a template and applies one back. It carries the results of
 * the chart editor, axis dialog, series list and templates dialog into the plot and table. Value
 * axis k always pairs with scaling_[k + 1], because scaling_[0] belongs to the time axis. Changes
 * that touch ranges or visibility follow the same order: RescaleAutomaticEnds, statisticsFor_ set
 * to -2, UpdateStatistics, then replot. The histogram dialog is built once and refilled from the
 * visible rows before each showing.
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
#include "platform/format_float.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace pelagon {

// Printing, the chart's look and the dialogs that edit it, and the window's
// settings as saved.

void TDataChart::Print()
{
    QPrinter printer;
    printer.setPageOrientation(QPageLayout::Landscape);
    // At the resolution the plot is recorded at, it goes out as vectors.
    printer.setResolution(PlotRecordingResolution());
    QPrintPreviewDialog preview(&printer, this);
    // The preview emits paintRequested whenever it needs its pages, so each time the whole chart
    // is drawn again onto the printer it hands over.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter *target) { PrintOn(*target); });
    preview.exec();
}

void TDataChart::PrintOn(QPrinter &printer)
{
    QPainter painter(&printer);
    // A painter on a printer starts at the corner of the printable area,
    // which the device's size spans; the area's place on the paper would
    // shift the chart by the margins and cut off its bottom and right.
    PaintPage(painter, QRectF(0, 0, printer.width(), printer.height()));
}

void TDataChart::PaintPage(QPainter &painter, const QRectF &page)
{
    // The plot as it stands on the screen, across the page's width.
    const int width = std::max(plot_->width(), 1);
    // Both sizes are kept at least 1, so a plot that has no size yet cannot make the scale below
    // divide by zero.
    const int height = std::max(plot_->height(), 1);
    // A single factor keeps the aspect. For example, an 800×400 plot on a 8000×6000 page gives
    // min(10, 15) = 10, so the chart is drawn 8000×4000 from the page's top-left corner.
    const double scale = std::min(page.width() / width, page.height() / height);
    DrawPlot(painter, *plot_, width, height, QRectF(page.topLeft(), QSizeF(width * scale, height * scale)));
}

// Built on first use and parented to the chart, so Qt deletes it along with the chart. Later calls
// reuse the same dialog.
THistogramDialog1 &TDataChart::HistogramDialog()
{
    if (!histogramDialog_)
        histogramDialog_ = new THistogramDialog1(this);
    return *histogramDialog_;
}

void TDataChart::PrepareHistogram()
{
    std::vector<THistogramSeries> series;
    // One entry per plotted series in plot order, hidden ones included, so index i here is series
    // i of the chart and radio button i in the dialog.
    for (const TSeriesPlottable *plottable : series_)
        series.push_back({plottable->name(), plottable->pen().color().rgb(), plottable->Column(), plottable->visible()});
    // Only the rows VisibleRows reports are handed over, so the statistics cover what the chart
    // currently spans.
    HistogramDialog().Prepare(data_->OutputFileName(), *data_, std::move(series), VisibleRows(),
                              setup_.HistogramSetting, setup_.Decimals);
}

void TDataChart::ShowHistogram()
{
    PrepareHistogram();
    HistogramDialog().exec();
}

// Mirrors ApplyLook. An axis end is recorded only when it is not automatic, and the optional stays
// empty otherwise, so applying the template later lets that end scale itself again.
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
        // Offset by one because scaling_[0] is the time axis, as AxisSettingsOf shows for axis 0.
        const TAxisScaling &scaling = scaling_[k + 1];
        TTemplateAxis a;
        a.Colour = axis->basePen().color().rgb();
        a.Inverted = axis->rangeReversed();
        a.Grid = axis->grid()->visible();
        if (!scaling.MinimumAutomatic())
            a.Minimum = axis->range().lower;
        if (!scaling.MaximumAutomatic())
            a.Maximum = axis->range().upper;
        // Format letters followed by the precision. For example, format "gb" with precision 2 is
        // stored as "gb2", which ApplyLook splits back at the first digit.
        a.LabelFormat = axis->numberFormat() + QString::number(axis->numberPrecision());
        look.Axes.push_back(a);
    }
    for (const TSeriesPlottable *series : series_) {
        TTemplateSeries s;
        s.Colour = series->pen().color().rgb();
        // The pen width is truncated to whole pixels, so a width of 1.5 is stored as 1.
        s.PenWidth = static_cast<int>(series->pen().widthF());
        s.PenStyle = static_cast<int>(series->pen().style());
        s.Visible = series->visible();
        s.Markers = series->ShowPoints();
        const auto axis = std::find(valueAxes_.begin(), valueAxes_.end(), series->valueAxis());
        // A series whose axis is not one of the value axes is recorded as axis 0.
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
    // One QFont is reused for both fonts. An empty or unparsable string leaves the current font in
    // place.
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
        // A text with no letters or no digits is skipped, and the axis keeps its format. The
        // precision is clamped to 0..17.
        if (digits > 0 && digits < a.LabelFormat.size()) {
            axis->setNumberFormat(a.LabelFormat.left(digits));
            axis->setNumberPrecision(std::clamp(a.LabelFormat.mid(digits).toInt(), 0, 17));
        }
        // An end the template leaves open scales itself here too.
        TAxisScaling &scaling = scaling_[k + 1];
        // The order is {Automatic, minimum automatic, maximum automatic}. With only Maximum set
        // this gives {false, true, false}.
        scaling = {!a.Minimum && !a.Maximum, !a.Minimum, !a.Maximum};
        const QCPRange range = axis->range();
        // An open end keeps the current bound for now, and RescaleAutomaticEnds below moves it.
        axis->setRange(a.Minimum.value_or(range.lower), a.Maximum.value_or(range.upper));
    }
    for (std::size_t j = 0; j < std::min(look.Series.size(), series_.size()); ++j) {
        const TTemplateSeries &s = look.Series[j];
        TSeriesPlottable *series = series_[j];
        series->setPen(QPen(QColor::fromRgb(s.Colour), s.PenWidth, static_cast<Qt::PenStyle>(s.PenStyle)));
        series->setVisible(s.Visible);
        series->SetShowPoints(s.Markers);
        // A negative axis index falls back to the first value axis. An index past the last axis
        // leaves the series on its current axis.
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
    // LimitChartEdit receives the number of value axes and runs before anything in the edit is
    // used.
    LimitChartEdit(edit, static_cast<int>(valueAxes_.size()));
    setup_.TitleLine1 = edit.TitleLine1;
    setup_.TitleLine2 = edit.TitleLine2;
    // The second line and its newline appear only when the second line is not empty.
    title_->setText(setup_.TitleLine2.isEmpty() ? setup_.TitleLine1
                                                : setup_.TitleLine1 + u'\n' + setup_.TitleLine2);
    timeTitlePrefix_ = edit.TimeTitlePrefix;
    for (std::size_t j = 0; j < series_.size() && j < static_cast<std::size_t>(edit.SeriesTitles.size()); ++j)
        series_[j]->setName(edit.SeriesTitles[static_cast<qsizetype>(j)]);
    for (std::size_t k = 0; k < valueAxes_.size() && k < static_cast<std::size_t>(edit.AxisTitles.size()); ++k)
        valueAxes_[k]->setLabel(edit.AxisTitles[static_cast<qsizetype>(k)]);
    UpdateTimeAxis();
    // Compared before SetPointsPerPage, because afterwards the old value is gone. Only a real
    // change undoes the zoom and redraws the page.
    const bool newPages = edit.PointsPerPage != pages_.PointsPerPage();
    pages_.SetPointsPerPage(edit.PointsPerPage);
    // ApplyLook runs after UpdateTimeAxis and before paging, so ShowPage works on the final look.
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
    // While paged these four record actions are disabled, and re-enabled once paging is off.
    for (const char *name : {"FirstRecord", "PriorRecord", "NextRecord", "LastRecord"})
        Action(QString::fromLatin1(name))->setEnabled(!paged);
    cursorActive_ = !paged;
    // The cursor line shows only when the cursor is active and a row is chosen (cursorRow_ >= 0).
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
    // The dialog works on a copy of the prefix, which is then applied through SetTimeTitlePrefix
    // to update the time axis and replot.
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
    // Each toggle in the list applies at once, before the form is accepted, and cancelling does
    // not undo it. The table's columns change only on Accept.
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
    // Visibility is taken from the series after the form's live toggles. ShownTableColumns maps
    // it, and the flag, to one show or hide decision per value column.
    const std::vector<bool> shown = ShownTableColumns(visible, onlyActiveColumns);
    for (std::size_t i = 0; i < shown.size(); ++i)
        table_->setColumnHidden(TDataTableModel::FirstValueColumn + static_cast<int>(i), !shown[i]);
    // The saved table state is set again after columns are hidden or shown.
    SetTableState(tableState_);
    plot_->replot();
}

// Axis 0 is the time axis, and its title is the time title prefix. Axis n ≥ 1 is valueAxes_[n -
// 1].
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
    // A fully automatic axis makes both ends automatic, whatever the two end flags say.
    scaling = {settings.Automatic, settings.Automatic || settings.AutoMinimum,
               settings.Automatic || settings.AutoMaximum};
    const QCPRange range = target->range();
    // For example, with a fixed minimum of 0 and an automatic maximum, the range becomes (0,
    // current upper) until RescaleAutomaticEnds recomputes the upper end.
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
    // The proposed folder is created before the dialog opens, even if the user then cancels.
    QDir().mkpath(proposal.Folder);
    const QString target = QFileDialog::getSaveFileName(this, QStringLiteral("Save Window Data"), proposal.FileName);
    if (target.isEmpty())
        return;
    TPointRange rows = VisibleRows();
    try {
        // Only EKelvaraError is caught and shown in a message box. Any other exception leaves this
        // method.
        WriteWindowData(tableFile, target, rows, Now(), DefaultFormatSettings());
    } catch (const EKelvaraError &error) {
        ShowLoggedFailure(error.Message(), QString(), MB_OK | MB_ICONSTOP);
    }
}

} // namespace pelagon
