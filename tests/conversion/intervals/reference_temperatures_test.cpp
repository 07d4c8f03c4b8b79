/*
 * Checks the reference-temperature routines. Each turns a calibration count into degrees through a
 * temperature set (the main one, or the inner one for some models), writes the result with two
 * decimals, and stores both the value and the text in the conversion's References. Pressure
 * references outside 0 to 50 give an error text and the value 0, conductivity references outside
 * -5 to 100 become 27, and angle references have no range test. LoadCalibrationConstants is
 * checked to reach the same results, and the magnetic regulation loaders to read five-value
 * coefficient sets and stop at a set that fails.
 */
#include "conversion/intervals/reference_temperatures.h"

#include "conversion/calibration/calibration_loaders.h"
#include "conversion_fixture.h"
#include "core/images/image_errors.h"
#include "core/model/model_table.h"
#include "platform/extended_codec.h"

#include <limits>
#include <vector>

namespace pelagon {
namespace {

// The exact text an out-of-range pressure reference reports in place of a number.
const QString TrefError = QStringLiteral("Error: (Tref<0) or (Tref>50)");

// Temperature sets of 0.01 °C per count: a reference count of 2500 is 25 °C.
class ReferenceTemperatures : public ConversionTest {
protected:
    void SetUp() override
    {
        ConversionTest::SetUp();
        TCalibrationSets &sets = Core().Calibration;
        sets.Temperature = {0, 0.01L};
        // With these sets 2500 counts read 25 °C through the main set and 35 °C through the inner
        // one.
        sets.InnerTemperature = {10, 0.01L}; // 10 °C more than the main set
    }
    static TReferenceTemperatures &Refs() { return Conversion().References; }
};

struct PressureCase {
    long double count;
    const char *text;
    long double value;
};

TEST_F(ReferenceTemperatures, PressureReferenceOutside0To50IsAnErrorAndZero)
{
    // The ends 0 and 50 count as inside the range, while 5001 and -1 fail. The text is padded to
    // five characters (" 5.50"), and 2345.6 counts keep the full 23.456 as the value while the
    // text rounds to 23.46.
    const PressureCase cases[] = {
        {2500, "25.00", 25},  {550, " 5.50", 5.5}, {0, " 0.00", 0},    {5000, "50.00", 50},
        {5001, nullptr, 0},   {-1, nullptr, 0},    {2345.6L, "23.46", 23.456L},
    };
    for (const PressureCase &c : cases) {
        Core().Calibration.PressureReference[0] = c.count;
        const QString expected = c.text ? QString::fromLatin1(c.text) : TrefError;
        // The call returns the text and also leaves it, with the value, in References.
        EXPECT_EQ(GetTrefText(), expected) << static_cast<double>(c.count);
        EXPECT_EQ(Refs().PressureText, expected);
        EXPECT_NEAR(static_cast<double>(Refs().Pressure), static_cast<double>(c.value), 1e-12);
    }
}

TEST_F(ReferenceTemperatures, InnerVariantAndLightRecorder)
{
    TCalibrationSets &sets = Core().Calibration;
    sets.PressureReference[0] = 2500;
    // 2500 counts through the inner set: 25 + 10 = 35.00.
    EXPECT_EQ(GetTrefTextTi(), QStringLiteral("35.00"));
    sets.PressureReference[0] = 4500; // 55 °C by the inner set
    EXPECT_EQ(GetTrefTextTi(), TrefError);
    // The range error also sets the stored value to 0.
    EXPECT_EQ(Refs().Pressure, 0);

    // The light recorder keeps its reference with the light constants.
    Core().CurrentLogger.Model = TesselBirdNr;
    // This model reads LightReference instead of PressureReference: 1200 counts give 12.00.
    sets.LightReference[0] = 1200;
    EXPECT_EQ(GetTrefText(), QStringLiteral("12.00"));
}

TEST_F(ReferenceTemperatures, ConductivityOutsideMinus5To100Becomes27)
{
    struct Case {
        TLoggerType type;
        long double count;
        const char *text;
    };
    // CTDNr converts with the main set and VostrelCTDnr with the inner one, so 1500 counts read
    // 15.00 and 25.00. -500 and 10000 are the inclusive ends, and one count beyond either gives
    // 27.00.
    const Case cases[] = {
        {TesselCTDNr, 1500, "15.00"},  // main temperature
        {VostrelCTDnr, 1500, "25.00"}, // inner temperature
        {TesselCTDNr, -500, "-5.00"},  {TesselCTDNr, -501, "27.00"},
        {TesselCTDNr, 10000, "100.00"}, {TesselCTDNr, 10001, "27.00"},
    };
    for (const Case &c : cases) {
        Core().CurrentLogger.Model = c.type;
        Core().Calibration.ConductivityCompensation1[0] = c.count;
        EXPECT_EQ(GetConductivityTrefText(), QString::fromLatin1(c.text)) << static_cast<double>(c.count);
        EXPECT_EQ(Refs().ConductivityText, QString::fromLatin1(c.text));
    }
    // After the last case, which is out of range, the stored value is 27 too, not only the text.
    EXPECT_EQ(Refs().Conductivity, 27.0L);
}

TEST_F(ReferenceTemperatures, AnglesPerAxisWithoutRangeTest)
{
    TCalibrationSets &sets = Core().Calibration;
    sets.XAngleReference[0] = 1000;
    sets.YAngleReference[0] = 7000;
    sets.ZAngleReference[0] = -300;
    // Axes 1, 2 and 3 read the X, Y and Z references; 70.00 and -3.00 lie outside the pressure
    // range and are kept as they are.
    EXPECT_EQ(GetAngleTrefText(1), QStringLiteral("10.00"));
    EXPECT_EQ(GetAngleTrefText(2), QStringLiteral("70.00"));
    EXPECT_EQ(GetAngleTrefText(3), QStringLiteral("-3.00"));
    EXPECT_EQ(Refs().AngleText, (std::array<QString, 3>{"10.00", "70.00", "-3.00"}));
}

// The loaders' closing step leaves the same references the report routines give.
TEST_F(ReferenceTemperatures, TheLoaderComputesThemThroughTheSameRoutines)
{
    Core().MidImage = RegisterImage(1200);
    Core().CurrentLogger.Model = VostrelQVnr; // pressure referred to the inner temperature
    // Writes the values one after another from the given register, each as ExtendedSize bytes.
    auto put = [](RegisterImage::Register at, std::vector<long double> values) {
        for (std::size_t i = 0; i < values.size(); ++i) {
            const auto bytes = EncodeExtended(values[i]);
            for (std::size_t k = 0; k < ExtendedSize; ++k)
                Core().MidImage[at + static_cast<RegisterImage::Register>(i * ExtendedSize + k)] = bytes[k];
        }
    };
    const TRec &row = RecorderTypes[VostrelQVnr];
    put(row.CalibOffset1, {0, 0.01L});
    put(row.CalibOffset3, {2000});
    // CalibOffset1 gets {0, 0.01} and register 270 gets {5, 0.01}. The 2000 counts at CalibOffset3
    // read 20.00 through the first set and 25.00 through the second, so the expected 25.00 shows
    // which set the loader used.
    put(270, {5, 0.01L}); // inner temperature
    LoadCalibrationConstants();
    EXPECT_EQ(Refs().PressureText, QStringLiteral("25.00"));
    EXPECT_EQ(GetTrefTextTi(), QStringLiteral("25.00"));
}

// Regulation sets: five extended values 10 registers apart, read into c1..c5.
class MagneticRegulation : public ReferenceTemperatures {
protected:
    void SetUp() override
    {
        ReferenceTemperatures::SetUp();
        // Each image is 700 registers, so a set starting at 680 runs past the end.
        for (RegisterImage *image : {&Core().MidImage, &Core().RidImage, &Core().RbdImage})
            *image = RegisterImage(700);
    }
    static void Put(RegisterImage &image, RegisterImage::Register at, const std::vector<long double> &values)
    {
        for (std::size_t i = 0; i < values.size(); ++i) {
            const auto bytes = EncodeExtended(values[i]);
            for (std::size_t k = 0; k < ExtendedSize; ++k)
                image[at + static_cast<RegisterImage::Register>(i * ExtendedSize + k)] = bytes[k];
        }
    }
    // A NaN stored as an extended value makes that coefficient fail to read.
    static constexpr long double NaN = std::numeric_limits<long double>::quiet_NaN();
};

TEST_F(MagneticRegulation, ReadsFiveValuesFromTheChosenImage)
{
    Put(Core().RidImage, 410, {1.5L, -2, 1e60L, 1e-60L, 3});
    TCoefficientSet out;
    out.fill(9);
    // Image 1 is RidImage. Slot 0 is cleared and slots 1 to 5 take the values, while 1e60 and
    // 1e-60 come back as 0 and the call still succeeds.
    EXPECT_TRUE(ReadRegulationCoefficients(410, out, 1));
    EXPECT_EQ(out, (TCoefficientSet{0, 1.5L, -2, 0, 0, 3}));

    Put(Core().RbdImage, 410, {1, NaN, 4, 5, 6});
    // Image 2 is RbdImage; the NaN makes the call return false and leaves 0 in its slot.
    EXPECT_FALSE(ReadRegulationCoefficients(410, out, 2));
    EXPECT_EQ(out, (TCoefficientSet{0, 1, 0, 4, 5, 6})) << "the values after a bad one are still read";

    // Five values 10 registers apart from 680 reach past register 699.
    EXPECT_THROW(ReadRegulationCoefficients(680, out, 0), EImageTooShort);
}

TEST_F(MagneticRegulation, SixSetsAndTheReferenceWord)
{
    RegisterImage &mid = Core().MidImage;
    const RegisterImage::Register offsets[] = {360, 410, 460, 540, 590, 640};
    for (std::size_t k = 0; k < 6; ++k)
        Put(mid, offsets[k], {static_cast<long double>(k + 1)});
    // The reference word is read low byte first, 0x34 then 0x12 giving 0x1234, from the gap after
    // the third set (460 + 50 = 510).
    mid[510] = 0x34;
    mid[511] = 0x12;
    EXPECT_TRUE(LoadMagneticRegulationConstants(0));
    const TMagneticRegulation &r = Core().MagneticRegulation;
    for (std::size_t k = 0; k < 6; ++k)
        EXPECT_EQ(r.Sets[k][1], static_cast<long double>(k + 1)) << k;
    EXPECT_EQ(r.ReferenceWord, 0x1234);
}

TEST_F(MagneticRegulation, AFailingSetStopsTheLoading)
{
    RegisterImage &mid = Core().MidImage;
    Put(mid, 460, {NaN});
    Put(mid, 540, {7});
    mid[510] = 1;
    TMagneticRegulation &r = Core().MagneticRegulation;
    r.Sets[3][1] = 42;
    // The third set, at 460, fails on its NaN. The fourth keeps its 42 although 7 sits at 540, and
    // the word stays 0 although byte 510 holds 1.
    EXPECT_FALSE(LoadMagneticRegulationConstants(0));
    EXPECT_EQ(r.Sets[3][1], 42) << "nothing after the failing set is read";
    EXPECT_EQ(r.ReferenceWord, 0);
}

} // namespace
} // namespace pelagon
