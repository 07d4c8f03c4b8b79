/*
 * Tests the calibration loaders on three fresh 1200-register images (MID, RID and RBD). Each test
 * writes constants as extended-precision values, runs a loader, and checks the recorded message
 * boxes and the coefficients kept in Core(). A NaN marks a corrupted set. The recorder model and
 * Core().CalibrationSource choose which sets are read, which image they come from, and the wording
 * and caption of each message. ResetRidDecoding runs on both sides of the shared fixture's own
 * reset.
 */
#include "conversion/calibration/calibration_loaders.h"

#include "conversion_fixture.h"
#include "core/images/rid_ranges.h"
#include "platform/extended_codec.h"

#include <limits>
#include <vector>

namespace pelagon {
namespace {

// The expected text of the messages that advise restoring from the RBD file ends with this; \r is
// the line break these message texts use.
const QString Advice = QStringLiteral("\rPlease use your RBD file to\rrestore the original constants");

class LoaderTest : public ConversionTest {
protected:
    void SetUp() override
    {
        ConversionTest::SetUp();
        ResetRidDecoding();
        Core().MidImage = RegisterImage(1200);
        Core().RidImage = RegisterImage(1200);
        Core().RbdImage = RegisterImage(1200);
    }
    void TearDown() override
    {
        ResetRidDecoding();
        ConversionTest::TearDown();
    }

    // Writes the values one after another from register `at`, each taking ExtendedSize bytes, so
    // the i-th value starts at at + i * ExtendedSize.
    static void Put(RegisterImage &image, RegisterImage::Register at, const std::vector<long double> &values)
    {
        for (std::size_t i = 0; i < values.size(); ++i) {
            const auto bytes = EncodeExtended(values[i]);
            for (std::size_t k = 0; k < ExtendedSize; ++k)
                image[at + static_cast<RegisterImage::Register>(i * ExtendedSize + k)] = bytes[k];
        }
    }
    static void PutNaN(RegisterImage &image, RegisterImage::Register at)
    {
        Put(image, at, {std::numeric_limits<long double>::quiet_NaN()});
    }
};

constexpr long double NaN = std::numeric_limits<long double>::quiet_NaN();

TEST_F(LoaderTest, NaNInMidTemperatureConstantsIsReportedAndZeroed)
{
    Core().CurrentLogger.Model = TesselHulmaNr;
    Put(Core().MidImage, 140, {1, 2, NaN, 4, 5, 6});
    LoadCalibrationConstants();
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Text,
              QStringLiteral("The temperature calibration constants in the MID file are corrupted") + Advice);
    EXPECT_EQ(Messages[0].Caption, QStringLiteral("Conversion Error"));
    EXPECT_EQ(Messages[0].Flags & MB_ICONMASK, MB_ICONERROR);
    // Only the NaN is zeroed; the other five values of the set are kept.
    EXPECT_EQ(Core().Calibration.Temperature, (TCoefficientSet{1, 2, 0, 4, 5, 6}));
}

TEST_F(LoaderTest, MessagesOfTheTemperatureAndPressureSetsPerSource)
{
    struct Case {
        std::uint8_t source;
        RegisterImage::Register corrupted;
        QString text;
        QString caption;
    };
    // Sources 0, 1 and 2 read from the MID, RID and RBD image, as the PutNaN below picks. A
    // corrupted temperature set at 140 from RID or RBD gets the short "erronous" text. The
    // pressure-or-reference cases for MID and RID carry the advice and an "Error in" caption
    // naming the file, while the RBD pressure case names its file under "Conversion Error".
    const Case cases[] = {
        {1, 140, QStringLiteral("The calibration constants in the RID file\rare erronous."), QStringLiteral("Conversion Error")},
        {2, 140, QStringLiteral("The calibration constants in the RBD file\rare erronous."), QStringLiteral("Conversion Error")},
        {0, 200, QStringLiteral("The Pressure or Temp.Ref. calibration constants are corrupted") + Advice, QStringLiteral("Error in MID")},
        {1, 260, QStringLiteral("The Pressure or Temp.Ref. calibration constants are corrupted") + Advice, QStringLiteral("Error in RID")},
        {2, 200, QStringLiteral("The Pressure calibration constants in the RBD file\rare erronous."), QStringLiteral("Conversion Error")},
    };
    for (const Case &c : cases) {
        // A fresh start for each case, ending the one before (the fixture
        // frames the test with its own SetUp and TearDown).
        TearDown();
        SetUp();
        Core().CurrentLogger.Model = TesselHulmaNr;
        Core().CalibrationSource = c.source;
        CoreState &core = Core();
        PutNaN(c.source == 0 ? core.MidImage : c.source == 1 ? core.RidImage : core.RbdImage, c.corrupted);
        LoadCalibrationConstants();
        ASSERT_EQ(Messages.size(), 1u) << c.text.toStdString();
        EXPECT_EQ(Messages[0].Text, c.text);
        EXPECT_EQ(Messages[0].Caption, c.caption);
    }
}

TEST_F(LoaderTest, OutOfBoundMagnitudeAndExactZeroAreValidWithoutMessage)
{
    Core().CurrentLogger.Model = TesselHulmaNr;
    // A magnitude of 1e60 is stored as 0 with no message, unlike a NaN; an exact 0 is kept as a
    // valid value.
    Put(Core().MidImage, 140, {1e60L, 0, 2});
    LoadCalibrationConstants();
    EXPECT_TRUE(Messages.empty());
    EXPECT_EQ(Core().Calibration.Temperature[0], 0);
    EXPECT_EQ(Core().Calibration.Temperature[2], 2);
}

TEST_F(LoaderTest, PressureReferenceTemperatureOutside0To50IsCleared)
{
    Core().CurrentLogger.Model = TesselHulmaNr;
    Put(Core().MidImage, 140, {0, 0.01L});  // temperature: 0.01 °C per count
    Put(Core().MidImage, 260, {2500});      // reference count: 25 °C
    LoadCalibrationConstants();
    EXPECT_NEAR(static_cast<double>(Conversion().References.Pressure), 25, 1e-15);
    // By the same coefficients, 6000 counts are 60 °C, which is above 50, so the reference is set
    // to 0.
    Put(Core().MidImage, 260, {6000});
    LoadCalibrationConstants();
    EXPECT_EQ(Conversion().References.Pressure, 0);
}

TEST_F(LoaderTest, PaineListsEveryCorruptedSetByName)
{
    Core().CurrentLogger.Model = VostrelJXnr;
    RegisterImage &rid = Core().RidImage;
    PutNaN(rid, 140 + 20); // Ptic, third value
    PutNaN(rid, 340);      // T2ohm
    Put(rid, 400, {1, 2, 3, 4});
    // The Paine loader replaces the whole set: index 4 is not among the four values at 400, so it
    // comes back as 0.
    Core().Calibration.Temperature[4] = 9; // left over from another recorder
    // Returns false when any set is corrupted; the one message lists every bad set, each followed
    // by a comma.
    EXPECT_FALSE(LoadPaineCalibration(rid, QStringLiteral("RID")));
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Text,
              QStringLiteral("The Ptic, T2ohm, calibration constants\rin the RID file are corrupted"));
    EXPECT_EQ(Messages[0].Caption, QStringLiteral("Conversion Error"));
    EXPECT_EQ(Core().Calibration.Temperature, (TCoefficientSet{1, 2, 3, 4}));
}

