/*
 * Runs CheckRidCalibrationConstants against a RID register image built in the fixture's Core(),
 * then checks the message boxes it raised, the coefficient sets it wrote into Core().Calibration,
 * and where the temperature-reference ranges came from. Each case picks a recorder type with
 * UseType, resets the RID decoding state and clears earlier boxes. It then writes ten-byte
 * extended values with PutExtended and corrupts one of them with PutNaN or PutUnnormal.
 * Table-driven tests use SCOPED_TRACE so a failure names its entry, and the fixture resets
 * decoding on both SetUp and TearDown so no decoding state passes from one test to the next.
 */
#include "link/decoding/calibration_check.h"

#include "../reports/calibration_fixture.h"
#include "support/logged_boxes.h"

#include <cstring>

namespace pelagon {
namespace {

using testing::PutExtended;

// Caption of every RID error box expected below; it also begins the matching log line ("Error in
// RID: ...").
constexpr char RidCaption[] = "Error in RID";

// Adds RID-decoding resets and corrupt-value writers to LinkTest; the corrupt writers only touch
// Core().RidImage.
class CalibrationCheckTest : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        // Reset after the base setup, so the decoding state starts empty on top of the fixture's
        // fresh core.
        ResetRidDecoding();
    }
    void TearDown() override
    {
        // Reset before the base teardown, while the core it belongs to still exists.
        ResetRidDecoding();
        LinkTest::TearDown();
    }
    // A value that is no number, and an encoding no processor accepts (the
    // integer bit clear under a normal exponent).
    static void PutNaN(RegisterImage::Register at)
    {
        // Writing a zero first clears all ten bytes, so only the three high bytes set below differ
        // from zero.
        PutExtended(at, {0});
        Core().RidImage[at + 7] = 0xC0;
        Core().RidImage[at + 8] = 0xFF;
        Core().RidImage[at + 9] = 0x7F;
    }
    static void PutUnnormal(RegisterImage::Register at)
    {
        // Same zeroed base as PutNaN but with different high bytes, giving the second kind of
        // corrupt value the checks must catch.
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
        // Values are ten bytes apart, so at + 10 below is the second value of the chosen block.
        int Block; // 1, 2 or 3: the type's calibration block holding the bad value
        bool Unnormal;
        // Empty means the check must raise no box at all.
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
        // Cases share one test body, so decoding state and boxes are reset per case; otherwise one
        // case's box would show up in the next.
        ResetRidDecoding();
        ClearBoxes();
        const TRec &rec = RecorderTypes[c.Type];
        // Block 1, 2 or 3 selects CalibOffset1, CalibOffset2 or CalibOffset3 of the type's record.
        const RegisterImage::Register at = c.Block == 1 ? rec.CalibOffset1 : c.Block == 2 ? rec.CalibOffset2 : rec.CalibOffset3;
        // Six valid values, of which the second (at + 10) is overwritten next; the box text
        // depends only on which block and type hold it.
        PutExtended(at, {1.25L, 2, 3, 4, 5, 6});
        if (c.Unnormal)
            PutUnnormal(at + 10);
        else
            PutNaN(at + 10);
        CheckRidCalibrationConstants();
        // Exactly one box per corrupted set: a second identical box would fail the vector
        // comparison.
        EXPECT_EQ(Boxes(), c.Expected);
    }
}

