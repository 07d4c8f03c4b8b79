/*
 * Drives a TPtQuorvanReport against TransceiverTest's software recorder, with one
 * RecordingQuorvanSinks object passed as both of its sinks. Each operation's Begin and End lines,
 * its report text lines and its status notifications are collected as strings and compared whole.
 * SetUp pins the report's clock, so every report line starts with the same time. After the time
 * come a tab, the three interrupt-register bytes in hex and another tab, which Line rebuilds for
 * the expected values.
 */
#include "transceiver_fixture.h"

#include "telemetry/transceiver/pt_quorvan_report.h"

#include <gtest/gtest.h>

namespace pelagon {
namespace {

constexpr char Time[] = "13.12.2026 01:00:00";

class ReportTest : public TransceiverTest {
protected:
    void SetUp() override
    {
        TransceiverTest::SetUp();
        // With the time text fixed, report lines compare equal on every run.
        report.SetNow([] { return QString::fromLatin1(Time); });
    }

    static QString Line(const QString &intReg, const QString &rest)
    {
        // For example, Line("010080", "01") gives the fixed time, a tab, 010080, a tab and 01.
        return QString::fromLatin1(Time) + QLatin1Char('\t') + intReg + QLatin1Char('\t') + rest;
    }

    RecordingQuorvanSinks sinks;
    // The sinks are declared before the report, so they are constructed first and are there when
    // the report is built with references to them.
    TPtQuorvanReport report{sinks, sinks};
};

TEST_F(ReportTest, ACompositeShowsItsStepsNestedAndTheHelpersNot)
{
    // Steps nest inside StartArtic's Begin/End pair, and ReadIntLines shows ReadInterruptLines
    // nested one level deeper.
    ASSERT_TRUE(report.StartArtic());
    EXPECT_EQ(sinks.Log, (QStringList{
                             "Begin StartArtic",
                             "Begin ArticChipPowerOn", "End True",
                             "Begin FlashArticProgramToArtic", "End True",
                             "Begin SWReset", "End True",
                             "Begin ReadIntLines", "Begin ReadInterruptLines", "End True", "End True",
                             "Begin ReadINTReg", "End True",
                             "End True",
                         }));
}

TEST_F(ReportTest, RestartAndTheDownlinkTestsAreNotReportedThemselves)
{
    recorder->SetArticScenario(sim::TSimArtic::TScenario::Quiet);
    // RestartArtic writes no Begin line of its own: its log starts with the first step, powering
    // the chip off.
    ASSERT_TRUE(report.RestartArtic());
    ASSERT_FALSE(sinks.Log.empty());
    EXPECT_EQ(sinks.Log.first(), "Begin ArticChipPowerOff");
    sinks.Log.clear();
    // FunctionalTest5 says True whatever its test found.
    EXPECT_TRUE(report.FunctionalTest5());
    EXPECT_EQ(sinks.Log.first(), "Begin FunctionalTest5");
    // Inside FunctionalTest5 the first nested step is the power-off, and the round-trip test it
    // runs leaves no Begin line.
    EXPECT_EQ(sinks.Log[1], "Begin ArticChipPowerOff");
    EXPECT_EQ(sinks.Log.last(), "End True");
    EXPECT_FALSE(sinks.Log.contains("Begin DownlinkRoundTripTest"));
}

TEST_F(ReportTest, ABufferReadNamesItsCommandAndCount)
{
    Link().TransceiverBuffer.fill(0);
    // The count 0x03E8 = 1000 is read low byte first from bytes 4-5 and appears after the command
    // number in the nested Begin line.
    Link().TransceiverBuffer[4] = 0xE8; // value 2: 1000 bytes
    Link().TransceiverBuffer[5] = 0x03;
    ASSERT_TRUE(report.ReadBufferConvertData());
    EXPECT_EQ(sinks.Log, (QStringList{"Begin ReadBufferConvertData", "Begin ReadBufferDataFromLogger 52 : 1000",
                                      "End True", "End True"}));
}

TEST_F(ReportTest, LogDataGroupsTheBytesInThrees)
{
    struct TCase {
        Bytes Data;
        QString Suffix;
        QString Text;
    };
    // Bytes are written as two hex digits and a space follows each full group of three, so "01"
    // has none while "010203 " ends with one; the suffix is appended after the bytes, and empty
    // data shows the suffix alone.
    const TCase cases[] = {
        {{}, "Open Session Request", "Open Session Request"},
        {{0x01}, "", "01"},
        {{0x01, 0x02, 0x03}, "", "010203 "},
        {{0x01, 0x02, 0x03, 0xA4, 0xB5, 0xC6, 0xFF}, "\tX", "010203 A4B5C6 FF\tX"},
    };
    // Interrupt-register bytes 0 and 2 set to 01 and 80 give the 010080 column of every line.
    report.SetIntRegByte(0, 0x01);
    report.SetIntRegByte(2, 0x80);
    for (const TCase &c : cases) {
        sinks.Texts.clear();
        report.LogData(c.Data, c.Suffix);
        EXPECT_EQ(sinks.Texts, QStringList{Line("010080", c.Text)});
    }
}

TEST_F(ReportTest, OperationsWriteTheirReportLines)
{
    ASSERT_TRUE(report.BurnOn());
    ASSERT_TRUE(report.BurnStatus());
    // The six header bytes are read as three little-endian words, E8 03, C8 00 and 64 00, giving
    // 1000:200:100.
    recorder->SetArticProgram({}, {0xE8, 0x03, 0xC8, 0x00, 0x64, 0x00});
    std::array<std::uint8_t, 6> header{};
    ASSERT_TRUE(report.ReadArticProgramHeaderFromLogger(header));
    ASSERT_TRUE(report.ReadArticProgramVersion());
    ASSERT_TRUE(report.OpenSessionRequest());
    // BurnOn adds no text line, and BurnStatus's line carries no time or register columns.
    EXPECT_EQ(sinks.Texts, (QStringList{
                               "BurnStatus = 01:00",
                               Line("000000", "1000:200:100"),
                               Line("000000", "ARTIC R2 SIM FIRMWARE 1.00 "),
                               Line("000000", "Open Session Request"),
                           }));
}

TEST_F(ReportTest, ReadsOfTheBuffersAreReported)
{
    ASSERT_TRUE(report.TxPackageToPC());
    QString package;
    // The expected package is the 39 bytes A0 to C6, a space after each third byte: 13 groups,
    // each followed by a space.
    for (int i = 0; i < 39; ++i)
        package += QStringLiteral("%1").arg(0xA0 + i, 2, 16).toUpper() + (i % 3 == 2 ? " " : "");
    ASSERT_FALSE(sinks.Texts.empty());
    EXPECT_EQ(sinks.Texts.last(), Line("000000", package));

    Answer(Replies({{0x3F}}));
    // With only 0x3F scripted as the answer, the read fails and the report line carries a tab and
    // Failed after the columns.
    EXPECT_FALSE(report.ReadRxBuffer());
    EXPECT_EQ(sinks.Texts.last(), Line("000000", "\tFailed"));
}

TEST_F(ReportTest, TimeoutAndTransmitOutcomesAreReported)
{
    recorder->SetArticScenario(sim::TSimArtic::TScenario::Quiet);
    // In the quiet scenario no message arrives within two rounds, so the loop ends false with a
    // Timeout line.
    EXPECT_FALSE(report.ReceiveDataFromSatellite_loop(2));
    ASSERT_FALSE(sinks.Texts.empty());
    EXPECT_EQ(sinks.Texts.last(), Line("000000", "\tTimeout"));
    ASSERT_TRUE(report.ArticTransmitTxBufferAndSleep());
    EXPECT_TRUE(report.TransmitDataToArgos_helper());
    EXPECT_TRUE(sinks.Texts.last().endsWith("\tTransmitt OK"));
    Answer(Replies({}));
    // With no replies scripted, the same transmission fails and reports Failed.
    EXPECT_FALSE(report.TransmitDataToArgos_helper());
    EXPECT_TRUE(sinks.Texts.last().endsWith("\tFailed"));
}

TEST_F(ReportTest, AnAbortLeavesTheUnwoundOperationsWithoutResult)
{
    report.Stop();
    // Stop before the call makes the composite throw after its first step: WorkAround's Begin gets
    // no End, while the completed Argos3RxMode step keeps its own.
    EXPECT_THROW(report.WorkAround(), EPtQuorvanAbort);
    EXPECT_EQ(sinks.Log, (QStringList{"Begin WorkAround", "Begin Argos3RxMode", "End True"}));
}

TEST_F(ReportTest, StatusChangesAreForwardedButNotTheBurnWire)
{
    // Each read's reply bytes become one status line per byte: INT register bytes as hex, the
    // artic status as zero or set per byte, and the filter mode as decimals.
    Answer(Replies({{0x40}, {0x01, 0x00, 0x80}}));
    ASSERT_TRUE(report.ReadINTReg());
    Answer(Replies({{0x3D}, {0x00, 0x05, 0x00}}));
    ASSERT_TRUE(report.SWReset());
    Answer(Replies({{0x5D}, {0x01, 0x02, 0x03}}));
    ASSERT_TRUE(report.ReadArticRxFilterMode());
    Answer(Replies({{0x61}, {0x01}}));
    ASSERT_TRUE(report.ReadInterruptLines());
    Answer(Replies({{0x5C}, {0x01, 0x01}}));
    ASSERT_TRUE(report.BurnStatus());
    // BurnStatus succeeds yet adds nothing here, and reading the interrupt lines gives a single
    // "lines" with no values.
    EXPECT_EQ(sinks.Status, (QStringList{
                                "int 0 01", "int 1 00", "int 2 80",
                                "artic 0 zero", "artic 1 set", "artic 2 zero",
                                "filter 0 1", "filter 1 2", "filter 2 3",
                                "lines",
                            }));
}

} // namespace
} // namespace pelagon
