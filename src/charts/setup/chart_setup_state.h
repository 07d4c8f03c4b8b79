#pragma once

#include "core/results/chart_setup.h"

#include <QRgb>
#include <QString>

#include <cstdint>
#include <vector>

namespace pelagon {

struct TChartAxisSetup {
    QString Caption;
    QRgb Colour = 0;
    bool Inverted = false;
};

struct TChartSeriesSetup {
    QString Title;
    QRgb Colour = 0;
    int AxisIndex = 0;
    bool Drawn = false; // a Series line named it
};

// What a table's "##" lines tell a chart window, collected without widgets:
// the window draws from it.
class TChartSetupState : public IChartSetup {
public:
    // One entry per table column.
    explicit TChartSetupState(int columnCount);

    int AddRef() override { return 1; }
    int Release() override { return 1; }

    // Axes are listed from 0 upwards; one named beyond the end is appended
    // in its place.
    void SetAxis(int index, const QString &caption, bool inverted, QRgb colour) override;
    // A series beyond the table's columns is ignored.
    void SetSeries(int index, const QString &caption, QRgb colour, int axisIndex, const QString &columnCaption,
                   const QString &decimalsText) override;
    void SetChartTitle(const QString &line1, const QString &line2) override;
    void SetRecorder(int sequenceNumber, TLoggerType type, int serial) override;
    void SetHistogramSetting(std::uint8_t value) override;
    void SetPUSettings(const QString &referenceTemperature, const QString &puResult, const QString &time,
                       const QString &extra) override;

    std::vector<TChartAxisSetup> Axes;
    std::vector<TChartSeriesSetup> Series;
    std::vector<QString> ColumnCaptions;
    std::vector<std::uint8_t> Decimals;
    QString TitleLine1;
    QString TitleLine2;
    int RecorderType = 0;
    std::uint8_t HistogramSetting = 0;
    // The pasteurisation annotation: four lines, shown once a PU line came.
    QString PUText;
    bool PUActive = false;
};

// The decimals of a Series line: the number written, 2 when it is none.
// Shown with 0 to 5 decimals (DecimalFormat clamps).
std::uint8_t DecimalsOfText(const QString &text);

} // namespace pelagon
