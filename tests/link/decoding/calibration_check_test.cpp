#include "link/decoding/calibration_check.h"

#include "../reports/calibration_fixture.h"

namespace pelagon {
namespace {

using testing::PutExtended;

constexpr char RidCaption[] = "Error in RID";

class CalibrationCheckTest : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        ResetRidDecoding();
    }
    void TearDown() override
    {
        ResetRidDecoding();
        LinkTest::TearDown();
    }
    // A value that is no number, and an encoding no processor accepts (the
    // integer bit clear under a normal exponent).
    static void PutNaN(RegisterImage::Register at)
    {
        PutExtended(at, {0});
        Core().RidImage[at + 7] = 0xC0;
        Core().RidImage[at + 8] = 0xFF;
        Core().RidImage[at + 9] = 0x7F;
    }
    static void PutUnnormal(RegisterImage::Register at)
    {
        PutExtended(at, {0});
        Core().RidImage[at + 7] = 0x40;
        Core().RidImage[at + 8] = 0xFF;
        Core().RidImage[at + 9] = 0x3F;
    }
};

TEST_F(CalibrationCheckTest, CorruptedSetsAreReportedOnceEachAndReadAsZero)
{
    struct Case {
        TLoggerType Type;
        int Block; // 1, 2 or 3: the type's calibration block holding the bad value
        bool Unnormal;
        std::vector<Box> Expected;
    };
    const std::vector<Case> cases{
        {TesselHulmaNr, 1, false,
         {{"The Temperature calibration constants\rin the RID-file are corrupted", RidCaption, ErrorBox}}},
        {TesselHeartNr, 1, true,
         {{"The Temperature calibration constants\rin the RID-file are corrupted", RidCaption, ErrorBox}}},
        {TesselSarvoNr, 2, false,
         {{"The Pressure calibration constants\rin the RID-file are corrupted", RidCaption, ErrorBox}}},
        {TesselIrvaNr, 3, true,
         {{"The Pressure Temp. Ref. cal. constants\rin the RID-file are corrupted", RidCaption, ErrorBox}}},
        {TesselBirdNr, 3, false,
         {{"The Ligth Temp. Ref. cal. constants\rin the RID-file are corrupted", RidCaption, ErrorBox}}},
        {TesselBirdNr, 2, false,
         {{"The Light calibration constants\rin the RID-file are corrupted", RidCaption, ErrorBox}}},
        // Without a pressure block the second and third blocks are not read.
        {TesselHulmaRFNr, 2, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(TypeNumber(c.Type));
        UseType(c.Type);
        ResetRidDecoding();
        ClearBoxes();
        const TRec &rec = RecorderTypes[c.Type];
        const RegisterImage::Register at = c.Block == 1 ? rec.CalibOffset1 : c.Block == 2 ? rec.CalibOffset2 : rec.CalibOffset3;
        PutExtended(at, {1.25L, 2, 3, 4, 5, 6});
        if (c.Unnormal)
            PutUnnormal(at + 10);
        else
            PutNaN(at + 10);
        CheckRidCalibrationConstants();
        EXPECT_EQ(Boxes(), c.Expected);
    }
}

TEST_F(CalibrationCheckTest, OutOfBoundMagnitudesBecomeZeroSilentlyAndZeroIsValid)
{
    UseType(TesselHulmaNr);
    PutExtended(RecorderTypes[TesselHulmaNr].CalibOffset1, {0, 1e60L, 1e-60L, 0.5L, 0, 0});
    CheckRidCalibrationConstants();
    EXPECT_TRUE(Boxes().empty());
    const TCoefficientSet &t = Core().Calibration.Temperature;
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[1], 0);
    EXPECT_EQ(t[2], 0);
    EXPECT_EQ(t[3], 0.5L);
}

TEST_F(CalibrationCheckTest, ACorruptedValueReadsAsZeroAndKeepsTheRest)
{
    UseType(TesselHulmaNr);
    const RegisterImage::Register at = RecorderTypes[TesselHulmaNr].CalibOffset1;
    PutExtended(at, {1.5L, 2, 3, 4, 5, 6});
    PutNaN(at + 20);
    CheckRidCalibrationConstants();
    const TCoefficientSet &t = Core().Calibration.Temperature;
    EXPECT_EQ((std::vector<long double>(t.begin(), t.begin() + 6)), (std::vector<long double>{1.5L, 2, 0, 4, 5, 6}));
}

TEST_F(CalibrationCheckTest, MissingTemperatureReferenceRangesNameWhereTheRangesCameFrom)
{
    struct Case {
        bool Backup;
        bool BackupHoldsRanges;
        const char *Text;
        unsigned Source;
    };
    const std::vector<Case> cases{
        {false, false,
         "Missing Conduct. Temp.Ref. Range Constants in RID and RBD\rUsing Default Range values instead", 3},
        {true, false, "Missing Conduct. Temp.Ref. Range Constants in RID\rUsing Default Range values instead", 3},
        {true, true, "Missing Conduct. Temp.Ref. Range Constants in RID\rUsing Range values from RBD-file", 2},
    };
    for (const Case &c : cases) {
        UseType(TesselCTDNr);
        Core().CurrentLogger.FirmwareVersion = 9;
        Core().RbdImage = RegisterImage(Core().RidImage.size());
        ResetRidDecoding();
        ClearBoxes();
        RidDecoding().BackupImageLoaded = c.Backup;
        if (c.BackupHoldsRanges) {
            // TCR 1500..500 and TCR1 3500..2500 in the pair packing of the ranges.
            Core().RbdImage[457] = 0xDC;
            Core().RbdImage[458] = 0x15;
            Core().RbdImage[459] = 0xF4;
            Core().RbdImage[520] = 0xAC;
            Core().RbdImage[521] = 0x9D;
            Core().RbdImage[522] = 0xC4;
        }
        CheckRidCalibrationConstants();
        EXPECT_EQ(Boxes(), (std::vector<Box>{{c.Text, RidCaption, ErrorBox}}));
        EXPECT_EQ(TcrRangeSource(), c.Source);
        if (c.BackupHoldsRanges) {
            EXPECT_EQ(Core().TcrRanges, (TTcrRanges{1500, 500, 3500, 2500}));
        }
    }
}

TEST_F(CalibrationCheckTest, OldFirmwareCtdChecksNeitherTheSecondReferenceNorTheRanges)
{
    UseType(TesselCTDNr);
    Core().OldImageCTD = true;
    CheckRidCalibrationConstants();
    EXPECT_TRUE(Boxes().empty());
}

} // namespace
} // namespace pelagon
