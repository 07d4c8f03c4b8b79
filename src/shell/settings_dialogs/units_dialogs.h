#pragma once

#include "core/model/logger_type.h"
#include "core/state/core_state.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace pelagon {

// Editions 1 to 3 show pressure in bar until the settings file says otherwise.
void ResetPressureUnit(std::uint8_t edition);

// The units dialogs; each offers only the quantities of its recorder types.
enum class TUnitsForm : std::uint8_t { UT, UTD, UCTD, PR, U3D, UTL, UnitSettings };
// The frames the dialogs stack, one per quantity.
enum class TUnitsFrame : std::uint8_t { T, Pu, P, S, Ti, L, A, PR };

// The dialog of the Units command for a recorder type.
TUnitsForm UnitsFormForType(TLoggerType type, std::uint8_t edition);
QString UnitsFormCaption(TUnitsForm form);
// Frames of a dialog, top to bottom.
std::vector<TUnitsFrame> UnitsFormFrames(TUnitsForm form);

// What the angle frame shows for a recorder type.
struct TAngleFrameLook {
    QString Label4;
    QString Label5;
    bool CompassShown = true;
    bool DecimalsShown = true;
    int Height = 130;
};
TAngleFrameLook AngleFrameLook(TLoggerType type);

// One units dialog's values, loaded from the program-wide unit settings
// (clamped into the controls' ranges) and stored back only on OK. Hidden
// frames carry the loaded values through unchanged.
struct TUnitsState {
    TUnitsForm Form = TUnitsForm::UT;
    std::vector<TUnitsFrame> Frames;
    std::vector<bool> Visible; // per entry of Frames
    TAngleFrameLook AngleLook;

    TUnitSetting Temperature;
    TUnitSetting InnerTemperature;
    TUnitSetting Pressure;
    TUnitSetting Salinity;
    TUnitSetting Light;
    TUnitSetting Angle;
    std::int32_t PuDecimals = 0;
    std::int32_t Co2Decimals = 0;
    std::int32_t Angle3DDecimals = 0;

    void Load(TUnitsForm form);
    bool IsVisible(TUnitsFrame frame) const;
    bool Has(TUnitsFrame frame) const;
    // Writes the settings of the dialog's frames.
    void Store() const;
};

// The seven dialogs: load, show, store on OK; true on OK.
bool ExecuteUnitsForm(TUnitsForm form);
bool ExecuteUTForm();
bool ExecuteUTDForm();
bool ExecuteUCTDForm();
bool ExecutePRForm();
bool ExecuteU3DForm();
bool ExecuteUTLForm();
bool ExecuteUnitSettingsForm();

} // namespace pelagon
