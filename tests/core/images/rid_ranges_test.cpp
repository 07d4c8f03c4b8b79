/*
 * Checks the decoders that read calibration ranges, tilt and magnetic axis words, identity texts,
 * the GPS option block and address registers from the information image, Core().RidImage. Once
 * BackupImageLoaded is set, they fall back to the backup image, Core().RbdImage. The fixture's
 * Reset builds a fresh state with two empty 1200-register images, a hulma model and a temperature
 * calibration. Tests then write registers with Put12 or SetWord, call a decoder and read
 * RidDecoding(). Range decoders return true when a pair passes their checks and false when they
 * keep the defaults.
 */
#include "core/images/rid_ranges.h"

#include "core/calibration/pressure_units.h"
#include "core/images/image_errors.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "fresh_state.h"

#include <gtest/gtest.h>

namespace pelagon {
namespace {

class RidRangesTest : public FreshState {
protected:
    // This Reset starts with the fresh state's, so it is the whole set-up.
    void SetUp() override { Reset(); }
    // Runs ResetRidDecoding after the base teardown, matching what Reset does at set-up.
    void TearDown() override
    {
        FreshState::TearDown();
        ResetRidDecoding();
    }
    // The fresh state with a hulma's empty images and a temperature calibration.
    static void Reset()
    {
        FreshState::Reset();
        ResetRidDecoding();
        Core().RidImage = RegisterImage(1200);
        Core().RbdImage = RegisterImage(1200);
        Core().CurrentLogger.Model = TesselHulmaNr; // temperature range at 136
        // Raw values scale by 0.01 with no offset, as the tests expect: raw 100 gives 1 and raw
        // 4000 gives 40.
        Core().Calibration.Temperature = {0, 0.01L};
    }
    // A 12-bit pair as the recorders pack it: high in the first register and
    // the low nibble of the second, low in the third and the high nibble.
    static void Put12(RegisterImage &image, RegisterImage::Register at, std::uint16_t low, std::uint16_t high)
    {
        // Only 12-bit values fit. For low 100 and high 4000 (0xFA0), the three registers get 0xA0,
        // 0x0F and 0x64.
        image[at] = static_cast<std::uint8_t>(high & 0xFF);
        image[at + 1] = static_cast<std::uint8_t>(((low >> 8) << 4) | (high >> 8));
        image[at + 2] = static_cast<std::uint8_t>(low & 0xFF);
    }
};

TEST_F(RidRangesTest, ValidTemperatureRangeFromTheInformationImage)
{
    Put12(Core().RidImage, 136, 100, 4000);
    EXPECT_TRUE(DecodeRidTemperatureRange12());
    const TCalibrationRange &r = RidDecoding().Temperature;
    EXPECT_EQ(r.RawLow, 100);
    EXPECT_EQ(r.RawHigh, 4000);
    EXPECT_EQ(r.EngAtLow, 1);
    EXPECT_EQ(r.EngAtHigh, 40);
    EXPECT_TRUE(r.FoundInRid);
    // Index 2 of SourceRaw records the pair read from the information image; the backup test
    // expects index 1 for a backup pair.
    EXPECT_EQ(r.SourceRaw[2], (TRawPair{100, 4000}));
}

TEST_F(RidRangesTest, SecondNotBelowFirstKeepsTheDefaults)
{
    RegisterImage &rid = Core().RidImage;
    // Under Put12's packing these bytes give high 0x105 (261) and low 0xA02 (2562), a low above
    // the high, so the decoder refuses them and the defaults below stay.
    rid[136] = 0x05;
    rid[137] = 0xA1;
    rid[138] = 0x02;
    EXPECT_FALSE(DecodeRidTemperatureRange12());
    const TCalibrationRange &r = RidDecoding().Temperature;
    EXPECT_EQ(r.RawLow, 1);
    EXPECT_EQ(r.RawHigh, 4094);
    EXPECT_EQ(r.EngAtLow, 100);
    EXPECT_EQ(r.EngAtHigh, -5);
}

TEST_F(RidRangesTest, BackupImageFillsInWhenLoaded)
{
    Put12(Core().RidImage, 136, 0, 4000); // a zero raw low is invalid
    Put12(Core().RbdImage, 136, 200, 3000);
    // Without the backup flag the rejected information pair gives false. With it, the backup pair
    // is taken and the refused pair is not recorded in SourceRaw.
    EXPECT_FALSE(DecodeRidTemperatureRange12());
    RidDecoding().BackupImageLoaded = true;
    EXPECT_TRUE(DecodeRidTemperatureRange12());
    const TCalibrationRange &r = RidDecoding().Temperature;
    EXPECT_FALSE(r.FoundInRid);
    EXPECT_TRUE(r.FoundInBackup);
    EXPECT_EQ(r.SourceRaw[1], (TRawPair{200, 3000}));
    EXPECT_EQ(r.SourceRaw[2], TRawPair{});
    EXPECT_EQ(r.RawLow, 200);
}

TEST_F(RidRangesTest, VersionGateOfTheSarvoR)
{
    Core().CurrentLogger.Model = TesselSarvoRNr;
    Core().CurrentLogger.FirmwareVersion = 50;
    Put12(Core().RidImage, 136, 100, 4000);
    // Register 15 gates this model at firmware 50: with the same valid pair, 1 is refused and 2
    // accepted.
    Core().RidImage[15] = 1;
    EXPECT_FALSE(DecodeRidTemperatureRange12());
    Core().RidImage[15] = 2;
    EXPECT_TRUE(DecodeRidTemperatureRange12());
}

TEST_F(RidRangesTest, RangeChecksAndTheirBounds)
{
    struct Case {
        const char *name;
        bool (*decode)();
        TLoggerType type;
        void (*fill)(RegisterImage &);
        bool expected;
    };
    // Each pair of cases sits on either side of a bound. A light high of 1019 passes and 1020
    // fails, and a conductivity high of 4095 passes and 5000 fails. Equal pressure words give too
    // small a span.
    const Case cases[] = {
        {"light high 1019", DecodeRidLightRange, TesselBirdNr, [](RegisterImage &i) { Put12(i, 133, 10, 1019); }, true},
        {"light high 1020", DecodeRidLightRange, TesselBirdNr, [](RegisterImage &i) { Put12(i, 133, 10, 1020); }, false},
        {"CTD conductivity high 4095", DecodeRidConductivityRange16, VostrelCTDnr,
         [](RegisterImage &i) { i.SetWord(837, 4095); i.SetWord(839, 10); }, true},
        {"CTD conductivity high 5000", DecodeRidConductivityRange16, VostrelCTDnr,
         [](RegisterImage &i) { i.SetWord(837, 5000); i.SetWord(839, 10); }, false},
        {"16-bit pressure", DecodeRidPressureRange16, VostrelTDNr,
         [](RegisterImage &i) { i.SetWord(440, 1000); i.SetWord(442, 60000); }, true},
        {"16-bit pressure span too small", DecodeRidPressureRange16, VostrelTDNr,
         [](RegisterImage &i) { i.SetWord(440, 1000); i.SetWord(442, 1000); }, false},
    };
    for (const Case &c : cases) {
        // Reset on each pass, since all cases share the fixture's images and model.
        Reset();
        Core().CurrentLogger.Model = c.type;
        c.fill(Core().RidImage);
        EXPECT_EQ(c.decode(), c.expected) << c.name;
    }
}

TEST_F(RidRangesTest, PressureAndDepthAtTheEnds)
{
    Core().Calibration.Pressure = {0, 0.1L};
    Put12(Core().RidImage, 133, 10, 1000);
    EXPECT_TRUE(DecodeRidPressureRange12());
    const TCalibrationRange &r = RidDecoding().Pressure;
    // The ranges hold floats, so the expectations are rounded to float the same way. Raw 1000 at
    // scale 0.1 gives 100, and the depth is MetresPerBar times that.
    EXPECT_EQ(r.EngAtHigh, static_cast<float>(100.0L));
    EXPECT_EQ(r.DepthAtHigh, static_cast<float>(MetresPerBar * static_cast<float>(100.0L)));
    Reset();
    EXPECT_FALSE(DecodeRidPressureRange12());
    EXPECT_EQ(RidDecoding().Pressure.EngAtHigh, 900);
    EXPECT_EQ(RidDecoding().Pressure.DepthAtHigh, 10000);
    EXPECT_EQ(RidDecoding().Pressure.DepthAtLow, 1);
}

TEST_F(RidRangesTest, InnerTemperatureFromTheInformationImageIsLimited)
{
    Core().CurrentLogger.Model = VostrelQVnr;
    Core().Calibration.InnerTemperature = {-50, 1};
    Put12(Core().RidImage, 38, 10, 2000);
    EXPECT_TRUE(DecodeRidInnerTempRange());
    // From the information image the ends come out as 0 and 1000. The backup path below gives -40
    // and 1950, which is what the calibration makes of raw 10 and 2000.
    EXPECT_EQ(RidDecoding().InnerTemperature.EngAtLow, 0);
    EXPECT_EQ(RidDecoding().InnerTemperature.EngAtHigh, 1000);
    RidDecoding().BackupImageLoaded = true;
    Put12(Core().RidImage, 38, 0, 0);
    Put12(Core().RbdImage, 38, 10, 2000);
    EXPECT_TRUE(DecodeRidInnerTempRange());
    EXPECT_EQ(RidDecoding().InnerTemperature.EngAtLow, -40);
    EXPECT_EQ(RidDecoding().InnerTemperature.EngAtHigh, 1950);
}

TEST_F(RidRangesTest, AnglesOfThe3DRecorder)
{
    Core().CurrentLogger.Model = Vostrel3DNr;
    Core().CurrentLogger.FirmwareVersion = 4;
    Put12(Core().RidImage, 510, 100, 3000);
    // At firmware 4 the ends are 0 and 180 with no angle calibration set. At 3 they follow the
    // calibration, raw 100 and 3000 at 0.1 giving 10 and 300.
    EXPECT_TRUE(DecodeRidXAngleRange());
    EXPECT_EQ(RidDecoding().XAngle.EngAtHigh, 180);
    EXPECT_EQ(RidDecoding().XAngle.EngAtLow, 0);
    Core().CurrentLogger.FirmwareVersion = 3;
    Core().Calibration.XAngle = {0, 0.1L};
    EXPECT_TRUE(DecodeRidXAngleRange());
    EXPECT_EQ(RidDecoding().XAngle.EngAtHigh, 300);
    EXPECT_EQ(RidDecoding().XAngle.EngAtLow, 10);
}

TEST_F(RidRangesTest, MidpointsRoundHalfToEven)
{
    TRidDecoding &d = RidDecoding();
    d.XAngle.RawLow = 100;
    d.XAngle.RawHigh = 201;
    d.YAngle.RawLow = 100;
    d.YAngle.RawHigh = 203;
    d.ZAngle.RawLow = 300; // reversed: the midpoint keeps its previous pair
    d.ZAngle.RawHigh = 100;
    ComputeTiltRangeMidpoints();
    // The expected values are 201 − 100 = 101 and the centre 150.5 rounded to even, 150; for Y,
    // 151.5 rounds to 152.
    EXPECT_EQ(d.XMid, (TAxisMidpoint{100, 201, 101, 150}));
    EXPECT_EQ(d.YMid, (TAxisMidpoint{100, 203, 103, 152}));
    EXPECT_EQ(d.ZMid, TAxisMidpoint{});
    d.UField.RawLow = 300;
    d.UField.RawHigh = 100;
    // Unlike the tilt axes, a reversed magnetic pair is not refused.
    ComputeMagneticRangeMidpoints();
    EXPECT_EQ(d.UMid, (TAxisMidpoint{300, 100, 200, 400}));
}

TEST_F(RidRangesTest, TiltAndMagneticAxisWords)
{
    Core().RidImage.SetWord(326, 4000);
    Core().RidImage.SetWord(328, 100);
    Core().RidImage.SetWord(344, 30000);
    Core().RidImage.SetWord(346, 2000);
    ReadTiltAxisRanges16();
    ReadMagneticAxisRanges16();
    EXPECT_EQ(RidDecoding().XAngle.RawHigh, 4000);
    EXPECT_EQ(RidDecoding().XAngle.RawLow, 100);
    EXPECT_EQ(RidDecoding().XAngle.EngAtLow, -90);
    EXPECT_EQ(RidDecoding().UField.RawHigh, 30000);
    EXPECT_EQ(RidDecoding().UField.RawLow, 2000);
}

TEST_F(RidRangesTest, IdentityTexts)
{
    RegisterImage &rid = Core().RidImage;
    rid[3] = 0x0B;
    rid[9] = 123;
    rid[8] = 120;
    rid[7] = 13;
    rid[6] = 31;
    rid[14] = 24;
    rid[13] = 0;
    rid[12] = 32;
    rid[15] = 12;
    DecodeRidDates();
    const TRidIdentity &id = RidDecoding().Identity;
    EXPECT_EQ(id.ProductionSerialHex, QStringLiteral("0B"));
    EXPECT_EQ(id.FirmwareVersion, QStringLiteral("123"));
    EXPECT_EQ(id.ProductionYear, QStringLiteral("0"));
    EXPECT_EQ(id.ProductionMonth, QStringLiteral("01"));
    EXPECT_EQ(id.ProductionDay, QStringLiteral("31"));
    EXPECT_EQ(id.CalibrationYear, QStringLiteral("24"));
    EXPECT_EQ(id.CalibrationMonth, QStringLiteral("01"));
    EXPECT_EQ(id.CalibrationDay, QStringLiteral("01"));
    EXPECT_EQ(id.CalibrationNumber, QStringLiteral("1"));
    EXPECT_EQ(ByteToHex2(0xAF), QStringLiteral("AF"));
    EXPECT_EQ(ByteToHex2(0), QStringLiteral("00"));
}

TEST_F(RidRangesTest, GpsBlockOnlyFromSerial646)
{
    RegisterImage &rid = Core().RidImage;
    for (int i = 0; i < 5; ++i)
        rid[25 + i] = static_cast<std::uint8_t>(i);
    rid[29] = 3; // a format code the recorders know (below 4)
    Core().CurrentLogger.Serial = 645;
    Core().GpsReceiveFormatChanged = true;
    LoadOptionBlockFromRid();
    // Below serial 646 the register block is ignored: the defaults are loaded and the changed flag
    // is cleared.
    EXPECT_EQ(Core().GpsReceiveFormatBlock, DefaultGpsOptionBlock);
    EXPECT_FALSE(Core().GpsReceiveFormatChanged);
    Core().CurrentLogger.Serial = 646;
    LoadOptionBlockFromRid();
    EXPECT_EQ(Core().GpsReceiveFormatBlock, (TGpsOptionBlock{0, 1, 2, 3, 3}));
}

TEST_F(RidRangesTest, AddressRegistersFromTheLastReply)
{
    Link().ReceiveBuffer = RegisterImage(100);
    for (int n = 51; n <= 54; ++n)
        Link().ReceiveBuffer[n] = static_cast<std::uint8_t>(n);
    Link().AddressBank = 1;
    Link().AddressHigh = 2;
    Link().AddressLow = 3;
    RestoreRidAddressRegisters();
    const RegisterImage &rid = Core().RidImage;
    EXPECT_EQ(rid[48], 1);
    EXPECT_EQ(rid[50], 3);
    EXPECT_EQ(rid[51], 51);
    EXPECT_EQ(rid[54], 54);
    Core().RidImage[51] = 0;
    Core().CurrentLogger.Model = VostrelQVnr;
    RestoreRidAddressRegisters();
    // For the QV model, register 51 is left as it was.
    EXPECT_EQ(Core().RidImage[51], 0);
    EXPECT_EQ(Core().RidImage[53], 53);
}

TEST_F(RidRangesTest, ShortImageIsReportedNotRead)
{
    Core().RidImage = RegisterImage(100);
    // Both decoders throw on a 100-register image rather than reading it.
    EXPECT_THROW(DecodeRidTemperatureRange12(), EImageTooShort);
    EXPECT_THROW(DecodeRidConductivityRange(), EImageTooShort);
}

} // namespace
} // namespace pelagon
