#pragma once

#include "conversion/spikes/spike_table.h"

#include <QString>

#include <cstdint>

namespace pelagon {

// What the single-spike group box of a reconversion dialog shows and edits,
// kept apart from the widgets so that it is tested headless. It points at
// one entry of the spike table while a dialog shows it; values reach the
// entry only through StoreSettings.
class TSpikeComponentState {
public:
    enum TEdit { TimeEdit, LimitEdit };
    // The time units of the list: 60^index seconds.
    static constexpr int UnitCount = 3;

    // nullptr hides the component; an entry shows its values, the window in
    // seconds.
    void SetSpikeRecord(TSpikeRecord *entry);
    // The shown values into the bound entry; an edit that does not hold a
    // valid number switches the entry off instead of storing.
    void StoreSettings();
    // OK's check before StoreSettings: with the correction on, an edit that
    // holds no valid number (or a window the entry cannot hold) is refused
    // with its box, so that the dialog stays open on it rather than switching
    // the correction off behind the user's back. False when none is.
    bool Refused(TEdit &edit) const;
    // Sets the edit's text and its error flag: an empty text or a valid
    // number is no error.
    void EditChange(TEdit edit, const QString &text);

    static bool IsWholeNumber(const QString &text);
    static bool IsRealNumber(const QString &text);

    TSpikeRecord *Entry() const { return entry_; }
    bool Visible() const { return entry_ != nullptr; }
    bool HasError(TEdit edit) const { return edit == TimeEdit ? timeError_ : limitError_; }

    bool UseCorrection = false;
    bool SlopeCorrection = false;
    QString TimeText;
    QString LimitText;
    int UnitIndex = 0; // 0 "sec", 1 "min", 2 "hour"

private:
    // The window in seconds; false when the time edit holds no whole number
    // or one the entry cannot hold.
    bool ReadWindow(std::int32_t &seconds) const;

    TSpikeRecord *entry_ = nullptr;
    bool timeError_ = false;
    bool limitError_ = false;
};

} // namespace pelagon
