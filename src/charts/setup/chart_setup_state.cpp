/*
 * Implements IChartSetup by recording each setter call into plain public fields, which the chart
 * window reads afterwards. Series, ColumnCaptions and Decimals are sized once from the column
 * count and never resized. Axes grows as axis indexes arrive. AddRef and Release return 1 and keep
 * no count.
 */
#include "charts/setup/chart_setup_state.h"

#include <algorithm>
#include <cstddef>

namespace pelagon {

// A negative column count gives empty vectors, and every decimals entry starts at 0.
TChartSetupState::TChartSetupState(int columnCount)
    : Series(static_cast<std::size_t>(std::max(columnCount, 0))),
      ColumnCaptions(static_cast<std::size_t>(std::max(columnCount, 0))),
      Decimals(static_cast<std::size_t>(std::max(columnCount, 0)), 0)
{
}

void TChartSetupState::SetAxis(int index, const QString &caption, bool inverted, QRgb colour)
{
    // Indexes above 64 are dropped, so at most 65 axes exist.
    if (index < 0 || index > 64)
        return;
    // Gaps are filled with default axes: SetAxis(3, …) on an empty list leaves 4 entries, of which
    // 0 to 2 are defaults.
    if (index >= static_cast<int>(Axes.size()))
        Axes.resize(static_cast<std::size_t>(index) + 1);
    Axes[static_cast<std::size_t>(index)] = {caption, colour, inverted};
}

void TChartSetupState::SetSeries(int index, const QString &caption, QRgb colour, int axisIndex,
                                 const QString &columnCaption, const QString &decimalsText)
{
    if (index < 0 || index >= static_cast<int>(Series.size()))
        return;
    const auto i = static_cast<std::size_t>(index);
    Series[i] = {caption, colour, axisIndex, true};
    ColumnCaptions[i] = columnCaption;
    Decimals[i] = DecimalsOfText(decimalsText);
}

void TChartSetupState::SetChartTitle(const QString &line1, const QString &line2)
{
    TitleLine1 = line1;
    TitleLine2 = line2;
}

// The sequence number and serial are not kept.
void TChartSetupState::SetRecorder(int, TLoggerType type, int)
{
    RecorderType = static_cast<int>(type);
}

void TChartSetupState::SetHistogramSetting(std::uint8_t value)
{
    HistogramSetting = value;
}

void TChartSetupState::SetPUSettings(const QString &referenceTemperature, const QString &puResult,
                                     const QString &time, const QString &extra)
{
    // The three labelled lines are joined with '\r', and extra follows as given.
    PUText = QStringLiteral("Reference temperature  (°C): ") + referenceTemperature + u'\r' +
             QStringLiteral("Pasteurisation results (PU): ") + puResult + u'\r' +
             QStringLiteral("Pasteurisation time   (min): ") + time + u'\r' + extra;
    PUActive = true;
}

std::uint8_t DecimalsOfText(const QString &text)
{
    bool ok = false;
    // Text is trimmed first, so " 3 " gives 3. Empty or non-numeric text gives 2, "-1" gives 0 and
    // "300" gives 255.
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        return 2;
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

} // namespace pelagon
