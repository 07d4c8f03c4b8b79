/*
 * Runs the out-of-range tests for each channel against the limits in the conversion state's
 * out-of-range settings, and fills the backup and information-image DV limit columns from the
 * decoded calibration ranges. Each channel's entry point picks its limits from the settings at
 * call time and calls the inline steps of oor_test_steps.h, which settle the common inside case.
 * Only a value outside comes here, to DecimalValueOutside or UnitValueOutside, which count it and
 * apply the correction method read from the settings. ChooseDvLimitSet stores the limit set a
 * retrieval uses, while the tests take the set index from their caller.
 */
#include "conversion/out_of_range/oor_tests.h"

#include "conversion/out_of_range/oor_test_steps.h"
#include "conversion/state/conversion_state.h"
#include "core/calibration/pressure_units.h"
#include "core/images/rid_ranges.h"
#include "core/state/core_state.h"

namespace pelagon {

namespace {

// Indexed by limit set, in the order of TDvLimitColumn: 0 full scale, 1 backup image, 2
// information image, 3 user.
constexpr std::array<const char16_t *, 4> DvLimitSetNames{u"Full Scale (1-4094)", u"RBD values", u"RID values",
                                                         u"User definition"};
constexpr std::array<const char16_t *, 3> DvMethodNames{u"No correction", u"Last value before",
                                                       u"Max/Min DV-limits"};
constexpr std::array<const char16_t *, 3> UvMethodNames{u"No correction", u"Last value before",
                                                       u"Max/Min UV-limits"};

template <std::size_t N>
QString Name(const std::array<const char16_t *, N> &names, std::uint8_t index)
{
    // An index at or past N, for example 4 for the limit sets, gives an empty text instead of
    // reading past the array.
    return index < N ? QString::fromUtf16(names[index]) : QString();
}

const TOutOfRangeSettings &Settings()
{
    return Conversion().OutOfRange;
}

std::size_t Axis(int axis)
{
    // Axis 2 (Y) maps to 1 and 3 (Z) to 2; 1 and any other value, such as 0, 4 or a negative one,
    // maps to 0 (X). AngleDV and AngleUV are therefore never read past their three entries.
    return axis == 2 || axis == 3 ? static_cast<std::size_t>(axis - 1) : 0;
}

} // namespace

// Reached only after the inline step found count outside lower[set]..upper[set], with set already
// clamped. For example, with limits 50..4050, count 4080 and method 2, Value becomes 4050, Text
// becomes "4050", Detected and Corrected each go up by one, and OorAbove is returned.
std::uint8_t DecimalValueOutside(std::uint16_t count, std::size_t set, TTestOOR &dv, const TDvLimitColumn &lower,
                                 const TDvLimitColumn &upper)
{
    // With crossed user limits a count can lie below and above at once: it
    // counts once, as above.
    const std::uint8_t result = count > upper[set] ? OorAbove : OorBelow;
    ++dv.Detected;
    // Method 0 counts the detection but keeps the raw count in Value and leaves Text empty,
    // because the step has cleared it.
    const std::uint8_t method = Settings().DvCorrectionMethod;
    if (method == 0)
        return result;
    if (method == 1)
        dv.Value = dv.LastGood;
    else if (method == 2)
        dv.Value = result == OorBelow ? lower[set] : upper[set];
    // Text is filled only when a replacement was made, so an empty Text means the count went
    // through unchanged.
    dv.Text = QString::number(dv.Value);
    ++dv.Corrected;
    return result;
}

// A NaN never arrives here, because the step treats it as inside. For example, with low -5, high
// 55, value 60, method 1 and LastGood 12.3, value becomes 12.3 and the result is OorAbove, while
// record.Tested keeps 60.
std::uint8_t UnitValueOutside(long double &value, TUnitOOR &record, long double low, long double high)
{
    const std::uint8_t result = value < low ? OorBelow : OorAbove;
    ++record.Detected;
    const std::uint8_t method = Settings().UvCorrectionMethod;
    if (method == 0)
        return result;
    if (method == 1)
        value = record.LastGood;
    else if (method == 2)
        value = result == OorBelow ? low : high;
    ++record.Corrected;
    return result;
}

// Columns 0 (full scale) and 3 (user) are never written here. A range found in only one image
// updates only that image's column, and the other column keeps its earlier value.
void SetDvLimitsFromCalibrationRanges()
{
    constexpr std::size_t BackupColumn = 1;
    constexpr std::size_t InformationColumn = 2;
    const TRidDecoding &ranges = RidDecoding();
    TOutOfRangeSettings &settings = Conversion().OutOfRange;
    auto take = [](const TCalibrationRange &range, TDvLimits &limits) {
        if (range.FoundInBackup) {
            limits.Lower[BackupColumn] = range.SourceRaw[BackupColumn].Low;
            limits.Upper[BackupColumn] = range.SourceRaw[BackupColumn].High;
        }
        if (range.FoundInRid) {
            limits.Lower[InformationColumn] = range.SourceRaw[InformationColumn].Low;
            limits.Upper[InformationColumn] = range.SourceRaw[InformationColumn].High;
        }
    };
    take(ranges.Temperature, settings.TemperatureDV);
    take(ranges.InnerTemperature, settings.InnerTemperatureDV);
    take(ranges.Pressure, settings.PressureDV);
    take(ranges.Conductivity, settings.ConductivityDV);
    take(ranges.Light, settings.LightDV);
    // X, Y and Z go to AngleDV 0, 1 and 2, which matches the mapping of Axis.
    take(ranges.XAngle, settings.AngleDV[0]);
    take(ranges.YAngle, settings.AngleDV[1]);
    take(ranges.ZAngle, settings.AngleDV[2]);
}

QString DvLimitSetName(std::uint8_t index)
{
    return Name(DvLimitSetNames, index);
}

QString DvCorrectionMethodName(std::uint8_t method)
{
    return Name(DvMethodNames, method);
}

QString UvCorrectionMethodName(std::uint8_t method)
{
    return Name(UvMethodNames, method);
}

std::uint8_t TestDecimalValue(std::uint16_t count, std::uint8_t index, TOOR &record, const TDvLimitColumn &lower,
                              const TDvLimitColumn &upper)
{
    return DecimalValueStep(count, index, record, lower, upper);
}

std::uint8_t TestDecimalValueT(std::uint16_t count, std::uint8_t index, TOOR &record)
{
    return DecimalValueStep(count, index, record, Settings().TemperatureDV);
}

std::uint8_t TestDecimalValueTi(std::uint16_t count, std::uint8_t index, TOOR &record)
{
    return DecimalValueStep(count, index, record, Settings().InnerTemperatureDV);
}

std::uint8_t TestDecimalValueP(std::uint16_t count, std::uint8_t index, TOOR &record)
{
    return DecimalValueStep(count, index, record, Settings().PressureDV);
}

std::uint8_t TestDecimalValueC(std::uint16_t count, std::uint8_t index, TOOR &record)
{
    return DecimalValueStep(count, index, record, Settings().ConductivityDV);
}

std::uint8_t TestDecimalValueAux(std::uint16_t count, std::uint8_t index, TOOR &record)
{
    return DecimalValueStep(count, index, record, Settings().LightDV);
}

std::uint8_t TestDecimalValueAngle(std::uint16_t count, std::uint8_t index, TOOR &record, int axis)
{
    return DecimalValueStep(count, index, record, Settings().AngleDV[Axis(axis)]);
}

std::uint8_t TestUnitValue(long double &value, TUnitOOR &record, long double low, long double high)
{
    return UnitValueStep(value, record, low, high);
}

std::uint8_t TestUnitValueT(long double &value, TOOR &record)
{
    return UnitValueStep(value, record, Settings().TemperatureUV);
}

std::uint8_t TestUnitValueTi(long double &value, TOOR &record)
{
    return UnitValueStep(value, record, Settings().InnerTemperatureUV);
}

// Depth tests the value in metres against DepthUV as it stands. The bar variant below divides both
// limits by MetresPerBar first, so the same depth range is used in bar.
std::uint8_t TestUnitValueDepth(long double &value, TOOR &record)
{
    return UnitValueStep(value, record, Settings().DepthUV);
}

std::uint8_t TestUnitValueBar(long double &value, TOOR &record)
{
    return BarValueStep(value, record, Settings().DepthUV);
}

std::uint8_t TestUnitValueC(long double &value, TOOR &record)
{
    return UnitValueStep(value, record, Settings().ConductivityUV);
}

std::uint8_t TestUnitValueS(long double &value, TOOR &record)
{
    return UnitValueStep(value, record, Settings().SalinityUV);
}

std::uint8_t TestUnitValueAux(long double &value, TOOR &record)
{
    return UnitValueStep(value, record, Settings().LightUV);
}

std::uint8_t TestUnitValueAngle(long double &value, TOOR &record, int axis)
{
    return UnitValueStep(value, record, Settings().AngleUV[Axis(axis)]);
}

// A retrieval prefers the backup image. Both found gives 1, only the information image gives 2,
// and neither gives 0. The choice is written into the conversion state so that a later
// reconversion returns the same set, which may also be 3 if the user chose it.
std::uint8_t ChooseDvLimitSet(bool reconversion)
{
    const CoreState &core = Core();
    std::uint8_t &method = Conversion().OutOfRange.DvOorMethod;
    if (!reconversion)
        method = core.CalibrationRangesFoundInBackup ? 1 : core.CalibrationRangesFoundInRid ? 2 : 0;
    return method;
}

} // namespace pelagon
