/*
 * Tests of TCurrentLogger, the recorder description kept in the core state. They cover which types
 * an edition offers and how a type is chosen, recorder IDs, serial text and settings-file names,
 * family predicates, firmware thresholds, variant rules, display and model names,
 * information-image lengths, type codes and the logging of the user-directory switch. Most tests
 * act on the shared logger returned by Logger(), so its fields and the switches set on Core()
 * together decide each checked result. Others build a private logger with AnyTypeLogger so that
 * types outside edition 3 can be set. Several results, such as IsFreezeVariant and GetRIDLength,
 * follow Core() values changed after the logger was built.
 */
#include "core/state/core_state.h"
#include "core/model/current_logger.h"
#include "core/services/event_log.h"
#include "log_test_home.h"

#include <QFile>
#include "core/model/model_table.h"
#include "core/model/type_tables.h"
#include "fresh_state.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace pelagon {
namespace {

using CurrentLogger = FreshState;

// Returns a reference, not a copy, so every change a test makes lands in Core().CurrentLogger and
// is what later calls in the same test read.
TCurrentLogger &Logger()
{
    return Core().CurrentLogger;
}

// A logger that offers every type, for the types edition 3 leaves out.
TCurrentLogger AnyTypeLogger(TLoggerType model)
{
    // Passing all 36 types as the allowed list makes SetLoggerType accept any model; the shared
    // logger would replace a type outside its edition with its first offered type instead.
    TCurrentLogger logger(RArrayOfLoggerType(AllLoggerTypes.begin(), AllLoggerTypes.end()));
    logger.SetLoggerType(model);
    return logger;
}

TEST_F(CurrentLogger, StartsWithFirmwareOneAndEverythingElseZero)
{
    // A default-constructed logger, not the shared one: model 0, firmware 1 and an empty allowed
    // list.
    const TCurrentLogger logger;
    EXPECT_EQ(logger.Model, VostrelOrviNr);
    EXPECT_FALSE(logger.VariantFlag);
    EXPECT_FALSE(logger.UserDirectory);
    EXPECT_EQ(logger.Serial, 0);
    EXPECT_EQ(logger.SeqNumber, 0);
    EXPECT_TRUE(logger.RecorderID.isEmpty());
    EXPECT_FALSE(logger.NotConnected);
    EXPECT_EQ(logger.FirmwareVersion, 1);
    EXPECT_FALSE(logger.ChosenVariant);
    EXPECT_EQ(logger.AllowedTypeCount(), 0u);
    EXPECT_FALSE(logger.HasSeqNumber());
}

TEST_F(CurrentLogger, OffersTheTenTypesOfEdition3InTheirOrder)
{
    // Type numbers in the order the shared logger offers them; GetAllowedType indexes this list,
    // so index 10 is one past the end and throws std::out_of_range.
    const std::vector<std::size_t> expected{5, 23, 26, 4, 24, 15, 29, 2, 16, 27};
    ASSERT_EQ(Logger().AllowedTypeCount(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(TypeNumber(Logger().GetAllowedType(i)), expected[i]) << "position " << i;
    EXPECT_THROW(Logger().GetAllowedType(10), std::out_of_range);
    // Type 27 is in the list, type 25 is not.
    EXPECT_TRUE(Logger().IsAllowedType(TesselIrvaRFnr));
    EXPECT_FALSE(Logger().IsAllowedType(VostrelCTDnr));
}

TEST_F(CurrentLogger, TypeOutsideTheEditionSelectsItsFirstType)
{
    // Type 23 is offered and kept; type 25 is not, so the first offered type, 5 (TesselZervaNr),
    // is chosen instead.
    Logger().SetLoggerType(TesselHeartNr);
    EXPECT_EQ(Logger().GetLoggerType(), TesselHeartNr);
    Logger().SetLoggerType(VostrelCTDnr);
    EXPECT_EQ(Logger().GetLoggerType(), TesselZervaNr);
}

TEST_F(CurrentLogger, WithoutAllowedTypesTheModelStays)
{
    // With no allowed types there is no first type to fall back on, so the request is ignored and
    // the model stays 0 (VostrelOrviNr).
    TCurrentLogger logger;
    logger.SetLoggerType(TesselSarvoNr);
    EXPECT_EQ(logger.GetLoggerType(), VostrelOrviNr);
}

TEST_F(CurrentLogger, RecorderIdIsFileLettersAndAtLeastFourDigits)
{
    struct Case {
        TLoggerType Type;
        std::int32_t Serial;
        const char *Id;
    };
    // The prefix is the type's file letters and the serial is padded with zeros to four digits;
    // 10000 and 12345 keep all their digits, and type 23 gives "V" at serial 107 but "UHL" at 108.
    const Case cases[] = {
        {TesselSarvoNr, 57, "M0057"},
        {TesselSarvoNr, 0, "M0000"},
        {TesselSarvoNr, 9999, "M9999"},
        {TesselSarvoNr, 10000, "M10000"},
        {TesselSonicNr, 12345, "son12345"},
        {TesselHeartNr, 107, "V0107"},
        {TesselHeartNr, 108, "UHL0108"},
        {TesselKovraNr, 5, "Ö0005"},
        {TesselSarvoNr, 65535, "M65535"},
        {TesselSarvoNr, 65536 + 57, "M0057"}, // only the low 16 bits name the recorder
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.Id));
        EXPECT_EQ(TCurrentLogger::MakeRecorderID(c.Type, c.Serial).toStdString(), c.Id);
    }
}

TEST_F(CurrentLogger, UpdateRecorderIdUsesTheStoredTypeAndSerial)
{
    Logger().SetLoggerType(TesselSarvoNr);
    Logger().SetSerial(57);
    EXPECT_TRUE(Logger().RecorderID.isEmpty()); // storing the serial leaves the ID alone
    // Rebuilds the ID from the type and serial stored at this moment, so both setters have to run
    // before it.
    Logger().UpdateRecorderID();
    EXPECT_EQ(Logger().RecorderID.toStdString(), "M0057");
    // GetSerialText is the padded number without the file letters.
    EXPECT_EQ(Logger().GetSerialText().toStdString(), "0057");
}

TEST_F(CurrentLogger, DisplaySerialWritesTenThousandsAndAboveAsLetterAndThreeDigits)
{
    struct Case {
        std::int32_t Serial;
        const char *Display;
    };
    // From 10000 up the thousands become one character: 10123 / 1000 = 10 gives 'A' and the
    // remainder 123 the digits, so 35 gives 'Z' and 36 runs past it to '[', the next ASCII
    // character.
    const Case cases[] = {
        {57, "0057"},    {9999, "9999"},  {10000, "A000"}, {10123, "A123"},
        {12005, "C005"}, {35999, "Z999"}, {36000, "[000"},
    };
    for (const Case &c : cases) {
        // Each case reuses the shared logger and changes only the serial.
        Logger().SetSerial(c.Serial);
        EXPECT_EQ(Logger().GetSerialDisplay().toStdString(), c.Display) << c.Serial;
    }
}

TEST_F(CurrentLogger, SettingsFileIsTheRecorderIdInTheDataDirectory)
{
    // The name is DataDirectory, one separator, the RecorderID and ".INI"; the second block shows
    // that a trailing slash on the directory is not doubled.
    Core().DataDirectory = QStringLiteral("/data/pelagon");
    Logger().SetLoggerType(TesselSarvoNr);
    Logger().SetSerial(57);
    Logger().UpdateRecorderID();
    EXPECT_EQ(Logger().GetIniFileName().toStdString(), "/data/pelagon/M0057.INI");
    // IniFileNameOf builds the same kind of name from a type and serial without touching the
    // shared logger.
    EXPECT_EQ(TCurrentLogger::IniFileNameOf(TesselHeartNr, 107).toStdString(), "/data/pelagon/V0107.INI");

    Core().DataDirectory = QStringLiteral("/data/pelagon/");
    EXPECT_EQ(Logger().GetIniFileName().toStdString(), "/data/pelagon/M0057.INI");
}

TEST_F(CurrentLogger, FamilyPredicatesCoverTheirTypes)
{
    struct Family {
        const char *Name;
        // A pointer to a const member function, so one loop can test every predicate.
        bool (TCurrentLogger::*Predicate)() const;
        std::set<std::size_t> Types;
    };
    const Family families[] = {
        {"tilt", &TCurrentLogger::IsTiltType, {17, 18, 19, 20}},
        {"heart rate", &TCurrentLogger::IsHeartRateType, {23, 26, 29}},
        {"RF", &TCurrentLogger::IsRFType, {24, 26, 27}},
        {"transmitter", &TCurrentLogger::IsTransmitterType, {24, 26, 27, 33}},
        {"inner temperature", &TCurrentLogger::HasInnerTemperature, {1, 25, 30, 31, 32}},
        {"light", &TCurrentLogger::HasLightSensor, {22, 32}},
        {"angle units", &TCurrentLogger::ShowsAngleUnits, {32}},
        {"pressure units", &TCurrentLogger::ShowsPressureUnits, {32}},
    };
    for (const Family &family : families) {
        // Each predicate is checked against all 36 types: it must be true for exactly the type
        // numbers in its set, which catches a type wrongly added to a family as well as one left
        // out.
        for (const TLoggerType type : AllLoggerTypes) {
            const TCurrentLogger logger = AnyTypeLogger(type);
            EXPECT_EQ((logger.*family.Predicate)(), family.Types.contains(TypeNumber(type)))
                << family.Name << ", type " << TypeNumber(type);
        }
    }
}

TEST_F(CurrentLogger, FirmwareThresholdsAreMetFromTheTableEntryOn)
{
    Logger().SetLoggerType(TesselHulmaNr); // new firmware from 11, start date from 17
    Logger().FirmwareVersion = 10;
    EXPECT_FALSE(Logger().IsNewFirmware());
    // The threshold is inclusive: firmware 11 meets the entry of 11.
    Logger().FirmwareVersion = 11;
    EXPECT_TRUE(Logger().IsNewFirmware());
    EXPECT_FALSE(Logger().HasStartDate());
    Logger().FirmwareVersion = 17;
    EXPECT_TRUE(Logger().HasStartDate());

    Logger().SetLoggerType(TesselSarvoNr); // 255: never
    Logger().FirmwareVersion = 254;
    EXPECT_FALSE(Logger().IsNewFirmware());
    EXPECT_FALSE(Logger().HasStartDate());
}

TEST_F(CurrentLogger, FreezeVariantNeedsRegisterOneOfTheInformationImage)
{
    // A private logger, since type 0 is not among the shared logger's types; the later results
    // change with Core().RidImage alone, after the logger was built.
    TCurrentLogger logger = AnyTypeLogger(VostrelOrviNr);
    EXPECT_FALSE(logger.IsFreezeVariant()); // the image is still empty

    // 209 registers, the RIDLength of the type 0 row; register 1 decides here: 16 gives true, 1
    // gives false.
    Core().RidImage = RegisterImage(209);
    Core().RidImage[1] = 16;
    EXPECT_TRUE(logger.IsFreezeVariant());
    Core().RidImage[1] = 1;
    EXPECT_FALSE(logger.IsFreezeVariant());

    Core().RidImage[1] = 16;
    // Same image, but for type 2 the result is false.
    logger.SetLoggerType(TesselSarvoNr);
    EXPECT_FALSE(logger.IsFreezeVariant());
}

TEST_F(CurrentLogger, TVariantComesFromTheRecorderOrFromTheHandChosenVariant)
{
    Logger().SetLoggerType(TesselSarvoNr);
    EXPECT_FALSE(Logger().IsTVariant());

    // The recorder's own VariantFlag is enough.
    Logger().VariantFlag = true;
    EXPECT_TRUE(Logger().IsTVariant());
    Logger().VariantFlag = false;

    // ChosenVariant counts only while the logger is marked not connected and no recorder is on
    // line; undoing either condition makes the result false again.
    Logger().NotConnected = true;
    Logger().ChosenVariant = true;
    EXPECT_TRUE(Logger().IsTVariant());
    Core().RecorderOnLine = true; // a recorder on line decides for itself
    EXPECT_FALSE(Logger().IsTVariant());
    Core().RecorderOnLine = false;
    Logger().NotConnected = false;
    EXPECT_FALSE(Logger().IsTVariant());

    Logger().SetLoggerType(TesselHulmaNr);
    // For type 4 firmware 17 alone gives the -T variant, with VariantFlag false.
    Logger().FirmwareVersion = 16;
    EXPECT_FALSE(Logger().IsTVariant());
    Logger().FirmwareVersion = 17;
    EXPECT_TRUE(Logger().IsTVariant());

    Logger().SetLoggerType(TesselHeartNr); // no -T variant at all
    Logger().VariantFlag = true;
    EXPECT_FALSE(Logger().IsTVariant());
}

// Which channel a variant keeps follows its name suffix; a recorder that is
// not in its variant keeps both whatever suffix is stored.
TEST_F(CurrentLogger, VariantChannelsFollowTheNameSuffix)
{
    struct Case {
        TLoggerType Type;
        bool Variant;
        std::uint8_t Suffix;
        bool PressureOnly;
        bool WithoutPressure;
    };
    // Suffixes 1, 3 and 4 drop the pressure channel, 2 keeps only pressure, 0 and the unknown 9
    // leave both; with VariantFlag false, or for type 23, the listed suffixes give false for both.
    const Case cases[] = {
        {TesselZervaNr, false, 2, false, false}, {TesselZervaNr, false, 1, false, false},
        {TesselZervaNr, true, 0, false, false},  {TesselZervaNr, true, 1, false, true},
        {TesselZervaNr, true, 2, true, false},   {TesselCTDNr, true, 3, false, true},
        {VostrelCTDnr, true, 4, false, true},    {TesselZervaNr, true, 9, false, false},
        {TesselHeartNr, true, 2, false, false},
    };
    for (const Case &c : cases) {
        Logger().SetLoggerType(c.Type);
        Logger().VariantFlag = c.Variant;
        // The suffix index lives in the core state, not in the logger, so it is set on Core() for
        // each case.
        Core().ModelNameSuffixIndex = c.Suffix;
        EXPECT_EQ(Logger().IsPressureOnlyVariant(), c.PressureOnly) << int(c.Type) << " " << int(c.Suffix);
        EXPECT_EQ(Logger().IsVariantWithoutPressure(), c.WithoutPressure) << int(c.Type) << " " << int(c.Suffix);
    }
}

TEST_F(CurrentLogger, ModelNameAddsTheVariantSuffixInEdition3Only)
{
    // The static ModelName takes the variant as an argument: -T is added to the table name for
    // types 2 and 27, but not for 24 or 23 even when asked.
    EXPECT_EQ(TCurrentLogger::ModelName(TesselSarvoNr, true).toStdString(), "Tessel sarvo-T");
    EXPECT_EQ(TCurrentLogger::ModelName(TesselSarvoNr, false).toStdString(), "Tessel sarvo");
    EXPECT_EQ(TCurrentLogger::ModelName(TesselHulmaRFNr, true).toStdString(), "Tessel hulmaRF");
    EXPECT_EQ(TCurrentLogger::ModelName(TesselIrvaRFnr, true).toStdString(), "Tessel irvaRF-T");
    EXPECT_EQ(TCurrentLogger::ModelName(TesselHeartNr, true).toStdString(), "Tessel hulma-HRT");

    // With Core().Edition set to 1 the same call drops the suffix.
    Core().Edition = 1;
    EXPECT_EQ(TCurrentLogger::ModelName(TesselSarvoNr, true).toStdString(), "Tessel sarvo");
}

TEST_F(CurrentLogger, DisplayNameOfTheTVariantFollowsTheSuffixMode)
{
    Logger().SetLoggerType(TesselSarvoNr);
    Logger().VariantFlag = true;
    // Indexes 1 and 2 add -T and -P, 3 and 4 replace the whole name with a fixed one, and 0 or an
    // out-of-range 9 leave the table name.
    const std::pair<std::uint8_t, const char *> cases[] = {
        {0, "Tessel sarvo"},  {1, "Tessel sarvo-T"}, {2, "Tessel sarvo-P"},
        {3, "Tessel CT"},     {4, "Vostrel CT"},     {9, "Tessel sarvo"},
    };
    for (const auto &[index, name] : cases) {
        Core().ModelNameSuffixIndex = index;
        EXPECT_EQ(Logger().GetDisplayName().toStdString(), name) << int(index);
    }

    // Without VariantFlag the suffix index is not used.
    Logger().VariantFlag = false;
    Core().ModelNameSuffixIndex = 1;
    EXPECT_EQ(Logger().GetDisplayName().toStdString(), "Tessel sarvo");
}

TEST_F(CurrentLogger, DisplayNameMarksLogicExtendedAndFreezeRecorders)
{
    // Type 13 shows "-logic" at firmware 8 and the plain name from 9.
    TCurrentLogger sonic = AnyTypeLogger(TesselSonicNr);
    sonic.FirmwareVersion = 8;
    EXPECT_EQ(sonic.GetDisplayName().toStdString(), "Tessel sonic-logic");
    sonic.FirmwareVersion = 9;
    EXPECT_EQ(sonic.GetDisplayName().toStdString(), "Tessel sonic");

    Logger().SetLoggerType(TesselZervaNr);
    Core().ExtendedZerva = true;
    EXPECT_EQ(Logger().GetDisplayName().toStdString(), "Tessel zerva-ex");
    Logger().SetLoggerType(TesselSarvoNr); // another type's switch does not count
    EXPECT_EQ(Logger().GetDisplayName().toStdString(), "Tessel sarvo");

    TCurrentLogger orvi = AnyTypeLogger(VostrelOrviNr);
    // -ex follows a per-type Core() switch, and a value of 16 in register 1 of the image adds "
    // freeze" after it, so both marks can appear together.
    Core().ExtendedOrviB = true;
    EXPECT_EQ(orvi.GetDisplayName().toStdString(), "Vostrel orvi-ex");
    Core().RidImage = RegisterImage(209);
    Core().RidImage[1] = 16;
    EXPECT_EQ(orvi.GetDisplayName().toStdString(), "Vostrel orvi-ex freeze");

    TCurrentLogger ctd = AnyTypeLogger(VostrelCTDnr);
    Core().ExtendedVostrelCTD = true;
    EXPECT_EQ(ctd.GetDisplayName().toStdString(), "Vostrel CTD-ex");
}

TEST_F(CurrentLogger, InformationImageLengthAllowsForOlderImages)
{
    struct Case {
        TLoggerType Type;
        // Pointer to a bool member of CoreState, so each case names the switch it flips; the loop
        // clears it again so cases do not leak into each other.
        bool CoreState::*Switch;
        std::uint16_t Old;
        std::uint16_t Current;
    };
    const Case cases[] = {
        {TesselCTDNr, &CoreState::OldImageCTD, 475, 731},
        {TesselMagneticNr, &CoreState::OldImageMagnetic, 575, 831},
        {TesselHeartNr, &CoreState::OldImageHeart, 200, 231},
        {VostrelQVnr, &CoreState::OldImageQV, 397, 475},
        // The older layouts of type 10 and 29 share the switches of 6 and 23.
        {TesselLogicCTDNr, &CoreState::OldImageCTD, 475, 731},
        {TesselSarvoHRTnr, &CoreState::OldImageHeart, 200, 231},
    };
    for (const Case &c : cases) {
        const TCurrentLogger logger = AnyTypeLogger(c.Type);
        // Without the switch GetRIDLength gives the current length, with it the older, shorter
        // one, e.g. 731 then 475 for type 6.
        EXPECT_EQ(logger.GetRIDLength(), c.Current);
        Core().*c.Switch = true;
        EXPECT_EQ(logger.GetRIDLength(), c.Old);
        Core().*c.Switch = false;
    }

    Core().OldImageCTD = true; // not to the other types
    EXPECT_EQ(AnyTypeLogger(TesselLogicNr).GetRIDLength(), RecorderTypes[TesselLogicNr].RIDLength);
}

TEST_F(CurrentLogger, TypeCodesOfTheOnlineWindows)
{
    // Indexed by type number, e.g. type 0 gives 28 and type 2 gives 14; the value 34 is shared by
    // types 3, 8, 13, 21, 25, 28 and 32 to 35.
    const std::uint8_t plain[36] = {28, 31, 14, 34, 18, 4,  8,  2,  34, 9,  10, 27, 5,  34, 11, 16, 25, 33,
                                    6,  12, 1,  34, 0,  23, 22, 34, 20, 26, 34, 19, 30, 32, 34, 34, 34, 34};
    for (const TLoggerType type : AllLoggerTypes)
        EXPECT_EQ(AnyTypeLogger(type).GetTypeCode(), plain[TypeNumber(type)]) << "type " << TypeNumber(type);

    // With VariantFlag set the listed types switch code, e.g. type 2 from 14 to 13 and type 5 from
    // 4 to 3, while type 25 keeps 34.
    const std::pair<TLoggerType, std::uint8_t> variants[] = {
        {TesselSarvoNr, 13}, {TesselHulmaNr, 17},  {TesselZervaNr, 3},  {TesselCTDNr, 7},
        {TesselSarvoFNr, 15}, {TesselIrvaNr, 24}, {TesselHulmaRFNr, 21}, {VostrelCTDnr, 34},
    };
    for (const auto &[type, code] : variants) {
        TCurrentLogger logger = AnyTypeLogger(type);
        logger.VariantFlag = true;
        EXPECT_EQ(logger.GetTypeCode(), code) << "type " << TypeNumber(type);
    }

    Core().OldOrviRecorder = true;
    // OldOrviRecorder moves type 0 from 28 to 29.
    EXPECT_EQ(AnyTypeLogger(VostrelOrviNr).GetTypeCode(), 29);
}

TEST_F(CurrentLogger, UserDirectoryChangesAreLogged)
{
    // Redirects the home folder so EventLog::LogPath() names a log in a fresh temporary folder
    // that only this test writes; the old value is put back when home is destroyed.
    test::TemporaryHome home;

    Logger().SetUserDirectory(false); // unchanged: nothing written
    Logger().SetUserDirectory(true);
    // Setting the same value again writes nothing, so the four calls give two lines.
    Logger().SetUserDirectory(true);
    Logger().SetUserDirectory(false);

    EXPECT_FALSE(Logger().UserDirectory);
    QFile log(EventLog::LogPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().split('\n');
    ASSERT_EQ(lines.size(), 3); // two lines and the empty rest after the last line end
    // Each entry ends in \r\n, so after splitting on \n the \r stays on the line; the text follows
    // a prefix that ends with a closing bracket.
    EXPECT_TRUE(lines[0].endsWith("]Enabled user directory definition\r"));
    EXPECT_TRUE(lines[1].endsWith("]Disabled user directory definition\r"));
}

} // namespace
} // namespace pelagon
