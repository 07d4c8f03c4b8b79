#pragma once

#include "core/frames/linear_estimation_setting.h"
#include "core/frames/offset_setting.h"
#include "conversion/reconversion/reconversion_settings.h"

#include <QString>

#include <cstdint>

namespace pelagon {

// The channel reconversion dialogs without their widgets. Each Load copies
// the program-wide settings into the fields its controls show; each Store
// copies them back (OK); Cancel stores nothing. The single-spike group box
// of each dialog binds to the spike-table entry named by SpikeEntryName.

// A linear drift over time: a value in milli-units over days, its sign
// from the slope radio buttons. Which slope gives the negative value differs
// between the channels.
struct TLinearAdjustmentState {
    static constexpr int MinDays = 1;
    static constexpr int MaxDays = 9999;

    bool On = false;
    bool PositiveSlope = false;
    int Value = 0; // always shown as a magnitude
    int Days = 1;

    void Load(bool on, std::int32_t signedValue, int days, bool negativeIsPositiveSlope);
    std::int32_t SignedValue(bool negativeIsPositiveSlope) const;
    // Base units per second: milli-units over the span, ÷ 1000.
    long double Rate(bool negativeIsPositiveSlope) const;
};

// The number edits of the pressure dialog: a text that does not read as a
// number is replaced by the number read so far, at most 99999999. An empty
// text or a lone sign stays as it is, for the user is still typing.
QString NumberEditText(const QString &text);

class TDRTFormState {
public:
    static constexpr const char *SpikeEntryName = "Temperature";
    static constexpr std::int32_t MaxPoint = 9999999;
    void Load();
    void Store();

    TOffsetFrameState Offset;
    TLinearEstimationSetting Estimation;
    bool NoInnerCorrection = false;
    bool NoInnerCorrectionShown = false;
    bool ShiftEnabled = false;
    std::int32_t ShiftStartPoint = 1;
    std::int32_t ShiftEndPoint = 1;
    int ShiftSeconds = 1; // 1..60
};

class TDRTiFormState {
public:
    static constexpr const char *SpikeEntryName = "Ti";
    void Load();
    void Store();

    TOffsetFrameState Offset;
};

class TDRPFormState {
public:
    static constexpr const char *SpikeEntryName = "Depth";
    // The ends the dialog prints, "( 9.78 - 9.832 )", both accepted.
    static constexpr double MinGravity = 9.78;
    static constexpr double MaxGravity = 9.832;
    static constexpr int MaxLinearValue = 999999;
    static constexpr std::int32_t MaxFreezePoint = 9999999;
    void Load();
    // The fields whose text OK can refuse.
    enum class TField { None, Gravity, FixedReference, FreezeTemperature };
    // OK's check before Store: a user g that is no number or outside its
    // margins, a reference temperature that is no number, or with the freeze
    // correction on a freeze temperature that is no number, is refused with
    // its box, and the dialog stays open on it with what was typed. A
    // reference that is a number outside its range only warns, in Store.
    TField Refused() const;
    void Store();

    TOffsetFrameState Offset;
    bool NoTemperatureCorrection = false;
    bool NoInnerTemperatureCorrection = false;
    bool InnerCorrectionShown = false;
    // The g and density groups, for the depth units.
    bool DepthGroupsShown = false;
    bool UserGravityOn = false;
    QString GravityText;
    bool UseSWD = true;
    bool DensityAtRetrieve = true;
    // The fixed reference temperature: the option of the pressure models, or
    // the pressure-only variant's own reference, always on.
    bool FixedReferenceShown = false;
    bool PressureOnlyVariant = false;
    bool FixedReferenceOn = false;
    QString FixedReferenceText;
    TLinearAdjustmentState Linear;
    bool EstimationOn = false;
    bool EstimationAtRetrieve = false;
    bool UseFreeze = false;
    std::int32_t FreezeFrom = 1;
    std::int32_t FreezeTo = 100;
    QString FreezeTempText;
};

class TDRSFormState {
public:
    static constexpr const char *SpikeEntryName = "Salinity";
    static constexpr int MaxStartPoint = 999999;
    static constexpr int MaxLinearValue = 99999;
    static constexpr int MaxDepth = 99999;
    void Load();
    void Store();

    bool NoCircuitTemperatureCorrection = false;
    bool UserPressureShown = true;
    bool UserPressureOn = false;
    int UserPressure = 0; // m
    TLinearAdjustmentState Linear;
    std::int32_t LinearStartPoint = 0;
    bool ZeroWhenDvOor = false;
    TOffsetFrameState Offset;
    // Shown and switched, never stored by this dialog.
    bool LoadCorrectionOn = false;
    QString LoadMeasuredText;
    QString LoadRealText;
};

class TDRLFormState {
public:
    static constexpr const char *SpikeEntryName = "Light";
    static constexpr int MaxLinearValue = 99999;
    void Load();
    void Store();

    TOffsetFrameState Offset;
    bool NoTemperatureCorrection = false;
    TLinearAdjustmentState Linear;
    bool EstimationOn = false;
    bool EstimationAtRetrieve = false;
};

class TDRHFormState {
public:
    static constexpr const char *SpikeEntryName = "Heart rate";
    static constexpr int MaxLimit = 1024;
    void Load();
    void Store();

    THeartRateFilter Filter;
};

} // namespace pelagon
