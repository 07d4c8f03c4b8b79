/*
 * This file implements a hierarchy of out-of-range limit form states. The base class handles the
 * temperature rows. TDefTDOORFormState adds a pressure or light row, and TDefCTDOORFormState adds
 * conductivity and salinity on top of it. TDef3DOORFormState adds three angle rows to the base,
 * and TDef2DOORFormState adds two angle rows on top of the pressure panel. Each override calls its
 * base first, and LoadLimits snapshots the rows that RestorePrevious copies back.
 * TDEfOorCorrFormState stands apart and holds only the two correction methods.
 */
#include "conversion/reconversion/oor_limit_states.h"

#include "conversion/state/conversion_state.h"
#include "core/model/type_families.h"
#include "core/services/message_box.h"
#include "core/state/core_state.h"

#include <algorithm>

namespace pelagon {

namespace {

// UV defaults of the Default button and the minima a failed check falls back to.
constexpr TLimitPair TemperatureUvDefault{-3, 50};
constexpr TLimitPair PressureUvDefault{0, 900};
constexpr TLimitPair LightUvDefault{0, 900};
constexpr TLimitPair ConductivityUvDefault{15, 50};
constexpr TLimitPair SalinityUvDefault{10, 45};
constexpr TLimitPair AngleUvDefault{0, 180};
// The DV default of 50..4050 lies inside the ranges that LoadRow clamps to.
constexpr TLimitPair DvDefault{50, 4050};
constexpr TLimitPair CompassDvDefault{1000, 3000};

TLoggerType CurrentType()
{
    return Core().CurrentLogger.GetLoggerType();
}

// These types show light in the pressure panel: the bird type, the heart-rate types and the Sarvo
// HRT type.
bool LightOnPressurePanel(TLoggerType type)
{
    return type == TesselBirdNr || HeartRateTypes[type] || type == TesselSarvoHRTnr;
}

void SetDefaultsOf(TLimitRow &row, TLimitPair dv, TLimitPair uv)
{
    row.DV = dv;
    row.UV = uv;
}

} // namespace

// Equal values fail, because the minimum must be strictly below the maximum. Only the minimum is
// replaced, and only the first failing pair is remembered, because refusedPair_ is set only while
// it is null.
bool TDefTOORFormState::CheckPair(TLimitPair &pair, std::int32_t fallback)
{
    if (pair.Min < pair.Max)
        return true;
    pair.Min = fallback;
    if (!refusedPair_)
        refusedPair_ = &pair;
    return false;
}

void TDefTOORFormState::LoadRow(TLimitRow &row, const TDvLimits &dv, const TUvLimits &uv)
{
    // DV values come from the user limit set. The minimum is clamped to 0..3500 and the maximum to
    // 500..4095. UV values are copied unclamped.
    row.DV.Min = std::clamp<std::int32_t>(dv.Lower[UserDvLimitSet], MinDvLow, MinDvHigh);
    row.DV.Max = std::clamp<std::int32_t>(dv.Upper[UserDvLimitSet], MaxDvLow, MaxDvHigh);
    row.UV = {uv.Low, uv.High};
}

void TDefTOORFormState::StoreRow(const TLimitRow &row, TDvLimits &dv, TUvLimits &uv)
{
    // The store clamp (0..65535) is wider than the load clamp, so a stored 5000 reloads as 4095.
    // UV values are written only for rows whose UV is shown.
    dv.Lower[UserDvLimitSet] = std::uint16_t(std::clamp<std::int32_t>(row.DV.Min, 0, 0xFFFF));
    dv.Upper[UserDvLimitSet] = std::uint16_t(std::clamp<std::int32_t>(row.DV.Max, 0, 0xFFFF));
    if (row.UVShown)
        uv = {row.UV.Min, row.UV.Max};
}

void TDefTOORFormState::SetDefaults()
{
    SetDefaultsOf(Temperature, DvDefault, TemperatureUvDefault);
    SetDefaultsOf(InnerTemperature, DvDefault, TemperatureUvDefault);
    // Clearing the override means the next StoreLimits moves the method off the user limit set.
    OverrideDefaults = false;
}

void TDefTOORFormState::RestorePrevious()
{
    Temperature = previousTemperature_;
    InnerTemperature = previousInnerTemperature_;
}

void TDefTOORFormState::LoadLimits()
{
    const TOutOfRangeSettings &oor = Conversion().OutOfRange;
    Temperature.Shown = true;
    LoadRow(Temperature, oor.TemperatureDV, oor.TemperatureUV);
    InnerTemperature.Shown = Core().CurrentLogger.HasInnerTemperature();
    LoadRow(InnerTemperature, oor.InnerTemperatureDV, oor.InnerTemperatureUV);
    // The override box is checked exactly when the stored method is the user limit set.
    OverrideDefaults = oor.DvOorMethod == UserDvLimitSet;
    previousTemperature_ = Temperature;
    previousInnerTemperature_ = InnerTemperature;
}

void TDefTOORFormState::StoreLimits()
{
    TOutOfRangeSettings &oor = Conversion().OutOfRange;
    StoreRow(Temperature, oor.TemperatureDV, oor.TemperatureUV);
    if (InnerTemperature.Shown)
        StoreRow(InnerTemperature, oor.InnerTemperatureDV, oor.InnerTemperatureUV);
    // Unchecking resets the method to 0 only when the user set was chosen; any other method stays
    // as it is.
    if (OverrideDefaults)
        oor.DvOorMethod = UserDvLimitSet;
    else if (oor.DvOorMethod == UserDvLimitSet)
        oor.DvOorMethod = 0;
}

bool TDefTOORFormState::ValidateLimits()
{
    const TOutOfRangeSettings &oor = Conversion().OutOfRange;
    // The DV fallback is the stored limit in slot 0, not the user slot. Each CheckPair call comes
    // before `&& valid`, so every pair is still checked and corrected after one fails.
    bool valid = CheckPair(Temperature.DV, oor.TemperatureDV.Lower[0]);
    valid = CheckPair(Temperature.UV, TemperatureUvDefault.Min) && valid;
    if (InnerTemperature.Shown) {
        valid = CheckPair(InnerTemperature.DV, oor.InnerTemperatureDV.Lower[0]) && valid;
        valid = CheckPair(InnerTemperature.UV, TemperatureUvDefault.Min) && valid;
    }
    return valid;
}

bool TDefTOORFormState::Accept()
{
    // Cleared so that RefusedPair reports only this Accept's result.
    refusedPair_ = nullptr;
    if (ValidateLimits())
        return true;
    ShowKelvaraMessage(QString::fromUtf8(LimitErrorText), QString::fromUtf8(LimitErrorCaption),
                       MB_OK | MB_ICONINFORMATION);
    return false;
}

void TDefTDOORFormState::SetDefaults()
{
    TDefTOORFormState::SetDefaults();
    SetDefaultsOf(Pressure, DvDefault, LightPanel ? LightUvDefault : PressureUvDefault);
}

void TDefTDOORFormState::RestorePrevious()
{
    TDefTOORFormState::RestorePrevious();
    Pressure = previousPressure_;
}

void TDefTDOORFormState::LoadLimits()
{
    TDefTOORFormState::LoadLimits();
    const TOutOfRangeSettings &oor = Conversion().OutOfRange;
    const TLoggerType type = CurrentType();
    LightPanel = LightOnPressurePanel(type);
    // Of the variants only those without a pressure channel hide it: the
    // pressure-only ("-P") variant has its pressure limits like its model.
    Pressure.Shown = !Core().CurrentLogger.IsVariantWithoutPressure();
    // LightPanel also decides where StoreLimits writes this row, so LoadLimits must run before
    // StoreLimits.
    if (LightPanel) {
        PressureCaption = QStringLiteral("Light");
        PressureRangeCaption = QStringLiteral("(0 - 1000 Lux)");
        LoadRow(Pressure, oor.LightDV, oor.LightUV);
    } else {
        PressureCaption = QStringLiteral("Pressure");
        PressureRangeCaption = QStringLiteral("( 0 - 3000 m)");
        LoadRow(Pressure, oor.PressureDV, oor.DepthUV);
    }
    previousPressure_ = Pressure;
}

void TDefTDOORFormState::StoreLimits()
{
    TDefTOORFormState::StoreLimits();
    // A hidden pressure row is neither stored nor validated.
    if (!Pressure.Shown)
        return;
    TOutOfRangeSettings &oor = Conversion().OutOfRange;
    if (LightPanel)
        StoreRow(Pressure, oor.LightDV, oor.LightUV);
    else
        StoreRow(Pressure, oor.PressureDV, oor.DepthUV);
}

bool TDefTDOORFormState::ValidateLimits()
{
    bool valid = TDefTOORFormState::ValidateLimits();
    if (!Pressure.Shown)
        return valid;
    const TOutOfRangeSettings &oor = Conversion().OutOfRange;
    // The DV fallback comes from PressureDV even when the panel shows light.
    valid = CheckPair(Pressure.DV, oor.PressureDV.Lower[0]) && valid;
    valid = CheckPair(Pressure.UV, PressureUvDefault.Min) && valid;
    return valid;
}

void TDefCTDOORFormState::SetDefaults()
{
    TDefTDOORFormState::SetDefaults();
    SetDefaultsOf(Conductivity, DvDefault, ConductivityUvDefault);
    // Salinity has only a UV pair, so its DV values are left untouched.
    Salinity.UV = SalinityUvDefault;
}

void TDefCTDOORFormState::RestorePrevious()
{
    TDefTDOORFormState::RestorePrevious();
    Conductivity = previousConductivity_;
}

void TDefCTDOORFormState::LoadLimits()
{
    TDefTDOORFormState::LoadLimits();
    const TOutOfRangeSettings &oor = Conversion().OutOfRange;
    Conductivity.Shown = true;
    LoadRow(Conductivity, oor.ConductivityDV, oor.ConductivityUV);
    Salinity.Shown = true;
    Salinity.UV = {oor.SalinityUV.Low, oor.SalinityUV.High};
    previousConductivity_ = Conductivity;
}

void TDefCTDOORFormState::StoreLimits()
{
    TDefTDOORFormState::StoreLimits();
    TOutOfRangeSettings &oor = Conversion().OutOfRange;
    StoreRow(Conductivity, oor.ConductivityDV, oor.ConductivityUV);
    // Salinity is written back whether or not its row is shown.
    oor.SalinityUV = {Salinity.UV.Min, Salinity.UV.Max};
}

bool TDefCTDOORFormState::ValidateLimits()
{
    bool valid = TDefTDOORFormState::ValidateLimits();
    const TOutOfRangeSettings &oor = Conversion().OutOfRange;
    valid = CheckPair(Conductivity.DV, oor.ConductivityDV.Lower[0]) && valid;
    valid = CheckPair(Conductivity.UV, ConductivityUvDefault.Min) && valid;
    valid = CheckPair(Salinity.UV, SalinityUvDefault.Min) && valid;
    return valid;
}

void TDef3DOORFormState::SetDefaults()
{
    TDefTOORFormState::SetDefaults();
    for (TLimitRow &row : Angles)
        SetDefaultsOf(row, DvDefault, AngleUvDefault);
}

void TDef3DOORFormState::RestorePrevious()
{
    TDefTOORFormState::RestorePrevious();
    Angles = previousAngles_;
}

void TDef3DOORFormState::LoadLimits()
{
    TDefTOORFormState::LoadLimits();
    const TOutOfRangeSettings &oor = Conversion().OutOfRange;
    for (std::size_t axis = 0; axis < Angles.size(); ++axis) {
        Angles[axis].Shown = true;
        // Angle row i maps to AngleDV[i] and AngleUV[i].
        LoadRow(Angles[axis], oor.AngleDV[axis], oor.AngleUV[axis]);
    }
    previousAngles_ = Angles;
}

void TDef3DOORFormState::StoreLimits()
{
    TDefTOORFormState::StoreLimits();
    TOutOfRangeSettings &oor = Conversion().OutOfRange;
    for (std::size_t axis = 0; axis < Angles.size(); ++axis)
        StoreRow(Angles[axis], oor.AngleDV[axis], oor.AngleUV[axis]);
}

bool TDef3DOORFormState::ValidateLimits()
{
    bool valid = TDefTOORFormState::ValidateLimits();
    const TOutOfRangeSettings &oor = Conversion().OutOfRange;
    for (std::size_t axis = 0; axis < Angles.size(); ++axis) {
        valid = CheckPair(Angles[axis].DV, oor.AngleDV[axis].Lower[0]) && valid;
        valid = CheckPair(Angles[axis].UV, AngleUvDefault.Min) && valid;
    }
    return valid;
}

void TDef2DOORFormState::SetDefaults()
{
    TDefTDOORFormState::SetDefaults();
    // The compass DV default is 1000..3000. The choice relies on PitchRoll as set by the last
    // LoadLimits.
    for (TLimitRow &row : Angles)
        SetDefaultsOf(row, PitchRoll ? DvDefault : CompassDvDefault, AngleUvDefault);
}

void TDef2DOORFormState::RestorePrevious()
{
    TDefTDOORFormState::RestorePrevious();
    Angles = previousAngles_;
}

void TDef2DOORFormState::LoadLimits()
{
    TDefTDOORFormState::LoadLimits();
    const TOutOfRangeSettings &oor = Conversion().OutOfRange;
    PitchRoll = PitchRollTypes[CurrentType()];
    if (PitchRoll) {
        Caption = QStringLiteral("Pitch & Roll OOR´s");
        AngleCaptions = {QStringLiteral("Pitch"), QStringLiteral("Roll")};
        Note.clear();
    } else {
        Caption = QStringLiteral("Compass OOR´s");
        AngleCaptions = {QStringLiteral("Compass-X"), QStringLiteral("Compass-Y")};
        Note = QStringLiteral("Compass heading has a fixed range (0-360°)");
    }
    for (std::size_t axis = 0; axis < Angles.size(); ++axis) {
        Angles[axis].Shown = true;
        // UV limits are shown only for pitch and roll. For compass rows the stored UV limits are
        // neither written nor validated.
        Angles[axis].UVShown = PitchRoll;
        LoadRow(Angles[axis], oor.AngleDV[axis], oor.AngleUV[axis]);
    }
    previousAngles_ = Angles;
}

void TDef2DOORFormState::StoreLimits()
{
    TDefTDOORFormState::StoreLimits();
    TOutOfRangeSettings &oor = Conversion().OutOfRange;
    for (std::size_t axis = 0; axis < Angles.size(); ++axis)
        StoreRow(Angles[axis], oor.AngleDV[axis], oor.AngleUV[axis]);
}

bool TDef2DOORFormState::ValidateLimits()
{
    bool valid = TDefTDOORFormState::ValidateLimits();
    const TOutOfRangeSettings &oor = Conversion().OutOfRange;
    for (std::size_t axis = 0; axis < Angles.size(); ++axis) {
        valid = CheckPair(Angles[axis].DV, oor.AngleDV[axis].Lower[0]) && valid;
        if (Angles[axis].UVShown)
            valid = CheckPair(Angles[axis].UV, AngleUvDefault.Min) && valid;
    }
    return valid;
}

void TDEfOorCorrFormState::Load()
{
    const TOutOfRangeSettings &oor = Conversion().OutOfRange;
    // Stored methods above 2 are loaded as 2.
    DvCorrection = std::min<int>(oor.DvCorrectionMethod, 2);
    UvCorrection = std::min<int>(oor.UvCorrectionMethod, 2);
}

void TDEfOorCorrFormState::Store()
{
    TOutOfRangeSettings &oor = Conversion().OutOfRange;
    oor.DvCorrectionMethod = std::uint8_t(std::clamp(DvCorrection, 0, 2));
    oor.UvCorrectionMethod = std::uint8_t(std::clamp(UvCorrection, 0, 2));
}

} // namespace pelagon
