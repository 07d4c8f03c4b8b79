#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>

namespace pelagon {

// The raw-count ("decimal value", DV) half of a channel's out-of-range record.
struct TTestOOR {
    std::uint16_t LastGood = 0;  // the last count inside the limits
    std::int32_t Detected = 0;   // tests that found the count outside
    std::int32_t Corrected = 0;  // tests that replaced it
    std::uint16_t Value = 0;     // the count the conversion goes on with
    QString Text;                // the replacement in decimal; empty when none
};

// The engineering-value ("unit value", UV) half.
struct TUnitOOR {
    long double LastGood = 0;
    std::int32_t Detected = 0;
    std::int32_t Corrected = 0;
    long double Tested = 0; // the value as it came into the test
};

// One channel's out-of-range record for one conversion; the caller owns it.
// A fresh record's last good values are zero.
struct TOOR {
    TTestOOR DV;
    TUnitOOR UV;
};

// DV limits of one channel, indexed by the limit set: 0 full scale, 1 the
// calibration range of the backup image, 2 that of the information image,
// 3 the user's limits.
using TDvLimitColumn = std::array<std::uint16_t, 4>;
inline constexpr std::size_t UserDvLimitSet = 3;
struct TDvLimits {
    TDvLimitColumn Lower;
    TDvLimitColumn Upper;
};

// UV limits of one channel, in its unit (depth in m).
struct TUvLimits {
    std::int32_t Low = 0;
    std::int32_t High = 0;
};

inline constexpr TDvLimits DefaultDvLimits{{0, 50, 50, 0}, {4095, 4050, 4050, 4095}};
inline constexpr TDvLimits DefaultConductivityDvLimits{{0, 50, 50, 0}, {4090, 4050, 4050, 4090}};
inline constexpr TDvLimits DefaultAngleDvLimits{{1, 50, 50, 50}, {4094, 4050, 4050, 4050}};

// The limits the tests use and how they correct what falls outside.
struct TOutOfRangeSettings {
    TDvLimits TemperatureDV = DefaultDvLimits;
    TDvLimits InnerTemperatureDV = DefaultDvLimits;
    TDvLimits PressureDV = DefaultDvLimits;
    TDvLimits ConductivityDV = DefaultConductivityDvLimits;
    TDvLimits LightDV = DefaultDvLimits;
    std::array<TDvLimits, 3> AngleDV{DefaultAngleDvLimits, DefaultAngleDvLimits, DefaultAngleDvLimits}; // X, Y, Z

    TUvLimits TemperatureUV{-5, 55};
    TUvLimits InnerTemperatureUV{-5, 55};
    TUvLimits DepthUV{0, 900};
    TUvLimits ConductivityUV{0, 70};
    TUvLimits SalinityUV{0, 50};
    TUvLimits LightUV{0, 900};
    std::array<TUvLimits, 3> AngleUV{TUvLimits{0, 180}, TUvLimits{0, 180}, TUvLimits{0, 180}};

    // Which DV limit set the conversion tests against ("UOR").
    std::uint8_t DvOorMethod = 0;
    // 0 keep the value, 1 the last good value, 2 the limit crossed.
    std::uint8_t DvCorrectionMethod = 0;
    std::uint8_t UvCorrectionMethod = 0;
};

// Fills the DV limit columns 1 (backup image) and 2 (information image) of
// every channel with the calibration ranges the information-image decoders
// found in that image this decoding; a column whose image gave no valid
// range keeps what it held.
void SetDvLimitsFromCalibrationRanges();
// The DV limit set a conversion tests against: a reconversion keeps the
// stored one; a retrieval takes the backup image's ranges, else the
// information image's, else full scale, and stores that choice.
std::uint8_t ChooseDvLimitSet(bool reconversion);

// Results of a test.
inline constexpr std::uint8_t OorInside = 0;
inline constexpr std::uint8_t OorBelow = 1;
inline constexpr std::uint8_t OorAbove = 2;

// The names the conversion report prints; an unknown index or method gives
// an empty text.
QString DvLimitSetName(std::uint8_t index);
QString DvCorrectionMethodName(std::uint8_t method);
QString UvCorrectionMethodName(std::uint8_t method);

// Tests a raw count against the limit set index of the tables and corrects
// record.DV.Value by the DV correction method of the conversion state. A
// count equal to a limit is inside. An index beyond the four sets tests
// against full scale.
std::uint8_t TestDecimalValue(std::uint16_t count, std::uint8_t index, TOOR &record, const TDvLimitColumn &lower,
                              const TDvLimitColumn &upper);
std::uint8_t TestDecimalValueT(std::uint16_t count, std::uint8_t index, TOOR &record);
std::uint8_t TestDecimalValueTi(std::uint16_t count, std::uint8_t index, TOOR &record);
std::uint8_t TestDecimalValueP(std::uint16_t count, std::uint8_t index, TOOR &record);
std::uint8_t TestDecimalValueC(std::uint16_t count, std::uint8_t index, TOOR &record);
std::uint8_t TestDecimalValueAux(std::uint16_t count, std::uint8_t index, TOOR &record); // light
// axis 1 X, 2 Y, 3 Z; any other axis counts as X.
std::uint8_t TestDecimalValueAngle(std::uint16_t count, std::uint8_t index, TOOR &record, int axis);

// Tests an engineering value against low..high and corrects value by the UV
// correction method of the conversion state.
std::uint8_t TestUnitValue(long double &value, TUnitOOR &record, long double low, long double high);
std::uint8_t TestUnitValueT(long double &value, TOOR &record);
std::uint8_t TestUnitValueTi(long double &value, TOOR &record);
// Pressure in m or fathom against the depth limits.
std::uint8_t TestUnitValueDepth(long double &value, TOOR &record);
// Pressure in bar or psi: the depth limits converted to bar.
std::uint8_t TestUnitValueBar(long double &value, TOOR &record);
std::uint8_t TestUnitValueC(long double &value, TOOR &record);
std::uint8_t TestUnitValueS(long double &value, TOOR &record);
std::uint8_t TestUnitValueAux(long double &value, TOOR &record); // light
std::uint8_t TestUnitValueAngle(long double &value, TOOR &record, int axis);

} // namespace pelagon
