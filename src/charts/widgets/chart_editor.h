#pragma once

#include "charts/editor/chart_edit.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace pelagon {

class TDataChart;

// "Edit chart": the look of a chart window and its texts, each change
// shown in the chart at once; "Close" ends it. The scale of an axis goes
// through the axis settings dialog.
class TChartEditor : public QDialog {
    Q_OBJECT

public:
    explicit TChartEditor(TDataChart &chart, QWidget *parent = nullptr);

    const TChartEdit &Edit() const { return edit_; }
    // What the controls do, callable from tests.
    void SetTitleLines(const QString &line1, const QString &line2);
    void SetBackground(QRgb colour);
    // 0: every point at once; above 0 the chart shows pages of that many.
    void SetPointsPerPage(int points);
    void SelectSeries(int series);
    void SetSeriesTitle(const QString &title);
    void SetSeriesColour(QRgb colour);
    void SetSeriesPen(int width, int style);
    void SetSeriesMarkers(bool on);
    void SetSeriesVisible(bool on);
    void SetSeriesAxis(int axis);
    // Axis 0 is the time axis (its title is the time title's prefix), the
    // value axes follow.
    void SelectAxis(int axis);
    void SetAxisTitle(const QString &title);
    void SetAxisColour(QRgb colour);
    void SetAxisInverted(bool on);
    void SetAxisGrid(bool on);

private:
    void Apply();
    void Reload();
    void ShowSeries();
    void ShowAxis();
    TTemplateSeries &Series();
    TTemplateAxis *ValueAxis();

    TDataChart &chart_;
    TChartEdit edit_;
    int series_ = 0;
    int axis_ = 0;
    bool showing_ = false;

    QLineEdit *title1_ = nullptr;
    QLineEdit *title2_ = nullptr;
    QPushButton *background_ = nullptr;
    QSpinBox *pointsPerPage_ = nullptr;
    QListWidget *seriesList_ = nullptr;
    QLineEdit *seriesTitle_ = nullptr;
    QPushButton *seriesColour_ = nullptr;
    QSpinBox *penWidth_ = nullptr;
    QComboBox *penStyle_ = nullptr;
    QCheckBox *markers_ = nullptr;
    QCheckBox *visible_ = nullptr;
    QComboBox *seriesAxis_ = nullptr;
    QListWidget *axisList_ = nullptr;
    QLineEdit *axisTitle_ = nullptr;
    QPushButton *axisColour_ = nullptr;
    QCheckBox *inverted_ = nullptr;
    QCheckBox *grid_ = nullptr;
    QPushButton *scale_ = nullptr;
};

} // namespace pelagon