TEST_F(LoaderTest, PaineWithValidSetsShowsNothing)
{
    Core().CurrentLogger.Model = VostrelJXnr;
    // No NaN is written into the fresh images, so every set reads as valid and the loader returns
    // true.
    EXPECT_TRUE(LoadPaineCalibration(Core().MidImage, QStringLiteral("MID")));
    EXPECT_TRUE(Messages.empty());
}

TEST_F(LoaderTest, LoadCellNamesItsSet)
{
    Core().CurrentLogger.Model = VostrelLCnr;
    PutNaN(Core().MidImage, 140);
    EXPECT_FALSE(LoadLoadCellCalibration(Core().MidImage, QStringLiteral("MID")));
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Text, QStringLiteral("The LCCC, calibration constants\rin the MID file are corrupted"));
}

TEST_F(LoaderTest, VostrelCtdConductivityMessagesNameTheFile)
{
    Core().CurrentLogger.Model = VostrelCTDnr;
    Core().CalibrationSource = 2;
    PutNaN(Core().RbdImage, 530);
    PutNaN(Core().RbdImage, 710);
    LoadCalibrationConstants();
    // Both conductivity sets are checked, and each gives its own message, in this order.
    ASSERT_EQ(Messages.size(), 2u);
    EXPECT_EQ(Messages[0].Text, QStringLiteral("The Conductivity calibration constants in the RBD file are corrupted"));
    EXPECT_EQ(Messages[1].Text,
              QStringLiteral("The Conductivity Temp. Ref. calib. constants in the RBD file are corrupted"));
}

TEST_F(LoaderTest, InvalidXAngleFromTheMidEndsTheLoader)
{
    Core().CurrentLogger.Model = Vostrel3DNr;
    Core().CurrentLogger.FirmwareVersion = 3;
    PutNaN(Core().MidImage, 270);
    PutNaN(Core().MidImage, 210); // Y: never reached
    LoadCalibrationConstants();
    // Only one message appears: the X-angle failure ends loading before the Y set is checked,
    // under the MID's "Error in" caption.
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Text, QStringLiteral("The X-angle or Temp.Ref. calibration constants are corrupted") + Advice);
    EXPECT_EQ(Messages[0].Caption, QStringLiteral("Error in MID"));
}

} // namespace
} // namespace pelagon
