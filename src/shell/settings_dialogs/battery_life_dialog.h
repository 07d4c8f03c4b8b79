#pragma once

#include "core/model/logger_type.h"
#include "platform/date_time.h"
#include "platform/register_image.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace pelagon {

// Round half to even, as the battery figures are rounded.
long double RoundHalfEven(long double value);

// The date the recorder keeps in registers 12 (day), 13 (month) and 14 (year
// from 2000); values out of range count as 1, 1 and 2000.
TDateTime RecorderBatteryDate(const RegisterImage &rid);

// The figures of "Set Battery Life". They keep their last values between
// uses of the dialog, as the labels do.
struct TBatteryLifeCalc {
    double SleepWeeks = 0;
    double SleepEnergy = 0;
    double SleepPerWeek = 0;
    std::int32_t SleepUsedPercent = 0;
    double PerWeek = 0;
    std::uint16_t UsedPercent = 0;
    std::uint16_t LeftPercent = 0;
    std::uint16_t NewFraction = 0;
    double Capacity = 0;
    // The labels show "xxx" until their figures are calculated.
    bool PerWeekShown = false;
    bool LeftShown = false;

    // Sleeping since the recorder's date until now.
    void Sleep(TLoggerType type, TDateTime recorderDate, TDateTime now);
    // Measuring weeks with the defined sequence's weekly usage.
    void Recalculate(TLoggerType type, int weeks, long double weeklyUsage);
};

// The fraction of the battery (65535 full) for a percentage left.
std::uint16_t FractionFromPercent(int percent);

// The dialog's state: the direct percentage or the calculated one.
struct TBatteryLifeState {
    bool Direct = true;
    int UserPercent = 0; // 0..100
    int Weeks = 0;       // 0..200
    TBatteryLifeCalc Calc;
    // The form is made once: the percentage starts from the last estimate
    // only the first time.
    bool Created = false;

    // OK is refused (the dialog stays open) with the calculated method before
    // anything was calculated or with no weeks.
    bool CanClose() const;
    std::uint16_t Fraction() const;
};

// The dialog's lasting state: the form is made once, so the last values show
// again next time.
TBatteryLifeState &BatteryLifeState();

// Prepares, shows and on OK gives the fraction left; true on OK.
bool ExecuteBatteryLifeForm(std::uint16_t &fraction);

// "Calculate NMS": defines a sequence and reports; true when one was defined.
// Replaceable (tests).
void SetBatteryNmsDefiner(std::function<bool()> definer);
bool DefineBatteryNms();

// The battery registers of a sleep write: the fraction's high byte into 17,
// its low byte into 16, the state register 45 to 1.
void PutBatteryFraction(RegisterImage &image, std::uint16_t fraction);

} // namespace pelagon
