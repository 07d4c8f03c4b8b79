#pragma once

#include <QString>

#include <array>
#include <cstdint>

namespace pelagon {

struct TDvLimits;
struct TUvLimits;

// One min/max pair of spins.
struct TLimitPair {
    std::int32_t Min = 0;
    std::int32_t Max = 0;

    bool operator==(const TLimitPair &) const = default;
};

// One channel row of an out-of-range form: the user DV column and the UV pair.
struct TLimitRow {
    TLimitPair DV;
    TLimitPair UV;
    bool Shown = false;
    bool UVShown = true;

    bool operator==(const TLimitRow &) const = default;
};

inline constexpr const char *LimitErrorText = "Max values must be bigger then Min values\rMin value was changed";
inline constexpr const char *LimitErrorCaption = "Input error";

// The out-of-range limit forms without their widgets, as a family: each
// descendant adds its panels and overrides the five operations, calling the
// inherited one first.
class TDefTOORFormState {
public:
    static constexpr int MinDvLow = 0, MinDvHigh = 3500;
    static constexpr int MaxDvLow = 500, MaxDvHigh = 4095;

    virtual ~TDefTOORFormState() = default;

    virtual void SetDefaults();
    virtual void RestorePrevious();
    virtual void LoadLimits();
    virtual void StoreLimits();
    // Each pair whose minimum is not below its maximum gets a valid minimum;
    // false when any did.
    virtual bool ValidateLimits();
    // OK: the limits when they are valid; otherwise the "Input error" box
    // and false (the form stays open).
    bool Accept();
    // The first pair the last Accept found wrong, its minimum corrected;
    // nullptr when none was.
    const TLimitPair *RefusedPair() const { return refusedPair_; }

    QString Caption = QStringLiteral("Set Out Of Range (OOR) Parameters");
    bool OverrideDefaults = false;
    TLimitRow Temperature;
    TLimitRow InnerTemperature;

protected:
    // Checks one pair, resetting its minimum to fallback when it fails.
    bool CheckPair(TLimitPair &pair, std::int32_t fallback);
    static void LoadRow(TLimitRow &row, const TDvLimits &dv, const TUvLimits &uv);
    static void StoreRow(const TLimitRow &row, TDvLimits &dv, TUvLimits &uv);

    TLimitRow previousTemperature_;
    TLimitRow previousInnerTemperature_;

private:
    const TLimitPair *refusedPair_ = nullptr;
};

// Adds the pressure panel, which the light recorders use for light.
class TDefTDOORFormState : public TDefTOORFormState {
public:
    void SetDefaults() override;
    void RestorePrevious() override;
    void LoadLimits() override;
    void StoreLimits() override;
    bool ValidateLimits() override;

    TLimitRow Pressure;
    bool LightPanel = false;
    QString PressureCaption;
    QString PressureRangeCaption;

protected:
    TLimitRow previousPressure_;
};

class TDefCTDOORFormState : public TDefTDOORFormState {
public:
    void SetDefaults() override;
    void RestorePrevious() override;
    void LoadLimits() override;
    void StoreLimits() override;
    bool ValidateLimits() override;

    TLimitRow Conductivity;
    TLimitRow Salinity; // UV only

protected:
    TLimitRow previousConductivity_;
};

class TDef3DOORFormState : public TDefTOORFormState {
public:
    void SetDefaults() override;
    void RestorePrevious() override;
    void LoadLimits() override;
    void StoreLimits() override;
    bool ValidateLimits() override;

    std::array<TLimitRow, 3> Angles;

protected:
    std::array<TLimitRow, 3> previousAngles_;
};

class TDef2DOORFormState : public TDefTDOORFormState {
public:
    void SetDefaults() override;
    void RestorePrevious() override;
    void LoadLimits() override;
    void StoreLimits() override;
    bool ValidateLimits() override;

    bool PitchRoll = false;
    std::array<QString, 2> AngleCaptions;
    QString Note;
    std::array<TLimitRow, 2> Angles;

protected:
    std::array<TLimitRow, 2> previousAngles_;
};

// The "OOR Correction" dialog: the DV and UV correction methods.
class TDEfOorCorrFormState {
public:
    void Load();
    void Store();

    int DvCorrection = 0; // 0 none, 1 last value, 2 the limit
    int UvCorrection = 0;
};

} // namespace pelagon
