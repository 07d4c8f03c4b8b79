/*
 * Accumulates pasteurisation units per sample into a TPasteurisation held by the caller and builds
 * the extra row columns, for one edition and recorder model only. PasteurisationStep must be
 * called once per sample, in time order, because the total, the seconds above the limit, the
 * crossing times and the CO2 maximum all build on earlier calls. PasteurisationTimeText reads the
 * finished record.
 */
#include "conversion/values/pasteurisation.h"

#include "conversion/values/date_time_text.h"
#include "conversion/values/decimal_value_text.h"
#include "core/state/core_state.h"

#include <cmath>

namespace pelagon {

namespace {

constexpr std::uint8_t PasteurisationEdition = 2;
constexpr TLoggerType PasteurisationType = TesselSarvoNr;

} // namespace

bool HasPasteurisationColumns()
{
    const CoreState &core = Core();
    return core.Edition == PasteurisationEdition && core.CurrentLogger.Model == PasteurisationType;
}

QString PasteurisationStep(const QString &dateText, const QString &timeText, bool emptyRow, TPasteurisation &pu,
                           long double intervalSeconds, long double pressureBar, long double temperature, int limit)
{
    if (!HasPasteurisationColumns())
        return {};
    const CoreState &core = Core();

    // A sample exactly at the limit counts as above it.
    const bool above = temperature >= limit;
    long double increment = 0;
    if (above) {
        // For example, 62 degrees over a 60 s interval adds 1.393^2 * 60 / 60 ≈ 1.94 units, while
        // one minute at 60 degrees adds exactly 1.
        increment = std::pow(1.393L, temperature - 60) * intervalSeconds / 60;
        // Each sample's interval is rounded to whole seconds before it is added, so fractions are
        // dropped per sample rather than over the total.
        pu.SecondsAbove += static_cast<std::int32_t>(std::lrintl(intervalSeconds));
    }
    pu.Total += increment;
    pu.TotalText = ValueToText(core.PUDecimals, pu.Total);
    const QChar separator = core.DataFormat.DataColumnSeparator;
    QString columns = separator + pu.TotalText;

    const bool monthFirst = core.DataFilePrefs.DateOrderPref == 1;
    // Each crossing is taken only once: rises and falls after the first pair leave both times
    // unchanged.
    if (!pu.FirstCrossingSet && above) {
        pu.FirstCrossing = ParseDateTimeText(dateText, timeText, monthFirst);
        pu.FirstCrossingSet = true;
    } else if (pu.FirstCrossingSet && !pu.LastCrossingSet && !above) {
        pu.LastCrossing = ParseDateTimeText(dateText, timeText, monthFirst);
        pu.LastCrossingSet = true;
    }

    if (core.CurrentLogger.IsTVariant())
        return columns;
    // Empty rows still add to the PU total above, but they leave the CO2 maximum untouched.
    if (emptyRow)
        return columns + separator + QStringLiteral("____");
    const long double co2 =
        std::exp(2617.25L / (temperature + 273.15L) - 10.73797L) * (pressureBar + 1.013L) * 10;
    const QString co2Text = ValueToText(core.CO2Decimals, co2);
    // MaxCo2 starts at 0, so MaxCo2Text stays empty until a positive CO2 value appears.
    if (co2 > pu.MaxCo2) {
        pu.MaxCo2 = co2;
        pu.MaxCo2Text = co2Text;
    }
    return columns + separator + co2Text;
}

QString PasteurisationTimeText(const TPasteurisation &pu)
{
    if (!pu.FirstCrossingSet || !pu.LastCrossingSet)
        return QStringLiteral("0");
    // Whole seconds first, so that a day fraction just short of a minute
    // does not lose it.
    const long long seconds = std::llround((pu.LastCrossing.value - pu.FirstCrossing.value) * 86400.0);
    return QString::number(seconds / 60);
}

} // namespace pelagon
