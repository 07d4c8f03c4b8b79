/*
 * Chooses the units dialog for a recorder type, the frames it stacks and the look of its angle
 * frame, and moves unit settings between the program-wide Core() state and a TUnitsState. Load
 * copies and clamps the settings and marks each frame visible or hidden. The dialog edits that
 * copy, and Store writes back only the frames the form has, whether shown or not. The Execute…Form
 * wrappers each fix one form and pass it to ExecuteUnitsForm.
 */
#include "shell/settings_dialogs/units_dialogs.h"

#include "core/model/type_families.h"

#include <algorithm>

namespace pelagon {

namespace {

using enum TUnitsFrame;

// Unit is capped at lastUnit, and Decimals is held to 0..maxDecimals. For example, Unit 5 with
// lastUnit 3 becomes 3, and Decimals 7 with a maximum of 4 becomes 4, while -2 becomes 0.
TUnitSetting Clamped(TUnitSetting setting, int lastUnit, int maxDecimals)
{
    setting.Unit = std::uint8_t(std::min<int>(setting.Unit, lastUnit));
    setting.Decimals = std::clamp(setting.Decimals, 0, maxDecimals);
    return setting;
}

// Types whose "Units" command opens the temperature dialog; edition 3 adds
// its own temperature recorders.
constexpr TypeTable<bool> TemperatureUnitTypes = TypeSet("0, 23, 24, 26, 27, 29");
constexpr TypeTable<bool> Edition3TemperatureUnitTypes = TypeSet("2, 4, 5, 16");

} // namespace

void ResetPressureUnit(std::uint8_t edition)
{
    // Other editions keep whatever unit is already set.
    if (edition >= 1 && edition <= 3)
        Core().PressureUnits.Unit = 0;
}

TUnitsForm UnitsFormForType(TLoggerType type, std::uint8_t edition)
{
    // The checks run in order and the first match wins, so a type that is in both
    // ConductivityReportTypes and AngleReportTypes gets UCTD. The edition-3 table is consulted
    // only when the edition is 3, and anything unmatched gets UTD.
    if (type == PTQuorvanNr)
        return TUnitsForm::UnitSettings;
    if (TemperatureUnitTypes[type] || (edition == 3 && Edition3TemperatureUnitTypes[type]))
        return TUnitsForm::UT;
    if (type == Vostrel3DNr)
        return TUnitsForm::U3D;
    if (ConductivityReportTypes[type])
        return TUnitsForm::UCTD;
    if (AngleReportTypes[type] || TiltTypes[type])
        return TUnitsForm::PR;
    if (type == TesselBirdNr)
        return TUnitsForm::UTL;
    return TUnitsForm::UTD;
}

QString UnitsFormCaption(TUnitsForm form)
{
    switch (form) {
    case TUnitsForm::UT:
    // UT and UnitSettings share one caption.
    case TUnitsForm::UnitSettings:
        return QStringLiteral("Temperature Units");
    case TUnitsForm::U3D:
        return QStringLiteral("Set Temperature and 3D units");
    default:
        return QStringLiteral("Units");
    }
}

std::vector<TUnitsFrame> UnitsFormFrames(TUnitsForm form)
{
    // T heads every form; the empty list after the switch is reached only for a value outside the
    // enumerators.
    switch (form) {
    case TUnitsForm::UT:
        return {T, Pu, Ti};
    case TUnitsForm::UTD:
        return {T, Pu, P, Ti};
    case TUnitsForm::UCTD:
        return {T, Pu, P, S, Ti};
    case TUnitsForm::PR:
        return {T, Pu, P, Ti, PR};
    case TUnitsForm::U3D:
        return {T, Pu, Ti, A};
    case TUnitsForm::UTL:
        return {T, Pu, Ti, L};
    case TUnitsForm::UnitSettings:
        return {T, Pu, P, Ti, L, PR};
    }
    return {};
}

TAngleFrameLook AngleFrameLook(TLoggerType type)
{
    TAngleFrameLook look;
    // The branches are taken in priority order. The compass type keeps CompassShown, so it gets
    // the 130 height while its decimals are hidden. Only the last branch fills Label5.
    if (type == TesselTiltNr || type == PTQuorvanNr) {
        look.Label4 = QStringLiteral("Tilt units are (-90° <-> 90°)");
        look.CompassShown = false;
    } else if (PitchRollTypes[type]) {
        look.Label4 = QStringLiteral("Pitch, Roll units are (-90° -> 90°)");
        look.CompassShown = false;
    } else if (type == TesselCompassNr) {
        look.Label4 = QStringLiteral("Compass heading is fixed (0° -> 360°)");
        look.DecimalsShown = false;
    } else {
        look.Label4 = QStringLiteral("Tilt units are (-90°<->90°)");
        look.Label5 = QStringLiteral("Compass units are (0°<->360°");
    }
    look.Height = look.CompassShown ? 130 : 48;
    return look;
}

void TUnitsState::Load(TUnitsForm form)
{
    const CoreState &core = Core();
    const TCurrentLogger &logger = core.CurrentLogger;
    const TLoggerType type = logger.GetLoggerType();
    Form = form;
    Frames = UnitsFormFrames(form);
    AngleLook = AngleFrameLook(type);

    // The caps match the controls. Temperature, salinity and light have two units (last index 1),
    // and pressure has four (last index 3), all with 0..4 decimals. The angle has three compass
    // choices (last index 2) with 0..1 decimals, and PU and CO2 decimals run 0..3.
    Temperature = Clamped(core.TemperatureUnits, 1, 4);
    InnerTemperature = Clamped(core.InnerTemperatureUnits, 1, 4);
    Pressure = Clamped(core.PressureUnits, 3, 4);
    Salinity = Clamped(core.SalinityUnits, 1, 4);
    Light = Clamped(core.LightUnits, 1, 4);
    Angle = Clamped(core.AngleUnits, 2, 1);
    PuDecimals = std::clamp(core.PUDecimals, 0, 3);
    Co2Decimals = std::clamp(core.CO2Decimals, 0, 3);
    Angle3DDecimals = std::clamp(core.Angle3DDecimals, 0, 4);

    const bool unitSettings = form == TUnitsForm::UnitSettings;
    // Cleared so that a second Load does not append, which keeps Visible parallel to Frames.
    Visible.clear();
    for (const TUnitsFrame frame : Frames) {
        bool shown = true;
        // T, S and A fall to the default and are always shown. Pu shows only for TesselSarvoNr in
        // edition 2. Outside UnitSettings, P is hidden only for variants without pressure, and L
        // and PR are always shown.
        switch (frame) {
        case Pu:
            shown = type == TesselSarvoNr && core.Edition == 2;
            break;
        case Ti:
            shown = logger.HasInnerTemperature();
            break;
        case P:
            shown = unitSettings ? logger.ShowsPressureUnits() : !logger.IsVariantWithoutPressure();
            break;
        case L:
            shown = !unitSettings || logger.HasLightSensor();
            break;
        case PR:
            shown = !unitSettings || logger.ShowsAngleUnits();
            break;
        default:
            break;
        }
        Visible.push_back(shown);
    }
}

bool TUnitsState::Has(TUnitsFrame frame) const
{
    return std::find(Frames.begin(), Frames.end(), frame) != Frames.end();
}

bool TUnitsState::IsVisible(TUnitsFrame frame) const
{
    // Looks the frame up by index because Visible runs parallel to Frames; a frame the form lacks
    // reads as not visible.
    for (std::size_t i = 0; i < Frames.size(); ++i)
        if (Frames[i] == frame)
            return Visible[i];
    return false;
}

void TUnitsState::Store() const
{
    CoreState &core = Core();
    // Only the form's frames are written, so a form without S leaves core.SalinityUnits untouched.
    // A hidden frame still writes its loaded, clamped value, and Pu writes both the PU and the CO2
    // decimals.
    for (const TUnitsFrame frame : Frames) {
        switch (frame) {
        case T:
            core.TemperatureUnits = Temperature;
            break;
        case Pu:
            core.PUDecimals = PuDecimals;
            core.CO2Decimals = Co2Decimals;
            break;
        case P:
            core.PressureUnits = Pressure;
            break;
        case S:
            core.SalinityUnits = Salinity;
            break;
        case Ti:
            core.InnerTemperatureUnits = InnerTemperature;
            break;
        case L:
            core.LightUnits = Light;
            break;
        case A:
            core.Angle3DDecimals = Angle3DDecimals;
            break;
        case PR:
            core.AngleUnits = Angle;
            break;
        }
    }
}

bool ExecuteUTForm() { return ExecuteUnitsForm(TUnitsForm::UT); }
bool ExecuteUTDForm() { return ExecuteUnitsForm(TUnitsForm::UTD); }
bool ExecuteUCTDForm() { return ExecuteUnitsForm(TUnitsForm::UCTD); }
bool ExecutePRForm() { return ExecuteUnitsForm(TUnitsForm::PR); }
bool ExecuteU3DForm() { return ExecuteUnitsForm(TUnitsForm::U3D); }
bool ExecuteUTLForm() { return ExecuteUnitsForm(TUnitsForm::UTL); }
bool ExecuteUnitSettingsForm() { return ExecuteUnitsForm(TUnitsForm::UnitSettings); }

} // namespace pelagon
