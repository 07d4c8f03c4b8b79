/*
 * Pins the values the shared core and link state hold on a fresh start. It also pins the constant
 * tables of unit texts, model name suffixes and default channel colors. The FreshState fixture
 * provides Core() and Link(), and most tests only read them. The last test writes many fields
 * across both states, then calls ResetCoreState and ResetLinkState and expects every written field
 * back at its fresh value.
 */
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "fresh_state.h"

#include <QColor>

#include <gtest/gtest.h>

#include <string>

namespace pelagon {
namespace {

using CoreStateDefaults = FreshState;

TEST_F(CoreStateDefaults, FreshStartFormatsTemperatureWithThreeDecimalsAndPressureWithTwo)
{
    const CoreState &core = Core();
    // The second member of TUnitSetting is the decimal count the test name refers to; all six
    // settings start with a first member of 0.
    EXPECT_EQ(core.TemperatureUnits, (TUnitSetting{0, 3}));
    EXPECT_EQ(core.PressureUnits, (TUnitSetting{0, 2}));
    EXPECT_EQ(core.InnerTemperatureUnits, (TUnitSetting{0, 0}));
    EXPECT_EQ(core.LightUnits, (TUnitSetting{0, 0}));
    EXPECT_EQ(core.AngleUnits, (TUnitSetting{0, 0}));
    EXPECT_EQ(core.SalinityUnits, (TUnitSetting{0, 0}));
    EXPECT_EQ(core.PUDecimals, 0);
}

TEST_F(CoreStateDefaults, ImagesAreEmptyBeforeAnyTypeChange)
{
    const CoreState &core = Core();
    // Every register image starts empty, as does the link's receive buffer, until a type change
    // sizes them.
    for (const RegisterImage *image : {&core.RidImage, &core.MidImage, &core.ReadBackImage, &core.NewSettingsImage,
                                       &core.ListingImage, &core.RbdImage, &core.CompareImage})
        EXPECT_EQ(image->size(), 0u);
    EXPECT_EQ(Link().ReceiveBuffer.size(), 0u);
    // Element access is checked: even index 1 of an empty image throws std::out_of_range rather
    // than reading outside the storage.
    EXPECT_THROW(core.RidImage[1], std::out_of_range);
}

TEST_F(CoreStateDefaults, ProgramSettingsStartAsAFreshProgramHasThem)
{
    const CoreState &core = Core();
    EXPECT_TRUE(core.DataDirectory.isEmpty());
    EXPECT_EQ(core.Edition, 3);
    EXPECT_FALSE(core.DebugMode);
    // The missing-value placeholder is four underscores.
    EXPECT_EQ(core.MissingValueText.toStdString(), "____");
    EXPECT_EQ(core.ModelNameSuffixIndex, 0);
    // All six data file preferences start at choice 0.
    for (const std::uint8_t pref : {core.DataFilePrefs.SeparateDateTimePref, core.DataFilePrefs.FieldSeparationPref,
                                    core.DataFilePrefs.DecimalPointPref, core.DataFilePrefs.DateOrderPref,
                                    core.DataFilePrefs.DateSeparatorPref, core.DataFilePrefs.TimeSeparatorPref})
        EXPECT_EQ(pref, 0);
    EXPECT_FALSE(core.ProductionMode);
    // A fresh logger holds ten allowed types and reports firmware version 1.
    EXPECT_EQ(core.CurrentLogger.AllowedTypeCount(), 10u);
    EXPECT_EQ(core.CurrentLogger.FirmwareVersion, 1);
}

TEST_F(CoreStateDefaults, RecorderSwitchesAreOffExceptSarvoFullMemory)
{
    const CoreState &core = Core();
    // All sixteen recorder and output switches listed here start off.
    for (const bool on : {core.RecorderOnLine, core.OldOrviRecorder, core.OldImageCTD, core.OldImageMagnetic,
                          core.OldImageHeart, core.OldImageQV, core.ExtendedZerva, core.ExtendedSarvo,
                          core.ExtendedVostrelCTD, core.ExtendedOrviA, core.ExtendedOrviB, core.OrviGen12,
                          core.OrviGen15, core.OrviGen22, core.BmdOutputEnabled, core.BadOutputEnabled})
        EXPECT_FALSE(on);
    // The switches that start on are the full-memory one and future-timestamp removal, along with
    // the link's echo and confirm checks.
    EXPECT_TRUE(core.SarvoFullMemory);
    EXPECT_TRUE(core.RemoveFutureTimestamps);
    EXPECT_EQ(core.CalibrationSource, 0);
    EXPECT_TRUE(Link().DataEchoCheck);
    EXPECT_TRUE(Link().ConfirmCheck);
}

TEST(UnitTexts, UnitIndexPlusOffsetPicksTheText)
{
    // 23 texts; a caller picks one by adding an offset to an index, as the checks below do with 2
    // + 7 and 1 + 19.
    ASSERT_EQ(UnitTexts.size(), 23u);
    const char *const expected[] = {"BPD",   "VOH",   "BPI", "DAT",  "DAB",      "°C",      "°F",      "Pressure",
                                    "Depth", "Depth", "Pressure", "Press", "Depth", "Depth", "Press", "Bar",
                                    "m",     "fthm",  "psi", "lx",   "lm/sqft", "Lux",     "FootCandle"};
    for (std::size_t i = 0; i < UnitTexts.size(); ++i)
        EXPECT_EQ(UnitTexts[i], expected[i]) << i;

    // The degree sign is two UTF-8 bytes. The literal is split because "\xB0C" would be read as
    // one longer hex escape taking in the C.
    EXPECT_EQ(UnitTexts[5], "\xC2\xB0"
                            "C"); // the degree sign is UTF-8
    // Decoding just the first three bytes as UTF-8 gives the two characters: the degree sign and
    // F.
    EXPECT_EQ(QString::fromUtf8(UnitTexts[6].data(), 3), QStringLiteral(u"\u00B0F"));
    // Depth in fathoms: the quantity, its short form and the unit.
    EXPECT_EQ(UnitTexts[2 + 7], "Depth");
    EXPECT_EQ(UnitTexts[2 + 11], "Depth");
    EXPECT_EQ(UnitTexts[2 + 15], "fthm");
    // Foot-candle: the unit and the quantity.
    EXPECT_EQ(UnitTexts[1 + 19], "lm/sqft");
    EXPECT_EQ(UnitTexts[1 + 21], "FootCandle");
}

TEST(ModelNameSuffixes, ListTheFiveVariantModes)
{
    // Index 0 is the empty suffix, which leaves the model name unchanged.
    EXPECT_EQ(ModelNameSuffixes, (std::array<std::string_view, 5>{"", "-T", "-P", "Tessel CT", "Vostrel CT"}));
}

TEST(ChannelColors, StoredBlueGreenRedValuesBecomeRgb)
{
    // Each expected entry is written red, green, blue through qRgb.
    const QRgb expected[10] = {
        qRgb(0xFF, 0x00, 0x00), qRgb(0xFF, 0x00, 0x00), qRgb(0x00, 0x00, 0xFF), qRgb(0x00, 0x80, 0x00),
        qRgb(0x80, 0x40, 0x40), qRgb(0x80, 0x00, 0xFF), qRgb(0xFF, 0x80, 0x40), qRgb(0xFF, 0x80, 0xFF),
        qRgb(0x80, 0x80, 0x00), qRgb(0x00, 0x00, 0x00),
    };
    for (std::size_t i = 0; i < 10; ++i)
        EXPECT_EQ(DefaultChannelColors[i], expected[i]) << i;

    // The live entry 5 must split into the same components as the table's sixth entry: red 0x80,
    // green 0x00, blue 0xFF.
    const QColor color(Core().ChannelColors[5]);
    EXPECT_EQ(color.red(), 0x80);
    EXPECT_EQ(color.green(), 0x00);
    EXPECT_EQ(color.blue(), 0xFF);
}

TEST_F(CoreStateDefaults, ResetRestoresTheFreshState)
{
    CoreState &core = Core();
    core.TemperatureUnits = {1, 1};
    core.PressureUnits = {3, 0};
    core.DataDirectory = QStringLiteral("/elsewhere");
    core.MissingValueText = QStringLiteral("-");
    core.ChannelColors[0] = qRgb(1, 2, 3);
    core.SarvoFullMemory = false;
    core.ExtendedSarvo = true;
    core.RemoveFutureTimestamps = false;
    // Sizes the image to 319 bytes, so the reset must empty it again.
    core.RidImage = RegisterImage(319);
    core.ChT[3].Caption = QStringLiteral("Depth");
    core.BatteryCalcResult.Days = 12;
    core.CDSet.MemoryBytes = 65214;
    core.Timing.Interval1Count = 9;
    core.TemplateSettings.MultiInterval = 1;
    core.CurrentLogger.SetLoggerType(TesselSarvoNr);
    core.CurrentLogger.Serial = 57;
    Link().ReceiveBuffer = RegisterImage(349);
    Link().ConfirmCheck = false;

    // Link state has its own reset; the last two expectations read what it restores.
    ResetCoreState();
    ResetLinkState();

    EXPECT_EQ(core.TemperatureUnits, (TUnitSetting{0, 3}));
    EXPECT_EQ(core.PressureUnits, (TUnitSetting{0, 2}));
    EXPECT_TRUE(core.DataDirectory.isEmpty());
    EXPECT_EQ(core.MissingValueText.toStdString(), "____");
    EXPECT_EQ(core.ChannelColors, DefaultChannelColors);
    EXPECT_TRUE(core.SarvoFullMemory);
    EXPECT_FALSE(core.ExtendedSarvo);
    EXPECT_TRUE(core.RemoveFutureTimestamps);
    EXPECT_TRUE(core.RidImage.empty());
    // Compound settings must equal their default-constructed values, not just have the edited
    // member undone.
    EXPECT_EQ(core.ChT[3], TChT{});
    EXPECT_EQ(core.BatteryCalcResult, TMBC_RES{});
    EXPECT_EQ(core.CDSet, TCD_SET{});
    EXPECT_EQ(core.Timing, TSequenceTiming{});
    EXPECT_EQ(core.TemplateSettings, TTemplateSettings{});
    // The logger goes back to VostrelOrviNr from the TesselSarvoNr set above, and allows ten types
    // again.
    EXPECT_EQ(core.CurrentLogger.GetLoggerType(), VostrelOrviNr);
    EXPECT_EQ(core.CurrentLogger.Serial, 0);
    EXPECT_EQ(core.CurrentLogger.AllowedTypeCount(), 10u);
    EXPECT_TRUE(Link().ReceiveBuffer.empty());
    EXPECT_TRUE(Link().ConfirmCheck);
}

} // namespace
} // namespace pelagon
