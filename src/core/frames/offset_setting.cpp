/*
 * Moves an offset setting between its stored form (a signed value in the unit) and the frame's
 * controls (a magnitude in thousandths plus an add/subtract choice). The same setting is also read
 * from and written to the ini section under a short and a long key prefix. SetSettings and
 * GetSettings form a pair: a value with more than three decimals, or one beyond the range, comes
 * back rounded or clamped.
 */
#include "core/frames/offset_setting.h"

#include "platform/ini_file.h"

#include <algorithm>
#include <cmath>

namespace pelagon {

namespace {

const QString Section = QStringLiteral("Measurments");

} // namespace

void TOffsetFrameState::SetSettings(const TOffsetRecord &setting, bool showStartPoint)
{
    ShowStartPoint = showStartPoint;
    // A stored start point of 0 or below shows as 1, and one above 999999 shows as 999999.
    StartPoint = std::clamp<std::int32_t>(setting.FromPoint, MinStartPoint, MaxStartPoint);
    OffsetOn = setting.On;
    // A value of -0.25 becomes 250 thousandths; 150.0 would give 150000, which is clamped to
    // 99999.
    const double thousandths = std::nearbyint(std::fabs(setting.Value) * 1000.0);
    Value = int(std::clamp(thousandths, 0.0, double(MaxValue)));
    // A negative stored value is shown as "Add the value", and GetSettings turns it back into a
    // negative number.
    AddValue = setting.Value < 0;
    AtRetrieve = setting.AtRetrieve;
}

TOffsetRecord TOffsetFrameState::GetSettings() const
{
    TOffsetRecord setting;
    setting.Value = Value / 1000.0;
    if (AddValue)
        setting.Value = -setting.Value;
    setting.On = OffsetOn;
    // A setting that is off is never marked for the next retrieval, whatever the checkbox holds.
    setting.AtRetrieve = OffsetOn && AtRetrieve;
    setting.FromPoint = StartPoint;
    return setting;
}

TOffsetRecord ReadOffsetSettings(const IniFile &ini, const QString &prefix, bool withStartPoint,
                                 const QString &longPrefix, QStringList *refused)
{
    TOffsetRecord setting;
    setting.On = ini.ReadBool(Section, prefix + QStringLiteral("AdjustOffsetOn"), false);
    QString refusal;
    // The offset value uses the long prefix, while the flags and the start point use the short
    // one.
    setting.Value = ini.ReadFloat(Section, longPrefix + QStringLiteral("Adjust"), 0, &refusal);
    if (!refusal.isEmpty() && refused)
        refused->append(refusal);
    setting.AtRetrieve = ini.ReadBool(Section, prefix + QStringLiteral("AdjusAtRetrieve"), false);
    // Without a start point, FromPoint keeps the record's default of 1.
    if (withStartPoint)
        setting.FromPoint = ini.ReadInteger(Section, prefix + QStringLiteral("OffsetFromPoint"), 1);
    return setting;
}

void WriteOffsetSettings(const TOffsetRecord &setting, IniFile &ini, const QString &prefix, bool withStartPoint,
                         const QString &longPrefix)
{
    ini.WriteBool(Section, prefix + QStringLiteral("AdjustOffsetOn"), setting.On);
    ini.WriteFloat(Section, longPrefix + QStringLiteral("Adjust"), setting.Value);
    ini.WriteBool(Section, prefix + QStringLiteral("AdjusAtRetrieve"), setting.AtRetrieve);
    if (withStartPoint)
        ini.WriteInteger(Section, prefix + QStringLiteral("OffsetFromPoint"), setting.FromPoint);
}

} // namespace pelagon
