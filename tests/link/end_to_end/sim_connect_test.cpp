// "Connect and get Recorder ID" against the software recorder over a
// pseudo-terminal: the ten recorders of the edition, the image faults, the
// second speed, a recorder of another type, and Cancel.
#include "core/model/model_table.h"
#include "core/model/type_families.h"
#include "core/model/type_tables.h"
#include "core/reports/recorder_information_report.h"
#include "core/services/gui_posting.h"
#include "core/services/message_box.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "core/util/kelvara_utils.h"
#include "link/connect/connect_sequence.h"
#include "link/device/link_errors.h"
#include "link/device/link_object.h"
#include "link/sim_timeouts.h"
#include "recorder-sim/pty_server.h"
#include "recorder-sim/recorder_sim.h"
#include "support/box_recorder.h"
#include "support/recorded_log.h"
#include "support/recorder_setup.h"
#include "support/recording_services.h"
#include "support/run_until.h"
#include "support/served_recorder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <thread>
#include <utility>

namespace pelagon {
namespace {

using sim::TRecorderSim;
using sim::TSimFault;

using testing::ServedRecorder;

using LogView = testing::TRecordedLog;

// Cancel pressed as the named step begins: a click that reaches the program
// after the window greyed the button, or a stop from anywhere else.
class CancelAtStep : public LogView {
public:
    explicit CancelAtStep(QString step) : step_(std::move(step)) {}
    void AddLine(const QString &text) override
    {
        LogView::AddLine(text);
        if (text == step_)
            ComForm().Delay().Stop();
    }

private:
    QString step_;
};

// Loads the register files the listings read back, as the main window does.
class FileWindow : public TRecordingMainWindow {
public:
    bool LoadListingImage(const QString &fileName) override
    {
        return Load(fileName, Core().ListingImage);
    }
    bool LoadMrdFile(const QString &fileName) override { return Load(fileName, Link().ReceiveBuffer); }

private:
    static bool Load(const QString &fileName, RegisterImage &image)
    {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QByteArray bytes = file.read(static_cast<qint64>(image.size()));
        std::copy(bytes.begin(), bytes.end(), image.data());
        return true;
    }
};

class SimConnectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetCoreState();
        ResetLinkState();
        ResetConnectState();
        auto window = std::make_unique<FileWindow>();
        window_ = window.get();
        SetMainWindowServices(std::move(window));
        InstallRecordingSequenceServices();
        clock_ = std::make_shared<TVirtualClock>();
        InstallComForm(std::make_unique<TForm2>(TForm2::TParts{{}, {}, {}, clock_}));
        ASSERT_TRUE(dir_.isValid());
        Core().DataDirectory = dir_.path();
    }

    void TearDown() override
    {
        CloseRecorderPort();
        InstallComForm(nullptr);
        ResetCoreState();
        ResetLinkState();
        ResetConnectState();
        InstallRecordingMainWindow();
        InstallRecordingSequenceServices();
    }

    // The program set to the type, speed and port, as the user left them.
    static void Prepare(TLoggerType type, const QString &port)
    {
        test::UseRecorder(type, 1);
        Core().CurrentLogger.NotConnected = true;
        Link().LinkBaudRate = static_cast<std::int32_t>(RecorderTypes[type].BaudRate);
        Link().ComPortNumber = port;
    }

    // The reply byte of the image's stored CRC (the echo is byte 0).
    static int CrcAt() { return RecorderTypes[TesselZervaNr].CRCPosition; }

    bool Connect(LogView &view) { return ConnectThreadBody(false, view) == ModalResultOk; }

    QString Folder() const { return dir_.path() + u'/' + Core().CurrentLogger.RecorderID; }
    static qint64 Size(const QString &path) { return QFileInfo(path).exists() ? QFileInfo(path).size() : -1; }

    FileWindow *window_ = nullptr;
    std::shared_ptr<TVirtualClock> clock_;
    test::BoxRecorder boxes_;

private:
    QTemporaryDir dir_;
};

