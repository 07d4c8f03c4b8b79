// The start of a measurement sequence on the satellite pop-up recorder with
// the transceiver steps the program installs, against the software recorder
// over a pseudo-terminal: the chip maker's files from the Artic folder, the
// program or the loader image written into the recorder.
#include "core/model/model_table.h"
#include "core/services/main_window_services.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "link/device/link_object.h"
#include "recorder-sim/recorder_sim.h"
#include "sequences/sequence_state.h"
#include "sequences/start/snms_procedure.h"
#include "sequences/start/transceiver_upload.h"
#include "shell/recorder_commands/transceiver_steps.h"
#include "support/artic_memory_file.h"
#include "sim_link_fixture.h"
#include "support/recorder_setup.h"
#include "support/served_recorder.h"
#include "support/told_virtual_clock.h"
#include "telemetry/program/artic_files.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cmath>

namespace pelagon::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

class StartLines : public ISnmsView {
public:
    void AddLine(const QString &text) override { lines.append(text); }
    void ReplaceLastLine(const QString &text) override
    {
        if (lines.isEmpty())
            lines.append(text);
        else
            lines.back() = text;
    }
    void SetStatusText(const QString &, std::int32_t) override {}
    void EnableClose(bool) override {}
    void CloseWithOk() override {}
    QStringList lines;
};

class TransceiverStartTest : public SimLinkTest {
protected:
    void SetUp() override
    {
        SimLinkTest::SetUp();
        // The recorder lives on the real clock and the program's pauses on
        // the virtual one; the recorder hears them, since the program upload
        // ends with one.
        InstallComForm(std::make_unique<TForm2>(TForm2::TParts{{}, {}, {}, clock_}));
        ResetTelemetryState();
        Telemetry().ArticFolder = dir_.filePath(QStringLiteral("Artic"));
        Telemetry().WorkFolder = dir_.filePath(QStringLiteral("Telemetry"));
        InstallTransceiverUpload();
    }
    void TearDown() override
    {
        SetTransceiverUpload({});
        ResetTelemetryState();
        SimLinkTest::TearDown();
    }

