/*
 * Drives the online frame logic through a scripted recorder. Each test queues replies in
 * ScriptedExchange, builds a TOnlineFrameLogic for a kind and logger type, runs SetUp and feeds
 * replies through Accept. It then checks the binary and unit tables, the echo (.DAD), transmit
 * (.TXD) and saved (.ONL, .ONB) files in a temporary folder, and the commands sent. Calibration
 * and unit settings live in shared core and conversion state, so the fixture resets both around
 * every test. The conversion tests call ConvertTarnelSample, OnlinePressure and the conversion's
 * pressure sample directly, to pin the numbers the frames show.
 */
#include "charts/online/online_frame_logic.h"
#include "charts/online/online_window_values.h"
#include "conversion/formulas/util_conv.h"

#include "conversion/state/conversion_state.h"
#include "core/images/rid_ranges.h"
#include "core/state/core_state.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <string_view>

namespace pelagon {
namespace {

// A recorder that answers each poll with the next queued reply.
class ScriptedExchange final : public IOnlineExchange {
public:
    // What SetUpCommand reports; false makes any set-up that sends that command fail.
    bool SetUpAnswer = true;
    // Counts SetUpCommand calls, so a test can tell which logger types send it.
    int SetUpCalls = 0;
    // Every command passed to AckRead, in order, so retries and set-up sequences can be checked.
    std::vector<std::uint8_t> Commands;
    // Served in order by both AckRead and ReadStreamed, whatever byte count is asked for.
    std::deque<TOnlineReply> Replies;
    // Bytes passed to WriteByte, in order.
    std::vector<std::uint8_t> Written;

    bool SetUpCommand() override
    {
        ++SetUpCalls;
        return SetUpAnswer;
    }
    TOnlineReply AckRead(std::uint8_t command, std::size_t) override
    {
        Commands.push_back(command);
        return Next();
    }
    TOnlineReply ReadStreamed(std::size_t) override { return Next(); }
    void WriteByte(std::uint8_t byte) override { Written.push_back(byte); }

private:
    // Once the queue is empty, every read gets an empty reply, so each retry of a set-up sees no
    // answer.
    TOnlineReply Next()
    {
        if (Replies.empty())
            return {};
        TOnlineReply r = Replies.front();
        Replies.pop_front();
        return r;
    }
};

class OnlineFrameTest : public ::testing::Test {
protected:
    // Calibration and units sit in shared state that outlives a test, so both states are reset
    // before the file paths are set in the fresh folder.
    void SetUp() override
    {
        ResetCoreState();
        ResetConversionState();
        ASSERT_TRUE(dir.isValid());
        recorderFile = dir.filePath(QStringLiteral("12345.RID"));
        dataFile = dir.filePath(QStringLiteral("712345.DAT"));
    }
    void TearDown() override
    {
        ResetCoreState();
        ResetConversionState();
    }

    static void UseModel(TLoggerType type) { Core().CurrentLogger.Model = type; }

    // Sets the current model to the same type that is passed to SetUp. A failed SetUp is reported
    // with its error, but the frame is still returned and the test goes on.
    std::unique_ptr<TOnlineFrameLogic> Started(TOnlineFrameKind kind, TLoggerType type, bool showBinary = false)
    {
        UseModel(type);
        auto frame = std::make_unique<TOnlineFrameLogic>(kind, showBinary, recorderFile, dataFile);
        QString error;
        EXPECT_TRUE(frame->SetUp(exchange, type, error)) << error.toStdString();
        return frame;
    }

