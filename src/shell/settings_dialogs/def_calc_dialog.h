#pragma once

#include "core/model/logger_type.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace pelagon {

// How the battery-calculation parameters dialog opens: the memory size of a
// type chosen by hand, or only the GPS or logic parameter.
inline constexpr int DefCalcFullMode = 0;
inline constexpr int DefCalcParameterMode = 1;
// The mode for the current situation; -1 when the command does nothing.
int DefCalcMode(TLoggerType type, bool recorderOnLine, bool notConnected);

// The memory sizes offered for a type (kb), the measurement capacities
// (thousands) and those of the temperature-only variant.
struct TMemoryChoices {
    std::vector<int> Sizes;
    std::vector<int> Normal;
    std::vector<int> TempOnly;
    int DefaultIndex = 0;
    bool Always = false; // the default index whatever was chosen before
};
TMemoryChoices MemoryChoicesOf(TLoggerType type);

// The state of "Set NMS Batt. Calc.  parameters ".
struct TDefCalcState {
    int Mode = DefCalcFullMode;
    TLoggerType Type = VostrelOrviNr;
    TMemoryChoices Choices;
    int Selected = -1;
    bool MemoryShown = false;
    bool MiddleShown = false;
    bool GpsRow = false;
    bool LogicRow = false;
    bool CTShown = false;
    bool CT = false;
    int NGPS = 100;
    int NLogic = 60;
    bool TempOnly = false;
    bool TempOnlyShown = true;
    bool BurstChecked = false;
    bool BurstEnabled = false;
    QString BurstCaption = QStringLiteral("Burst Option");

    void Load(int mode);
    // "Memory size" items: size " kb / " capacity " kmeas".
    QStringList Items() const;
    void Store() const;
};

// The memory size in bytes and the firmware generation a choice stands for,
// with its other effects, for a type; false when the index is not listed.
bool ApplyMemoryChoice(TLoggerType type, int index, bool burst, bool ct);

// The "CT Type" box as a fresh start finds it (tests).
void ResetDefCalcCT();

// ExecuteDefCalcForm: true on OK.
bool ExecuteDefCalcForm(int mode);

} // namespace pelagon
