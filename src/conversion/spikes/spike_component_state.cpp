/*
 * Holds the single-spike group box's values apart from its widgets. SetSpikeRecord binds an entry
 * and loads its values through EditChange, which keeps each edit's text and error flag. Refused
 * lets OK stop on an invalid edit with a message, and StoreSettings writes the values back. The
 * time text is counted in the unit that UnitIndex picks and is turned into seconds only when read.
 */
#include "conversion/spikes/spike_component_state.h"

#include "core/services/message_box.h"
#include "platform/format_float.h"
#include "platform/number_field.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace pelagon {

void TSpikeComponentState::SetSpikeRecord(TSpikeRecord *entry)
{
    entry_ = entry;
    if (!entry)
        return;
    UseCorrection = entry->Enabled;
    SlopeCorrection = entry->SlopeCorrection;
    // The entry holds its window in seconds, so the list is reset to seconds to match the loaded
    // number.
    UnitIndex = 0;
    EditChange(TimeEdit, QString::number(entry->TimeWindow));
    EditChange(LimitEdit, FloatToStr(entry->Limit));
}

void TSpikeComponentState::StoreSettings()
{
    if (!entry_)
        return;
    entry_->Enabled = UseCorrection;
    entry_->SlopeCorrection = SlopeCorrection;

    // A window or limit that does not read keeps the entry's old value and switches the entry off.
    std::int32_t seconds = 0;
    if (ReadWindow(seconds))
        entry_->TimeWindow = seconds;
    else
        entry_->Enabled = false;

    double limit = 0;
    if (ReadNumberField(LimitText, limit))
        entry_->Limit = limit;
    else
        entry_->Enabled = false;
}

bool TSpikeComponentState::Refused(TEdit &edit) const
{
    // With the correction off nothing is refused, since storing would leave it off anyway.
    if (!entry_ || !UseCorrection)
        return false;
    std::int32_t seconds = 0;
    double limit = 0;
    // The time edit is checked first, so when both edits are invalid the caller is sent to the
    // time edit.
    if (!ReadWindow(seconds))
        edit = TimeEdit;
    else if (!ReadNumberField(LimitText, limit))
        edit = LimitEdit;
    else
        return false;
    ShowKelvaraMessage(edit == TimeEdit ? QStringLiteral("Single spike correction: the Time is not a valid whole number")
                                        : QStringLiteral("Single spike correction: the Limit is not a valid number"),
                       QStringLiteral("Single spike correction"), MB_OK | MB_ICONERROR);
    return true;
}

bool TSpikeComponentState::ReadWindow(std::int32_t &seconds) const
{
    bool read = false;
    const qint64 count = TimeText.trimmed().toLongLong(&read);
    // An index outside the list counts as seconds.
    const int unit = UnitIndex >= 0 && UnitIndex < UnitCount ? UnitIndex : 0;
    // For example, count 2 with unit 2 gives 7200 s. Because the count passes the int32 test
    // below, this product stays within qint64.
    const qint64 window = count * (unit == 0 ? 1 : unit == 1 ? 60 : 3600);
    // A window beyond the entry's range would wrap to a different window.
    if (!read || std::abs(count) > std::numeric_limits<std::int32_t>::max() ||
        window < std::numeric_limits<std::int32_t>::min() || window > std::numeric_limits<std::int32_t>::max())
        return false;
    seconds = static_cast<std::int32_t>(window);
    return true;
}

void TSpikeComponentState::EditChange(TEdit edit, const QString &text)
{
    if (edit == TimeEdit) {
        TimeText = text;
        // An empty text raises no flag, yet ReadWindow still rejects it when the entry is stored.
        timeError_ = !text.isEmpty() && !IsWholeNumber(text);
    } else {
        LimitText = text;
        limitError_ = !text.isEmpty() && !IsRealNumber(text);
    }
}

bool TSpikeComponentState::IsWholeNumber(const QString &text)
{
    bool ok = false;
    // Blanks around the number are allowed; the number must fit an int.
    text.trimmed().toInt(&ok);
    return ok;
}

bool TSpikeComponentState::IsRealNumber(const QString &text)
{
    double value = 0;
    // Uses the same reader as StoreSettings and Refused, so a flag-free limit stores.
    return ReadNumberField(text, value);
}

} // namespace pelagon