TEST_F(SimConnectTest, EachRecorderOfTheEditionConnectsAndLeavesItsFiles)
{
    // The radio recorders' .RIT asks for the group of the sequence it found.
    std::vector<QString> groupQueries;
    struct LookupReset {
        ~LookupReset() { SetRitGroupLookup({}); }
    } lookupReset;
    SetRitGroupLookup([&](std::int32_t seqNumber, std::int32_t serial, TLoggerType type) {
        groupQueries.push_back(QStringLiteral("%1 %2 %3").arg(seqNumber).arg(serial).arg(TypeNumber(type)));
        return std::optional<TRitGroupMember>(TRitGroupMember{QStringLiteral("North"), 0, QString(), 5, false, 0, 0});
    });
    TRecordingSequenceServices &sequences = InstallRecordingSequenceServices();
    auto &mainWindow = dynamic_cast<TRecordingMainWindow &>(MainWindow());
    for (const TLoggerType type : Edition3AllowedTypes) {
        SCOPED_TRACE(TypeNumber(type));
        ResetConnectState();
        sequences.ClearCalls();
        mainWindow.ClearCalls();
        TRecorderSim recorder(type, 57);
        ServedRecorder served(recorder);
        ASSERT_FALSE(served.Path().isEmpty());
        Prepare(type, served.Path());
        LogView view;
        // A first-series orvi connected before: the connect's flag of the
        // older command forms follows the recorder connected now.
        Link().OldRecorderFlag = true;

        ASSERT_TRUE(Connect(view)) << view.Lines().join(u'|').toStdString() << " error "
                                   << int(Link().LinkErrorCode);
        EXPECT_FALSE(Link().OldRecorderFlag);

        const QStringList lines = view.Lines();
        ASSERT_GE(lines.size(), 6);
        EXPECT_EQ(lines[0], QStringLiteral("Connecting to recorder 1\tOK"));
        EXPECT_EQ(lines[1], QStringLiteral("Retrieving recorder EP-ID..\tOK"));
        EXPECT_TRUE(lines.contains(QStringLiteral("Testing recorder EP-ID for type..\tOK")));
        EXPECT_TRUE(lines.contains(QStringLiteral("Confirming type & version..\tOK")));
        EXPECT_TRUE(lines.contains(QStringLiteral("Retrieving recorder RID..\tOK")));
        EXPECT_TRUE(lines.contains(QStringLiteral("Making CRC test     ..\tOK")));
        EXPECT_TRUE(lines.contains(QStringLiteral("Making the MED file..\tOK")));
        EXPECT_TRUE(lines.contains(QStringLiteral("Retrieving RAM data..\tOK")));
        EXPECT_TRUE(lines.contains(QStringLiteral("Making the MRD file..\tOK")));
        EXPECT_TRUE(lines.contains(QStringLiteral("Reading Clk-data     ..\tOK")));
        EXPECT_TRUE(lines.contains(QStringLiteral("Making the RID file..\tOK")));
        EXPECT_TRUE(lines.contains(QStringLiteral("Making the RIT file..\tOK")));
        EXPECT_TRUE(lines.contains(QStringLiteral("Created recorder data-directory:")));
        EXPECT_TRUE(view.Status().contains(QStringLiteral("2:On-line")));

        const TCurrentLogger &logger = Core().CurrentLogger;
        EXPECT_EQ(logger.Serial, 57);
        EXPECT_EQ(logger.FirmwareVersion, recorder.FirmwareVersion());
        EXPECT_FALSE(logger.NotConnected);
        const QString id = logger.RecorderID;
        const QString folder = Folder();
        const QString measurement = folder + u'/' + QString::number(logger.SeqNumber) + id;
        const qint64 rid = RecorderTypes[type].RIDLength;
        const qint64 ram = RecorderTypes[type].RAMLength;
        EXPECT_EQ(Size(folder + u'/' + id + QStringLiteral(".RID")), rid);
        EXPECT_EQ(Size(measurement + QStringLiteral(".MED")), rid);
        EXPECT_EQ(Size(folder + QStringLiteral("/x") + QString::number(logger.SeqNumber) + id + QStringLiteral(".MED")),
                  rid);
        EXPECT_EQ(Size(measurement + QStringLiteral(".MRD")), ram);
        EXPECT_EQ(Size(folder + QStringLiteral("/x") + QString::number(logger.SeqNumber) + id + QStringLiteral(".MRD")),
                  ram);
        EXPECT_GT(Size(measurement + QStringLiteral(".MET")), 0);
        EXPECT_GT(Size(measurement + QStringLiteral(".MRT")), 0);
        // The on-line recorder's sequence becomes MS-ONL.INI, which "Use On-Line" reads.
        EXPECT_TRUE(mainWindow.Calls().contains(QStringLiteral("SaveImageNmsDefinition(3)")))
            << mainWindow.Calls().join(u' ').toStdString();
        // The drift of an earlier connection is forgotten before any clock report.
        const QStringList calls = sequences.Calls();
        const qsizetype cleared = calls.indexOf(QStringLiteral("ClearClockDrift()"));
        EXPECT_GE(cleared, 0) << calls.join(u' ').toStdString();
        if (calls.contains(QStringLiteral("CalcRecorderClockDrift()"))) {
            EXPECT_LT(cleared, calls.indexOf(QStringLiteral("CalcRecorderClockDrift()")));
        }
        QFile rit(folder + u'/' + id + QStringLiteral(".RIT"));
        ASSERT_TRUE(rit.open(QIODevice::ReadOnly));
        const bool grouped = rit.readAll().contains("\r\n\tIn Group : North\r\n");
        EXPECT_EQ(grouped, RFTypes[type]);
        if (RFTypes[type]) {
            ASSERT_FALSE(groupQueries.empty());
            EXPECT_EQ(groupQueries.back(),
                      QStringLiteral("%1 57 %2").arg(logger.SeqNumber).arg(TypeNumber(type)));
        }
        EXPECT_GT(Size(folder + u'/' + id + QStringLiteral(".RCI")), 0);
        EXPECT_EQ(Size(folder + u'/' + id + QStringLiteral(".CLK")), 24);
        EXPECT_GT(Size(folder + u'/' + id + QStringLiteral(".CCT")), 0);
        // The .RID holds the recorder's image as it stands after the
        // connection wrote its state back.
        QFile ridFile(folder + u'/' + id + QStringLiteral(".RID"));
        ASSERT_TRUE(ridFile.open(QIODevice::ReadOnly));
        EXPECT_EQ(static_cast<std::uint8_t>(ridFile.readAll().at(3)), recorder.Rid()[4]);
        served.Stop();
        CloseRecorderPort();
    }
    EXPECT_EQ(groupQueries.size(), 3u);
}

