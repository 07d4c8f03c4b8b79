/*
 * Checks how calibration constants are read from register images. CopyValidExtendedValues and
 * CopyValidDoubleValues copy consecutive 10-register extended or 8-register double values into an
 * output array. Values treated as noise (1e-60, 1e60, infinity) are written as 0. The functions
 * return false when a NaN or an encoding the float unit rejects appears. ReadCoefficients12,
 * ReadImageCoefficients, ReadTcrDvRanges and CheckCalibrationRangesFound work on the MID, RID and
 * RBD images in Core() after UseRecorder has set the recorder type and firmware. Reads that reach
 * past the end of an image throw EImageTooShort, and the message names the register span.
 */
#include "core/images/calibration_values.h"
#include "core/images/image_errors.h"
#include "fresh_state.h"
#include "platform/extended_codec.h"
#include "support/recorder_setup.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

namespace pelagon {
namespace {

using test::UseRecorder;
using CalibrationValues = FreshState;

// Encodes the value and writes its bytes into the ExtendedSize registers that start at `at`.
void PutExtended(RegisterImage &image, RegisterImage::Register at, long double value)
{
    const auto bytes = EncodeExtended(value);
    std::copy(bytes.begin(), bytes.end(), image.Range(at, ExtendedSize).begin());
}

// Stores the double's IEEE bits low byte first in the eight registers from `at` upwards.
void PutDouble(RegisterImage &image, RegisterImage::Register at, double value)
{
    std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    for (int i = 0; i < 8; ++i, bits >>= 8)
        image[at + i] = static_cast<std::uint8_t>(bits & 0xFF);
}

TEST_F(CalibrationValues, ExtendedValuesAreCopiedCheckedAndCleaned)
{
    struct Case {
        const char *Name;
        long double Stored;
        long double Copied;
        bool Valid;
    };
    const Case cases[] = {
        {"an ordinary constant", 1.2345e-3L, 1.2345e-3L, true},
        {"a negative one", -273.15L, -273.15L, true},
        {"zero", 0, 0, true},
        {"1e-60 is noise", 1e-60L, 0, true},
        {"1e60 is noise", 1e60L, 0, true},
        {"infinity is noise", std::numeric_limits<long double>::infinity(), 0, true},
        {"not a number spoils the set", std::numeric_limits<long double>::quiet_NaN(), 0, false},
    };
    for (const Case &c : cases) {
        // Registers 11 and 21 are ten apart, so the case value directly follows 5.5. The output
        // starts at 9 so that a slot left unwritten would show.
        RegisterImage image(40);
        PutExtended(image, 11, 5.5L);
        PutExtended(image, 21, c.Stored);
        std::array<long double, 2> out{9, 9};
        EXPECT_EQ(CopyValidExtendedValues(image, 11, out), c.Valid) << c.Name;
        EXPECT_EQ(out[0], 5.5L) << c.Name;
        EXPECT_EQ(out[1], c.Copied) << c.Name;
    }
}

TEST_F(CalibrationValues, AnEncodingTheFloatUnitRejectsSpoilsTheSet)
{
    RegisterImage image(20);
    // Exponent set, integer bit clear: an unnormal.
    const std::uint8_t unnormal[10] = {0, 0, 0, 0, 0, 0, 0, 0x40, 0xFF, 0x3F};
    std::copy(std::begin(unnormal), std::end(unnormal), image.Range(1, 10).begin());
    std::array<long double, 1> out{9};
    // The rejected encoding is still overwritten with 0 rather than left at 9.
    EXPECT_FALSE(CopyValidExtendedValues(image, 1, out));
    EXPECT_EQ(out[0], 0);
}

TEST_F(CalibrationValues, DoubleValuesFollowTheSameRules)
{
    RegisterImage image(40);
    // Registers 1, 9 and 17 are eight apart, so the three doubles are consecutive.
    PutDouble(image, 1, 3.25);
    PutDouble(image, 9, 1e-60);
    PutDouble(image, 17, std::numeric_limits<double>::quiet_NaN());
    std::array<long double, 3> out{};
    // The NaN in the third slot makes the result false, but the first two values are still copied,
    // with 1e-60 written as 0.
    EXPECT_FALSE(CopyValidDoubleValues(image, 1, out));
    EXPECT_EQ(out, (std::array<long double, 3>{3.25L, 0, 0}));

    // Reading only two values stops before the NaN, so the set is valid.
    std::array<long double, 2> firstTwo{};
    EXPECT_TRUE(CopyValidDoubleValues(image, 1, firstTwo));
}

TEST_F(CalibrationValues, TwelveCoefficientsFromRegister530)
{
    // The last coefficient starts at 530 + 10 * 11 = 640 and fills registers 640 to 649, inside
    // 731.
    RegisterImage image(731);
    for (int i = 0; i < 12; ++i)
        PutExtended(image, 530 + 10 * i, i + 0.5L);
    EXPECT_TRUE(ReadCoefficients12(image));
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(Core().Coefficients12[std::size_t(i)], i + 0.5L);
}

TEST_F(CalibrationValues, CoefficientsOfTheChosenImage)
{
    // Sources 0, 1 and 2 select the MID, RID and RBD images, shown by out[0] being source + 1.
    // Degree 1 reads two values. A degree of 5 into an array of 3, or source 7, throws.
    UseRecorder(TesselSarvoNr, 10);
    PutExtended(Core().MidImage, 140, 1.0L);
    PutExtended(Core().RidImage, 140, 2.0L);
    PutExtended(Core().RbdImage, 140, 3.0L);
    for (std::uint8_t source = 0; source < 3; ++source) {
        std::array<long double, 12> out{};
        EXPECT_TRUE(ReadImageCoefficients(source, 140, 1, out));
        EXPECT_EQ(out[0], source + 1.0L);
        EXPECT_EQ(out[1], 0);
        EXPECT_EQ(out[2], 0); // beyond the degree: untouched
    }
    std::array<long double, 3> small{};
    EXPECT_THROW(ReadImageCoefficients(1, 140, 5, small), EKelvaraError);
    EXPECT_THROW(ReadImageCoefficients(7, 140, 1, small), EKelvaraError);
}

// Two 12-bit values in three registers: max low byte, the two high nibbles, min low byte.
void PutPair(RegisterImage &image, RegisterImage::Register at, int max, int min)
{
    // For max 3000 (0xBB8) and min 1000 (0x3E8) the three registers hold 0xB8, 0x3B and 0xE8.
    image[at] = std::uint8_t(max & 0xFF);
    image[at + 1] = std::uint8_t(((min >> 8) << 4) | (max >> 8));
    image[at + 2] = std::uint8_t(min & 0xFF);
}

TEST_F(CalibrationValues, TemperatureReferenceRanges)
{
    struct Case {
        const char *Name;
        int TcrMax, TcrMin, Tcr1Max, Tcr1Min;
        std::uint8_t Result;
        TTcrRanges Expected;
    };
    // Result 1 keeps the two RID pairs at 457 and 520. Result 3 replaces all four values with the
    // defaults 1500, 500, 3500 and 2500, even when only one pair fails.
    const Case cases[] = {
        {"both valid", 3000, 1000, 3900, 2500, 1, {3000, 1000, 3900, 2500}},
        {"max 100, min 5 is no range", 100, 5, 3900, 2500, 3, {1500, 500, 3500, 2500}},
        {"min not below max", 1000, 1000, 3900, 2500, 3, {1500, 500, 3500, 2500}},
        {"max beyond 4095 cannot be stored; min 4090 is too high", 4095, 4090, 3900, 2500, 3,
         {1500, 500, 3500, 2500}},
        {"second pair invalid", 3000, 1000, 15, 12, 3, {1500, 500, 3500, 2500}},
        {"a span of 4084 is still a range", 4095, 11, 3900, 2500, 1, {4095, 11, 3900, 2500}},
    };
    for (const Case &c : cases) {
        UseRecorder(TesselCTDNr, 10);
        PutPair(Core().RidImage, 457, c.TcrMax, c.TcrMin);
        PutPair(Core().RidImage, 520, c.Tcr1Max, c.Tcr1Min);
        EXPECT_EQ(ReadTcrDvRanges(1), c.Result) << c.Name;
        EXPECT_EQ(Core().TcrRanges, c.Expected) << c.Name;
    }
}

TEST_F(CalibrationValues, VostrelCtdRangesAreFourWords)
{
    // Vostrel CTD keeps its four ranges as words from register 841 of the RBD image, and source 2
    // reads them there. With source 1 the result is 3 and the values are defaults that differ from
    // the Tessel CTD ones.
    UseRecorder(VostrelCTDnr, 6);
    RegisterImage &rbd = Core().RbdImage;
    rbd.SetWord(841, 14000);
    rbd.SetWord(843, 10000);
    rbd.SetWord(845, 9000);
    rbd.SetWord(847, 12000);
    EXPECT_EQ(ReadTcrDvRanges(2), 2);
    EXPECT_EQ(Core().TcrRanges, (TTcrRanges{14000, 10000, 9000, 12000}));

    EXPECT_EQ(ReadTcrDvRanges(1), 3);
    EXPECT_EQ(Core().TcrRanges, (TTcrRanges{14200, 10200, 8300, 12800}));
}

TEST_F(CalibrationValues, CalibrationRangesFoundByWhatTheTypeNeeds)
{
    struct Case {
        TLoggerType Type;
        TSensorRangesFound Found;
        bool Expected;
    };
    // Designated initializers leave every flag not named false.
    const TSensorRangesFound firstOnly{.First = true};
    const TSensorRangesFound firstTwo{.First = true, .Second = true};
    const TSensorRangesFound allButLight{.First = true, .Second = true, .Conductivity = true, .TiltX = true,
                                         .TiltY = true, .TiltZ = true};
    // Each type asks for a different set: Orvi only First, Sarvo and Compass First and Second, CTD
    // and 3D also Conductivity and the three tilts, and Bird First with Light. Extra flags do not
    // help Bird.
    const Case cases[] = {
        {VostrelOrviNr, firstOnly, true},    {TesselSarvoNr, firstOnly, false},
        {TesselSarvoNr, firstTwo, true},     {TesselCompassNr, firstTwo, true},
        {TesselCTDNr, firstTwo, false},      {TesselCTDNr, allButLight, true},
        {Vostrel3DNr, firstTwo, false},      {Vostrel3DNr, allButLight, true},
        {TesselBirdNr, allButLight, false},  {TesselBirdNr, {.First = true, .Light = true}, true},
    };
    for (const Case &c : cases) {
        UseRecorder(c.Type, 10);
        // The backup argument is empty, so the backup flag must come out false.
        CheckCalibrationRangesFound(c.Found, TSensorRangesFound{});
        EXPECT_EQ(Core().CalibrationRangesFoundInRid, c.Expected) << TypeNumber(c.Type);
        EXPECT_FALSE(Core().CalibrationRangesFoundInBackup) << TypeNumber(c.Type);
    }

    // With the backup flags set and a type needing none of these ranges, neither result is
    // changed.
    UseRecorder(TesselHeartNr, 15); // no ranges of this kind: both results stay
    Core().CalibrationRangesFoundInRid = true;
    CheckCalibrationRangesFound(TSensorRangesFound{}, allButLight);
    EXPECT_TRUE(Core().CalibrationRangesFoundInRid);
    EXPECT_FALSE(Core().CalibrationRangesFoundInBackup);
}

TEST_F(CalibrationValues, ShortImagesAreReportedNotRead)
{
    UseRecorder(TesselCTDNr, 10);
    // A 500-register RID is too short for 12 coefficients from 530. It is also too short for
    // degree 5 at 495, which needs six values over registers 495 to 554.
    Core().RidImage = RegisterImage(500);
    std::array<long double, 6> out{};
    EXPECT_THROW(ReadCoefficients12(Core().RidImage), EImageTooShort);
    EXPECT_THROW(ReadImageCoefficients(1, 495, 5, out), EImageTooShort);
    EXPECT_THROW(ReadTcrDvRanges(1), EImageTooShort);
    // The failed range read leaves TcrRanges untouched instead of writing defaults.
    EXPECT_EQ(Core().TcrRanges, TTcrRanges{});
    try {
        // Six extended values from 320 span 60 registers, 320 to 379, which the message reports
        // against an empty image.
        CopyValidExtendedValues(RegisterImage(), 320, out);
        ADD_FAILURE();
    } catch (const EImageTooShort &e) {
        EXPECT_EQ(e.Message(), "Calibration constants at register 320: the register image is too short "
                               "(Registers 320 to 379 are outside an image of 0 registers)");
    }
}

} // namespace
} // namespace pelagon
