/*
 * Tests the online window logic without a link. It covers the conversion helpers OnlinePressure,
 * OnlineLight, OnlineAngle and VostrelCtdWords; how values become memo lines and .ONL rows; the
 * .DAD echo; the header lines; and how earlier and unwritable files are handled. Every setting
 * lives in global core, link, conversion and RID-decoding state, so the fixture resets all four
 * before and after each test and then sets a plain calibration. A window is made from a
 * recorder-file name and a data-file name: Open writes the header, each Accept turns one reply
 * into memo lines and rows, and Close ends the run. Table tests delete and remake the temporary
 * folder between cases so that no case meets an earlier case's files.
 */
#include "charts/online/online_window_logic.h"

#include "conversion/state/conversion_state.h"
#include "core/images/rid_ranges.h"
#include "core/model/model_table.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "online_file.h"
#include "support/full_disk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string_view>
#include <limits>

namespace pelagon {
namespace {

class OnlineWindowTest : public ::testing::Test {
protected:
    // The link's flags decide how a window polls: each test starts from
    // none, whatever an earlier one set.
    void SetUp() override
    {
        ResetCoreState();
        ResetLinkState();
        ResetConversionState();
        // RID decoding holds the 3D mid tables, so it is reset to keep one test's XMid from
        // reaching another.
        ResetRidDecoding();
        ASSERT_TRUE(dir.isValid());
        recorderFile = dir.filePath(QStringLiteral("TslB1234.RID"));
        dataFile = dir.filePath(QStringLiteral("7TslB1234.MID"));
        // 100 counts per degree, 1000 counts per bar, no compensation.
        TCalibrationSets &sets = Core().Calibration;
        sets.Temperature[1] = 0.01L;
        sets.Pressure[1] = 0.001L;
        // The unit pairs are read as unit, then decimals: Celsius with two decimals and bar with
        // three. This is why rows show values such as "  20,00" and "3,000".
        Core().TemperatureUnits = {0, 2};
        Core().PressureUnits = {0, 3};
    }
    void TearDown() override
    {
        ResetCoreState();
        ResetLinkState();
        ResetConversionState();
        ResetRidDecoding();
    }

    // Opens at the fixture's fixed stamp so that row stamps are predictable. If Open fails, the
    // error is reported but the window is still returned.
    std::unique_ptr<TOnlineWindowLogic> Opened(TOnlineWindowKind kind)
    {
        auto window = std::make_unique<TOnlineWindowLogic>(kind, recorderFile, dataFile);
        QString error;
        EXPECT_TRUE(window->Open(now, error)) << error.toStdString();
        return window;
    }

    // Collects only the lines that this one Accept adds, starting from a fresh memo, so a test can
    // compare the output of a single reply.
    QStringList Accept(TOnlineWindowLogic &window, const TOnlineReply &reply)
    {
        QStringList memo;
        QString error;
        EXPECT_TRUE(window.Accept(reply, now, memo, error)) << error.toStdString();
        return memo;
    }