TEST_F(CalibrationCheckTest, AFaultyCalibrationIsLoggedWithTheWordsOfItsBox)
{
    // Decoding goes on with zeros or defaults: the log keeps which
    // recorder's conversion had to.
    struct Case {
        TLoggerType Type;
        bool CorruptTemperature;
        const char *Text;
        const char *LogLine;
    };
    const std::vector<Case> cases{
        {TesselHulmaNr, true, "The Temperature calibration constants\rin the RID-file are corrupted",
         "Error in RID: The Temperature calibration constants in the RID-file are corrupted"},
        {TesselCTDNr, false,
         "Missing Conduct. Temp.Ref. Range Constants in RID and RBD\rUsing Default Range values instead",
         "Error in RID: Missing Conduct. Temp.Ref. Range Constants in RID and RBD. Using Default Range values instead"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Text);
        UseType(c.Type);
        ResetRidDecoding();
        if (c.CorruptTemperature) {
            PutExtended(RecorderTypes[c.Type].CalibOffset1, {1.25L, 2, 3, 4, 5, 6});
            // Corrupts the second value of the first block, as in the table above.
            PutNaN(RecorderTypes[c.Type].CalibOffset1 + 10);
        } else {
            // No ranges in the RID and no backup to take them from.
            Core().CurrentLogger.FirmwareVersion = 9;
            Core().RbdImage = RegisterImage(Core().RidImage.size());
        }
        // Created before the check, so Boxes() and NewLogLines() only hold what this call
        // produced.
        const test::LoggedBoxes logged;
        CheckRidCalibrationConstants();
        const std::vector<test::LoggedBoxes::Box> boxes = logged.Boxes();
        ASSERT_EQ(boxes.size(), 1U);
        EXPECT_EQ(boxes[0].Text, QString::fromUtf8(c.Text));
        EXPECT_EQ(boxes[0].Caption, QString::fromLatin1(RidCaption));
        EXPECT_EQ(boxes[0].Flags, ErrorBox);
        // The log line is the caption, ": " and the box text on one line; here the first case's \r
        // becomes a space and the second's becomes ". ".
        EXPECT_EQ(logged.NewLogLines(), QStringList{QString::fromUtf8(c.LogLine)});
    }
}

TEST_F(CalibrationCheckTest, OutOfBoundMagnitudesBecomeZeroSilentlyAndZeroIsValid)
{
    UseType(TesselHulmaNr);
    // 1e60 and 1e-60 are out of bounds on either side; the two zeros and 0.5 are in bounds.
    PutExtended(RecorderTypes[TesselHulmaNr].CalibOffset1, {0, 1e60L, 1e-60L, 0.5L, 0, 0});
    CheckRidCalibrationConstants();
    // Out-of-bound values are zeroed without a box, unlike the corrupt encodings above.
    EXPECT_TRUE(Boxes().empty());
    const TCoefficientSet &t = Core().Calibration.Temperature;
    // Zero as written is accepted as a value.
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[1], 0);
    EXPECT_EQ(t[2], 0);
    // 0.5 is kept as it is, so only the out-of-bound values were zeroed.
    EXPECT_EQ(t[3], 0.5L);
}

TEST_F(CalibrationCheckTest, ACorruptedValueReadsAsZeroAndKeepsTheRest)
{
    UseType(TesselHulmaNr);
    const RegisterImage::Register at = RecorderTypes[TesselHulmaNr].CalibOffset1;
    PutExtended(at, {1.5L, 2, 3, 4, 5, 6});
    // at + 20 is the third value, so only index 2 turns to zero below.
    PutNaN(at + 20);
    CheckRidCalibrationConstants();
    const TCoefficientSet &t = Core().Calibration.Temperature;
    // Neighbouring values survive: one bad value does not zero its whole set.
    EXPECT_EQ((std::vector<long double>(t.begin(), t.begin() + 6)), (std::vector<long double>{1.5L, 2, 0, 4, 5, 6}));
}

TEST_F(CalibrationCheckTest, MissingTemperatureReferenceRangesNameWhereTheRangesCameFrom)
{
    struct Case {
        bool Backup;
        bool BackupHoldsRanges;
        const char *Text;
        // Expected TcrRangeSource(): 3 when defaults are used, 2 when the ranges were taken from
        // the RBD image.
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
        // Blank RBD of the RID's size; the pair-packed bytes below are the only range data in it.
        Core().RbdImage = RegisterImage(Core().RidImage.size());
        ResetRidDecoding();
        ClearBoxes();
        // Without a loaded backup the RBD is not consulted, so the box names both files.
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
        // A backup without ranges falls back to defaults just as having no backup does (3); only
        // filled backup bytes give 2.
        EXPECT_EQ(TcrRangeSource(), c.Source);
        if (c.BackupHoldsRanges) {
            // Decoded order is TCR high, TCR low, TCR1 high, TCR1 low.
            EXPECT_EQ(Core().TcrRanges, (TTcrRanges{1500, 500, 3500, 2500}));
        }
    }
}