TEST_F(SimConnectTest, TheUsersOwnDirectoryTakesTheFilesWithOrWithoutAFolderPerRecorder)
{
    for (const bool subFolder : {true, false}) {
        SCOPED_TRACE(subFolder ? "folder per recorder" : "the directory itself");
        ResetConnectState();
        QTemporaryDir own;
        ASSERT_TRUE(own.isValid());
        TRecorderSim recorder(TesselZervaNr, 57);
        ServedRecorder served(recorder);
        Prepare(TesselZervaNr, served.Path());
        Core().CurrentLogger.UserDirectory = true;
        Core().UserSubDir = subFolder;
        window_->SetUserDataDirectory(own.path() + u'/');
        LogView view;
        ASSERT_TRUE(Connect(view));

        const QString id = Core().CurrentLogger.RecorderID;
        const QString folder = subFolder ? own.path() + u'/' + id : own.path();
        EXPECT_EQ(MainWindow().GetDataPath(), TKVDirectory::SetTrailingBackslash(folder, true));
        EXPECT_EQ(view.Lines().contains(QStringLiteral("Created recorder data-directory:")), subFolder);
        EXPECT_EQ(Size(folder + u'/' + id + QStringLiteral(".RID")), RecorderTypes[TesselZervaNr].RIDLength);
        EXPECT_EQ(Size(folder + u'/' + QString::number(Core().CurrentLogger.SeqNumber) + id + QStringLiteral(".MRD")),
                  RecorderTypes[TesselZervaNr].RAMLength);
        // Nothing lands in the data directory.
        EXPECT_FALSE(QFileInfo::exists(Folder()));
        served.Stop();
        CloseRecorderPort();
    }
}

TEST_F(SimConnectTest, AFailedCrcIsReadAgainAndAGoodSecondReadIsTaken)
{
    TRecorderSim recorder(TesselZervaNr, 57);
    recorder.InjectFault(TSimFault::CorruptByte, 0x06, CrcAt());
    ServedRecorder served(recorder);
    Prepare(TesselZervaNr, served.Path());
    LogView view;
    ASSERT_TRUE(Connect(view));
    const QStringList lines = view.Lines();
    EXPECT_TRUE(lines.contains(QStringLiteral("Making CRC test     ..\tFault")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Retrieving recorder RID 2..\tOK")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Making CRC test 2    ..\tOK")));
    EXPECT_FALSE(ConnectState().CrcFaultAccepted);
}