    QString Path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir dir;
    QString recorderFile;
    QString dataFile;
    // Half a day past day 46000, so the time part of every stamp is noon.
    TDateTime now{46000.5};
};

// ---- which window ----

TEST_F(OnlineWindowTest, WindowOfEachRecorderType)
{
    struct Case {
        TLoggerType Type;
        int Edition;
        std::optional<TOnlineWindowKind> Kind;
    };
    const Case cases[] = {
        {VostrelOrviNr, 3, TOnlineWindowKind::Temperature},
        {VostrelLCnr, 3, TOnlineWindowKind::Load},
        {Vostrel3DNr, 3, TOnlineWindowKind::ThreeD},
        {TesselKovraNr, 3, TOnlineWindowKind::Temperature},
        {TesselBirdNr, 3, TOnlineWindowKind::Light},
        {VostrelCTDnr, 3, TOnlineWindowKind::VostrelCTD},
        {TesselCTDNr, 3, TOnlineWindowKind::CTD},
        {TesselSarvoFNr, 3, TOnlineWindowKind::Temperature},
        {TesselSarvoFNr, 1, TOnlineWindowKind::TD},
        {VostrelOrviNr, 1, TOnlineWindowKind::Temperature},
        // These have online frames.
        {TesselHulmaNr, 3, std::nullopt},
        {VostrelTDNr, 3, std::nullopt},
        {TarnelRxNr, 3, std::nullopt},
        {PTQuorvanNr, 3, std::nullopt},
    };
    // Each type is looked up together with its edition. The Sarvo F gets the TD window at edition
    // 1 but the Temperature window at edition 3, so the edition, not the type alone, decides the
    // window.
    for (const Case &c : cases)
        EXPECT_EQ(OnlineWindowKindFor(c.Type, c.Edition), c.Kind) << TypeNumber(c.Type) << " edition " << c.Edition;
}

TEST_F(OnlineWindowTest, PollAndPauseOfEachWindow)
{
    // ForcedWait travels in the poll for the exchange to wait out; Wait and Forced are what the
    // window itself reports through WaitMs and WaitForced.
    struct Case {
        TOnlineWindowKind Kind;
        std::uint8_t Command;
        std::size_t Count;
        int ForcedWait;
        int Wait;
        bool Forced;
    };
    const Case cases[] = {
        {TOnlineWindowKind::Temperature, 0x02, 2, 0, 1000, false},
        {TOnlineWindowKind::Load, 0x01, 2, 0, 1000, false},
        {TOnlineWindowKind::ThreeD, 0x01, 8, 0, 2000, false},
        {TOnlineWindowKind::TD, 0x02, 4, 0, 995, false},
        {TOnlineWindowKind::Light, 0x02, 4, 0, 995, false},
        {TOnlineWindowKind::VostrelCTD, 0x01, 10, 2400, 0, false},
        {TOnlineWindowKind::CTD, 0x02, 6, 0, 995, true},
    };
    // In this table only VostrelCTD has a forced wait in its poll, and its WaitMs is 0. Only CTD
    // reports its wait as forced, and every kind polls with acknowledge by default.
    for (const Case &c : cases) {
        TOnlineWindowLogic window(c.Kind, recorderFile, dataFile);
        const TOnlineWindowPoll poll = window.Poll();
        EXPECT_EQ(poll.Command, c.Command);
        EXPECT_EQ(poll.Count, c.Count);
        EXPECT_TRUE(poll.Acknowledged);
        EXPECT_EQ(poll.ForcedWaitMs, c.ForcedWait);
        EXPECT_EQ(window.WaitMs(), c.Wait);
        EXPECT_EQ(window.WaitForced(), c.Forced);
    }
}

TEST_F(OnlineWindowTest, TheOldestOrvisArePolledWithoutAcknowledge)
{
    // Acknowledge is dropped only when the current model is VostrelOrvi and the link's
    // old-recorder flag is also set.
    Core().CurrentLogger.Model = VostrelOrviNr;
    Link().OldRecorderFlag = true;
    EXPECT_FALSE(TOnlineWindowLogic(TOnlineWindowKind::Temperature, recorderFile, dataFile).Poll().Acknowledged);
    Link().OldRecorderFlag = false;
    EXPECT_TRUE(TOnlineWindowLogic(TOnlineWindowKind::Temperature, recorderFile, dataFile).Poll().Acknowledged);

    // The connect's flag, not the identification's: a stored image of a
    // first-series orvi opened while no such recorder is connected leaves
    // the poll as it is; and another type is polled as always.
    Core().OldOrviRecorder = true;
    EXPECT_TRUE(TOnlineWindowLogic(TOnlineWindowKind::Temperature, recorderFile, dataFile).Poll().Acknowledged);
    Core().CurrentLogger.Model = TesselZervaNr;
    Link().OldRecorderFlag = true;
    EXPECT_TRUE(TOnlineWindowLogic(TOnlineWindowKind::Temperature, recorderFile, dataFile).Poll().Acknowledged);
}

TEST_F(OnlineWindowTest, StartUpCommandOnlyForTheTwoFileWindowsOfTheTypesThatNeedIt)
{
    TCurrentLogger &recorder = Core().CurrentLogger;
    recorder.Model = TesselCTDNr;
    EXPECT_TRUE(TOnlineWindowLogic(TOnlineWindowKind::CTD, recorderFile, dataFile).NeedsStartUpCommand());
    EXPECT_FALSE(TOnlineWindowLogic(TOnlineWindowKind::Temperature, recorderFile, dataFile).NeedsStartUpCommand());
    recorder.Model = TesselHulmaNr; // type 4 never gets command 9
    EXPECT_FALSE(TOnlineWindowLogic(TOnlineWindowKind::TD, recorderFile, dataFile).NeedsStartUpCommand());
    // The first sarvos answer it with a status byte.
    recorder.Model = TesselSarvoNr;
    // With the same firmware, serial 999 asks for the start-up reply with a status byte and serial
    // 1000 does not, so the cut falls between these two serials.
    recorder.Serial = 999;
    recorder.FirmwareVersion = 7;
    EXPECT_TRUE(TOnlineWindowLogic(TOnlineWindowKind::TD, recorderFile, dataFile).StartUpWithStatus());
    recorder.Serial = 1000;
    EXPECT_FALSE(TOnlineWindowLogic(TOnlineWindowKind::TD, recorderFile, dataFile).StartUpWithStatus());
}

// ---- conversions ----

TEST_F(OnlineWindowTest, PressureByUnitDensityAndNoNegativePressure)
{
    // 5 bar above the polynomial's offset of -6 bar: -1 bar.
    Core().Calibration.Pressure[0] = -6;
    struct Case {
        int Unit;
        bool Density;
        bool NoNegative;
        long double Expected;
    };
    // Raw 5000 at 1000 counts per bar is 5 bar, and adding the -6 offset gives -1 bar. Unit 1
    // multiplies this by 10.197…, and divides again by 1.026 when density is in use. Unit 2
    // divides that result further by 1.8288. Unit 3 multiplies by 14.5037744 and ignores density.
    const long double bar = -1;
    const Case cases[] = {
        {0, false, false, bar},
        {0, true, false, bar},
        {1, false, false, bar * 10.197162129779283L},
        {1, true, false, bar * 10.197162129779283L / 1.026L},
        {2, false, false, bar * 10.197162129779283L / 1.8287999879299202L},
        {2, true, false, bar * 10.197162129779283L / 1.026L / 1.8287999879299202L},
        {3, false, false, bar * 14.5037744L},
        {3, true, false, bar * 14.5037744L},
        {0, false, true, 0},
        {1, true, true, 0},
        {2, false, true, 0},
        {3, false, true, 0},
    };
    // With NoNegative set, the -1 bar result is clamped to 0 in every unit, whether or not density
    // is used.
    for (const Case &c : cases) {
        Core().PressureUnits.Unit = static_cast<std::uint8_t>(c.Unit);
        Conversion().Formulas.UseSWD = c.Density;
        Core().NoNegativePressure = c.NoNegative;
        const long double p = OnlinePressure(20, 5000);
        EXPECT_NEAR(static_cast<double>(p), static_cast<double>(c.Expected), 1e-12)
            << "unit " << c.Unit << " density " << c.Density << " no negative " << c.NoNegative;
    }
}

TEST_F(OnlineWindowTest, ANegativeCompensatedRawGivesThePressureOfRawZero)
{
    TCalibrationSets &sets = Core().Calibration;
    sets.Pressure[0] = 0.5L;
    sets.PressureReference[0] = 1000; // reference at 10 °C
    sets.PressureReference[1] = 100;  // 100 counts per degree
    // At 30 °C the raw 1000 is compensated to 1000 + 100 * (10 - 30) < 0.
    EXPECT_EQ(OnlinePressure(30, 1000), OnlinePressure(30, 0));
    // The clamped raw 0 leaves only the 0.5 offset.
    EXPECT_EQ(OnlinePressure(30, 1000), 0.5L);
    // At 10 °C nothing is compensated.
    EXPECT_EQ(OnlinePressure(10, 1000), 0.5L + 1);
}

TEST_F(OnlineWindowTest, FahrenheitChangesTheTemperatureAndNotThePressure)
{
    Core().PressureUnits = {0, 3};
    auto window = Opened(TOnlineWindowKind::TD);
    const TOnlineReply reply{0xD0, 0x07, 0xB8, 0x0B}; // 2000, 3000
    const QStringList celsius = Accept(*window, reply);
    Core().TemperatureUnits.Unit = 1;
    const QStringList fahrenheit = Accept(*window, reply);
    // The decimal point is a comma by default. 2000 counts is 20 °C and shows as 68 °F, while 3000
    // counts stays at 3 bar.
    EXPECT_TRUE(celsius[0].endsWith(QStringLiteral("\t  20,00\t3,000"))) << celsius[0].toStdString();
    EXPECT_TRUE(fahrenheit[0].endsWith(QStringLiteral("\t  68,00\t3,000"))) << fahrenheit[0].toStdString();
}

// A unit chosen during a run changes the memo from the next reading on, but
// every row of the .ONL stays in the unit its header names.
TEST_F(OnlineWindowTest, RowsKeepTheUnitsOfTheHeaderWhenTheUnitsChangeDuringTheRun)
{
    // Decimal-point preference 1 gives "." in rows. BuildDataFileFormatSettings must run after the
    // preference is set for the rows to pick it up.
    Core().DataFilePrefs.DecimalPointPref = 1;
    Core().Calibration.Light[1] = 1;
    BuildDataFileFormatSettings();
    struct Case {
        TOnlineWindowKind Kind;
        TOnlineReply Reply;
        const char *File;
        const char *Caption; // of the header
        const char *Row;     // of both readings, after the stamp
        const char *Memo;    // of the second reading, from its value on
    };
    // The second memo uses °F with one decimal, psi with two decimals and footcandle; for example,
    // 3 bar shows as 43.51 psi and 1000 lux as 92.9. The rows keep 20.00 and 3.000. TD and CTD
    // write a file with the 0 prefix, the other kinds one with the 7 prefix.
    const Case cases[] = {
        {TOnlineWindowKind::Temperature, {0xD0, 0x07}, "7TslB1234.ONL", "Temperature(°C)", "  20.00", "   68.0"},
        {TOnlineWindowKind::TD, {0xD0, 0x07, 0xB8, 0x0B}, "0TslB1234.ONL", "Pressure(Bar)", "  20.00\t3.000",
         "   68.0\t43.51"},
        {TOnlineWindowKind::Light, {0xD0, 0x07, 0xE8, 0x03}, "7TslB1234.ONL", "Light(Lux)", "  20.00\t1000.0",
         "   68.0\t92.9"},
        {TOnlineWindowKind::CTD, {0xD0, 0x07, 0xB8, 0x0B, 0x34, 0x12}, "0TslB1234.ONL", "Pressure(Bar)",
         "  20.00\t3.000\t4660.00", "   68.0\t43.51\t 4660.0"},
    };
    for (const Case &c : cases) {
        Core().TemperatureUnits = {0, 2};
        Core().PressureUnits = {0, 3};
        Core().LightUnits = {0, 1};
        auto window = Opened(c.Kind);
        Accept(*window, c.Reply);
        Core().TemperatureUnits = {1, 1};
        Core().PressureUnits = {3, 2};
        Core().LightUnits = {1, 1};
        const QStringList memo = Accept(*window, c.Reply);
        window->Close();
        ASSERT_EQ(memo.size(), 1) << static_cast<int>(c.Kind);
        EXPECT_TRUE(memo[0].endsWith(u'\t' + QString::fromUtf8(c.Memo))) << memo[0].toStdString();
        const QStringList lines = test::OnlineFileLines(Path(c.File));
        // Exactly one header line names the unit chosen at Open.
        EXPECT_TRUE(lines.filter(QString::fromUtf8(c.Caption)).size() == 1) << static_cast<int>(c.Kind);
        const QStringList rows = test::OnlineFileRows(Path(c.File));
        ASSERT_EQ(rows.size(), 2) << static_cast<int>(c.Kind);
        for (const QString &row : rows)
            EXPECT_TRUE(row.endsWith(u'\t' + QString::fromUtf8(c.Row))) << row.toStdString();
        // Remaking the folder means the next case finds no earlier .ONL to move aside under a new
        // number.
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
    }
}

TEST_F(OnlineWindowTest, LightInLuxAndFootcandle)
{
    Core().Calibration.Light[1] = 0.5L;
    Core().LightUnits = {0, 3};
    // 1000 counts at 0.5 per count gives 500 lux; unit 1 multiplies that by 0.0929… to give
    // footcandle.
    EXPECT_EQ(OnlineLight(20, 1000), 500);
    Core().LightUnits.Unit = 1;
    EXPECT_EQ(OnlineLight(20, 1000), 500 * 0.09290226681531029L);
}

TEST_F(OnlineWindowTest, ThreeDAnglesFromTheRawRange)
{
    TRidDecoding &d = RidDecoding();
    d.XMid = {1000, 3000, 2000, 2000};
    d.ZMid = {0, 0, 0, 0}; // no span: half is taken as 1
    struct Case {
        int Axis;
        std::uint16_t Raw;
        long double Expected;
    };
    // On axis 0 the range 1000..3000 maps to 0..180 degrees, with 90 at 2000. Raws beyond either
    // end are clamped: 65535 gives 180 and 0 gives 0. On axis 2 the zero table centres on 0, so
    // raw 2 already reaches 180.
    const Case cases[] = {
        {0, 2000, 90}, {0, 3000, 180}, {0, 65535, 180}, {0, 1000, 0}, {0, 0, 0}, {2, 2, 180}, {2, 0, 90},
    };
    for (const Case &c : cases)
        EXPECT_EQ(OnlineAngle(c.Axis, c.Raw, 20, 4), c.Expected) << c.Axis << " " << c.Raw;
    // Halfway to the end: arcsin(0.5) + 90.
    EXPECT_NEAR(static_cast<double>(OnlineAngle(0, 2500, 20, 4)), 120.0, 1e-9);
}

TEST_F(OnlineWindowTest, ThreeDAnglesBeforeFirmwareFourByTheCompensatedPolynomial)
{
    TCalibrationSets &sets = Core().Calibration;
    sets.YAngle[1] = 0.01L;
    sets.YAngleReference[1] = 10;
    // The reference angle is taken from conversion state, not from the calibration set.
    Conversion().References.Angle[1] = 25;
    // 4000 + 10 * (25 - 20) = 4050 counts.
    EXPECT_NEAR(static_cast<double>(OnlineAngle(1, 4000, 20, 3)), 40.5, 1e-12);
}

TEST_F(OnlineWindowTest, VostrelCtdWordsAboveTheirZeroReadingsUpToFirmwareFive)
{
    const std::array<std::uint16_t, 5> words{1234, 40000, 40000, 20000, 7000};
    // Firmware 5 is the last edition whose words are adjusted against their zero readings, with
    // results clamped at 0.
    const auto old = VostrelCtdWords(words, 5);
    EXPECT_EQ(old[0], 1234);
    EXPECT_EQ(old[1], 40000 - 32768 - 7768 < 0 ? 0 : 40000 - 32768 - 7768);
    EXPECT_EQ(old[2], 0);                    // 40000 - 32768 = 7232, below 32768
    EXPECT_EQ(old[3], 20000 + 32768 - 32768); // 52768 - 32768
    EXPECT_EQ(old[4], 7000 + 32768 - 7768);
    // From firmware 6 on, every word passes through exactly as read.
    const auto newer = VostrelCtdWords(words, 6);
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(newer[i], words[i]);
}

// ---- texts, rows and memo ----

TEST_F(OnlineWindowTest, AValueThatIsNotFiniteIsWrittenAsZeroInItsWidth)
{
    // An infinite offset makes every converted temperature non-finite.
    Core().Calibration.Temperature[0] = std::numeric_limits<long double>::infinity();
    auto window = Opened(TOnlineWindowKind::Temperature);
    const QStringList memo = Accept(*window, {0x10, 0x00});
    // The memo writes zero padded to the seven-character field, so the columns stay aligned.
    EXPECT_EQ(memo, QStringList{QStringLiteral("1\t\t      0")});
    EXPECT_EQ(Width7ValueText(2, std::nan("")), QStringLiteral("      0"));
    // PlainValueText writes a bare 0 with no padding, even for minus infinity.
    EXPECT_EQ(PlainValueText(2, -std::numeric_limits<long double>::infinity()), QStringLiteral("0"));
}

TEST_F(OnlineWindowTest, FaultsAndReadingsAreNumberedApart)
{
    auto window = Opened(TOnlineWindowKind::Temperature);
    QStringList memo;
    // Both the empty reply and the one-byte reply count as faults for a window that expects two
    // bytes.
    for (const TOnlineReply &reply : {TOnlineReply{}, TOnlineReply{0xD0, 0x07}, TOnlineReply{0x01},
                                      TOnlineReply{}, TOnlineReply{0xD0, 0x07}})
        memo << Accept(*window, reply);
    // Faults and readings keep separate counters, so the second reading is numbered 2 although it
    // is the fifth reply.
    EXPECT_EQ(memo, (QStringList{QStringLiteral("1\tCom. Fault."), QStringLiteral("1\t\t  20,00"),
                                 QStringLiteral("2\tCom. Fault."), QStringLiteral("3\tCom. Fault."),
                                 QStringLiteral("2\t\t  20,00")}));
    // LastSucceeded reflects only the final reply, not the faults before it.
    EXPECT_TRUE(window->LastSucceeded());
    window->Close();
    const QStringList rows = test::OnlineFileRows(Path("7TslB1234.ONL"));
    // Only readings become rows; faults go to the memo alone.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("    1\t")));
    EXPECT_TRUE(rows[1].startsWith(QStringLiteral("    2\t")));
    EXPECT_TRUE(rows[1].endsWith(QStringLiteral("\t  20,00")));
}

TEST_F(OnlineWindowTest, RowsAndMemoLinesOfEachWindow)
{
    Core().DataFilePrefs.DecimalPointPref = 1;
    Core().PressureUnits = {0, 1};
    Core().LightUnits = {1, 1};
    Core().Calibration.Light[1] = 1;
    Core().Calibration.Pressure[1] = 0.001L;
    BuildDataFileFormatSettings();
    // A row's stamp is the date followed by the time in the data-file format. Multi-channel memos
    // show the time alone.
    const QString time = FormatDateTime(u"tt", now, Core().DataFormat.DataFileFormat);
    const QString stamp = FormatDateTime(u"ddddd", now, Core().DataFormat.DataFileFormat) + u' ' + time;
    struct Case {
        TOnlineWindowKind Kind;
        TOnlineReply Reply;
        QString File;
        QString Row;  // after the counter and the stamp
        QString Memo; // with TIME for the time
    };
    // Pressure shows with one decimal, so 3000 counts appears as 3.0. Light in unit 1 shows 1000
    // counts as 92.9. The Temperature and Load memos leave the time out, while TD, Light and CTD
    // include it.
    const Case cases[] = {
        {TOnlineWindowKind::Temperature, {0xD0, 0x07}, QStringLiteral("7TslB1234.ONL"), QStringLiteral("  20.00"),
         QStringLiteral("1\t\t  20.00")},
        {TOnlineWindowKind::Load, {0xB8, 0x0B}, QStringLiteral("7TslB1234.ONL"), QStringLiteral("   3.00"),
         QStringLiteral("1\t\t   3.00")},
        {TOnlineWindowKind::TD, {0xD0, 0x07, 0xB8, 0x0B}, QStringLiteral("0TslB1234.ONL"),
         QStringLiteral("  20.00\t3.0"), QStringLiteral("1\t\tTIME\t  20.00\t3.0")},
        {TOnlineWindowKind::Light, {0xD0, 0x07, 0xE8, 0x03}, QStringLiteral("7TslB1234.ONL"),
         QStringLiteral("  20.00\t92.9"), QStringLiteral("1\t\tTIME\t  20.00\t92.9")},
        {TOnlineWindowKind::CTD, {0xD0, 0x07, 0xB8, 0x0B, 0x34, 0x12}, QStringLiteral("0TslB1234.ONL"),
         QStringLiteral("  20.00\t3.0\t4660.00"), QStringLiteral("1\t\tTIME\t  20.00\t3.0\t4660.00")},
        {TOnlineWindowKind::VostrelCTD, {1, 0, 2, 0, 3, 0, 4, 0, 5, 0}, QStringLiteral("0TslB1234.ONL"),
         QStringLiteral("2\t5\t3\t1\t4"), QStringLiteral("1") + QString(15, u' ') +
                                                  QStringLiteral("TIME        1       2       3       4       5")},
    };
    for (const Case &c : cases) {
        // Firmware 6 leaves the VostrelCTD words unadjusted, so 1 to 5 appear as read. The row
        // lists them in a different column order from the memo.
        Core().CurrentLogger.FirmwareVersion = 6;
        auto window = Opened(c.Kind);
        const QStringList memo = Accept(*window, c.Reply);
        window->Close();
        QString expectedMemo = c.Memo;
        expectedMemo.replace(QStringLiteral("TIME"), time);
        EXPECT_EQ(memo, QStringList{expectedMemo}) << static_cast<int>(c.Kind);
        EXPECT_EQ(test::OnlineFileRows(dir.filePath(c.File)), QStringList{QStringLiteral("    1\t") + stamp + u'\t' + c.Row})
            << static_cast<int>(c.Kind);
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
    }
}

TEST_F(OnlineWindowTest, ThreeDRowAndMemoLine)
{
    // Firmware 4 takes the mid-table path rather than the compensated polynomial.
    Core().CurrentLogger.FirmwareVersion = 4;
    Core().Angle3DDecimals = 1;
    RidDecoding().XMid = {1000, 3000, 2000, 2000};
    RidDecoding().YMid = {1000, 3000, 2000, 2000};
    RidDecoding().ZMid = {1000, 3000, 2000, 2000};
    auto window = Opened(TOnlineWindowKind::ThreeD);
    // T 2000, Z 1000, Y 2000, X 3000.
    const QStringList memo = Accept(*window, {0xD0, 0x07, 0xE8, 0x03, 0xD0, 0x07, 0xB8, 0x0B});
    // X at 3000 is the top of its range (180), Y at 2000 the middle (90) and Z at 1000 the bottom
    // (0). The memo lists temperature, X, Y, Z, with angles at one decimal.
    EXPECT_EQ(memo, QStringList{QStringLiteral("1") + QString(10, u' ') + QStringLiteral("  20,00") +
                                QString(9, u' ') + QStringLiteral("  180,0") + QString(7, u' ') +
                                QStringLiteral("   90,0") + QString(6, u' ') + QStringLiteral("    0,0")});
    window->Close();
    EXPECT_TRUE(test::OnlineFileRows(Path("7TslB1234.ONL"))[0].endsWith(QStringLiteral("\t  20,00\t  180,0\t   90,0\t    0,0")));
}

TEST_F(OnlineWindowTest, RawWordsWithTheViewOption)
{
    Core().ViewOnlineAsBin = true;
    auto td = Opened(TOnlineWindowKind::TD);
    // With the view option the TD memo shows 2000 and 3000 as plain words, while the CTD memo pads
    // each word to seven characters.
    EXPECT_TRUE(Accept(*td, {0xD0, 0x07, 0xB8, 0x0B})[0].endsWith(QStringLiteral("\t2000\t3000")));
    td->Close();
    auto ctd = Opened(TOnlineWindowKind::CTD);
    EXPECT_TRUE(Accept(*ctd, {0xD0, 0x07, 0xB8, 0x0B, 0x34, 0x12})[0].endsWith(
        QStringLiteral("\t   2000\t   3000\t   4660")));
    EXPECT_EQ(OnlineWindowLabels(TOnlineWindowKind::CTD),
              (QStringList{QStringLiteral("Temp-bin"), QStringLiteral("Press-bin"), QStringLiteral("Cond-bin")}));
}

TEST_F(OnlineWindowTest, TheTemperatureUnitChangeIsAnnouncedOnce)
{
    auto window = Opened(TOnlineWindowKind::Temperature);
    // With no unit change since Open, there is nothing to announce.
    EXPECT_TRUE(window->UnitChangeLines().isEmpty());
    Core().TemperatureUnits.Unit = 1;
    EXPECT_EQ(window->UnitChangeLines(),
              (QStringList{QStringLiteral("   Temperature(°F)"), QStringLiteral("------------------------")}));
    // A second call right after the announcement returns nothing, so each change is announced only
    // once.
    EXPECT_TRUE(window->UnitChangeLines().isEmpty());
    // This window is made while °F is chosen, so switching back to °C counts as a change for it.
    // The 3D caption names all four columns over a 47-dash rule.
    auto threeD = std::make_unique<TOnlineWindowLogic>(TOnlineWindowKind::ThreeD, recorderFile, dataFile);
    Core().TemperatureUnits.Unit = 0;
    EXPECT_EQ(threeD->UnitChangeLines(), (QStringList{QStringLiteral("   Temp.(°C)  X-ang(°)  Y-ang(°)  Z-ang(°)"),
                                                      QString(47, u'-')}));
}

// ---- .DAD echo ----

TEST_F(OnlineWindowTest, TDEchoIsThePackedPairOfEachReading)
{
    // The words 0x0A34 and 0x0B78 pack into three bytes: both low bytes, then one byte built from
    // the two high nibbles, 0xBA.
    EXPECT_EQ(TDEchoBytes({0x34, 0x0A, 0x78, 0x0B}), (std::array<int, 3>{0x34, 0x78, 0xBA}));
    auto window = Opened(TOnlineWindowKind::TD);
    Accept(*window, {0x34, 0x0A, 0x78, 0x0B});
    // An empty reply adds nothing to the echo.
    Accept(*window, {});
    Accept(*window, {0x01, 0x01, 0x02, 0x01});
    window->Close();
    // The echo writes one byte per line in decimal: 52, 120, 186 for the first reading, then 1, 2,
    // 17 for the words 0x0101 and 0x0102.
    EXPECT_EQ(test::OnlineFileLines(Path("0TslB1234.DAD")), (QStringList{"52", "120", "186", "1", "2", "17"}));
}

TEST_F(OnlineWindowTest, CTDEchoWritesPairsAndDropsTheUnpairedLast)
{
    const TOnlineReply a{0x11, 0x01, 0x22, 0x02, 0x33, 0x03};
    const TOnlineReply b{0x44, 0x04, 0x55, 0x05, 0x66, 0x06};
    // The first triple packs a's first two words, the second packs b's first two words, and the
    // third packs the last word of each, each in the TD manner.
    EXPECT_EQ(CTDEchoBytes(a, b), (std::array<int, 9>{0x11, 0x22, 0x21, 0x44, 0x55, 0x54, 0x33, 0x66, 0x63}));
    auto window = Opened(TOnlineWindowKind::CTD);
    Accept(*window, a);
    Accept(*window, {}); // a failed poll does not break the pair
    Accept(*window, b);
    Accept(*window, a); // left alone at the end
    window->Close();
    // Only the pair a, b is echoed; 17, 34, 33 are 0x11, 0x22, 0x21.
    EXPECT_EQ(test::OnlineFileLines(Path("0TslB1234.DAD")), (QStringList{"17", "34", "33", "68", "85", "84", "51", "102", "99"}));
}

// ---- header ----

TEST_F(OnlineWindowTest, HeaderOfTheTemperatureWindow)
{
    TCurrentLogger &recorder = Core().CurrentLogger;
    recorder.Model = TesselSarvoFNr;
    recorder.SetSeqNumber(7);
    recorder.RecorderID = QStringLiteral("TslB1234");
    Core().DataFilePrefs = {0, 0, 1, 1, 2, 1};
    // The first line carries the current date-time and is checked separately below, so it is
    // skipped here.
    const QStringList lines = OnlineWindowHeaderLines(TOnlineWindowKind::Temperature, now);
    EXPECT_EQ(lines.mid(1), (QStringList{
                                "#1\tRecorder:\t7TslB1234",
                                "#2\tFile type:\t1",
                                "#3\tColumns:\t3",
                                "#4\tChannels:\t1", // the temperature alone, of a two-channel type
                                "#5\tField separation:\t0",
                                "#6\tDecimal point:\t1",
                                "#7\tDate def.:\t1\t2",
                                "#8\tTime def.:\t1",
                                "#9\tChannel 1:\tTemperature(°C)\tTemp(°C)\t2\t1",
                                "#11\tReconvertion:\t0",
                                "#30\tTrend Type Number:\t1",
                            }));
    // The type has two channels, so the 1 in #4 comes from the window, not from the type.
    EXPECT_EQ(RecorderTypes[TesselSarvoFNr].ChannelCount, 2);
    // The date and time in the form of the rows: day, month and year of two
    // digits each with the separator of the preferences.
    // (The run builds the data-file format from the preferences first.)
    Core().DataFilePrefs = {1, 0, 0, 0, 0, 0};
    Core().DataFormat = BuildDataFileFormatSettings(Core().DataFilePrefs);
    EXPECT_EQ(OnlineWindowHeaderLines(TOnlineWindowKind::Temperature, now)[0],
              QStringLiteral("#0\tDate-time:\t09.12.25 12:00:00"));
}

TEST_F(OnlineWindowTest, ChannelLinesOfEachWindow)
{
    Core().PressureUnits = {2, 1};
    Core().SalinityUnits = {1, 3};
    Core().LightUnits = {1, 2};
    Core().Angle3DDecimals = 1;
    // Skips the date, recorder and file-type lines, which the previous test checks.
    const auto tail = [this](TOnlineWindowKind kind) { return OnlineWindowHeaderLines(kind, now).mid(3); };
    // Every window except VostrelCTD reports the recorder type's channel count; VostrelCTD always
    // writes 5.
    const QString channels = QString::number(RecorderTypes[Core().CurrentLogger.Model].ChannelCount);
    const QString temperature = QStringLiteral("#9\tChannel 1:\tTemperature(°C)\tTemp(°C)\t2\t1");
    const QString header = QStringLiteral("#5\tField separation:\t0|#6\tDecimal point:\t0|#7\tDate def.:\t0\t0|"
                                          "#8\tTime def.:\t0|");
    struct Case {
        TOnlineWindowKind Kind;
        QString Expected;
    };
    // Lines come in each window's own order rather than sorted by number: #11 follows the last
    // channel before #14 here, but follows channel 5 for VostrelCTD. Pressure unit 2 appears as
    // fathoms with one decimal, light unit 1 as footcandle with two decimals, and conductivity
    // with three.
    const Case cases[] = {
        {TOnlineWindowKind::Load, "#3\tColumns:\t3|#4\tChannels:\t" + channels + "|" + header +
                                      "#9\tChannel 1:\tLoad (kg)\tLoad(kg)\t2\t1|#11\tReconvertion:\t0|"
                                      "#30\tTrend Type Number:\t2"},
        {TOnlineWindowKind::ThreeD, "#3\tColumns:\t6|#4\tChannels:\t" + channels + "|" + header + temperature +
                                        "|#10\tChannel 2:\tX-Tilt Angle(°)\tX-tilt\t1\t1|#11\tReconvertion:\t0|"
                                        "#14\tChannel 3:\tY-tilt(°)\tY-tilt(°)\t1\t1|"
                                        "#18\tChannel 4:\tZ-tilt(°)\tZ-tilt(°)\t1\t1|#30\tTrend Type Number:\t1"},
        {TOnlineWindowKind::TD, "#3\tColumns:\t4|#4\tChannels:\t" + channels + "|" + header + temperature +
                                    "|#10\tChannel 2:\tDepth(fthm)\tDepth(fthm)\t1\t2|#11\tReconvertion:\t0|"
                                    "#30\tTrend Type Number:\t1"},
        {TOnlineWindowKind::Light, "#3\tColumns:\t4|#4\tChannels:\t" + channels + "|" + header + temperature +
                                       "|#10\tChannel 2:\tLight(Footcandle)\tLight(lm/sqft)\t2\t1|"
                                       "#11\tReconvertion:\t0|#30\tTrend Type Number:\t1"},
        {TOnlineWindowKind::CTD, "#3\tColumns:\t5|#4\tChannels:\t" + channels + "|" + header + temperature +
                                     "|#10\tChannel 2:\tDepth(fthm)\tDepth(fthm)\t1\t2|#11\tReconvertion:\t0|"
                                     "#14\tChannel 3:\tConductivity(mS/cm)\tCond(mS/cm)\t3\t1|"
                                     "#30\tTrend Type Number:\t1"},
        {TOnlineWindowKind::VostrelCTD, "#3\tColumns:\t7|#4\tChannels:\t5|" + header +
                                            "#9\tChannel 1:\tTemp\tT\t0\t1|#10\tChannel 2:\tPress\tP\t0\t1|"
                                            "#14\tChannel 3:\tCond\tC\t0\t1|#18\tChannel 4:\tTin\tTi\t0\t1|"
                                            "#22\tChannel 5:\tCref\tCr\t0\t1|#11\tReconvertion:\t0|"
                                            "#30\tTrend Type Number:\t11"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tail(c.Kind).join(u'|'), c.Expected) << static_cast<int>(c.Kind);
}

// With the view option the temperature, TD, light and CTD windows write the
// raw words: their header names them so.
TEST_F(OnlineWindowTest, ChannelLinesOfTheRawWords)
{
    Core().ViewOnlineAsBin = true;
    const auto channels = [this](TOnlineWindowKind kind) {
        return OnlineWindowHeaderLines(kind, now).filter(QStringLiteral("\tChannel ")).join(u'|');
    };
    EXPECT_EQ(channels(TOnlineWindowKind::Temperature), "#9\tChannel 1:\tTemp-bin\tTemp-bin\t0\t1");
    EXPECT_EQ(channels(TOnlineWindowKind::TD),
              "#9\tChannel 1:\tTemp-bin\tTemp-bin\t0\t1|#10\tChannel 2:\tPress-bin\tPress-bin\t0\t1");
    EXPECT_EQ(channels(TOnlineWindowKind::Light),
              "#9\tChannel 1:\tTemp-bin\tTemp-bin\t0\t1|#10\tChannel 2:\tLight-bin\tLight-bin\t0\t1");
    EXPECT_EQ(channels(TOnlineWindowKind::CTD), "#9\tChannel 1:\tTemp-bin\tTemp-bin\t0\t1|"
                                                "#10\tChannel 2:\tPress-bin\tPress-bin\t0\t1|"
                                                "#14\tChannel 3:\tCond-bin\tCond-bin\t0\t1");
    // The 3D window has no raw form.
    EXPECT_TRUE(channels(TOnlineWindowKind::ThreeD).startsWith("#9\tChannel 1:\tTemperature(°C)"));
}

// Every window, every setting the user can change while it runs, both ways:
// the .ONL stays byte for byte what a run without the change writes (the form
// its header names), while the memo shows what a run in the new choice shows.
TEST_F(OnlineWindowTest, EveryRowKeepsTheFormOfItsHeaderWhateverChangesDuringTheRun)
{
    Core().Calibration.Light[1] = 1;
    Core().CurrentLogger.Model = TesselCTDNr;
    struct TKind {
        TOnlineWindowKind Kind;
        TOnlineReply Reply;
        bool HasUnits; // a change of temperature unit shows in its file
    };
    const TKind kinds[] = {
        {TOnlineWindowKind::Temperature, {0xD0, 0x07}, true},
        {TOnlineWindowKind::Load, {0xD0, 0x07}, false},
        {TOnlineWindowKind::ThreeD, {0xD0, 0x07, 1, 2, 3, 4, 5, 6}, true},
        {TOnlineWindowKind::TD, {0xD0, 0x07, 0xB8, 0x0B}, true},
        {TOnlineWindowKind::Light, {0xD0, 0x07, 0xE8, 0x03}, true},
        {TOnlineWindowKind::VostrelCTD, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, false},
        {TOnlineWindowKind::CTD, {0xD0, 0x07, 0xB8, 0x0B, 0x34, 0x12}, true},
    };
    struct TChange {
        const char *Name;
        std::function<void(CoreState &)> Apply;
    };
    const TChange changes[] = {
        {"°F", [](CoreState &c) { c.TemperatureUnits.Unit = 1; }},
        {"temperature decimals", [](CoreState &c) { c.TemperatureUnits.Decimals = 1; }},
        {"depth in m", [](CoreState &c) { c.PressureUnits.Unit = 1; }},
        {"depth in fathoms", [](CoreState &c) { c.PressureUnits.Unit = 2; }},
        {"psi", [](CoreState &c) { c.PressureUnits.Unit = 3; }},
        {"pressure decimals", [](CoreState &c) { c.PressureUnits.Decimals = 1; }},
        {"footcandle", [](CoreState &c) { c.LightUnits.Unit = 1; }},
        {"light decimals", [](CoreState &c) { c.LightUnits.Decimals = 3; }},
        {"conductivity", [](CoreState &c) { c.SalinityUnits.Unit = 1; }},
        {"salinity decimals", [](CoreState &c) { c.SalinityUnits.Decimals = 3; }},
        {"angle decimals", [](CoreState &c) { c.Angle3DDecimals = 2; }},
        {"view online as binary", [](CoreState &c) { c.ViewOnlineAsBin = true; }},
        {"decimal point", [](CoreState &c) { c.DataFilePrefs.DecimalPointPref = 1; }},
        {"date order and separator",
         [](CoreState &c) {
             c.DataFilePrefs.DateOrderPref = 1;
             c.DataFilePrefs.DateSeparatorPref = 2;
         }},
        {"time separator", [](CoreState &c) { c.DataFilePrefs.TimeSeparatorPref = 1; }},
        {"all of them", [](CoreState &c) {
             c.TemperatureUnits = {1, 1};
             c.PressureUnits = {3, 1};
             c.LightUnits = {1, 3};
             c.SalinityUnits = {1, 3};
             c.Angle3DDecimals = 2;
             c.ViewOnlineAsBin = true;
             c.DataFilePrefs = {0, 0, 1, 1, 2, 1};
         }},
    };
    // Returns every setting to the baseline before applying a change, and rebuilds the data format
    // afterwards, so each run depends only on the change it is given.
    const auto chosen = [](const TChange *change) {
        CoreState &c = Core();
        c.TemperatureUnits = {0, 2};
        c.PressureUnits = {0, 3};
        c.LightUnits = {0, 1};
        c.SalinityUnits = {0, 2};
        c.Angle3DDecimals = 1;
        c.ViewOnlineAsBin = false;
        c.DataFilePrefs = {};
        if (change)
            change->Apply(c);
        // As the data-file format dialog leaves it.
        c.DataFormat = BuildDataFileFormatSettings(c.DataFilePrefs);
    };
    struct TRun {
        QByteArray File;
        QStringList Memo; // of the second reading
    };
    // Two readings; the choice made before the first, and before the second.
    const auto run = [&](const TKind &k, const TChange *first, const TChange *second) {
        chosen(first);
        auto window = Opened(k.Kind);
        Accept(*window, k.Reply);
        chosen(second);
        TRun result;
        result.Memo = Accept(*window, k.Reply);
        window->Close();
        // The name is taken from the window after Close, because TD and CTD write under a
        // different prefix.
        QFile file(window->OnlineFileName());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        result.File = file.readAll();
        // The next run starts without earlier files to keep.
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        return result;
    };
    // For each change there are four runs: no change, the change before both readings, before the
    // second only, and before the first only. Changing only before the second must leave the file
    // equal to the unchanged run; changing only before the first must leave it equal to the
    // changed run. So the file follows the choice made at Open, while the memo follows the choice
    // current at each reading.
    for (const TKind &k : kinds) {
        const TRun unchanged = run(k, nullptr, nullptr);
        for (const TChange &change : changes) {
            SCOPED_TRACE(::testing::Message() << "window " << static_cast<int>(k.Kind) << ", " << change.Name);
            const TRun changed = run(k, &change, &change);
            const TRun chosenDuring = run(k, nullptr, &change);
            const TRun undoneDuring = run(k, &change, nullptr);
            EXPECT_EQ(chosenDuring.File.toStdString(), unchanged.File.toStdString());
            EXPECT_EQ(chosenDuring.Memo.join(u'|').toStdString(), changed.Memo.join(u'|').toStdString());
            EXPECT_EQ(undoneDuring.File.toStdString(), changed.File.toStdString());
            EXPECT_EQ(undoneDuring.Memo.join(u'|').toStdString(), unchanged.Memo.join(u'|').toStdString());
            // Load and VostrelCTD carry no temperature unit in their file, so °F changes their
            // file not at all.
            if (std::string_view(change.Name) == "°F") {
                EXPECT_EQ(changed.File != unchanged.File, k.HasUnits) << "the change does not show in the file";
            }
            if (std::string_view(change.Name) == "all of them") {
                EXPECT_TRUE(changed.File != unchanged.File) << "the change does not show in the file";
            }
        }
    }
}

// ---- files ----

TEST_F(OnlineWindowTest, EarlierFilesAreKeptUnderTheNextNumber)
{
    // An existing .ONL and .DAD, plus a file already numbered 1, make 2 the next free number. Both
    // old files move to that number together, and the new run keeps the plain names.
    for (const char *name : {"0TslB1234.ONL", "0TslB1234.DAD", "1-0TslB1234.ONL"}) {
        QFile f(Path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old\n");
    }
    auto window = Opened(TOnlineWindowKind::CTD);
    window->Close();
    EXPECT_TRUE(QFile::exists(Path("2-0TslB1234.ONL")));
    EXPECT_TRUE(QFile::exists(Path("2-0TslB1234.DAD")));
    EXPECT_EQ(test::OnlineFileLines(Path("2-0TslB1234.DAD")), QStringList{"old\n"});
    // The new .ONL starts fresh with its header line.
    EXPECT_TRUE(test::OnlineFileLines(Path("0TslB1234.ONL"))[0].startsWith(QStringLiteral("#0\t")));
    EXPECT_EQ(window->OnlineFileName(), Path("0TslB1234.ONL"));
}

// A run's file that cannot be made or written is named with the system's
// reason: a folder that is not there, a disk full before the run, and one
// that fills during it.
TEST_F(OnlineWindowTest, AFileThatCannotBeMadeOrWrittenIsNamedWithTheReason)
{
    // A data file in a folder that does not exist makes Open fail when creating the file, and the
    // error gives the system's reason.
    const QString missing = dir.filePath(QStringLiteral("missing/7TslB1234.ONL"));
    dataFile = dir.filePath(QStringLiteral("missing/7TslB1234.MID"));
    TOnlineWindowLogic nowhere(TOnlineWindowKind::Temperature, recorderFile, dataFile);
    QString error;
    EXPECT_FALSE(nowhere.Open(now, error));
    EXPECT_EQ(error, QStringLiteral("Cannot create file \"%1\": No such file or directory").arg(missing));

    const QString folder = dir.filePath(QStringLiteral("small"));
    // Mounts a 64 KiB tmpfs to run out of space on; the test is skipped where the mount is not
    // possible.
    test::ScopedTmpfs disk(folder, 64 * 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << disk.SkipReason();
    dataFile = folder + QStringLiteral("/7TslB1234.MID");
    const QString online = folder + QStringLiteral("/7TslB1234.ONL");

    // Filling during the run: the row after it is refused, the rows before
    // stay.
    auto filling = Opened(TOnlineWindowKind::Temperature);
    Accept(*filling, TOnlineReply{0xD0, 0x07});
    // The row's page goes back to the disk, so the next row needs one.
    ASSERT_TRUE(QFile::resize(online, 0));
    ASSERT_TRUE(disk.Fill());
    QStringList memo;
    // The second row needs a new page on the full disk, so Accept fails and names the .ONL file
    // with the system's reason.
    EXPECT_FALSE(filling->Accept(TOnlineReply{0xD0, 0x07}, now, memo, error));
    EXPECT_EQ(error, QStringLiteral("Cannot write file \"%1\": No space left on device").arg(online));
    filling->Close();

    // Full before the run: its header is refused.
    ASSERT_TRUE(QFile::remove(online));
    ASSERT_TRUE(disk.Fill());
    TOnlineWindowLogic full(TOnlineWindowKind::Temperature, recorderFile, dataFile);
    error.clear();
    EXPECT_FALSE(full.Open(now, error));
    EXPECT_EQ(error, QStringLiteral("Cannot write file \"%1\": No space left on device").arg(online));
}

TEST_F(OnlineWindowTest, AFailedStartUpCommandEndsWithItsMemoLine)
{
    auto window = Opened(TOnlineWindowKind::CTD);
    // StartUpFailed returns the memo line to show and writes no row, leaving only the header.
    EXPECT_EQ(window->StartUpFailed(), QStringList{QStringLiteral("Error clearing RAM in recorder")});
    EXPECT_EQ(test::OnlineFileRows(Path("0TslB1234.ONL")), QStringList{});
    EXPECT_FALSE(test::OnlineFileLines(Path("0TslB1234.ONL")).isEmpty()) << "the header stays";
}

TEST_F(OnlineWindowTest, TheVostrelCtdWindowGivesBackTheViewOption)
{
    Core().ViewOnlineAsBin = false;
    auto window = Opened(TOnlineWindowKind::VostrelCTD);
    // While open, the VostrelCTD window turns the view option on; Close turns it back off.
    EXPECT_TRUE(Core().ViewOnlineAsBin);
    window->Close();
    EXPECT_FALSE(Core().ViewOnlineAsBin);
    EXPECT_TRUE(QFile::exists(Path("0TslB1234.DAD")));

    // Turned off by the user during the run: it stays off.
    Core().ViewOnlineAsBin = true;
    // Here the option is already on when the window opens; after the user turns it off during the
    // run, Close does not switch it back on.
    auto again = Opened(TOnlineWindowKind::VostrelCTD);
    Core().ViewOnlineAsBin = false;
    again->Close();
    EXPECT_FALSE(Core().ViewOnlineAsBin);
}

} // namespace
} // namespace pelagon