TEST_F(CalibrationCheckTest, OldFirmwareCtdChecksNeitherTheSecondReferenceNorTheRanges)
{
    UseType(TesselCTDNr);
    // With the old-image flag the check raises no box, although no ranges are present.
    Core().OldImageCTD = true;
    CheckRidCalibrationConstants();
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(CalibrationCheckTest, TypeSetsNameTheirSensorAndTheInnerTemperatureTheMidFile)
{
    const Box inner{"The calibration constants in the MID file are corrupted\rPlease use your RBD file to\r"
                    "restore the original constants",
                    "Conversion Error", ErrorBox};
    const Box conductivity{"The Conductivity calibration constants\rin the RID-file are corrupted", RidCaption,
                           ErrorBox};
    const Box conductivityReference{"The Conductivity Temp. Ref. calib. constants\rin the RID-file are corrupted",
                                    RidCaption, ErrorBox};
    // An image without them: the conductivity recorders fall back to default ranges.
    const Box noRanges{"Missing Conduct. Temp.Ref. Range Constants in RID and RBD\rUsing Default Range values instead",
                       RidCaption, ErrorBox};
    const auto angle = [](const char *text) {
        return Box{QString::fromLatin1(text) + "\rin the RID-file are corrupted", RidCaption, ErrorBox};
    };
    // One shared box for U, V and W; see the GeoMag cases below.
    const Box geoMag = angle("The GeoMag U,V or W calibration constants");
    struct Case {
        const char *Name;
        TLoggerType Type;
        int Firmware;
        // Each register gets a PutNaN, so all these values are corrupted together.
        std::vector<RegisterImage::Register> Corrupted; // first registers of the values made NaN
        // Order matters: it is the order in which the check raises its boxes, so CTD coefficients
        // at 600 come after the range box.
        std::vector<Box> Expected;
    };
    const std::vector<Case> cases{
        {"QV inner temperature", VostrelQVnr, 1, {280}, {inner}},
        {"TD inner temperature", VostrelTDNr, 1, {780}, {inner}},
        {"CTD conductivity", TesselCTDNr, 9, {320}, {conductivity, noRanges}},
        {"CTD reference", TesselCTDNr, 9, {380}, {conductivityReference, noRanges}},
        {"CTD second reference", TesselCTDNr, 9, {460}, {conductivityReference, noRanges}},
        {"CTD twelve coefficients", TesselCTDNr, 9, {600}, {noRanges, conductivity}},
        {"CTD twelve coefficients, firmware 8", TesselCTDNr, 8, {600}, {noRanges}},
        {"logic CTD reference", TesselLogicCTDNr, 9, {380}, {conductivityReference, noRanges}},
        {"Vostrel CTD inner temperature", VostrelCTDnr, 1, {770}, {inner, noRanges}},
        {"Vostrel CTD coefficients and references", VostrelCTDnr, 1, {540, 650, 710},
         {conductivity, conductivityReference, conductivityReference, noRanges}},
        {"3D below firmware 4", Vostrel3DNr, 3, {150, 330, 270, 450, 210, 390},
         {angle("The Z-angle calibration constants"), angle("The Z-angle Temp. Ref. calib. constants"),
          angle("The X-angle calibration constants"), angle("The X-angle Temp. Ref. calib. constants"),
          angle("The Y-angle calibration constants"), angle("The Y-angle Temp. Ref. calib. constants")}},
        {"3D from firmware 4", Vostrel3DNr, 4, {150, 330, 270, 450, 210, 390}, {}},
        // One box for the three axes, however many are corrupted.
        {"GeoMag U and V", TesselGeoMagNr, 1, {690, 750}, {geoMag}},
        {"GeoMag W", TesselGeoMagNr, 1, {810}, {geoMag}},
        {"tilt has no axis sets", TesselTiltNr, 1, {400}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        UseType(c.Type);
        // The recorder keeps its firmware version as one byte, so the small firmware numbers of
        // the table are narrowed.
        Core().CurrentLogger.FirmwareVersion = static_cast<std::uint8_t>(c.Firmware);
        ResetRidDecoding();
        ClearBoxes();
        for (RegisterImage::Register at : c.Corrupted)
            PutNaN(at);
        CheckRidCalibrationConstants();
        EXPECT_EQ(Boxes(), c.Expected);
    }
}

TEST_F(CalibrationCheckTest, QuorvanInnerTemperatureIsSixDoubles)
{
    UseType(PTQuorvanNr);
    RegisterImage &rid = Core().RidImage;
    const double values[6] = {1.5, -2, 0, 0, 0, 0.25};
    for (int k = 0; k < 6; ++k) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &values[k], sizeof bits);
        // Each double is stored as its eight bytes, lowest byte first, at register 345 + 8·k.
        for (int b = 0; b < 8; ++b)
            rid[345 + 8 * k + b] = static_cast<std::uint8_t>(bits >> (8 * b));
    }
    CheckRidCalibrationConstants();
    // Valid doubles pass with no box, zeros included.
    EXPECT_TRUE(Boxes().empty());
    const TCoefficientSet &ti = Core().Calibration.InnerTemperature;
    EXPECT_EQ((std::vector<long double>(ti.begin(), ti.begin() + 6)), (std::vector<long double>{1.5L, -2, 0, 0, 0, 0.25L}));

    // Only the top two bytes of the second double change, leaving the rest as written.
    rid[345 + 8 + 6] = 0xF8; // the second value becomes a NaN
    rid[345 + 8 + 7] = 0x7F;
    // The earlier call raised no box, so the comparison below sees only this call's box.
    CheckRidCalibrationConstants();
    EXPECT_EQ(Boxes(), (std::vector<Box>{{"The calibration constants in the MID file are corrupted\rPlease use your RBD "
                                          "file to\rrestore the original constants",
                                          "Conversion Error", ErrorBox}}));
    // The corrupt double reads as zero, as extended values do.
    EXPECT_EQ(Core().Calibration.InnerTemperature[1], 0);
}

