#include "conversion/spikes/spike_component_state.h"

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

    bool timeRead = false;
    const qint64 count = TimeText.trimmed().toLongLong(&timeRead);
    const int unit = UnitIndex >= 0 && UnitIndex < UnitCount ? UnitIndex : 0;
    const qint64 seconds = count * (unit == 0 ? 1 : unit == 1 ? 60 : 3600);
    // A window beyond the entry's range would wrap to a different window.
    if (timeRead && std::abs(count) <= std::numeric_limits<std::int32_t>::max() &&
        seconds >= std::numeric_limits<std::int32_t>::min() && seconds <= std::numeric_limits<std::int32_t>::max())
        entry_->TimeWindow = static_cast<std::int32_t>(seconds);
    else
        entry_->Enabled = false;

    double limit = 0;
    if (ReadNumberField(LimitText, limit))
        entry_->Limit = limit;
    else
        entry_->Enabled = false;
}

void TSpikeComponentState::EditChange(TEdit edit, const QString &text)
{
    if (edit == TimeEdit) {
        TimeText = text;
        timeError_ = !text.isEmpty() && !IsWholeNumber(text);
    } else {
        LimitText = text;
        limitError_ = !text.isEmpty() && !IsRealNumber(text);
    }
}

bool TSpikeComponentState::IsWholeNumber(const QString &text)
{
    bool ok = false;
    text.trimmed().toInt(&ok);
    return ok;
}

bool TSpikeComponentState::IsRealNumber(const QString &text)
{
    double value = 0;
    return ReadNumberField(text, value);
}

} // namespace pelagon
