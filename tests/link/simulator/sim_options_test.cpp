/*
 * Tests how fault options are parsed and the helpers that name the settings files of the software
 * recorder. ParseFaultOption turns a fault name into a TFaultOption, along with an optional place
 * after @ (a command byte in decimal or 0x hex, or p and a packet number), a position after :, a
 * count after *, a skip after + and a value after =. On failure it returns nullopt and fills its
 * error string. Inject hands a parsed option to a TRecorderSim, and two tests feed bytes to see
 * where the fault lands. A fixture saves and restores two environment variables so the settings
 * paths can be checked under chosen values.
 */
#include "core/model/logger_type.h"
#include "platform/app_paths.h"
#include "recorder-sim/fault_option.h"
#include "recorder-sim/sim_settings.h"

#include <QByteArray>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace pelagon::sim {
namespace {

// Each expected option gives the fault, whether the place is a packet, the command byte, the
// packet number and the position; where no place is written a default fills in: command 0x0A for
// no-answer, 0x19 for clock-mismatch and packet 1 for bad-checksum.
TEST(SimFaultOption, NamesAndPlaces)
{
    struct Case {
        const char *Text;
        TFaultOption Expected;
    };
    // With p given, the command stays at 0x0A and the packet number follows p; no-answer@0 shows
    // command 0 is accepted as a place distinct from the default.
    const Case cases[] = {
        {"no-answer", {TSimFault::NoAnswer, false, 0x0A, 1, 0}},
        {"no-answer@0", {TSimFault::NoAnswer, false, 0x00, 1, 0}},
        {"wrong-echo@0x0C", {TSimFault::WrongEcho, false, 0x0C, 1, 0}},
        {"corrupt-byte@10:3", {TSimFault::CorruptByte, false, 10, 1, 3}},
        {"drop-byte@p5:7", {TSimFault::DropByte, true, 0x0A, 5, 7}},
        {"late-answer@p2", {TSimFault::LateAnswer, true, 0x0A, 2, 0}},
        {"bad-checksum", {TSimFault::BadChecksum, true, 0x0A, 1, 0}},
        {"repeated-sequence@p129", {TSimFault::RepeatedSequence, true, 0x0A, 129, 0}},
        {"refuse@0x1C", {TSimFault::Refuse, false, 0x1C, 1, 0}},
        {"clock-mismatch", {TSimFault::ClockMismatch, false, 0x19, 1, 0}},
        {"port-lost@0x07", {TSimFault::PortLost, false, 0x07, 1, 0}},
        {"port-lost@p3", {TSimFault::PortLost, true, 0x0A, 3, 0}},
    };
    for (const Case &c : cases) {
        std::string error;
        // The error text is printed on failure to show why a parse that should succeed gave
        // nullopt.
        EXPECT_EQ(ParseFaultOption(c.Text, error), c.Expected) << c.Text << ": " << error;
    }
}

TEST(SimFaultOption, WhatNamesNoFaultSaysWhy)
{
    struct Case {
        const char *Text;
        const char *Error;
    };
    // Each text is rejected for one reason: an unknown name quoted back, the empty text included;
    // a place of the wrong kind for the fault; packet 0; a command above 255 or nothing after @;
    // and a position that is not a number.
    const Case cases[] = {
        {"silence", "no fault is called \"silence\""},
        {"", "no fault is called \"\""},
        {"wrong-echo@p3", "a download packet has no echo or status to spoil"},
        {"short-packet@0x07", "this fault hits a download packet: give p and its number"},
        {"drop-byte@p0", "a packet is p and its number, from 1"},
        {"drop-byte@256", "the place must be a command byte from 0 to 255 (0x.. for hex) or p and a packet number"},
        {"drop-byte@", "the place must be a command byte from 0 to 255 (0x.. for hex) or p and a packet number"},
        {"drop-byte@7:x", "the position after \":\" must be a number from 0 to 65535"},
    };
    for (const Case &c : cases) {
        std::string error;
        // Both the nullopt and the exact wording of the error are checked.
        EXPECT_EQ(ParseFaultOption(c.Text, error), std::nullopt) << c.Text;
        EXPECT_EQ(error, c.Error) << c.Text;
    }
}

// The recorder gets memory filled so that packets exist for the packet fault; the second argument
// 0x1234 comes back low byte first in the 0x0A answer.
TEST(SimFaultOption, InjectedFaultsHitTheirPlace)
{
    TRecorderSim recorder(TesselZervaNr, 0x1234, 14);
    recorder.FillMemory(1, 1000);
    std::string error;
    // corrupt-byte at 0x0C with position 1 spoils the byte after the echo, which the test expects
    // to read 3.
    Inject(recorder, *ParseFaultOption("corrupt-byte@0x0C:1", error));
    EXPECT_EQ(recorder.Receive(0x0C).Bytes, (std::vector<std::uint8_t>{0x0C, 3}));
    // empty-packet@p2 leaves packet 1 whole and cuts packet 2 down to its first byte; after 0x07,
    // each U fetches the next packet.
    Inject(recorder, *ParseFaultOption("empty-packet@p2", error));
    recorder.Receive(0x07);
    EXPECT_EQ(recorder.Receive(0x55).Bytes, recorder.Packet(1));
    EXPECT_EQ(recorder.Receive(0x55).Bytes, std::vector<std::uint8_t>{recorder.Packet(2).front()});
}

// The options go on with a count after * (1 when absent), a skip after + and a value after =,
// which fill the last three fields.
TEST(SimFaultOption, CountsSkipsAndDelays)
{
    struct Case {
        const char *Text;
        TFaultOption Expected;
    };
    const Case cases[] = {
        {"erase-fails@0x0E:7*2", {TSimFault::EraseFails, false, 0x0E, 1, 7, 2, 0, 0}},
        {"erase-fails@:200", {TSimFault::EraseFails, false, 0x0E, 1, 200, 1, 0, 0}},
        {"erase-fails@0x12:5*3", {TSimFault::EraseFails, false, 0x12, 1, 5, 3, 0, 0}},
        {"wrong-data-echo@0x0F:3", {TSimFault::WrongDataEcho, false, 0x0F, 1, 3, 1, 0, 0}},
        {"progress-refuse@0x22:4", {TSimFault::ProgressRefuse, false, 0x22, 1, 4, 1, 0, 0}},
        {"progress-silence", {TSimFault::ProgressSilence, false, 0x21, 1, 0, 1, 0, 0}},
        {"read-back-differs@:45", {TSimFault::ReadBackDiffers, false, 0x06, 1, 45, 1, 0, 0}},
        {"wrong-type-code@0x04+1", {TSimFault::WrongTypeCode, false, 0x04, 1, 0, 1, 1, 0}},
        {"wrong-serial+1", {TSimFault::WrongSerial, false, 0x0A, 1, 0, 1, 1, 0}},
        {"slow=700", {TSimFault::Slow, false, 0x1C, 1, 0, 1, 0, 700}},
        {"slow@0x0F*2+1=50000", {TSimFault::Slow, false, 0x0F, 1, 0, 2, 1, 50000}},
        {"bad-checksum@p3*4", {TSimFault::BadChecksum, true, 0x0A, 3, 0, 4, 0, 0}},
        {"slow-bytes=340", {TSimFault::SlowBytes, false, 0x0F, 1, 0, 1, 0, 340}},
    };
    for (const Case &c : cases) {
        std::string error;
        EXPECT_EQ(ParseFaultOption(c.Text, error), c.Expected) << c.Text << ": " << error;
    }
    // Rejected texts: slow faults with no = value, a value on a fault that takes none, a count of
    // 0, non-numbers after = and +, and a packet place on read-back-differs; only a non-empty
    // error is required here, not its wording.
    const Case wrong[] = {
        {"slow", {}},
        {"slow-bytes@0x0F", {}},
        {"no-answer=5", {}},
        {"erase-fails*0", {}},
        {"slow=x", {}},
        {"refuse+y", {}},
        {"read-back-differs@p1", {}},
    };
    for (const Case &c : wrong) {
        std::string error;
        EXPECT_EQ(ParseFaultOption(c.Text, error), std::nullopt) << c.Text;
        EXPECT_FALSE(error.empty()) << c.Text;
    }
}

// wrong-serial@0x0A*2+1 leaves the first 0x0A answer right, spoils the next two, and leaves the
// fourth right again; the spoiled answer raises the byte 0x34 to 0x35.
TEST(SimFaultOption, CountsAndSkipsReachTheRecorder)
{
    TRecorderSim recorder(TesselZervaNr, 0x1234, 14);
    std::string error;
    Inject(recorder, *ParseFaultOption("wrong-serial@0x0A*2+1", error));
    const std::vector<std::uint8_t> right{0x51, 14, 0x34, 0x12};
    const std::vector<std::uint8_t> wrongSerial{0x51, 14, 0x35, 0x12};
    // Each round sends 0x0A and reads the answer from the U that follows.
    for (const auto &expected : {right, wrongSerial, wrongSerial, right}) {
        recorder.Receive(0x0A);
        EXPECT_EQ(recorder.Receive(0x55).Bytes, expected);
    }
}

// The environment variables of the config folder, put back afterwards.
class SettingsFileTest : public ::testing::Test {
protected:
    // Records whether each variable is set and, if so, its value, so TearDown can tell an unset
    // variable from an empty one.
    void SetUp() override
    {
        for (const char *name : {HomeVariable, "XDG_CONFIG_HOME"})
            saved_.push_back({name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt});
    }
    void TearDown() override
    {
        // Restores each saved value and unsets any variable that was unset, so one test's changes
        // do not leak into later tests.
        for (const auto &[name, value] : saved_) {
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
    }

private:
    std::vector<std::pair<const char *, std::optional<QByteArray>>> saved_;
};

TEST_F(SettingsFileTest, TheProgramsSettingsFileForEachType)
{
    // With HomeVariable unset, the path is built under XDG_CONFIG_HOME, two folders down, with a
    // file named for each type.
    qunsetenv(HomeVariable);
    qputenv("XDG_CONFIG_HOME", "/home/tester/.cfg");
    struct Case {
        int Type;
        const char *File;
    };
    // Types 3 and 24 share the same file.
    const Case cases[] = {
        {0, "/home/tester/.cfg/Kelvara/Pelagon/VostrelT.ini"},
        {2, "/home/tester/.cfg/Kelvara/Pelagon/TslM.ini"},   {3, "/home/tester/.cfg/Kelvara/Pelagon/TslR.ini"},
        {4, "/home/tester/.cfg/Kelvara/Pelagon/TslU.ini"},
        {5, "/home/tester/.cfg/Kelvara/Pelagon/TslC.ini"},   {15, "/home/tester/.cfg/Kelvara/Pelagon/TslB.ini"},
        {16, "/home/tester/.cfg/Kelvara/Pelagon/TslN.ini"},  {23, "/home/tester/.cfg/Kelvara/Pelagon/TslV.ini"},
        {24, "/home/tester/.cfg/Kelvara/Pelagon/TslR.ini"},  {26, "/home/tester/.cfg/Kelvara/Pelagon/TslUHT.ini"},
        {27, "/home/tester/.cfg/Kelvara/Pelagon/TslNHT.ini"}, {29, "/home/tester/.cfg/Kelvara/Pelagon/TslMHL.ini"},
        {25, "/home/tester/.cfg/Kelvara/Pelagon/VoCTD.ini"},  {31, "/home/tester/.cfg/Kelvara/Pelagon/VostrelD.ini"},
        {6, "/home/tester/.cfg/Kelvara/Pelagon/TslS.ini"},    {9, "/home/tester/.cfg/Kelvara/Pelagon/TslL.ini"},
        {10, "/home/tester/.cfg/Kelvara/Pelagon/TslK.ini"},   {14, "/home/tester/.cfg/Kelvara/Pelagon/TslY.ini"},
        {20, "/home/tester/.cfg/Kelvara/Pelagon/TslE.ini"},  {1, "/home/tester/.cfg/Kelvara/Pelagon/VostrelP.ini"},
        {32, "/home/tester/.cfg/Kelvara/Pelagon/Quorvan.ini"},  {33, "/home/tester/.cfg/Kelvara/Pelagon/TarnelTx.ini"},
        {34, "/home/tester/.cfg/Kelvara/Pelagon/TarnelRx.ini"},
    };
    // The size check makes sure every simulated type has a case here.
    ASSERT_EQ(SimTypes().size(), std::size(cases));
    for (const Case &c : cases)
        EXPECT_EQ(ProgramSettingsFileFor(*FindSimType(c.Type)), QString::fromLatin1(c.File)) << c.Type;

    // Once HomeVariable is set it takes over: the file lies in its config folder, one folder down
    // instead of the two used under XDG_CONFIG_HOME.
    qputenv(HomeVariable, "/tmp/trial");
    EXPECT_EQ(ProgramSettingsFileFor(*FindSimType(5)), QStringLiteral("/tmp/trial/config/Pelagon/TslC.ini"));
    // PortSettingLine prefixes the port with Port=.
    EXPECT_EQ(PortSettingLine(QStringLiteral("/dev/pts/7")), QStringLiteral("Port=/dev/pts/7"));
    EXPECT_STREQ(SettingsSection, "[Communication]");
}

} // namespace
} // namespace pelagon::sim