TEST_F(CalibrationCheckTest, FreezeOrviTakesItsThreeOhmConstantsAndNoTemperatureRange)
{
    UseType(VostrelOrviNr);
    Core().RidImage[1] = 16; // the freeze variant
    ASSERT_TRUE(Core().CurrentLogger.IsFreezeVariant());
    // Four extended values at register 150; only the first three become pressure constants.
    PutExtended(150, {100, 0.5L, 0.25L, 7});
    // A range that a plain orvi would decode.
    testing::Put12(Core().RidImage, RecorderTypes[VostrelOrviNr].Word72, 100, 4000);
    // Set together with the range written above.
    Core().RidImage[15] = 2;
    CheckRidCalibrationConstants();
    EXPECT_TRUE(Boxes().empty());
    const TCoefficientSet &p = Core().Calibration.Pressure;
    // The fourth value written (7) is not taken, so the fourth constant stays zero.
    EXPECT_EQ((std::vector<long double>(p.begin(), p.begin() + 4)), (std::vector<long double>{100, 0.5L, 0.25L, 0}));
    // The freeze variant skips the temperature range, so it is not reported found although one was
    // written.
    EXPECT_FALSE(RidDecoding().Temperature.FoundInRid);
}

// The types whose ranges are not checked do not keep what the images of a
// recorder read earlier in the session held: a new recorder's calibration
// starts with no ranges found, though its own temperature range is read.
TEST_F(CalibrationCheckTest, ANewRecordersCalibrationDoesNotKeepAnEarlierRecordersRanges)
{
    // Both types take their temperature range but do not check calibration ranges.
    for (const TLoggerType type : {TesselHeartNr, TesselHulmaRFNr}) {
        UseType(type);
        ResetRidDecoding();
        // The temperature range this type reads, written as two 12-bit values at the type's
        // Word72.
        testing::Put12(Core().RidImage, RecorderTypes[type].Word72, 100, 4000);
        // What the recorder before this one left.
        Core().CalibrationRangesFoundInRid = true;
        Core().CalibrationRangesFoundInBackup = true;
        CheckRidCalibrationConstants();
        EXPECT_TRUE(RidDecoding().Temperature.FoundInRid) << TypeNumber(type);
        // Both flags are cleared by the check itself, not by the reset above, since they are set
        // after it.
        EXPECT_FALSE(Core().CalibrationRangesFoundInRid) << TypeNumber(type);
        EXPECT_FALSE(Core().CalibrationRangesFoundInBackup) << TypeNumber(type);
    }
}

} // namespace
} // namespace pelagon
