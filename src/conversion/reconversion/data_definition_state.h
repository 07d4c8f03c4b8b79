#pragma once

#include "platform/date_time.h"

#include <QString>

#include <cstdint>

namespace pelagon {

// The "Data Reconvert Definition " dialog without its widgets: the general
// reconversion settings as its controls show them. Load copies the
// program-wide settings in, Store copies them back on OK, Cancel undoes what
// the dialog changed while it was open.
class TDRFormState {
public:
    static constexpr std::int32_t MaxNumber = 99999999;
    static constexpr int MaxMinutes = 9999;
    static constexpr int MaxDays = 9999;

    void Load();
    // "MID def.": the start computed from the measurement image.
    void MidDefinition();
    // "Previous": the start the last OK accepted.
    void Previous();
    // The fields whose value OK can refuse.
    enum class TField { None, Minutes, Days };
    // OK's check before Store: with the time linear adjustment on, minutes
    // outside 1..1440 or days outside 1..3650 are refused with their box, and
    // the dialog stays open on the field with what was set.
    TField Refused() const;
    // OK, with the wall-clock time the start is checked against.
    void Store(TDateTime now);
    void Cancel();

    // The recorder's capacity in measurements: the model's maximum, or its
    // large-memory number from the large-memory firmware on.
    static std::int32_t RecorderCapacity();

    TDateTime StartDate{0.0}; // whole days
    int StartHour = 0;
    int StartMinute = 0;
    bool IntervalsFromMid = true;
    bool AllData = true;
    std::int32_t FromNr = 1;
    std::int32_t ToNr = 1;
    std::uint8_t CalibrationSource = 0; // 0 MID, 1 RID, 2 RBD
    bool RidValuesShown = false;
    bool RbdValuesShown = false;
    std::uint8_t OorMethod = 0; // DvOorMethod: 0 full scale, 1 RBD, 2 RID, 3 user
    QString Comment;
    QString LastTimeText;
    bool TimeLinearOn = false;
    int Minutes = 1;
    int Days = 1;
    bool SubtractMinutes = false;
    int TemperatureCorrection = 0; // 0 normal, 1 limit, 2 none
    bool TemperatureCorrectionShown = false;
    bool RemoveFutureTimestamps = true;

private:
    void ShowStart(TDateTime date, TDateTime time);

    TDateTime openedStartDate_{0.0};
    TDateTime openedStartTime_{0.0};
};

} // namespace pelagon
