/*
 * Checks PutRecorderToSleep with each of its sleep actions replaced by a lambda that appends a
 * word to `calls`, so both which actions ran and their order can be compared. Every message box is
 * recorded as "caption|text" and answered with `answer`. An old recorder (VostrelOrviNr) runs its
 * own sleep sequence and then sets the panel and closes the link; other types are either announced
 * off line or sent a sleep state. The production tools are checked to run only in production mode.
 * The conductivity test conversion runs against CountingCharts, which records the chart windows
 * and their tiling instead of showing them.
 */
#include "shell/recorder_commands/put_to_sleep.h"

#include "conversion/production/calibration_files.h"
#include "core/results/data_table.h"
#include "core/services/chart_services.h"
#include "core/services/message_box.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "link/connect/connect_sequence.h"
#include "shell/recorder_commands/recorder_commands.h"
#include "shell/shell_state.h"
#include "shell_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>
#include <vector>

namespace pelagon {
namespace {

class PutToSleep : public test::ShellFixture {
protected:
    // The previous message sink is kept so TearDown can put it back. Every test starts with the
    // recorder on line; only the refusal case turns that off.
    void SetUp() override
    {
        ShellFixture::SetUp();
        ResetConnectState();
        // Each box is recorded and answered with `answer`, which is IDOK unless a test changes it.
        previous_ = SetMessageSink([this](const QString &text, const QString &caption, int) {
            boxes.append(caption + u'|' + text);
            return answer;
        });
        Core().RecorderOnLine = true;
        // The old recorder's own sequence succeeds or fails as `oldResult` says.
        actions.RunOldSleepSequence = [this] {
            calls.append(QStringLiteral("old"));
            return oldResult;
        };
        // Records the sleep state asked for and always reports success, so a failure can only come
        // from the old sequence.
        actions.ActivateSleepMode = [this](int state) {
            calls.append(QStringLiteral("activate %1").arg(state));
            return true;
        };
        actions.AnnounceOffline = [this](const QString &caption) { calls.append(QStringLiteral("offline ") + caption); };
        actions.SetLinkPanel = [this](const QString &text) { calls.append(QStringLiteral("panel ") + text); };
        actions.LinkClosed = [this] { calls.append(QStringLiteral("closed")); };
    }
    // Undoes SetUp in reverse order: the sink is restored before the connect state is reset.
    void TearDown() override
    {
        SetMessageSink(previous_);
        ResetConnectState();
        ShellFixture::TearDown();
    }

    // Sets the model and serial that the tests below use for a recorder that runs its own sleep
    // sequence.
    static void OldRecorder()
    {
        Core().CurrentLogger.Model = VostrelOrviNr;
        Core().CurrentLogger.Serial = 300;
    }