TEST_F(SimConnectTest, TwoEqualBadReadsAreAcceptedAndTwoDifferentOnesEndTheConnection)
{
    {
        TRecorderSim recorder(TesselZervaNr, 57);
        recorder.InjectFault(TSimFault::CorruptByte, 0x06, CrcAt(), 2);
        ServedRecorder served(recorder);
        Prepare(TesselZervaNr, served.Path());
        LogView view;
        ASSERT_TRUE(Connect(view));
        EXPECT_TRUE(view.Lines().contains(QStringLiteral("Making CRC test 2    ..\tFault")));
        EXPECT_TRUE(view.Lines().contains(QStringLiteral("Making RID comparison: ..\tOK")));
        EXPECT_TRUE(ConnectState().CrcFaultAccepted);
        served.Stop();
        CloseRecorderPort();
    }
    {
        ResetConnectState();
        TRecorderSim recorder(TesselZervaNr, 58);
        // Both reads spoil the CRC, the first one a second byte as well.
        recorder.InjectFault(TSimFault::CorruptByte, 0x06, CrcAt(), 2);
        recorder.InjectFault(TSimFault::CorruptByte, 0x06, CrcAt() + 1);
        ServedRecorder served(recorder);
        Prepare(TesselZervaNr, served.Path());
        LogView view;
        EXPECT_FALSE(Connect(view));
        ASSERT_FALSE(view.Lines().empty());
        EXPECT_EQ(view.Lines().back(), QStringLiteral("Making RID comparison: ..\tFault"));
        const std::vector<test::BoxRecorder::Box> boxes = boxes_.Boxes();
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes.back().Text, QStringLiteral("The CRC test and 2xRID compare failed!\rPlease try again"));
        EXPECT_EQ(boxes.back().Caption, QStringLiteral("CRC error"));
        EXPECT_TRUE(view.Status().contains(QStringLiteral("2:PowOn")));
        EXPECT_FALSE(ConnectState().Connected);
    }
}

TEST_F(SimConnectTest, WithoutTheCrcTestAnUnverifiedImageIsNotWrittenBack)
{
    TRecorderSim recorder(TesselZervaNr, 57);
    RegisterImage rid = recorder.Rid();
    rid[45] = 0; // measuring: the connection would write its state back
    rid[47] = 1;
    recorder.SetRid(rid);
    ServedRecorder served(recorder);
    Prepare(TesselZervaNr, served.Path());
    Link().RidCrcTest = false;
    LogView view;
    ASSERT_TRUE(Connect(view));
    EXPECT_FALSE(view.Lines().contains(QStringLiteral("Making CRC test     ..\tOK")));
    EXPECT_TRUE(view.Lines().contains(QStringLiteral("Updating settings to recorder  \tskipped, RID not verified")));
    EXPECT_EQ(recorder.Rid(), rid);
}

TEST_F(SimConnectTest, AMeasuringRecorderGetsItsStateWrittenBackAfterAVerifiedRead)
{
    TRecorderSim recorder(TesselZervaNr, 57);
    RegisterImage rid = recorder.Rid();
    rid[45] = 0;
    rid[47] = 0;
    recorder.SetRid(rid);
    ServedRecorder served(recorder);
    Prepare(TesselZervaNr, served.Path());
    LogView view;
    ASSERT_TRUE(Connect(view));
    EXPECT_TRUE(view.Lines().contains(QStringLiteral("Updating settings to recorder  \tOK")));
    EXPECT_EQ(recorder.Rid()[45], 3);
    const std::vector<test::BoxRecorder::Box> boxes = boxes_.Boxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().Text,
              QStringLiteral("The recorder is on-line!\rThe recorder was initiated\rbut NOT STARTED !"));
}

TEST_F(SimConnectTest, ARecorderThatOnlyAnswersAtTheSecondSpeedIsReachedInTheFirstAttempt)
{
    TRecorderSim recorder(TesselZervaNr, 57);
    // The first wake-up at the model speed goes unanswered.
    recorder.InjectFault(TSimFault::NoAnswer, 0x00, 0, 3);
    ServedRecorder served(recorder);
    Prepare(TesselZervaNr, served.Path());
    ASSERT_TRUE(UseFallbackBaudRate[TesselZervaNr]);
    test::ShortTimeouts();
    LogView view;
    ASSERT_TRUE(Connect(view));
    ASSERT_FALSE(view.Lines().empty());
    EXPECT_EQ(view.Lines().front(), QStringLiteral("Connecting to recorder 1\tOK"));
    EXPECT_EQ(Link().LinkBaudRate, FallbackBaudRates[TesselZervaNr]);
}

