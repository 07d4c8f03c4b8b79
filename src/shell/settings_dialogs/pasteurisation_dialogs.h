#pragma once

#include <QString>

#include <cstdint>

namespace pelagon {

// "Pasteurisation Definition": the limit from which units are counted, 0..99 °C.
struct TSetCovState {
    int PUST = 60;

    void Load();
    // The limit, its text and the conversion's copy.
    void Store() const;
};

// The calculator's quantities and which of them it solves for.
enum class TCalcResult : std::uint8_t { Time = 0, Temperature = 1, Units = 2 };

struct TCalcValues {
    int Time = 50;
    int Temp = 60;
    int PU = 17;
};

// A calculator field as an integer; text that is not a number reads as 1.
int ReadCalcField(const QString &text);
// Solves PU = t × 1.393^(T − 60) for the chosen quantity, truncated toward
// zero and clamped into 1..99999 as its field would.
TCalcValues Calculate(TCalcValues values, TCalcResult result);
// The unclamped value before truncation.
long double CalculateExact(const TCalcValues &values, TCalcResult result);

bool ExecutePasteurisationDefinition();
void ShowPasteurisationCalculator();

} // namespace pelagon