    void WriteArticFile(const QString &name, const QByteArray &bytes)
    {
        ASSERT_TRUE(QDir().mkpath(Telemetry().ArticFolder));
        QFile file(QDir(Telemetry().ArticFolder).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // A memory file of count bytes: 8 characters of address, 16 bytes a line.
    static QByteArray MemoryFileText(int count, int seed) { return testing::ArticMemoryFileText(count, seed); }

    // The program as a connection to the recorder leaves it, a start ten
    // minutes ahead, the orbit data its settings carry.
    void Connect(sim::TRecorderSim &recorder, const QString &port, std::uint8_t runMode)
    {
        TCurrentLogger &logger = UseRecorder(PTQuorvanNr, recorder.FirmwareVersion());
        logger.SetSerial(recorder.Serial());
        logger.UpdateRecorderID();
        logger.SetSeqNumber(6);
        Core().RecorderOnLine = true;
        Core().RidImage = recorder.Rid();
        Core().ReadBackImage = Core().RidImage;
        MainWindow().SetDataPath(dir_.path() + QStringLiteral("/rec/"));
        SequenceState &seq = Sequences();
        const double start = Base.value + 10.0 / 1440.0;
        seq.Nms.Settings.NmsStartDate = TDateTime(std::floor(start));
        seq.Nms.Settings.NmsStartTime = TDateTime(start - std::floor(start));
        seq.QuorvanSettings.RunMode = runMode;
        QFile orbit(dir_.filePath(QStringLiteral("orbit.bin")));
        ASSERT_TRUE(orbit.open(QIODevice::WriteOnly));
        orbit.write(QByteArray(82, '\x01'));
        orbit.close();
        seq.ArgosOrbitalFile = orbit.fileName();
        LinkState &link = Link();
        link.ComPortNumber = port;
        link.LinkBaudRate = static_cast<std::int32_t>(RecorderTypes[PTQuorvanNr].BaudRate);
        link.PowOn = 0;
        ASSERT_TRUE(OpenRecorderPort(PTQuorvanNr));
    }

    const TDateTime Base = EncodeDateTime(2026, 12, 13, 10, 0, 0, 0);
    const std::shared_ptr<testing::TToldVirtualClock> clock_ = std::make_shared<testing::TToldVirtualClock>();
};

// One start: the run mode, which of the transceiver's files are in the
// Artic folder, and what the start gives.
struct TTransceiverCase {
    const char *Name;
    std::uint8_t RunMode;
    bool ChipFiles;
    bool LoaderFile;
    std::uint8_t Result;
    const char *Line;        // the transceiver's line, or the initiation's
    const char *MissingFile; // the Artic folder's file the file box names; null: no such box
    const char *Setting;     // the setting the file box names
    Bytes Commands;          // the start's commands after the settings write
};

const TTransceiverCase TransceiverCases[] = {
    {"RunMode0WithTheChipFiles", 0, true, false, 1, "Write artic program to recorder..\t\tOK", nullptr, nullptr,
     {0x1A, 0x16, 0x06, 0x0D, 0x1C}},
    {"RunMode0WithoutTheProgramMemoryFile", 0, false, false, 0, "Write artic program to recorder..\t\tFault",
     "p1.c.x.PMEM", "ArticFolder", {}},
    {"RunMode2WithoutTheLoaderImage", 2, false, false, 0, "Initiating new meas. seq...\tFault",
     "ArticLoader.bin", "ArticImageFile", {0x1A, 0x16, 0x06, 0x0D}},
    {"RunMode2WithTheLoaderImage", 2, false, true, 1, "Initiating new meas. seq...\tOK", nullptr, nullptr,
     {0x1A, 0x16, 0x06, 0x0D, 0x5F, 0x56}},
};

class TransceiverStartCaseTest : public TransceiverStartTest, public ::testing::WithParamInterface<TTransceiverCase> {};

TEST_P(TransceiverStartCaseTest, ThePopUpRecorderStartsWithItsTransceiverProgramOrLoader)
{
    const TTransceiverCase &c = GetParam();
    const std::uint8_t settingsCommand = RecorderTypes[PTQuorvanNr].SettingsWriteCommand;
    const QDir artic(dir_.filePath(QStringLiteral("Artic")));
    Bytes loader(sim::TRecorderSim::ArticLoaderLength);
    for (std::size_t i = 0; i < loader.size(); ++i)
        loader[i] = static_cast<std::uint8_t>(i ^ (i >> 8));
    if (c.ChipFiles) {
        WriteArticFile(QStringLiteral("p1.c.x.PMEM"), MemoryFileText(1000, 1));
        WriteArticFile(QStringLiteral("p1.c.x.XMEM"), MemoryFileText(200, 2));
        WriteArticFile(QStringLiteral("p1.c.x.YMEM"), MemoryFileText(100, 3));
    }
    if (c.LoaderFile)
        WriteArticFile(QStringLiteral("ArticLoader.bin"),
                       QByteArray(reinterpret_cast<const char *>(loader.data()), qsizetype(loader.size())));
    sim::TRecorderSim recorder(PTQuorvanNr, 1234);
    // Only a hang pauses the program so long that the recorder drops an exchange:
    // the upload ends on the virtual clock's silences, not on real time.
    testing::ServedRecorder served(recorder, testing::NeverAbandonMs);
    clock_->SetListener([&served](int ms) { served.HearSilence(ms); });
    const struct Unheard {
        testing::TToldVirtualClock &Clock;
        ~Unheard() { Clock.SetListener({}); }
    } unheard{*clock_};
    Connect(recorder, served.Path(), c.RunMode);
    const std::size_t boxesBefore = boxes.size();
    StartLines view;

    EXPECT_EQ(RunSnmsProcedure(view, [this] { return Base; }), c.Result) << view.lines.join(u'|').toStdString();

    EXPECT_TRUE(view.lines.contains(QString::fromLatin1(c.Line))) << view.lines.join(u'|').toStdString();
    const Bytes commands = recorder.Commands();
    const auto written = std::find(commands.begin(), commands.end(), settingsCommand);
    Bytes expected;
    if (!c.Commands.empty()) {
        expected.push_back(settingsCommand);
        expected.insert(expected.end(), c.Commands.begin(), c.Commands.end());
    }
    EXPECT_EQ(Bytes(written, commands.end()), expected);
    ASSERT_GT(boxes.size(), boxesBefore);
    if (c.MissingFile == nullptr) {
        EXPECT_EQ(boxes.back().Caption, QStringLiteral("Start New Measurement Sequence"));
    } else {
        const QString &text = boxes[boxesBefore].Text;
        EXPECT_TRUE(text.contains(artic.filePath(QString::fromLatin1(c.MissingFile)))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromLatin1(c.Setting))) << text.toStdString();
    }
    if (c.RunMode == 0 && c.Result == 1) {
        // The program as the chip files make it, and its header in the
        // settings the recorder now holds.
        EXPECT_EQ(recorder.ArticProgram().size(), 1536u);
        const RegisterImage held = recorder.Rid();
        EXPECT_EQ(Bytes(held.data() + 280, held.data() + 286), (Bytes{0xE8, 0x03, 0xC8, 0x00, 0x64, 0x00}));
        EXPECT_NE(std::find(commands.begin(), written, 0x31), written) << "the program before the settings";
    }
    if (c.RunMode == 2 && c.Result == 1) {
        EXPECT_EQ(recorder.ArticLoaderImage(), loader);
        EXPECT_TRUE(recorder.ArticLoaderInstalled());
    }
    if (c.RunMode == 2 && c.Result == 0) {
        EXPECT_EQ(boxes.back().Caption, QStringLiteral("Initiation Error"));
    }
    CloseRecorderPort();
}

INSTANTIATE_TEST_SUITE_P(Starts, TransceiverStartCaseTest, ::testing::ValuesIn(TransceiverCases),
                         [](const ::testing::TestParamInfo<TTransceiverCase> &info) {
                             return std::string(info.param.Name);
                         });

} // namespace
} // namespace pelagon::test