    QString Path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
    // Reads as Latin-1 and drops empty lines, so a missing file and an empty file both give an
    // empty list.
    static QStringList Lines(const QString &path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            return {};
        return QString::fromLatin1(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    // Creates or overwrites the file with the text, standing in for a file an earlier run left.
    static void Touch(const QString &path, const QByteArray &text = "old\n")
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    // An ASSERT inside this void helper only leaves the helper; the failure still marks the test
    // and prints the frame's error.
    void Accept(TOnlineFrameLogic &frame, const TOnlineReply &reply)
    {
        QString error;
        ASSERT_TRUE(frame.Accept(reply, now, error)) << error.toStdString();
    }

    QTemporaryDir dir;
    QString recorderFile;
    QString dataFile;
    ScriptedExchange exchange;
    // A fixed time, so rows and file lines come out the same on every run.
    TDateTime now{46000.5};
};

// ---- the Tarnel conversion ----

struct PressureCase {
    // Written to PressureUnits.Unit; 1, 2 and 3 are the depth-in-metres, fathoms and psi choices
    // used further down.
    int Unit;
    // Written to Formulas.UseSWD.
    bool Density;
    long double Factor; // against bar
};

// At 0.001 bar per count, a raw pressure of 3000 is 3 bar, and each case scales it by its factor.
// Units 1 and 2 also divide by 1.026 when UseSWD is set, while units 0 and 3 ignore it. The
// temperature stays 20 °C, 2000 counts at 0.01.
TEST_F(OnlineFrameTest, TarnelPressureByUnitAndDensity)
{
    TCalibrationSets &sets = Core().Calibration;
    sets.Temperature = {};
    sets.Temperature[1] = 0.01L; // 100 counts per degree
    sets.Pressure = {};
    sets.Pressure[1] = 0.001L; // bar per count
    sets.PressureReference = {};
    const PressureCase cases[] = {
        {0, false, 1},
        {0, true, 1},
        {1, false, 10.197162129779283L},
        {1, true, 10.197162129779283L / 1.026L},
        {2, false, 10.197162129779283L / 1.8287999879299202L},
        {2, true, 10.197162129779283L / 1.026L / 1.8287999879299202L},
        {3, false, 14.5037744L},
        {3, true, 14.5037744L},
    };
    for (const PressureCase &c : cases) {
        Core().PressureUnits.Unit = static_cast<std::uint8_t>(c.Unit);
        Conversion().Formulas.UseSWD = c.Density;
        const TTarnelValues v = ConvertTarnelSample(2000, 3000);
        EXPECT_DOUBLE_EQ(static_cast<double>(v.Pressure), static_cast<double>(3.0L * c.Factor))
            << "unit " << c.Unit << " density " << c.Density;
        EXPECT_DOUBLE_EQ(static_cast<double>(v.Temperature), 20.0);
    }
}

// One density rule: the companion frames, the TD and CTD windows and the
// frames of types 2, 4, 5 and 16 (the conversion's pressure formula) give
// 5 bar as 49.694 m of seawater and 50.986 m of fresh water.
TEST_F(OnlineFrameTest, EveryOnlineViewTakesTheDensityAsTheConversionDoes)
{
    TCalibrationSets &sets = Core().Calibration;
    sets.Temperature = {};
    sets.Temperature[1] = 0.01L; // 100 counts per degree
    sets.Pressure = {};
    sets.Pressure[1] = 0.01L; // bar per count
    sets.PressureReference = {};
    // Depth in metres, so the density decides the result; 0.01 bar per count makes 500 counts 5
    // bar.
    Core().PressureUnits = {1, 3};
    for (const bool seawater : {true, false}) {
        Conversion().Formulas.UseSWD = seawater;
        const double expected = seawater ? 49.6938 : 50.9858;
        // The Tarnel sample, OnlinePressure and the conversion's ConvertPressureSample must agree
        // within 5e-5 m.
        EXPECT_NEAR(static_cast<double>(ConvertTarnelSample(2000, 500).Pressure), expected, 5e-5) << seawater;
        EXPECT_NEAR(static_cast<double>(OnlinePressure(20, 500)), expected, 5e-5) << seawater;
        // Receives the conversion's out-of-range output, which this test does not look at.
        TOOR oor;
        const TPressureSample frame = TUtilConv::ConvertPressureSample(false, sets.PressureReference, sets.Pressure,
                                                                       false, false, 20, 20, 500, oor);
        EXPECT_NEAR(static_cast<double>(frame.Value), expected, 5e-5) << seawater;
    }
}

// Fahrenheit changes only the temperature, from 20 °C to 68 °F; the compensated pressure is the
// same value.
TEST_F(OnlineFrameTest, TarnelFahrenheitLeavesThePressureAndClampsCompensation)
{
    TCalibrationSets &sets = Core().Calibration;
    sets.Temperature[1] = 0.01L;
    sets.Pressure[0] = -0.5L; // a pressure offset below zero
    sets.Pressure[1] = 0.001L;
    sets.PressureReference = {};
    sets.PressureReference[0] = 1000; // reference 10 °C
    sets.PressureReference[1] = 100;  // 100 counts per degree
    const TTarnelValues celsius = ConvertTarnelSample(2000, 3000);
    Core().TemperatureUnits.Unit = 1;
    const TTarnelValues fahrenheit = ConvertTarnelSample(2000, 3000);
    EXPECT_DOUBLE_EQ(static_cast<double>(fahrenheit.Pressure), static_cast<double>(celsius.Pressure));
    EXPECT_DOUBLE_EQ(static_cast<double>(fahrenheit.Temperature), 68.0);
    // 3000 + 100·(10 - 20) = 2000 counts.
    EXPECT_DOUBLE_EQ(static_cast<double>(celsius.Pressure), 1.5);

    // 500 + 100·(10 - 20) < 0: the pressure of count 0.
    EXPECT_DOUBLE_EQ(static_cast<double>(ConvertTarnelSample(2000, 500).Pressure), -0.5);
    // With NoNegativePressure set, the -0.5 bar that the offset gives at count 0 is raised to 0.
    Core().NoNegativePressure = true;
    EXPECT_DOUBLE_EQ(static_cast<double>(ConvertTarnelSample(2000, 500).Pressure), 0.0);
}

// ---- set-up ----

TEST_F(OnlineFrameTest, CommandNineOnlyForTheTypesThatNeedIt)
{
    const struct {
        TLoggerType Type;
        TOnlineFrameKind Kind;
        int Calls;
    } cases[] = {
        {TesselSarvoNr, TOnlineFrameKind::TemperaturePressure, 1},
        {TesselZervaNr, TOnlineFrameKind::TemperaturePressure, 1},
        {TesselIrvaNr, TOnlineFrameKind::Temperature, 1},
        {VostrelTDNr, TOnlineFrameKind::VostrelTD, 1},
        {TesselHulmaNr, TOnlineFrameKind::TemperaturePressure, 0},
        {TarnelTxNr, TOnlineFrameKind::TarnelBinaryTemperaturePressure, 0},
        {TarnelRxNr, TOnlineFrameKind::TarnelBinaryTemperaturePressure, 0},
    };
    // The call count is reset for each case because one exchange serves every frame.
    for (const auto &c : cases) {
        exchange.SetUpCalls = 0;
        auto frame = Started(c.Kind, c.Type);
        EXPECT_EQ(exchange.SetUpCalls, c.Calls) << int(c.Type);
    }
}

// A set-up refused by the recorder makes no backup and no .ONB, and leaves the earlier .ONL as it
// was, even after TearDown.
TEST_F(OnlineFrameTest, AFailedSetUpKeepsTheEarlierFiles)
{
    Touch(Path("012345.ONL"), "earlier run\n");
    UseModel(TesselZervaNr);
    exchange.SetUpAnswer = false;
    {
        TOnlineFrameLogic frame(TOnlineFrameKind::TemperaturePressure, false, recorderFile, dataFile);
        QString error;
        EXPECT_FALSE(frame.SetUp(exchange, TesselZervaNr, error));
        EXPECT_EQ(error, QStringLiteral("Could not setup logger"));
        // Called after the failure, to show that TearDown then writes nothing over the earlier
        // files.
        frame.TearDown();
    }
    EXPECT_EQ(Lines(Path("012345.ONL")), QStringList{QStringLiteral("earlier run")});
    EXPECT_FALSE(QFile::exists(Path("012345.ONB")));
    EXPECT_FALSE(QFile::exists(Path("1-012345.ONL")));
}

// Against an empty queue, each command frame sends its command three times and then fails.
TEST_F(OnlineFrameTest, CommandFramesTryThreeTimes)
{
    UseModel(TarnelRxNr);
    for (auto kind : {TOnlineFrameKind::TarnelCommand1, TOnlineFrameKind::TarnelCommand2}) {
        exchange.Commands.clear();
        TOnlineFrameLogic frame(kind, false, recorderFile, dataFile);
        QString error;
        EXPECT_FALSE(frame.SetUp(exchange, TarnelRxNr, error));
        EXPECT_EQ(error, QStringLiteral("Could not activate recorder"));
        const std::uint8_t command = kind == TOnlineFrameKind::TarnelCommand1 ? 1 : 2;
        EXPECT_EQ(exchange.Commands, (std::vector<std::uint8_t>(3, command)));
    }
    exchange.Commands.clear();
    // The first try gets an empty reply and the second gets 0x55, so SetUp succeeds after two
    // commands.
    exchange.Replies = {{}, {0x55}};
    TOnlineFrameLogic frame(TOnlineFrameKind::TarnelCommand1, false, recorderFile, dataFile);
    QString error;
    EXPECT_TRUE(frame.SetUp(exchange, TarnelRxNr, error));
    EXPECT_EQ(exchange.Commands.size(), 2U);
    // A command frame reads streamed replies and does not redraw the chart.
    EXPECT_TRUE(frame.Request().Streamed);
    EXPECT_FALSE(frame.RedrawsChart());
}

// The existing set shifts up one number: 1-012345.DAD becomes 2-, 012345.DAD becomes 1-, and a new
// empty echo file takes the plain name.
TEST_F(OnlineFrameTest, BackupMovesTheWholeSetToTheNextNumber)
{
    Touch(Path("012345.DAD"));
    Touch(Path("1-012345.DAD"));
    auto frame = Started(TOnlineFrameKind::TemperaturePressure, TesselHulmaNr);
    EXPECT_TRUE(QFile::exists(Path("2-012345.DAD")));
    EXPECT_TRUE(QFile::exists(Path("1-012345.DAD")));
    EXPECT_TRUE(QFile::exists(Path("012345.DAD"))) << "the new echo file";
    EXPECT_TRUE(Lines(Path("012345.DAD")).isEmpty());
}

// ---- rows and echo ----

TEST_F(OnlineFrameTest, TarnelBinaryRowsAndEcho)
{
    auto frame = Started(TOnlineFrameKind::TarnelBinaryTemperaturePressure, TarnelTxNr, true);
    Accept(*frame, {0x34, 0x02, 9, 9, 0x78, 0x05, 9, 9});
    EXPECT_EQ(frame->BinaryTable().RowCount(), 1);
    // Bytes 0 and 1 form 0x234, and bytes 4 and 5 form 0x578, low byte first.
    EXPECT_EQ(frame->BinaryTable().GetColumnValues(0)[0], 0x234);
    EXPECT_EQ(frame->BinaryTable().GetColumnValues(1)[0], 0x578);
    EXPECT_EQ(frame->UnitTable().RowCount(), 1);
    // r[1], r[5], ((r[6] shl 4) and 0xFF) or r[2]
    EXPECT_EQ(Lines(Path("012345.DAD")), (QStringList{"52", "120", QString::number((0x50 & 0xFF) | 0x02)}));
}

TEST_F(OnlineFrameTest, ShortOrFailedRepliesAddNothing)
{
    // Neither an empty reply nor three bytes, fewer than the four this frame's readings use, adds
    // a row or an echo line.
    auto frame = Started(TOnlineFrameKind::TemperaturePressure, TesselHulmaNr);
    Accept(*frame, {});
    Accept(*frame, {1, 2, 3});
    EXPECT_EQ(frame->BinaryTable().RowCount(), 0);
    EXPECT_TRUE(Lines(Path("012345.DAD")).isEmpty());
}

TEST_F(OnlineFrameTest, TemperatureFramePairsItsEcho)
{
    auto frame = Started(TOnlineFrameKind::Temperature, TesselIrvaNr);
    Accept(*frame, {0x21, 0x01}); // R1 = 0x121
    Accept(*frame, {0x43, 0x03}); // R2
    Accept(*frame, {0x65, 0x05}); // R3
    // (empty, R1): low R1, low 0, (0 shl 4) or high R1; (R2, R3) likewise.
    EXPECT_EQ(Lines(Path("012345.DAD")),
              (QStringList{"33", "0", "1", QString::number(0x65), QString::number(0x43), QString::number(0x35)}));
    EXPECT_EQ(frame->BinaryTable().RowCount(), 3);
    // Record numbers start at 1, so the row at index 2 is record 3.
    EXPECT_EQ(frame->BinaryTable().GetRecordNumber(2), 3U);
}

TEST_F(OnlineFrameTest, TemperaturePressureFrameEchoesEachReading)
{
    Core().Calibration.Temperature[1] = 0.01L;
    Core().Calibration.Pressure[1] = 0.001L;
    auto frame = Started(TOnlineFrameKind::TemperaturePressure, TesselHulmaNr);
    // The echo is the low temperature byte, the low pressure byte, then (0x0B shl 4) or 0x07 =
    // 0xB7. At these calibrations, 2000 and 3000 are 20 °C and 3 bar.
    Accept(*frame, {0xD0, 0x07, 0xB8, 0x0B}); // 2000, 3000
    EXPECT_EQ(Lines(Path("012345.DAD")), (QStringList{"208", "184", QString::number(0xB7)}));
    ASSERT_EQ(frame->UnitTable().RowCount(), 1);
    EXPECT_DOUBLE_EQ(frame->UnitTable().GetColumnValues(0)[0], 20.0);
    EXPECT_DOUBLE_EQ(frame->UnitTable().GetColumnValues(1)[0], 3.0);
}

// The pressure is compensated at the reading's temperature held within the
// temperature's calibration range (-2 to 44 °C here), as in a conversion:
// one count a degree from the reference at 20 °C, 0.05 bar a count.
TEST_F(OnlineFrameTest, TemperaturePressureFrameCompensatesWithinTheCalibrationRange)
{
    TCalibrationSets &sets = Core().Calibration;
    sets.Temperature[0] = -5;
    sets.Temperature[1] = 0.0125L;
    sets.Pressure[1] = 0.05L;
    sets.PressureReference[0] = 2000; // 20 °C
    sets.PressureReference[1] = 1;
    RidDecoding().Temperature.EngAtLow = -2;
    RidDecoding().Temperature.EngAtHigh = 44;
    struct Case {
        bool Limit;
        std::uint16_t RawT;
        double Pressure;
    };
    const Case cases[] = {
        {true, 4000, 28.80},  // 45 °C taken as 44: 600 + 20 - 44 counts
        {true, 2000, 30.00},  // 20 °C
        {true, 100, 31.10},   // -3.75 °C taken as -2
        {false, 4000, 28.75}, // the limit off: 45 °C as it is
        {false, 100, 31.1875},
    };
    for (const Case &c : cases) {
        // Each case starts a new frame after setting the limit flag.
        Core().LimitTempCorrOTCR = c.Limit;
        auto frame = Started(TOnlineFrameKind::TemperaturePressure, TesselHulmaNr);
        // Raw pressure 0x0258 is 600 counts, 30 bar at 20 °C. At -3.75 °C held to -2, 22 counts
        // are added: 622 × 0.05 = 31.10.
        Accept(*frame, {static_cast<std::uint8_t>(c.RawT & 0xFF), static_cast<std::uint8_t>(c.RawT >> 8), 0x58, 0x02});
        ASSERT_EQ(frame->UnitTable().RowCount(), 1);
        EXPECT_NEAR(frame->UnitTable().GetColumnValues(1)[0], c.Pressure, 1e-9) << c.RawT << " limit " << c.Limit;
    }
}

TEST_F(OnlineFrameTest, QuorvanUnitsAreMissingNotZero)
{
    // The Quorvan set-up sends 0x23, then 0x2A. A reading leaves one unit value null instead of
    // zero, the binary table puts temperature first, and each reading echoes eight lines.
    auto frame = Started(TOnlineFrameKind::QuorvanPrimary, PTQuorvanNr, true);
    EXPECT_EQ(exchange.Commands, (std::vector<std::uint8_t>{0x23, 0x2A}));
    Accept(*frame, {1, 0, 2, 0, 3, 0, 4, 0});
    EXPECT_EQ(frame->UnitTable().RowCount(), 1);
    EXPECT_EQ(frame->UnitTable().GetNullCount(0), 1);
    EXPECT_EQ(frame->BinaryTable().GetColumnValues(0)[0], 2) << "temperature first";
    EXPECT_EQ(Lines(Path("012345.DAD")).size(), 8);
}

TEST_F(OnlineFrameTest, TransmitEchoWritesTheTxdLine)
{
    auto frame = Started(TOnlineFrameKind::TarnelTransmitEcho, TarnelTxNr);
    // The .TXD line ends with the reply's bytes after the first four, in upper-case hex. The echo
    // comes from the first four bytes: r[0], r[2], then ((r[3] shl 4) and 0xFF) or r[1].
    Accept(*frame, {0x34, 0x02, 0x78, 0x05, 0xAB, 0x01, 0x02, 0x03, 0x04, 0xFE});
    const QStringList lines = Lines(Path("712345.TXD"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("\tAB01020304FE"))) << lines[0].toStdString();
    EXPECT_EQ(Lines(Path("012345.DAD")), (QStringList{"52", "120", QString::number(0x50 | 0x02)}));
}

TEST_F(OnlineFrameTest, TearDownSavesBothTablesAndRecordsContinue)
{
    {
        // Leaving this block destroys the frame, which saves both tables. The second identical
        // reading gets record 2.
        auto frame = Started(TOnlineFrameKind::TemperaturePressure, TesselHulmaNr);
        Accept(*frame, {1, 0, 2, 0});
        Accept(*frame, {1, 0, 2, 0});
        EXPECT_EQ(frame->UnitTable().GetRecordNumber(1), 2U);
    }
    EXPECT_TRUE(QFile::exists(Path("012345.ONL")));
    EXPECT_TRUE(QFile::exists(Path("012345.ONB")));
}

TEST_F(OnlineFrameTest, AnEchoFileThatCannotBeWrittenStopsTheRun)
{
    auto frame = Started(TOnlineFrameKind::TemperaturePressure, TesselHulmaNr);
    // Once the echo file is closed, Accept fails and its error names that file.
    frame->TearDown(); // closes the echo file
    QString error;
    EXPECT_FALSE(frame->Accept({1, 0, 2, 0}, now, error));
    EXPECT_TRUE(error.contains(QStringLiteral("012345.DAD"))) << error.toStdString();
}

// Every frame, every setting the user can change while it runs, both ways:
// the tables (the chart and the saved .ONL and .ONB) stay what a run without
// the change gives, in the units their headers were made with.
TEST_F(OnlineFrameTest, EveryRowKeepsTheUnitsOfItsHeaderWhateverChangesDuringTheRun)
{
    // These calibrations give every temperature, pressure and inner-temperature frame a nonzero
    // value to convert.
    TCalibrationSets &sets = Core().Calibration;
    sets.Temperature[1] = 0.01L;
    sets.Pressure[1] = 0.001L;
    sets.InnerTemperature[1] = 0.01L;
    struct TKind {
        TOnlineFrameKind Kind;
        TLoggerType Type;
        std::deque<TOnlineReply> SetUpReplies;
        TOnlineReply Reply;
        bool HasUnits; // a change of temperature unit shows in its tables (rows or header)
    };
    // Shared by the binary Tarnel frame and both Quorvan frames.
    const TOnlineReply eight{0xD0, 0x07, 0xB8, 0x0B, 0xA0, 0x0F, 0x10, 0x27};
    const TKind kinds[] = {
        {TOnlineFrameKind::TarnelBinaryTemperaturePressure, TarnelTxNr, {}, eight, true},
        {TOnlineFrameKind::TarnelTransmitEcho, TarnelTxNr, {}, {0xD0, 0x07, 0xB8, 0x0B, 1, 2, 3, 4, 5, 6}, true},
        {TOnlineFrameKind::TarnelRxTransmitEcho, TarnelRxNr, {}, {1, 2, 3, 4, 5, 6}, false},
        {TOnlineFrameKind::TarnelCommand1, TarnelRxNr, {{1}}, {1, 2, 3, 4, 5, 6}, false},
        {TOnlineFrameKind::TarnelCommand2, TarnelRxNr, {{1}}, {1, 2}, false},
        {TOnlineFrameKind::VostrelTD, VostrelTDNr, {}, {0xD0, 0x07, 0xD0, 0x07, 0xB8, 0x0B}, true},
        {TOnlineFrameKind::VostrelQVJX, VostrelJXnr, {}, {0xD0, 0x07, 0xB8, 0x0B, 0xD0, 0x07}, true},
        // Its unit table's header names the temperature unit.
        {TOnlineFrameKind::QuorvanPrimary, PTQuorvanNr, {{1}, {1}}, eight, true},
        {TOnlineFrameKind::QuorvanSecondary, PTQuorvanNr, {{1}, {1}}, eight, false},
        {TOnlineFrameKind::Temperature, TesselIrvaNr, {}, {0xD0, 0x07}, true},
        {TOnlineFrameKind::TemperaturePressure, TesselHulmaNr, {}, {0xD0, 0x07, 0xB8, 0x0B}, true},
    };
    struct TChange {
        const char *Name;
        // Sets one or more user settings on core state; chosen clears all four to their defaults
        // first.
        std::function<void(CoreState &)> Apply;
    };
    const TChange changes[] = {
        {"°F", [](CoreState &c) { c.TemperatureUnits.Unit = 1; }},
        {"inner temperature °F", [](CoreState &c) { c.InnerTemperatureUnits.Unit = 1; }},
        {"depth in m", [](CoreState &c) { c.PressureUnits.Unit = 1; }},
        {"depth in fathoms", [](CoreState &c) { c.PressureUnits.Unit = 2; }},
        {"psi", [](CoreState &c) { c.PressureUnits.Unit = 3; }},
        {"view online as binary", [](CoreState &c) { c.ViewOnlineAsBin = true; }},
        {"all of them", [](CoreState &c) {
             c.TemperatureUnits.Unit = 1;
             c.InnerTemperatureUnits.Unit = 1;
             c.PressureUnits.Unit = 3;
             c.ViewOnlineAsBin = true;
         }},
    };
    // Resets the four settings and then applies the change, if any, so no run inherits another's
    // choices.
    const auto chosen = [](const TChange *change) {
        CoreState &c = Core();
        c.TemperatureUnits.Unit = 0;
        c.InnerTemperatureUnits.Unit = 0;
        c.PressureUnits.Unit = 0;
        c.ViewOnlineAsBin = false;
        if (change)
            change->Apply(c);
    };
    // The saved tables without their creation stamp, after two readings.
    const auto run = [&](const TKind &k, const TChange *first, const TChange *second) {
        chosen(first);
        exchange.Replies = k.SetUpReplies;
        auto frame = Started(k.Kind, k.Type);
        Accept(*frame, k.Reply);
        chosen(second);
        Accept(*frame, k.Reply);
        // The paths are taken before TearDown; FilePath(2) is the unit table's file and
        // FilePath(1) the binary table's.
        const QString unitFile = frame->FilePath(2);
        const QString binaryFile = frame->FilePath(1);
        frame->TearDown();
        QStringList saved;
        for (const QString &file : {unitFile, binaryFile})
            for (const QString &line : Lines(file))
                if (!line.startsWith(QStringLiteral("#B")))
                    saved.append(line);
        // The next run starts without earlier files to keep.
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        return saved.join(u'\n').toStdString();
    };
    for (const TKind &k : kinds) {
        // The baseline keeps the defaults throughout. Each change is then set before the run, set
        // only during it, and set before but undone during it.
        const std::string unchanged = run(k, nullptr, nullptr);
        for (const TChange &change : changes) {
            SCOPED_TRACE(::testing::Message() << "frame " << static_cast<int>(k.Kind) << ", " << change.Name);
            const std::string changed = run(k, &change, &change);
            // A change made only between the two readings must leave the saved tables the same as
            // the baseline.
            EXPECT_EQ(run(k, nullptr, &change), unchanged) << "chosen during the run";
            // What the user chose during the run stays chosen.
            const TOnlineFileForm left = CurrentOnlineForm();
            chosen(&change);
            EXPECT_TRUE(CurrentOnlineForm() == left);
            // A change set before the run and undone between the readings gives the tables of a
            // run that kept it throughout.
            EXPECT_EQ(run(k, &change, nullptr), changed) << "undone during the run";
            // Only °F is weighed against HasUnits, since that flag is about the temperature unit.
            if (std::string_view(change.Name) == "°F") {
                EXPECT_EQ(changed != unchanged, k.HasUnits) << "the change does not show in the tables";
            }
        }
    }
}

TEST_F(OnlineFrameTest, FrameKindsByType)
{
    // Maps a type number and a flag to a frame kind; type 15 has none and gives nullopt.
    EXPECT_EQ(OnlineFrameKindFor(4, false), TOnlineFrameKind::TemperaturePressure);
    EXPECT_EQ(OnlineFrameKindFor(16, true), TOnlineFrameKind::Temperature);
    EXPECT_EQ(OnlineFrameKindFor(30, false), TOnlineFrameKind::VostrelQVJX);
    EXPECT_EQ(OnlineFrameKindFor(15, false), std::nullopt);
}

} // namespace
} // namespace pelagon

namespace pelagon {
namespace {

TEST_F(OnlineFrameTest, WithoutAChartOnlyTheKeptTableIsSaved)
{
    // After the shown table is taken and released and ShownTableGone is called, TearDown saves the
    // .ONB but writes no .ONL.
    auto frame = Started(TOnlineFrameKind::TemperaturePressure, TesselHulmaNr);
    frame->TakeShownTable().reset(); // no chart took it
    frame->ShownTableGone();
    frame->TearDown();
    EXPECT_FALSE(QFile::exists(Path("012345.ONL")));
    EXPECT_TRUE(QFile::exists(Path("012345.ONB")));
}

} // namespace
} // namespace pelagon
