#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

namespace pelagon {

class IniFile;

// An offset of one corrected quantity: on, the value (subtracted from the
// measurement when positive), apply at the next retrieval and, for salinity,
// the measurement number from which it applies.
struct TOffsetRecord {
    bool On = false;
    double Value = 0;
    bool AtRetrieve = false;
    std::int32_t FromPoint = 1;

    bool operator==(const TOffsetRecord &) const = default;
};

// The offset frame's controls without the widgets. The value is shown in
// thousandths of the unit, its sign as the add/subtract choice.
class TOffsetFrameState {
public:
    static constexpr int MaxValue = 99999;
    static constexpr int MinStartPoint = 1;
    static constexpr int MaxStartPoint = 999999;

    void SetSettings(const TOffsetRecord &setting, bool showStartPoint);
    TOffsetRecord GetSettings() const;
    // The two radio buttons: the value controls follow the choice.
    void SetOffsetOn(bool on) { OffsetOn = on; }

    bool OffsetOn = false;
    bool AtRetrieve = true;
    bool AddValue = false; // "Add the value" rather than "Subtract the value"
    int Value = 0;         // thousandths, 0..MaxValue
    int StartPoint = 1;
    bool ShowStartPoint = false;
};

// The offset keys of section "Measurments": prefix + "AdjustOffsetOn",
// longPrefix + "Adjust", prefix + "AdjusAtRetrieve" and, withStartPoint,
// prefix + "OffsetFromPoint". Missing keys read as off, 0, off and 1; an
// offset that is no finite number reads as 0, with a line for the log in
// *refused (IniFile::ReadFloat's wording).
TOffsetRecord ReadOffsetSettings(const IniFile &ini, const QString &prefix, bool withStartPoint,
                                 const QString &longPrefix, QStringList *refused = nullptr);
void WriteOffsetSettings(const TOffsetRecord &setting, IniFile &ini, const QString &prefix, bool withStartPoint,
                         const QString &longPrefix);

} // namespace pelagon
