/*
 * Checks how a recorder's identification reply and firmware version set the program's state: type
 * names from type codes, decoding and applying the ID reply, the generation, memory-variant,
 * old-firmware and sub-type variant flags, and the boxes shown for an unknown version or a
 * recorder of another type. Each test first makes a recorder current through the Recorder helper,
 * which sets type, firmware version, serial and version text together. It then calls one
 * identification function and reads the flags that function left in the core state, or the boxes
 * the fixture caught. Table-driven tests run every row on the same fixture state, so a row can
 * inherit flags left by the rows before it.
 */
#include "link/exchange/recorder_identification.h"
#include "link_fixture.h"

#include <array>

namespace pelagon {
namespace {

// Helpers shared by the tests: one makes a recorder current with a given version and serial, the
// other builds a register image with a single register set.
class IdentificationTest : public LinkTest {
protected:
    // UseType runs first because it changes the recorder type and model; the version and serial
    // are then written into the same current-logger record.
    static void Recorder(TLoggerType type, std::uint8_t version, std::int32_t serial = 1000)
    {
        UseType(type);
        TCurrentLogger &logger = Core().CurrentLogger;
        logger.FirmwareVersion = version;
        logger.Serial = serial;
        // The version text is kept in step with the number, as ApplyEpId keeps it when a reply
        // with version 14 leaves "14".
        Link().FirmwareVersionText = QString::number(version);
    }

