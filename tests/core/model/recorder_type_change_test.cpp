/*
 * Tests ChangeRecorderType, which switches the current recorder type, resizes and clears the seven
 * register images and the link receive buffer, and resets several link and conversion flags. Each
 * test runs in a FreshState fixture, so Core() and Link() start from fresh state, and any test
 * that needs a type outside that state's offered list first calls OfferEveryType. The cases cover
 * sizes per type, clearing with register 1 of the information image set, the empty type, the
 * fallback to the first offered type, the flag resets, and the firmware assumed when a type is
 * chosen by hand.
 */
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "core/model/model_table.h"
#include "core/model/recorder_type_change.h"
#include "core/model/type_tables.h"
#include "fresh_state.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace pelagon {
namespace {

using RecorderTypeChange = FreshState;

// The pointers lead into the CoreState that Core() returns, so after a ChangeRecorderType call
// they show the resized images and one loop can check all seven.
std::vector<const RegisterImage *> SevenImages()
{
    const CoreState &core = Core();
    return {&core.RidImage,     &core.MidImage, &core.ReadBackImage, &core.NewSettingsImage,
            &core.ListingImage, &core.RbdImage, &core.CompareImage};
}

// Replaces the whole CurrentLogger with one offering every entry of AllLoggerTypes, so
// ChangeRecorderType accepts any type instead of falling back to the first offered one, as the
// test at 81 shows happening without it.
void OfferEveryType()
{
    Core().CurrentLogger = TCurrentLogger(RArrayOfLoggerType(AllLoggerTypes.begin(), AllLoggerTypes.end()));
}

TEST_F(RecorderTypeChange, SizesImagesForTheInformationImageAndTheBufferForTheLargerImage)
{
    OfferEveryType();
    struct Case {
        TLoggerType Type;
        std::size_t ImageRegisters;
        std::size_t BufferBytes;
    };
    // ImageRegisters must equal the type's RIDLength, checked at 50. BufferBytes equals it except
    // for TesselZervaNr, whose buffer is 349 bytes against 319 registers, so the buffer follows
    // whichever image is larger.
    const Case cases[] = {
        {TesselZervaNr, 319, 349},  // RAM image larger
        {TesselHeartNr, 231, 231},  // information image larger
        {VostrelCTDnr, 1156, 1156},
        {TesselGPSNr, 399, 399},
    };
    for (const Case &c : cases) {
        // False marks the type as not chosen by hand. The test at 120 shows that true also sets
        // NotConnected and the default firmware.
        ChangeRecorderType(c.Type, false);
        EXPECT_EQ(Core().CurrentLogger.GetLoggerType(), c.Type);
        // All seven images share the one size, so no image is sized by a different table.
        for (const RegisterImage *image : SevenImages())
            EXPECT_EQ(image->size(), c.ImageRegisters) << "type " << TypeNumber(c.Type);
        EXPECT_EQ(Link().ReceiveBuffer.size(), c.BufferBytes) << "type " << TypeNumber(c.Type);
        EXPECT_EQ(RecorderTypes[c.Type].RIDLength, c.ImageRegisters);
    }
}

TEST_F(RecorderTypeChange, ImagesStartClearedWithRegisterOneOfTheInformationImageSet)
{
    // The images and buffer are dirtied after one change so that the second change has to clear
    // contents, not only resize.
    ChangeRecorderType(TesselSarvoNr, false);
    Core().MidImage[5] = 0xAA;
    Core().RidImage[319] = 0x55;
    Link().ReceiveBuffer[1] = 7;

    ChangeRecorderType(TesselHulmaNr, false);
    for (const RegisterImage *image : SevenImages()) {
        const auto bytes = image->view();
        // The view's first byte is skipped. For RidImage that is register 1, which must hold 1
        // (checked at 67), so the register index and the view index are offset by one.
        const bool clearAfterFirst = std::all_of(bytes.begin() + 1, bytes.end(), [](auto b) { return b == 0; });
        EXPECT_TRUE(clearAfterFirst);
    }
    EXPECT_EQ(Core().RidImage[1], 1);
    // Register 1 is set only in the information image. The MID image stays zero there, and its
    // earlier 0xAA at register 5 must also be gone.
    EXPECT_EQ(Core().MidImage[1], 0);
    EXPECT_EQ(Link().ReceiveBuffer[1], 0);
}

TEST_F(RecorderTypeChange, TypeWithoutImagesLeavesThemEmpty)
{
    OfferEveryType();
    // Once every type is offered, ltHalvane is accepted and gives size zero for all seven images
    // and for the receive buffer.
    ChangeRecorderType(ltHalvane, false);
    for (const RegisterImage *image : SevenImages())
        EXPECT_TRUE(image->empty());
    EXPECT_TRUE(Link().ReceiveBuffer.empty());
}

TEST_F(RecorderTypeChange, TypeOutsideTheEditionSelectsAndSizesItsFirstType)
{
    // Without OfferEveryType, VostrelCTDnr is not offered, so TesselZervaNr is selected and sized
    // to 319 registers and 349 buffer bytes, the same as its row in the sizes test.
    ChangeRecorderType(VostrelCTDnr, false);
    EXPECT_EQ(Core().CurrentLogger.GetLoggerType(), TesselZervaNr);
    EXPECT_EQ(Core().RidImage.size(), 319u);
    EXPECT_EQ(Link().ReceiveBuffer.size(), 349u);
}

TEST_F(RecorderTypeChange, PutsLinkOutputAndReconversionSwitchesBack)
{
    CoreState &core = Core();
    LinkState &link = Link();
    // Each flag is set opposite to the value ChangeRecorderType must leave, so every expectation
    // below proves a reset and not a leftover value.
    link.DataEchoCheck = false;
    link.ConfirmCheck = false;
    core.RecorderOnLine = true;
    core.DiveResponseShiftEnabled = true;
    core.CalibrationSource = 2;
    core.LimitTempCorrOTCR = false;
    core.NoTempCorrOTCR = true;
    core.NoTemperatureCorrection = true;
    core.FixedTemperatureReference = true;
    core.RemoveFutureTimestamps = false;

    ChangeRecorderType(TesselIrvaNr, false);

    EXPECT_TRUE(link.DataEchoCheck);
    EXPECT_TRUE(link.ConfirmCheck);
    EXPECT_FALSE(core.RecorderOnLine);
    EXPECT_TRUE(core.BmdOutputEnabled);
    EXPECT_TRUE(core.BadOutputEnabled);
    EXPECT_FALSE(core.DiveResponseShiftEnabled);
    EXPECT_EQ(core.CalibrationSource, 0);
    EXPECT_TRUE(core.LimitTempCorrOTCR);
    EXPECT_FALSE(core.NoTempCorrOTCR);
    EXPECT_FALSE(core.NoTemperatureCorrection);
    EXPECT_FALSE(core.FixedTemperatureReference);
    EXPECT_TRUE(core.RemoveFutureTimestamps);
}

TEST_F(RecorderTypeChange, HandChosenTypeAssumesItsDefaultFirmwareWithoutConnection)
{
    TCurrentLogger &logger = Core().CurrentLogger;
    // Firmware 3 survives a change that is not hand-chosen. A hand-chosen change marks the
    // recorder not connected and takes DefaultFirmwareVersion for the new type, which is 19 for
    // TesselHulmaNr.
    logger.FirmwareVersion = 3;

    ChangeRecorderType(TesselSarvoNr, false);
    EXPECT_FALSE(logger.NotConnected);
    EXPECT_EQ(logger.FirmwareVersion, 3);

    ChangeRecorderType(TesselHulmaNr, true);
    EXPECT_TRUE(logger.NotConnected);
    EXPECT_EQ(logger.FirmwareVersion, DefaultFirmwareVersion[TesselHulmaNr]);
    EXPECT_EQ(logger.FirmwareVersion, 19);
}

} // namespace
} // namespace pelagon