    TSleepActions actions;
    QStringList calls;
    QStringList boxes;
    // `answer` is returned by every box; `oldResult` is what the old recorder's sequence reports.
    int answer = IDOK;
    bool oldResult = true;

private:
    TMessageSink previous_;
};

TEST_F(PutToSleep, RecorderNotOnLineIsRefused)
{
    // An off-line recorder is refused before any action runs: one box and no calls.
    Core().RecorderOnLine = false;
    EXPECT_FALSE(PutRecorderToSleep(actions));
    EXPECT_EQ(boxes, QStringList{QStringLiteral(
                         "Sleep Mode Activation|The recorder is not on-line!\rStart by connecting to the recorder")});
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(PutToSleep, OldRecorderRunsItsOwnSequence)
{
    OldRecorder();
    EXPECT_TRUE(PutRecorderToSleep(actions));
    // After its own sequence succeeds, the old recorder's panel reads PowOn, and only then is the
    // link closed.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("old"), QStringLiteral("panel PowOn"), QStringLiteral("closed")}));
    // On this path Shell().OnlineRunning is still set when PutRecorderToSleep returns.
    EXPECT_TRUE(Shell().OnlineRunning);
}

TEST_F(PutToSleep, OldRecorderWithUnretrievedDataIsRefused)
{
    OldRecorder();
    // When data is present and not retrieved, an old recorder is refused outright. It gets no
    // question offering to go on anyway, unlike the other types.
    ConnectState().HasData = true;
    ConnectState().NothingToRetrieve = false;
    EXPECT_FALSE(PutRecorderToSleep(actions));
    EXPECT_EQ(boxes, QStringList{QStringLiteral("No data-retrieval|The data in the recorder has not been retrieved\r"
                                                "Retrieve the data before putting the recorder to sleep")});
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(PutToSleep, FailedOldSequenceLeavesTheRecorderOnLineOnlyWhenItStillListens)
{
    OldRecorder();
    oldResult = false;
    // Link error 4 after the failed sequence leaves the recorder listening: the panel says On-line
    // and the link stays open.
    Link().LinkErrorCode = 4;
    EXPECT_FALSE(PutRecorderToSleep(actions));
    EXPECT_EQ(calls, (QStringList{QStringLiteral("old"), QStringLiteral("panel On-line")}));

    calls.clear();
    // Any other error, such as 2, empties the panel and closes the link.
    Link().LinkErrorCode = 2;
    EXPECT_FALSE(PutRecorderToSleep(actions));
    EXPECT_EQ(calls, (QStringList{QStringLiteral("old"), QStringLiteral("panel "), QStringLiteral("closed")}));
}

TEST_F(PutToSleep, OtherRecordersAreAnnouncedOffLineOrPutToSleep)
{
    // With no data and no measurement running, no sleep state is written. The recorder is only
    // announced off line under the "Sleep Mode Activation" caption.
    Core().CurrentLogger.Model = TesselZervaNr;
    // Nothing recorded and not measuring: nothing to keep.
    EXPECT_TRUE(PutRecorderToSleep(actions));
    EXPECT_EQ(calls, QStringList{QStringLiteral("offline Sleep Mode Activation")});

    calls.clear();
    // While measuring, state 2 is written. The link is then closed before the panel reads PowOn,
    // the reverse of the old recorder's order.
    ConnectState().Measuring = true;
    EXPECT_TRUE(PutRecorderToSleep(actions));
    EXPECT_EQ(calls, (QStringList{QStringLiteral("activate 2"), QStringLiteral("closed"), QStringLiteral("panel PowOn")}));
}

TEST_F(PutToSleep, UnretrievedDataIsKeptOnlyWhenTheUserGoesOn)
{
    Core().CurrentLogger.Model = TesselZervaNr;
    ConnectState().HasData = true;
    ConnectState().NothingToRetrieve = false;
    // Cancel at the question refuses with no actions run. OK goes on and writes state 3 instead of
    // 2.
    answer = IDCANCEL;
    EXPECT_FALSE(PutRecorderToSleep(actions));
    EXPECT_EQ(boxes, QStringList{QStringLiteral(
                         "No data-retrieval|The data in the recorder has not been retrieved\rWant to continue anyway?")});
    EXPECT_TRUE(calls.isEmpty());

    answer = IDOK;
    EXPECT_TRUE(PutRecorderToSleep(actions));
    EXPECT_EQ(calls, (QStringList{QStringLiteral("activate 3"), QStringLiteral("closed"), QStringLiteral("panel PowOn")}));
}

TEST_F(PutToSleep, ProductionToolsRunOnlyInProductionMode)
{
    QTemporaryDir dir;
    const QString run = dir.filePath(QStringLiteral("RUN.SSM"));
    // With production mode off, neither tool shows a box, although RUN.SSM does not exist, and
    // neither creates the RBD_New folder.
    Core().ProductionMode = false;
    RunConductivityTestConversions({run});
    RunNewRbd({run});
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_FALSE(QDir(dir.path()).exists(QStringLiteral("RBD_New")));

    Core().ProductionMode = true;
    // In production mode the missing run file is reported once, under the "Test conversion"
    // caption.
    RunConductivityTestConversions({run});
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], QStringLiteral("Test conversion|") + run + QStringLiteral(" could not be read"));
}

// Counts the chart windows asked for and keeps what each would show, its
// caption and how the windows were laid out.
class CountingCharts : public IChartServices {
public:
    // File and Rows come from the data given when the chart is created; Caption is filled in later
    // through SetCaption.
    struct Window final : IDataChartWindow {
        QString File;
        int Rows;
        bool Points;
        QString Caption;
        Window(QString file, int rows, bool points) : File(std::move(file)), Rows(rows), Points(points) {}
        // Any call aborts the run, so the code under test must never read a chart's data back
        // through this window.
        TData &Data() override { std::abort(); }
        void RefreshFromData() override {}
        void SetCaption(const QString &caption) override { Caption = caption; }
    };
    // Null data is recorded with an empty file name and -1 rows. The window stays owned by
    // `shown`, so the returned pointer lives as long as this object does.
    IDataChartWindow *CreateDataChart(std::unique_ptr<TData> data, bool showPoints) override
    {
        shown.push_back(std::make_unique<Window>(data ? data->OutputFileName() : QString(),
                                                 data ? data->RowCount() : -1, showPoints));
        return shown.back().get();
    }
    // Each call is kept as one entry, so the number of entries is the number of tile calls.
    void TileDataCharts(const std::vector<IDataChartWindow *> &charts, const QStringList &besideTexts) override
    {
        tiled.push_back(charts);
        beside.push_back(besideTexts);
    }
    std::vector<std::unique_ptr<Window>> shown;
    std::vector<std::vector<IDataChartWindow *>> tiled;
    std::vector<QStringList> beside;
};

TEST_F(PutToSleep, TestConversionShowsTheFitAndTheNoFitComparisonOfEachRecorder)
{
    QTemporaryDir dir;
    const auto write = [&dir](const char *name, const QByteArray &bytes) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    QByteArray run;
    // Twelve header lines come before the one run entry.
    for (int i = 0; i < 12; ++i)
        run += "header\r\n";
    write("RUN.SSM", run + "001C1  S0000101  1 2 3 0 0 0 0\r\n");
    // Standard seawater at counts 1000 and 2000, in a bath at 15 degrees.
    write("S0000101.SCD", "1 2\r\n1 1 2.0 1000\r\n1 2 2.0 2000\r\n");
    // Each value in the .SCS file follows a 28-character label.
    const QByteArray label = QByteArray("x").leftJustified(28, ' ');
    write("S0000101.SCS", QByteArray(79, '-') + "\r\nheading\r\n" + label + "15\r\n" + label + "0\r\n" + label +
                              "15\r\n");
    // The .S11 file holds the encoded constants that the no-fit pass uses, as its caption below
    // names.
    write("S0000101.S11", EncodeConstants({42.914L}));

    auto owned = std::make_unique<CountingCharts>();
    CountingCharts &charts = *owned;
    // The counting charts replace the chart services for the conversion; the previous services are
    // returned and put back afterwards.
    auto before = SetChartServices(std::move(owned));
    Core().ProductionMode = true;
    RunConductivityTestConversions({dir.filePath(QStringLiteral("RUN.SSM"))});
    // Kept until the windows are counted.
    const auto counted = SetChartServices(std::move(before));

    // Any box fails the test and prints its text, so an unreadable input shows its cause.
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
    const QString dat = dir.filePath(QStringLiteral("S0000101.DAT"));
    // One window with the fit, one without, each saying which, side by side.
    ASSERT_EQ(charts.shown.size(), 2u);
    // The fit window is created first and the no-fit window second; each caption names the
    // constants file it used.
    const QStringList captions{"S0000101 - fit (S0000101.SCK)", "S0000101 - no fit (S0000101.S11)"};
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(charts.shown[i]->File, dat);
        EXPECT_EQ(charts.shown[i]->Rows, 2);
        EXPECT_FALSE(charts.shown[i]->Points);
        EXPECT_EQ(charts.shown[i]->Caption, captions[static_cast<qsizetype>(i)]);
    }
    // There is exactly one tile call, and it holds both windows in the order they were created.
    const std::vector<std::vector<IDataChartWindow *>> tiled{{charts.shown[0].get(), charts.shown[1].get()}};
    EXPECT_EQ(charts.tiled, tiled);
    // Beside the summaries of the fit and the no-fit pass.
    const std::vector<QStringList> beside{
        {dir.filePath(QStringLiteral("RUN._KT")), dir.filePath(QStringLiteral("RUN._KO"))}};
    EXPECT_EQ(charts.beside, beside);
    // The fit pass and the no-fit pass each leave their own output file.
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("S0000101.SKT"))));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("S0000101.SKO"))));
}

} // namespace
} // namespace pelagon
