/*
 * Computes the battery figures behind "Set Battery Life". It reads the recorder's date from the
 * register image and derives the sleep figures from the whole days since then and the type's
 * hourly draw. It then combines those with a number of measuring weeks and a weekly usage to get
 * the percentage left, and converts a percentage into the 16-bit fraction that is written into the
 * battery registers. Sleep must run before Recalculate, because Recalculate reads SleepWeeks,
 * SleepPerWeek and SleepUsedPercent. Defining the sequence goes through a definer that tests can
 * replace.
 */
#include "shell/settings_dialogs/battery_life_dialog.h"

#include "core/model/model_table.h"
#include "core/model/type_tables.h"
#include "sequences/dialogs/nms_framework.h"

#include <algorithm>
#include <cfenv>
#include <cmath>

namespace pelagon {

namespace {

// An empty definer means DefineBatteryNms falls back to DefineNmsAndReport.
std::function<bool()> &NmsDefiner()
{
    static std::function<bool()> definer;
    return definer;
}

} // namespace

long double RoundHalfEven(long double value)
{
    // The caller's rounding mode is saved and restored, so the change stays local. Under
    // FE_TONEAREST nearbyint sends ties to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    const int mode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const long double rounded = std::nearbyint(value);
    std::fesetround(mode);
    return rounded;
}

TDateTime RecorderBatteryDate(const RegisterImage &rid)
{
    const auto reg = [&rid](RegisterImage::Register n) { return n <= RegisterImage::Register(rid.size()) ? rid[n] : 0; };
    int day = reg(12);
    int month = reg(13);
    int year = reg(14);
    // A day, month or year out of range falls back to 1, 1 and 0, so the date always lies in
    // 2000..2099.
    if (day < 1 || day > 31)
        day = 1;
    if (month < 1 || month > 12)
        month = 1;
    if (year >= 100)
        year = 0;
    TDateTime date;
    // A day past the month's end (31 April) would not encode: the first then.
    if (!TryEncodeDate(2000 + year, month, day, date))
        date = EncodeDate(2000 + year, month, 1);
    return date;
}

void TBatteryLifeCalc::Sleep(TLoggerType type, TDateTime recorderDate, TDateTime now)
{
    const TRec &row = RecorderTypes[type];
    // TDateTime values count days, so the difference is the elapsed days, rounded half to even
    // (10.5 gives 10). A recorder date in the future counts as 0 days.
    const double days = now > recorderDate ? double(RoundHalfEven(now.value - recorderDate.value)) : 0.0;
    SleepWeeks = days / 7;
    // Battery1 and Battery2 are added as the hourly draw; a week is 168 hours.
    const double perHour = double(row.Battery1) + double(row.Battery2);
    SleepEnergy = perHour * days * 24;
    SleepPerWeek = perHour * 168;
    Capacity = row.BatteryCapacity;
    // With a capacity of 1000 and a sleep energy of 250 the result is 25%. A zero capacity gives 0
    // and so avoids dividing by zero.
    SleepUsedPercent = Capacity > 0 ? std::int32_t(RoundHalfEven(100.0L * SleepEnergy / Capacity)) : 0;
}

void TBatteryLifeCalc::Recalculate(TLoggerType type, int weeks, long double weeklyUsage)
{
    Capacity = RecorderTypes[type].BatteryCapacity;
    PerWeek = Capacity > 0 ? double(weeklyUsage / Capacity) : 0;
    PerWeekShown = true;
    long double used = 0;
    // When the measuring weeks exceed the sleep weeks, only the measuring use counts: with 2 weeks
    // at PerWeek 0.05 that is 10%. Otherwise the sleep used is kept, the measuring use is added,
    // and what sleeping would have drawn over those weeks is taken off.
    if (weeks > SleepWeeks)
        used = RoundHalfEven(100.0L * weeks * PerWeek);
    else
        used = RoundHalfEven(100.0L * weeks * PerWeek + SleepUsedPercent -
                             100.0L * weeks * SleepPerWeek / (Capacity > 0 ? Capacity : 1));
    // The clamp keeps UsedPercent within 0..100, so LeftPercent cannot wrap around below zero.
    UsedPercent = std::uint16_t(std::clamp<long double>(used, 0, 100));
    LeftPercent = std::uint16_t(100 - UsedPercent);
    NewFraction = FractionFromPercent(LeftPercent);
    LeftShown = true;
}

std::uint16_t FractionFromPercent(int percent)
{
    // Out-of-range percentages are clamped first. 50% gives 32767.5, which rounds half to even to
    // 32768, and 100% gives 65535.
    return std::uint16_t(RoundHalfEven(65535.0L * std::clamp(percent, 0, 100) / 100));
}

bool TBatteryLifeState::CanClose() const
{
    // The direct method can always close; the calculated method needs both a result and a non-zero
    // week count.
    return Direct || (Calc.LeftShown && Weeks != 0);
}

std::uint16_t TBatteryLifeState::Fraction() const
{
    return Direct ? FractionFromPercent(UserPercent) : Calc.NewFraction;
}

void SetBatteryNmsDefiner(std::function<bool()> definer)
{
    NmsDefiner() = std::move(definer);
}

bool DefineBatteryNms()
{
    // A replaced definer takes precedence; otherwise the default definition runs with mode -1.
    if (NmsDefiner())
        return NmsDefiner()();
    return DefineNmsAndReport(-1, true);
}

void PutBatteryFraction(RegisterImage &image, std::uint16_t fraction)
{
    // The fraction is unsigned: a full battery (65535) is 0xFF in both bytes.
    image[17] = std::uint8_t(fraction >> 8);
    // Register 16 takes the low byte and register 17 the high byte. The image must have at least
    // 46 registers, because register 45 is also written.
    image[16] = std::uint8_t(fraction & 0xFF);
    image[45] = 1;
}

} // namespace pelagon
