/*
 * Supplies the state of the pasteurisation limit dialog and the arithmetic of the pasteurisation
 * calculator. Load and Store move the limit between the shell state and the dialog, and Calculate
 * solves the unit formula through CalculateExact, then turns the result into a field value.
 */
#include "shell/settings_dialogs/pasteurisation_dialogs.h"

#include "conversion/state/conversion_state.h"
#include "shell/shell_state.h"

#include <algorithm>
#include <cmath>

namespace pelagon {

namespace {

constexpr long double UnitBase = 1.393L;
constexpr long double ReferenceTemperature = 60.0L;
// The spin range of the calculator fields, which is also the range Calculate clamps into.
constexpr int FieldMin = 1;
constexpr int FieldMax = 99999;

} // namespace

void TSetCovState::Load()
{
    PUST = std::clamp<int>(Shell().PasteurisationLimit, 0, 99);
}

void TSetCovState::Store() const
{
    ShellState &shell = Shell();
    shell.PasteurisationLimit = std::uint16_t(PUST);
    shell.PasteurisationLimitText = QString::number(PUST);
    Conversion().PasteurisationLimit = shell.PasteurisationLimit;
}

int ReadCalcField(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::clamp(value, FieldMin, FieldMax) : 1;
}

long double CalculateExact(const TCalcValues &v, TCalcResult result)
{
    switch (result) {
    case TCalcResult::Time:
        return v.PU / std::pow(UnitBase, (long double)(v.Temp) - ReferenceTemperature);
    case TCalcResult::Temperature:
        // Solved through logarithms: T = (log10 PU − log10 t) / log10 1.393 + 60; for PU 17 and t
        // 50 this gives about 56.7, stored as 56.
        return (std::log10((long double)(v.PU)) - std::log10((long double)(v.Time))) / std::log10(UnitBase) +
               ReferenceTemperature;
    case TCalcResult::Units:
        return v.Time * std::pow(UnitBase, (long double)(v.Temp) - ReferenceTemperature);
    }
    return 0;
}

TCalcValues Calculate(TCalcValues values, TCalcResult result)
{
    const long double exact = CalculateExact(values, result);
    // Far outside the field's range the integer would overflow: clamp first.
    const long double bounded = std::clamp(std::trunc(exact), (long double)(FieldMin), (long double)(FieldMax));
    const int field = std::isnan(exact) ? FieldMin : int(bounded);
    switch (result) {
    case TCalcResult::Time:
        values.Time = field;
        break;
    case TCalcResult::Temperature:
        values.Temp = field;
        break;
    case TCalcResult::Units:
        values.PU = field;
        break;
    }
    return values;
}

} // namespace pelagon