    static RegisterImage Image(RegisterImage::Register n, std::uint8_t value)
    {
        // Twenty registers hold registers 1 and 11, the only ones these tests set.
        RegisterImage image(20);
        image[n] = value;
        return image;
    }
};

TEST_F(IdentificationTest, TypeNamesFromEitherCode)
{
    // Pairs of codes that give one name show that a type is recognised from either of its two
    // codes; 0x00 and 0xFF get the fallback name.
    const std::pair<std::uint8_t, const char *> cases[] = {
        {0x32, "Vostrel orvi"},     {0x33, "Vostrel orvi"},     {0x46, "Tessel hulma"},
        {0x47, "Tessel hulma"},     {0x48, "Tessel hulma-HRT"}, {0x4B, "Tessel hulma-HRT"},
        {0x51, "Tessel zerva"},     {0x5E, "Tessel kovra"},     {0x00, "Unknown type"},
        {0xFF, "Unknown type"},
    };
    // The code is streamed as an int so that a failure names the case; a uint8_t would print as a
    // character.
    for (const auto &[code, name] : cases)
        EXPECT_EQ(GetTypeNameFromEpIdCode(code), QString::fromUtf8(name)) << int(code);
}

TEST_F(IdentificationTest, TheIdReplyNamesTheRecorder)
{
    UseType(TesselZervaNr);
    // The reply is type code, firmware version, then the serial with its low byte first: 0x39 +
    // 0x30 * 256 = 57 + 12288 = 12345.
    const std::array<std::uint8_t, 4> reply{0x51, 14, 0x39, 0x30};
    const TEpId id = DecodeEpId(reply);
    EXPECT_EQ(id, (TEpId{0x51, 14, 12345}));
    // ApplyEpId stores the decoded serial and version in the current logger and derives RecorderID
    // from the current type and the new serial.
    ApplyEpId(id);
    EXPECT_EQ(Core().CurrentLogger.Serial, 12345);
    EXPECT_EQ(Core().CurrentLogger.FirmwareVersion, 14);
    EXPECT_EQ(Core().CurrentLogger.RecorderID, TCurrentLogger::MakeRecorderID(TesselZervaNr, 12345));
    EXPECT_EQ(Link().FirmwareVersionText, QStringLiteral("14"));
}

TEST_F(IdentificationTest, TheIdReplyDerivesTheOldFirmwareFlags)
{
    UseType(TesselSarvoNr);
    // With the same serial 999, version 7 sets the first-series flag and version 8 clears it, so
    // applying a reply also recomputes the old-firmware flags.
    ApplyEpId(TEpId{0x3D, 7, 999});
    EXPECT_TRUE(Core().TesselSarvoFirstSeries);
    ApplyEpId(TEpId{0x3D, 8, 999});
    EXPECT_FALSE(Core().TesselSarvoFirstSeries);
}

TEST_F(IdentificationTest, TheTypeCodeTest)
{
    // 0x46 and 0x47 both match a hulma, but 0x48 does not, since it is an HRT code in the name
    // table; an orvi's code matches only from firmware 8, so the version is part of the check.
    EXPECT_TRUE(EpIdTypeCodeMatches(TesselHulmaNr, 0x46, 1));
    EXPECT_TRUE(EpIdTypeCodeMatches(TesselHulmaNr, 0x47, 1));
    EXPECT_FALSE(EpIdTypeCodeMatches(TesselHulmaNr, 0x48, 1));
    EXPECT_FALSE(EpIdTypeCodeMatches(VostrelOrviNr, 0x33, 7)) << "an orvi needs firmware 8";
    EXPECT_TRUE(EpIdTypeCodeMatches(VostrelOrviNr, 0x32, 8));
}

TEST_F(IdentificationTest, OrviGenerations)
{
    struct Case {
        std::uint8_t Version;
        bool Gen12, Gen15, Gen22;
    };
    // The generations are bands of firmware versions: 12 to 14, 15 to 17, and 22 upward. Versions
    // 11 and 18 to 21 set none, and each flag clears again once the version leaves its band.
    const Case cases[] = {
        {11, false, false, false}, {12, true, false, false},  {14, true, false, false},
        {15, false, true, false},  {17, false, true, false},  {18, false, false, false},
        {21, false, false, false}, {22, false, false, true},  {255, false, false, true},
    };
    for (const Case &c : cases) {
        // Only the version changes between rows, and the previous row's flags are still set, so
        // each row also checks that the function clears the flags that no longer apply.
        Recorder(VostrelOrviNr, c.Version);
        SetVostrelOrviGenerationFlags();
        EXPECT_EQ(Core().OrviGen12, c.Gen12) << int(c.Version);
        EXPECT_EQ(Core().OrviGen15, c.Gen15) << int(c.Version);
        EXPECT_EQ(Core().OrviGen22, c.Gen22) << int(c.Version);
    }
}

TEST_F(IdentificationTest, MemoryVariants)
{
    struct Case {
        TLoggerType Type;
        std::uint8_t Version;
        std::uint8_t Register11;
        bool OrviA, OrviB, Zerva, Sarvo, VostrelCTD;
    };
    // Rows run in order on one state. The Orvi rows come first, and the last of them leaves both
    // Orvi flags false; the rows for other types inherit that, because the function leaves the
    // Orvi flags alone for them. Register 11 works together with the generation: v13 with 15 is
    // variant A but v13 with 23 is not, v16 with 23 is A, v22 with 31 is B, and v19 has no
    // generation and so gets neither.
    const Case cases[] = {
        {VostrelOrviNr, 13, 15, true, false, false, false, false},
        {VostrelOrviNr, 13, 23, false, false, false, false, false},
        {VostrelOrviNr, 16, 23, true, false, false, false, false},
        {VostrelOrviNr, 22, 31, false, true, false, false, false},
        {VostrelOrviNr, 19, 23, false, false, false, false, false}, // no generation, no variant
        {TesselZervaNr, 14, 11, false, false, true, false, false},
        {TesselZervaNr, 14, 10, false, false, false, false, false},
        {TesselSarvoNr, 20, 11, false, false, false, true, false},
        {VostrelCTDnr, 6, 2, false, false, false, false, true},
        {TesselCTDNr, 15, 2, false, false, false, false, false},
    };
    for (const Case &c : cases) {
        Recorder(c.Type, c.Version);
        SetMemoryVariantFlags(Image(11, c.Register11));
        const CoreState &core = Core();
        const std::string label = std::to_string(TypeNumber(c.Type)) + " v" + std::to_string(c.Version);
        EXPECT_EQ(core.ExtendedOrviA, c.OrviA) << label;
        EXPECT_EQ(core.ExtendedOrviB, c.OrviB) << label;
        EXPECT_EQ(core.ExtendedZerva, c.Zerva) << label;
        EXPECT_EQ(core.ExtendedSarvo, c.Sarvo) << label;
        EXPECT_EQ(core.ExtendedVostrelCTD, c.VostrelCTD) << label;
    }
}

TEST_F(IdentificationTest, OrviMemoryFlagsStayAloneForOtherTypes)
{
    // The flag is set beforehand, so it can only stay true if the function leaves it alone for a
    // zerva.
    Core().ExtendedOrviA = true;
    Recorder(TesselZervaNr, 14);
    SetMemoryVariantFlags(Image(11, 23));
    EXPECT_TRUE(Core().ExtendedOrviA);
}

TEST_F(IdentificationTest, AShortImageReadsAsZero)
{
    Recorder(TesselZervaNr, 14);
    // Five registers cannot hold register 11, and an empty image cannot hold register 1; both
    // calls read the missing register as zero, so neither flag is set.
    SetMemoryVariantFlags(RegisterImage(5));
    SetVariantFromSubType(RegisterImage());
    EXPECT_FALSE(Core().ExtendedZerva);
    EXPECT_FALSE(Core().CurrentLogger.VariantFlag);
}

TEST_F(IdentificationTest, OldFirmware)
{
    struct Case {
        TLoggerType Type;
        std::uint8_t Version;
        std::int32_t Serial;
        bool CTD, QV, Heart, Magnetic, Orvi, SarvoFirst;
    };
    // Each type has its own cut: a Tessel CTD is old at version 7 and not at 8, a Heart at 6 and
    // not at 7, and an Orvi by serial, 549 old and 550 not. A Sarvo is first-series at version 7
    // only with serial 999, not 1000, and a zerva sets nothing.
    const Case cases[] = {
        {TesselCTDNr, 7, 1000, true, false, false, false, false, false},
        {TesselCTDNr, 8, 1000, false, false, false, false, false, false},
        {VostrelQVnr, 1, 1000, false, true, false, false, false, false},
        {TesselHeartNr, 6, 1000, false, false, true, false, false, false},
        {TesselHeartNr, 7, 1000, false, false, false, false, false, false},
        {TesselMagneticNr, 4, 1000, false, false, false, true, false, false},
        {VostrelOrviNr, 23, 549, false, false, false, false, true, false},
        {VostrelOrviNr, 23, 550, false, false, false, false, false, false},
        {TesselSarvoNr, 7, 999, false, false, false, false, false, true},
        {TesselSarvoNr, 7, 1000, false, false, false, false, false, false},
        {TesselZervaNr, 1, 1, false, false, false, false, false, false},
    };
    for (const Case &c : cases) {
        Recorder(c.Type, c.Version, c.Serial);
        // The return value is the Sarvo first-series result alone, which is why the last column of
        // each row doubles as the expected return.
        EXPECT_EQ(SetOldFirmwareFlags(), c.SarvoFirst);
        const CoreState &core = Core();
        const std::string label = std::to_string(TypeNumber(c.Type)) + " v" + std::to_string(c.Version);
        EXPECT_EQ(core.OldImageCTD, c.CTD) << label;
        EXPECT_EQ(core.OldImageQV, c.QV) << label;
        EXPECT_EQ(core.OldImageHeart, c.Heart) << label;
        EXPECT_EQ(core.OldImageMagnetic, c.Magnetic) << label;
        EXPECT_EQ(core.OldOrviRecorder, c.Orvi) << label;
        EXPECT_EQ(core.TesselSarvoFirstSeries, c.SarvoFirst) << label;
    }
}

TEST_F(IdentificationTest, BmdAndBadOutputs)
{
    struct Case {
        std::uint8_t Version;
        std::int32_t Serial;
        bool Bmd, Bad;
    };
    // Version 5 enables both outputs even at serial 1; version 4 enables only BMD, from serial 535
    // but not 534; version 3 enables neither, even at serial 9000.
    const Case cases[] = {{5, 1, true, true}, {4, 535, true, false}, {4, 534, false, false}, {3, 9000, false, false}};
    for (const Case &c : cases) {
        Recorder(TesselMagneticNr, c.Version, c.Serial);
        SetBmdBadFlagsFromVersion();
        EXPECT_EQ(Core().BmdOutputEnabled, c.Bmd) << int(c.Version) << "/" << c.Serial;
        EXPECT_EQ(Core().BadOutputEnabled, c.Bad) << int(c.Version) << "/" << c.Serial;
    }
}

TEST_F(IdentificationTest, VariantFromTheSubTypeRegister)
{
    struct Case {
        TLoggerType Type;
        std::uint8_t Version;
        std::uint8_t SubType;
        bool Variant;
        std::uint8_t Suffix;
    };
    // For a Sarvo from version 11, 0x10 gives suffix 1, 0x20 gives suffix 2 and 0x08 gives none,
    // while version 10 gets nothing. 0x40 gives suffix 4 on a Vostrel CTD but 3 on a Tessel CTD,
    // and a hulma at version 17 is a variant even with 0x00. The RF and GPS rows get no variant.
    const Case cases[] = {
        {TesselSarvoNr, 10, 0x10, false, 0}, {TesselSarvoNr, 11, 0x10, true, 1},
        {TesselSarvoNr, 11, 0x20, true, 2},  {TesselSarvoNr, 11, 0x08, false, 0},
        {VostrelCTDnr, 6, 0x40, true, 4},    {TesselCTDNr, 15, 0x40, true, 3},
        {TesselHulmaNr, 17, 0x00, true, 1},  {TesselHulmaNr, 16, 0x20, true, 2},
        {TesselHulmaRFNr, 7, 0x10, false, 0}, {TesselIrvaRFnr, 2, 0x10, false, 0},
        {TesselGPSNr, 17, 0x10, false, 0},   {TesselZervaNr, 14, 0x10, true, 1},
    };
    for (const Case &c : cases) {
        Recorder(c.Type, c.Version);
        // Both fields are preset to the opposite flag and to suffix 9, so every row proves that
        // the function wrote them, including the rows where it must clear them to false and 0.
        Core().CurrentLogger.VariantFlag = !c.Variant;
        Core().ModelNameSuffixIndex = 9;
        SetVariantFromSubType(Image(1, c.SubType));
        const std::string label = std::to_string(TypeNumber(c.Type)) + " v" + std::to_string(c.Version);
        EXPECT_EQ(Core().CurrentLogger.VariantFlag, c.Variant) << label;
        EXPECT_EQ(Core().ModelNameSuffixIndex, c.Suffix) << label;
    }
}

TEST_F(IdentificationTest, AKnownFirmwareVersionGetsNoBox)
{
    // The highest version listed for the type in the known-version table draws no box.
    Recorder(TesselZervaNr, MaxKnownFirmwareVersion[TesselZervaNr]);
    CheckFirmwareVersionKnown();
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(IdentificationTest, ANewerFirmwareVersionAsksForAnUpdate)
{
    // Version 15 draws the update notice, whose text uses a lone \r as its line break.
    Recorder(TesselZervaNr, 15);
    CheckFirmwareVersionKnown();
    const std::vector<Box> expected{
        {"This recorder version 15 is not recognized by Pelagon.\rSome new functions may not be supported by this "
         "version of Pelagon",
         "Please update Pelagon", InfoBox}};
    EXPECT_EQ(Boxes(), expected);
}

TEST_F(IdentificationTest, TwoIrvaVersionsBelongToTheOtherEdition)
{
    // Irva version 6 gets a box that points to another edition, version 7 gets none, and version 8
    // under edition 1 gets none either.
    const std::vector<Box> expected{{"This recorder version 6 is not recognized by Pelagon.",
                                              "Please use Marlune", InfoBox}};
    Recorder(TesselIrvaNr, 6);
    CheckFirmwareVersionKnown();
    EXPECT_EQ(Boxes(), expected);

    // Boxes accumulate across calls, so the list is emptied before the next check.
    ClearBoxes();
    Recorder(TesselIrvaNr, 7);
    CheckFirmwareVersionKnown();
    EXPECT_TRUE(Boxes().empty());

    Recorder(TesselIrvaNr, 8);
    Core().Edition = 1;
    CheckFirmwareVersionKnown();
    EXPECT_TRUE(Boxes().empty()) << "only edition 3 sends them on";
}

TEST_F(IdentificationTest, ARecorderOfAnotherTypeIsReportedAndDisconnected)
{
    Recorder(TesselZervaNr, 14);
    ASSERT_TRUE(OpenRecorderPort(TesselZervaNr));
    Core().RecorderOnLine = true;
    // Calls made while opening the port are cleared, so only the calls of the error path are
    // compared.
    mainWindow->ClearCalls();
    // 0x47 is a hulma code, so the box names that type with the current version 14. The connection
    // ends by re-enabling the link menu items and clearing RecorderOnLine, yet this type's port
    // stays open.
    ReportRecorderTypeError(0x47);
    const std::vector<Box> expected{{"The recorder is a type Tessel hulma version 14\r\rTerminating connection!",
                                              "Recorder type error", ErrorBox}};
    EXPECT_EQ(Boxes(), expected);
    EXPECT_EQ(mainWindow->Calls(), QStringList{QStringLiteral("EnableLinkMenuItems()")});
    EXPECT_FALSE(Core().RecorderOnLine);
    EXPECT_TRUE(port->IsOpen()) << "a box keeps its port";
}

TEST_F(IdentificationTest, AnUnknownTypeCodeSuggestsAnUpdate)
{
    Recorder(VostrelCTDnr, 6);
    ASSERT_TRUE(OpenRecorderPort(VostrelCTDnr));
    // 0xEE names no type, so the box adds the update hint; for a Vostrel CTD the port is also
    // closed.
    ReportRecorderTypeError(0xEE);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].Text,
              QStringLiteral("The recorder is a type Unknown type version 6\rConsider checking for Pelagon updates\r"
                             "Terminating connection!"));
    EXPECT_FALSE(port->IsOpen()) << "a cable recorder's port is closed";
}

} // namespace
} // namespace pelagon
