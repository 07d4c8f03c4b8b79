// Online measurement windows against the software recorder on a
// pseudo-terminal: the exchanges run on the window's worker over the real
// termios port; the pauses between polls are shortened.
#include "charts/online/online_window_run.h"

#include "conversion/state/conversion_state.h"
#include "core/model/model_table.h"
#include "core/model/recorder_type_change.h"
#include "link/device/link_clock.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "core/test_application.h"
#include "link/device/link_object.h"
#include "link/exchange/command_exchange.h"
#include "online_file.h"
#include "recorder-sim/recorder_sim.h"
#include "support/recording_services.h"
#include "support/run_until.h"
#include "support/served_recorder.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace pelagon {
namespace {

using sim::TRecorderSim;
using testing::ServedRecorder;

// Fixture that resets the shared core, link and conversion state around each test and installs a
// communications form driven by a virtual clock; each test serves a simulated recorder on a
// pseudo-terminal and drives a real window run against it.
class OnlineWindowPtyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetCoreState();
        ResetLinkState();
        ResetConversionState();
        InstallRecordingMainWindow();
        // The form gets a TVirtualClock of its own, so nothing it times depends on the wall clock.
        InstallComForm(std::make_unique<TForm2>(TForm2::TParts{{}, {}, {}, std::make_shared<TVirtualClock>()}));
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override
    {
        // Drops the form installed in SetUp, so a later test never finds this one's form.
        InstallComForm(nullptr);
        ResetCoreState();
        ResetLinkState();
        ResetConversionState();
        InstallRecordingMainWindow();
    }

    // Connects to the served recorder and runs the window until it has
    // taken in the given number of replies, then quits it.
    QStringList RunWindow(TOnlineWindowKind kind, TLoggerType type, const QString &port, int replies, bool &result)
    {
        // The recorder type is switched before the baud rate is read from RecorderTypes, so the
        // link and the logic agree on the model.
        ChangeRecorderType(type, false);
        Core().CurrentLogger.Model = type;
        // Raw words: no calibration is loaded here.
        Core().ViewOnlineAsBin = true;
        Link().LinkBaudRate = static_cast<std::int32_t>(RecorderTypes[type].BaudRate);
        Link().ComPortNumber = port;
        // The streamed link error code shows why the connection failed, should it fail.
        EXPECT_TRUE(ConnectAndCheckOnline(type)) << int(Link().LinkErrorCode);

        // The run's output files land in the fixture's temporary directory, from which the tests
        // read back the online file and the echo file.
        auto logic = std::make_unique<TOnlineWindowLogic>(kind, dir.filePath(QStringLiteral("TslS57.RID")),
                                                          dir.filePath(QStringLiteral("1TslS57.MID")));
        QString error;
        EXPECT_TRUE(logic->Open(Now(), error)) << error.toStdString();
        // The third argument is a predicate that always answers false.
        TOnlineWindowRun run(std::move(logic), std::make_unique<TLinkOnlineWindowExchange>(), [] { return false; });
        run.SetPauseScale(0.02);
        QStringList memo;
        // The lambda captures memo by reference; run is declared after memo, so it is destroyed
        // first and no MemoLines can reach a dead list.
        QObject::connect(&run, &TOnlineWindowRun::MemoLines, [&memo](const QStringList &lines) { memo << lines; });
        run.Start();
        // Waiting also ends when the run stops by itself, so a failing run is reported at once
        // rather than after the full timeout.
        EXPECT_TRUE(testing::RunUntil([&] { return !run.Running() || memo.size() >= replies; },
                                      std::to_string(replies) + " memo lines, or the run's end"));
        // Stop may return while an exchange is still running, so the run's end is waited for
        // separately before its result is read.
        run.Stop();
        EXPECT_TRUE(testing::RunUntil([&] { return !run.Running(); }, "the run's end on Stop"));
        result = run.Result();
        return memo;
    }

    test::ScopedCoreApplication application;
    QTemporaryDir dir;
};

TEST_F(OnlineWindowPtyTest, ATemperatureWindowRun)
{
    TRecorderSim recorder(TesselSarvoFNr, 57);
    ServedRecorder served(recorder);
    // An empty path means no pseudo-terminal was served, and the rest of the test would have
    // nothing to talk to.
    ASSERT_FALSE(served.Path().isEmpty());
    bool result = false;
    const QStringList memo = RunWindow(TOnlineWindowKind::Temperature, TesselSarvoFNr, served.Path(), 3, result);
    EXPECT_TRUE(result);
    ASSERT_GE(memo.size(), 3);
    // Each memo line starts with its reply number and two tabs, so the first one begins "1\t\t".
    EXPECT_TRUE(memo[0].startsWith(QStringLiteral("1\t\t"))) << memo[0].toStdString();
    // mid(3) skips the three-character prefix "1\t\t" or "3\t\t", so only the readings are
    // compared.
    EXPECT_NE(memo[0].mid(3), memo[2].mid(3)) << "the readings change";
    const QStringList rows = test::OnlineFileRows(dir.filePath(QStringLiteral("1TslS57.ONL")));
    // Each memo line is also written as one row of the online file.
    EXPECT_EQ(rows.size(), memo.size());
    EXPECT_FALSE(recorder.Commands().empty());
    // Asserting here keeps back() away from an empty list.
    ASSERT_FALSE(recorder.Commands().empty());
    EXPECT_EQ(recorder.Commands().back(), 0x02);
}

TEST_F(OnlineWindowPtyTest, ACtdWindowRunStartsWithCommandNineAndEchoesPairs)
{
    TRecorderSim recorder(TesselCTDNr, 57);
    ServedRecorder served(recorder);
    ASSERT_FALSE(served.Path().isEmpty());
    bool result = false;
    const QStringList memo = RunWindow(TOnlineWindowKind::CTD, TesselCTDNr, served.Path(), 4, result);
    EXPECT_TRUE(result);
    ASSERT_GE(memo.size(), 4);
    const std::vector<std::uint8_t> commands = recorder.Commands();
    const auto nine = std::find(commands.begin(), commands.end(), 0x09);
    ASSERT_NE(nine, commands.end());
    // Every memo line stands for one 0x02 command sent after the first 0x09; with 4 memo lines
    // there are exactly 4 such commands.
    EXPECT_EQ(std::count(nine, commands.end(), 0x02), memo.size());
    QFile echo(dir.filePath(QStringLiteral("0TslS57.DAD")));
    ASSERT_TRUE(echo.open(QIODevice::ReadOnly));
    // The echo file gets 9 lines for each pair of memo lines: 4 memo lines give 2 pairs and 18
    // lines, and an odd fifth line adds nothing, since the division truncates.
    EXPECT_EQ(echo.readAll().count('\n'), 9 * (memo.size() / 2));
}

} // namespace
} // namespace pelagon