TEST_F(SimConnectTest, ARecorderOfAnotherTypeIsReportedAndNotConnected)
{
    TRecorderSim recorder(TesselHulmaNr, 57);
    ServedRecorder served(recorder);
    Prepare(TesselZervaNr, served.Path());
    LogView view;
    EXPECT_FALSE(Connect(view));
    EXPECT_TRUE(view.Lines().contains(QStringLiteral("Confirming type & version..\tFault")));
    const std::vector<test::BoxRecorder::Box> boxes = boxes_.Boxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().Caption, QStringLiteral("Recorder type error"));
    EXPECT_FALSE(ConnectState().Connected);
}

TEST_F(SimConnectTest, ARecorderThatFallsSilentMidwayEndsWithTheLinkError)
{
    TRecorderSim recorder(TesselZervaNr, 57);
    recorder.InjectFault(TSimFault::NoAnswer, 0x05, 0, 100);
    ServedRecorder served(recorder);
    Prepare(TesselZervaNr, served.Path());
    test::ShortTimeouts();
    LogView view;
    EXPECT_FALSE(Connect(view));
    ASSERT_FALSE(view.Lines().empty());
    EXPECT_EQ(view.Lines().back(), QStringLiteral("Retrieving RAM data..\tFault"));
    EXPECT_EQ(Link().LinkErrorCode, LinkEchoTimeout);
    const std::vector<test::BoxRecorder::Box> boxes = boxes_.Boxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().Caption, QStringLiteral("Communication Fault!"));
    EXPECT_TRUE(view.Status().contains(QStringLiteral("2:PowOn")));
    EXPECT_FALSE(ConnectState().Connected);
}

TEST_F(SimConnectTest, CancelEndsTheAttemptsAtOnce)
{
    // Nothing answers on the port.
    TRecorderSim recorder(TesselZervaNr, 57);
    recorder.InjectFault(TSimFault::NoAnswer, 0x00, 0, 1000);
    ServedRecorder served(recorder);
    Prepare(TesselZervaNr, served.Path());
    Link().Retrys = 50;
    test::ShortTimeouts();
    LogView view;
    // Without the second attempt the connect ends by itself, and the
    // expectations below say so.
    std::thread canceller([&] {
        EXPECT_TRUE(pelagon::testing::WaitUntil(
            [&] {
                return !view.Lines().isEmpty() &&
                       view.Lines().back().startsWith(QStringLiteral("Connecting to recorder 2"));
            },
            "the second attempt's line"));
        ComForm().Delay().Stop();
    });
    EXPECT_FALSE(Connect(view));
    canceller.join();
    EXPECT_TRUE(view.Lines().back().startsWith(QStringLiteral("Connecting to recorder 2\tFault")) ||
                view.Lines().back().startsWith(QStringLiteral("Connecting to recorder 3\tFault")))
        << view.Lines().back().toStdString();
    EXPECT_EQ(Link().LinkErrorCode, LinkStopped);
    EXPECT_FALSE(ComForm().Delay().Stopped());
}

// The clock files of the connection: the 24-byte record and its listing.
struct TClockFiles {
    QByteArray Clk;
    QByteArray Cct;
};

TClockFiles ReadClockFiles(const QString &base)
{
    TClockFiles files;
    for (auto [extension, bytes] : {std::pair{".CLK", &files.Clk}, std::pair{".CCT", &files.Cct}}) {
        QFile file(base + QLatin1String(extension));
        if (file.open(QIODevice::ReadOnly))
            *bytes = file.readAll();
    }
    return files;
}

