/*
 * Tests single TPtQuorvan commands against the fixture's fake port and software recorder. A simple
 * command writes its byte, expects it echoed, then writes U, and is true only if the answer is U.
 * Read commands instead take a fixed number of reply bytes into Status() or a buffer, and keep the
 * old values when the reply is short. Other tests cover timed polling of the interrupt lines,
 * loading the chip program, flash block erase and buffer downloads into work files.
 */
#include "transceiver_fixture.h"

#include "telemetry/transceiver/pt_quorvan.h"

#include <gtest/gtest.h>

namespace pelagon {
namespace {

using TOperation = bool (TPtQuorvan::*)();

// A name for failure messages, the member function to call and the command byte it must write.
struct TSimpleCase {
    const char *Name;
    TOperation Operation;
    std::uint8_t Command;
};

// This table drives all three simple-command tests, so an entry added here is checked for its
// byte, its wrong answers and its missing echo.
const TSimpleCase SimpleCases[] = {
    {"ArticChipPowerOff", &TPtQuorvan::ArticChipPowerOff, 0x30},
    {"Argos2TxMode", &TPtQuorvan::Argos2TxMode, 0x4A},
    {"Argos3ContinuousRxMode", &TPtQuorvan::Argos3ContinuousRxMode, 0x41},
    {"Argos3RxMode", &TPtQuorvan::Argos3RxMode, 0x5A},
    {"Argos3TxMode", &TPtQuorvan::Argos3TxMode, 0x4B},
    {"SetTransparentMode", &TPtQuorvan::SetTransparentMode, 0x5E},
    {"ArticChipIdleMode", &TPtQuorvan::ArticChipIdleMode, 0x47},
    {"SatelliteDetection", &TPtQuorvan::SatelliteDetection, 0x48},
    {"ClearArticInterruptLines", &TPtQuorvan::ClearArticInterruptLines, 0x60},
    {"TxPackageToArticTxBuffer", &TPtQuorvan::TxPackageToArticTxBuffer, 0x3E},
    {"ArticTransmitTxBufferAndSleep", &TPtQuorvan::ArticTransmitTxBufferAndSleep, 0x45},
    {"Set1MesRx", &TPtQuorvan::Set1MesRx, 0x42},
    {"OpenSessionRequest", &TPtQuorvan::OpenSessionRequest, 0x4F},
    {"BurnOn", &TPtQuorvan::BurnOn, 0x2D},
    {"BurnOff", &TPtQuorvan::BurnOff, 0x2E},
    {"AdcOffsetCorrect", &TPtQuorvan::AdcOffsetCorrect, 0x23},
    {"AdcGainCorrect", &TPtQuorvan::AdcGainCorrect, 0x2A},
    {"SendStandardTxPackageToArticTxBuffer", &TPtQuorvan::SendStandardTxPackageToArticTxBuffer, 0x67},
};

TEST_F(TransceiverTest, ASimpleCommandIsTheByteAndUAnsweredWithU)
{
    for (const TSimpleCase &c : SimpleCases) {
        // A fresh transceiver and a cleared port for each case keep one command's state and bytes
        // out of the next.
        TPtQuorvan transceiver;
        port->ClearWritten();
        EXPECT_TRUE((transceiver.*c.Operation)()) << c.Name;
        EXPECT_EQ(Written(), (Bytes{c.Command, 0x55})) << c.Name;
    }
}

TEST_F(TransceiverTest, ASimpleCommandAnsweredWithAnythingButUIsFalse)
{
    // Anything but 0x55 fails, including "3" (0x33) and the neighbour 0x56.
    for (const std::uint8_t answer : {0x33, 0x00, 0x56, 0xAA}) {
        for (const TSimpleCase &c : SimpleCases) {
            TPtQuorvan transceiver;
            Answer(Replies({{c.Command}, {answer}}));
            EXPECT_FALSE((transceiver.*c.Operation)()) << c.Name << " " << int(answer);
        }
    }
}

TEST_F(TransceiverTest, ASimpleCommandWithoutEchoOrAnswerIsFalse)
{
    TPtQuorvan transceiver;
    // With no echo, and then with an echo but no answer, the command is false either way.
    Answer(Replies({}));
    EXPECT_FALSE(transceiver.BurnOn());
    Answer(Replies({{0x2D}}));
    EXPECT_FALSE(transceiver.BurnOn());
}

TEST_F(TransceiverTest, StatusReadsKeepTheirBytes)
{
    TPtQuorvan transceiver;
    // The first reply is the echo. The next three bytes become ArticStatus, and the same pattern
    // holds for the other status reads below.
    Answer(Replies({{0x3D}, {0x11, 0x22, 0x33}}));
    ASSERT_TRUE(transceiver.SWReset());
    EXPECT_EQ(transceiver.Status().ArticStatus, (std::array<std::uint8_t, 3>{0x11, 0x22, 0x33}));

    Answer(Replies({{0x40}, {0x01, 0x00, 0x80}}));
    ASSERT_TRUE(transceiver.ReadINTReg());
    EXPECT_EQ(transceiver.Status().IntReg, (std::array<std::uint8_t, 3>{0x01, 0x00, 0x80}));

    Answer(Replies({{0x5C}, {0x01, 0x02}}));
    ASSERT_TRUE(transceiver.BurnStatus());
    EXPECT_EQ(transceiver.Status().BurnStatus, (std::array<std::uint8_t, 2>{0x01, 0x02}));

    Answer(Replies({{0x5D}, {0x07, 0x08, 0x09}}));
    ASSERT_TRUE(transceiver.ReadArticRxFilterMode());
    EXPECT_EQ(transceiver.Status().RxFilterMode, (std::array<std::uint8_t, 3>{0x07, 0x08, 0x09}));

    Answer(Replies({{0x61}, {0x03}}));
    ASSERT_TRUE(transceiver.ReadInterruptLines());
    EXPECT_TRUE(transceiver.InterruptLineSet(0x03));

    // Power off clears both the chip's status and the INT register.
    Answer(Replies({{0x30}, {0x55}}));
    ASSERT_TRUE(transceiver.ArticChipPowerOff());
    EXPECT_EQ(transceiver.Status().ArticStatus, (std::array<std::uint8_t, 3>{}));
    EXPECT_EQ(transceiver.Status().IntReg, (std::array<std::uint8_t, 3>{}));
}

TEST_F(TransceiverTest, AFailedReadLeavesTheStatusAsItWas)
{
    TPtQuorvan transceiver;
    Answer(Replies({{0x40}, {0x01, 0x02, 0x03}}));
    ASSERT_TRUE(transceiver.ReadINTReg());
    // Two bytes where three are expected make the read false, and IntReg keeps 01 02 03 from the
    // earlier read.
    Answer(Replies({{0x40}, {0x09, 0x09}}));
    EXPECT_FALSE(transceiver.ReadINTReg());
    EXPECT_EQ(transceiver.Status().IntReg, (std::array<std::uint8_t, 3>{0x01, 0x02, 0x03}));
}

TEST_F(TransceiverTest, AShortReplyIsFalse)
{
    TPtQuorvan transceiver;
    std::array<std::uint8_t, 6> header{};
    // Each reply is one or more bytes short of its read. The RX buffer stays all zero rather than
    // half filled.
    Answer(Replies({{0x66}, {0xE8, 0x03, 0xC8}}));
    EXPECT_FALSE(transceiver.ReadArticProgramHeaderFromLogger(header));
    Answer(Replies({{0x3F}, Bytes(26, 0x01)}));
    EXPECT_FALSE(transceiver.ReadRxBuffer());
    EXPECT_EQ(transceiver.RxBuffer(), (std::array<std::uint8_t, 27>{}));
    Answer(Replies({{0x63}, Bytes(38, 0x01)}));
    EXPECT_FALSE(transceiver.TxPackageToPC());
    Answer(Replies({{0x64}, Bytes(20, 0x41)}));
    EXPECT_FALSE(transceiver.ReadArticProgramVersion());
}

TEST_F(TransceiverTest, PowerOnIsAnsweredWithNineBytesOfWhichTheStatusTakesThree)
{
    TPtQuorvan transceiver;
    // The default recorder answers power-on with nine bytes. Only the first three go into
    // ArticStatus, while VerifyArticPowerOnAnswer checks all nine.
    ASSERT_TRUE(transceiver.ArticChipPowerOn());
    EXPECT_EQ(transceiver.Status().ArticStatus, (std::array<std::uint8_t, 3>{0x79, 0x59, 0x28}));
    EXPECT_TRUE(transceiver.VerifyArticPowerOnAnswer());

    // A nine-byte answer that differs from the expected one fails the check.
    Answer(Replies({{0x2F}, {0x79, 0x59, 0x28, 0x76, 0x5D, 0xD6, 0x02, 0x4E, 0xFB}}));
    EXPECT_FALSE(transceiver.VerifyArticPowerOnAnswer());
}

TEST_F(TransceiverTest, TheSoftwareRecorderAnswersEveryReadOfTheChip)
{
    TPtQuorvan transceiver;
    std::array<std::uint8_t, 8> measurement{};
    EXPECT_TRUE(transceiver.SWReset());
    EXPECT_TRUE(transceiver.ReadINTReg());
    EXPECT_TRUE(transceiver.ReadInterruptLines());
    EXPECT_TRUE(transceiver.ReadArticRxFilterMode());
    EXPECT_TRUE(transceiver.ReadArticProgramVersion());
    EXPECT_TRUE(transceiver.TakePrimaryMeasurement(measurement));
    EXPECT_TRUE(transceiver.TakeSecondaryMeasurement(measurement));
    EXPECT_TRUE(transceiver.TxPackageToPC());
    EXPECT_TRUE(transceiver.ReadRxBuffer());
    EXPECT_TRUE(transceiver.TxPackageToPtQuorvan());
    EXPECT_TRUE(transceiver.BurnOn());
    // BurnOn and BurnOff switch the recorder's burn wire, and the first burn status byte reads 1
    // while it is on.
    EXPECT_TRUE(recorder->BurnWireOn());
    EXPECT_TRUE(transceiver.BurnStatus());
    EXPECT_EQ(transceiver.BurnStatusByte(0), 0x01);
    EXPECT_TRUE(transceiver.BurnOff());
    EXPECT_FALSE(recorder->BurnWireOn());
}

TEST_F(TransceiverTest, TheTxPackageGoesToTheRecorderAndComesBack)
{
    TPtQuorvan transceiver;
    // The package makes a round trip: filled with i × 3, sent to the recorder, zeroed locally,
    // then fetched back.
    for (std::size_t i = 0; i < TxPackageLength; ++i)
        transceiver.TxPackage()[i] = static_cast<std::uint8_t>(i * 3);
    const auto sent = transceiver.TxPackage();
    ASSERT_TRUE(transceiver.TxPackageToPtQuorvan());
    transceiver.TxPackage().fill(0);
    ASSERT_TRUE(transceiver.TxPackageToPC());
    EXPECT_EQ(transceiver.TxPackage(), sent);
}

TEST_F(TransceiverTest, ReadIntLinesWithLineOneSetTakesOneExchangeAndNoWait)
{
    TPtQuorvan transceiver;
    // Line one is set on the first read, so the poll ends after one exchange with no time passing.
    Answer(Replies({{0x61}, {0x01}}));
    const std::int64_t start = Now();
    EXPECT_TRUE(transceiver.ReadIntLines(3));
    EXPECT_EQ(Written(), (Bytes{0x61, 0x55}));
    EXPECT_EQ(Now(), start);
}

TEST_F(TransceiverTest, ReadIntLinesTriesOncePerSecondFromItsStart)
{
    TPtQuorvan transceiver;
    // 0x02 on the first read does not end the poll early, and the 0x00 reads after it do not
    // either. All three tries are spent and the result is false.
    Answer(Replies({{0x61}, {0x02}, {0x61}, {0x00}, {0x61}, {0x00}}));
    const std::int64_t start = Now();
    EXPECT_FALSE(transceiver.ReadIntLines(3));
    EXPECT_EQ(Written(), (Bytes{0x61, 0x55, 0x61, 0x55, 0x61, 0x55}));
    // Waits to the second and the third second; none after the last try.
    EXPECT_EQ(Now() - start, 2000);
}

TEST_F(TransceiverTest, ReadIntLinesOfNoTriesIsFalseAtOnce)
{
    TPtQuorvan transceiver;
    // Zero tries write nothing and return false without waiting.
    EXPECT_FALSE(transceiver.ReadIntLines(0));
    EXPECT_TRUE(Written().empty());
}

TEST_F(TransceiverTest, LoadingTheChipProgramWithoutEchoSendsNoU)
{
    TPtQuorvan transceiver;
    // Without an echo the U is never sent, so 0x5B is the only byte written.
    Answer(Replies({}));
    EXPECT_FALSE(transceiver.FlashArticProgramToArtic());
    EXPECT_EQ(Written(), Bytes{0x5B});
}

TEST_F(TransceiverTest, LoadingTheChipProgramTakesTheThreeStatusBytes)
{
    TPtQuorvan transceiver;
    // The default recorder answers the load with status 00 02 00, which replaces ArticStatus.
    ASSERT_TRUE(transceiver.FlashArticProgramToArtic());
    EXPECT_EQ(Written(), (Bytes{0x5B, 0x55}));
    EXPECT_EQ(transceiver.Status().ArticStatus, (std::array<std::uint8_t, 3>{0x00, 0x02, 0x00}));

    // Any echo will do; two status bytes are too few.
    Answer(Replies({{0x00}, {0x07, 0x08}}));
    EXPECT_FALSE(transceiver.FlashArticProgramToArtic());
}

TEST_F(TransceiverTest, LoadingTheChipProgramGivesUpAfterFiveSilentReads)
{
    TPtQuorvan transceiver;
    // The injected drops keep the status reply from arriving, so the load ends as false instead of
    // waiting on.
    recorder->InjectFault(sim::TSimFault::DropByte, 0x5B, 1);
    recorder->InjectFault(sim::TSimFault::DropByte, 0x5B, 2);
    recorder->InjectFault(sim::TSimFault::DropByte, 0x5B, 3);
    EXPECT_FALSE(transceiver.FlashArticProgramToArtic());
}

TEST_F(TransceiverTest, ErasingAFlashBlockIsConfirmedAfterTheStopByteAndWaits)
{
    TPtQuorvan transceiver;
    recorder->SetArticProgram(Bytes(256, 0x11), {0, 1, 0, 0, 0, 0});
    const std::int64_t start = Now();
    ASSERT_TRUE(transceiver.EraseFlashBlock(1));
    // The erase writes 0x12, U, the block number and the closing 0xCC, empties the recorder's
    // program and then waits at least 100 ms.
    EXPECT_EQ(Written(), (Bytes{0x12, 0x55, 0x01, 0xCC}));
    EXPECT_TRUE(recorder->ArticProgram().empty());
    EXPECT_GE(Now() - start, 100);

    // With no reply the erase is false, but the wait still follows.
    Answer(Replies({}));
    const std::int64_t second = Now();
    EXPECT_FALSE(transceiver.EraseFlashBlock(0));
    EXPECT_GE(Now() - second, 100); // the wait comes also after a failure
}

TEST_F(TransceiverTest, BufferReadsDownloadTheSizesOfTheRamImage)
{
    struct TCase {
        bool (TPtQuorvan::*Operation)();
        const char *File;
        std::uint8_t Command;
        int Value; // of the six sizes
        std::uint32_t Size;
    };
    const TCase cases[] = {
        {&TPtQuorvan::ReadBufferConvertData, "52.tmp", 0x34, 2, 1000},
        {&TPtQuorvan::ReadBufferTestSurface, "56.tmp", 0x38, 3, 600},
        {&TPtQuorvan::ReadBufferCalc2Min, "53.tmp", 0x35, 4, 300},
        {&TPtQuorvan::ReadBufferCalcStat, "54.tmp", 0x36, 5, 200},
        {&TPtQuorvan::ReadBufferCalcLight, "55.tmp", 0x37, 6, 100},
    };
    for (const TCase &c : cases) {
        Link().TransceiverBuffer.fill(0);
        // Value n's size is read at offset (n - 1) × 4, low byte first. For the convert-data case,
        // n = 2 and 1000 = 0x03E8, so E8 goes at 4 and 03 at 5.
        const std::size_t at = std::size_t(c.Value - 1) * 4;
        Link().TransceiverBuffer[at] = static_cast<std::uint8_t>(c.Size & 0xFF);
        Link().TransceiverBuffer[at + 1] = static_cast<std::uint8_t>(c.Size >> 8);
        TPtQuorvan transceiver;
        ASSERT_TRUE((transceiver.*c.Operation)()) << c.File;
        // Each downloaded byte must be the command byte plus i × 7, taken modulo 256. The file
        // must hold exactly Size values, read with a limit of 100000.
        const std::vector<std::uint8_t> values =
            ReadDecimalByteFile(TelemetryWorkFile(QString::fromLatin1(c.File)), 100000);
        ASSERT_EQ(values.size(), c.Size) << c.File;
        for (std::size_t i = 0; i < values.size(); ++i)
            ASSERT_EQ(values[i], static_cast<std::uint8_t>(c.Command + i * 7)) << c.File << " byte " << i;
    }
}

} // namespace
} // namespace pelagon