// Past the wake the connect cannot be cancelled: a stop that comes later
// (a click on the greyed Cancel, Esc) changes nothing, and the clock is
// read whole: control register 2 as the recorder keeps it (0x20) and the
// record valid.
TEST_F(SimConnectTest, ACancelAfterTheWakeChangesNothing)
{
    TRecorderSim recorder(TesselZervaNr, 57);
    ServedRecorder served(recorder);
    Prepare(TesselZervaNr, served.Path());
    CancelAtStep view(QStringLiteral("Reading Clk-data     "));
    ASSERT_TRUE(Connect(view)) << view.Lines().join(u'|').toStdString();
    EXPECT_TRUE(view.Lines().contains(QStringLiteral("Reading Clk-data     ..\tOK")));
    EXPECT_EQ(Link().LinkErrorCode, LinkOK);
    const TClockFiles files = ReadClockFiles(Folder() + u'/' + Core().CurrentLogger.RecorderID);
    ASSERT_EQ(files.Clk.size(), 24);
    EXPECT_EQ(std::uint8_t(files.Clk[7]), 0x20);
    EXPECT_EQ(std::uint8_t(files.Clk[9]), 0x01);
    EXPECT_TRUE(files.Cct.contains("\tCLK-Contr2 reg.  : 32\r\n")) << files.Cct.toStdString();
    for (const test::BoxRecorder::Box &box : boxes_.Boxes())
        EXPECT_FALSE(box.Text.contains(QString::fromLatin1(ClockNotReadText)));
    // The next operation can be cancelled again.
    ComForm().Delay().Stop();
    EXPECT_TRUE(ComForm().Delay().Stopped());
    ComForm().Delay().ClearStopped();
    ComForm().Delay().ResetEvent();
}

// A Cancel that came while the recorder was woken counts, also when the
// recorder answered at that moment: the connect ends there, nothing read.
TEST_F(SimConnectTest, ACancelAsTheRecorderAnswersEndsTheConnectBeforeAnythingIsRead)
{
    TRecorderSim recorder(TesselZervaNr, 57);
    ServedRecorder served(recorder);
    Prepare(TesselZervaNr, served.Path());
    // The pause after an attempt that found the recorder on line.
    Link().DelBRetrys = 777;
    ComForm().Delay().SetWaitObserver([](int ms, bool) {
        if (ms == 777)
            ComForm().Delay().Stop();
    });
    LogView view;
    EXPECT_FALSE(Connect(view));
    ComForm().Delay().SetWaitObserver({});
    ASSERT_FALSE(view.Lines().isEmpty());
    EXPECT_EQ(view.Lines().back(), QStringLiteral("Connecting to recorder 1\tFault"));
    EXPECT_EQ(Link().LinkErrorCode, LinkStopped);
    const std::vector<std::uint8_t> commands = recorder.Commands();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), std::uint8_t(0x0A)), 0);
    EXPECT_FALSE(ConnectState().Connected);
}

// A clock read that fails keeps its record, not valid, with the registers
// that did come; the connect goes on and its closing message says so.
TEST_F(SimConnectTest, AClockThatCouldNotBeReadIsKeptNotValidAndTold)
{
    TRecorderSim recorder(TesselZervaNr, 57);
    recorder.InjectFault(TSimFault::WrongEcho, 0x19, 0, 10);
    ServedRecorder served(recorder);
    Prepare(TesselZervaNr, served.Path());
    LogView view;
    ASSERT_TRUE(Connect(view)) << view.Lines().join(u'|').toStdString();
    EXPECT_TRUE(view.Lines().contains(QStringLiteral("Reading Clk-data     ..\tFault")));
    EXPECT_FALSE(ConnectState().ClockValid);
    const TClockFiles files = ReadClockFiles(Folder() + u'/' + Core().CurrentLogger.RecorderID);
    ASSERT_EQ(files.Clk.size(), 24);
    EXPECT_EQ(std::uint8_t(files.Clk[0]), recorder.Clock().Year % 100);
    EXPECT_EQ(std::uint8_t(files.Clk[6]), 0);
    EXPECT_EQ(std::uint8_t(files.Clk[7]), 0);
    EXPECT_EQ(std::uint8_t(files.Clk[9]), 0);
    EXPECT_TRUE(files.Cct.contains("\tCLK-Contr2 reg.  : 0\r\n")) << files.Cct.toStdString();
    const std::vector<test::BoxRecorder::Box> boxes = boxes_.Boxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().Caption, QStringLiteral("Connection OK"));
    EXPECT_EQ(boxes.back().Text,
              QStringLiteral("The recorder is on-line!\rThe recorder was in measurement mode\r"
                             "No measurements had been taken\r\r"
                             "The recorder clock could not be read!\rNo clock drift was calculated"));
    EXPECT_EQ(boxes.back().Flags & MB_ICONMASK, MB_ICONWARNING);
}

} // namespace
} // namespace pelagon
