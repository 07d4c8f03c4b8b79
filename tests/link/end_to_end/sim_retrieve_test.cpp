// "Retrieve and Convert Data" against the software recorder over a
// pseudo-terminal: the ten recorders of the edition from connection to the
// state written back, the ID question, Cancel, a cut link, the test
// retrieval and the earlier downloads kept. The conversion is a stand-in
// here: the link only hands the download over.
#include "core/model/current_logger.h"
#include "core/model/model_table.h"
#include "core/model/type_tables.h"
#include "core/reports/report_text.h"
#include "core/services/conversion_services.h"
#include "core/services/gui_posting.h"
#include "core/services/message_box.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "core/util/kelvara_utils.h"
#include "link/connect/connect_sequence.h"
#include "link/device/link_errors.h"
#include "link/device/link_object.h"
#include "link/download/dad_file.h"
#include "link/download/memory_download.h"
#include "link/retrieve/retrieve_job.h"
#include "link/sim_timeouts.h"
#include "platform/file_writer.h"
#include "platform/write_fault.h"
#include "recorder-sim/pty_server.h"
#include "support/held_folder.h"
#include "support/served_recorder.h"
#include "support/recorded_log.h"
#include "recorder-sim/recorder_sim.h"
#include "support/recorder_setup.h"
#include "support/recording_services.h"
#include "support/run_until.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace pelagon {
namespace {

using sim::TRecorderSim;
using sim::TSimFault;

using testing::ServedRecorder;

using RetrieveLog = testing::TRecordedLog;

// The ID test of the sequence programming, reduced to the serial number
// the recorder answers with; a test can make it fail.
class IdServices : public TRecordingSequenceServices {
public:
    // Records the call, then reads the serial from bytes 3 and 4 of the reply, low byte first:
    // reply bytes 57 and 0 give 57. Mismatch forces false whatever the reply holds.
    bool TestRecorderId() override
    {
        Record(QStringLiteral("TestRecorderId()"));
        const RegisterImage &reply = Link().ReceiveBuffer;
        return !Mismatch && reply[3] + 256 * reply[4] == Core().CurrentLogger.Serial;
    }
    // A test sets this to make the ID check fail, so the retrieval asks whether to go on.
    bool Mismatch = false;
};

// One message box as the sink received it. Flags carries the icon, which the tests read through
// MB_ICONMASK.
struct RetrieveBox {
    QString Text;
    QString Caption;
    int Flags = 0;
};

// Declared ahead because FakeConversion keeps a reference to the fixture. Its method is defined
// after the fixture, since it writes the fixture's public members.
class SimRetrieveTest;

// The conversion as the retrieval sees it: a .DAT that copies the download
// stands in for the result, and a .CIT for its report, written with it when
// the conversion succeeds; every call is kept.
class FakeConversion : public IConversionServices {
public:
    // The fixture installs this object in SetUp and removes it in TearDown, so the reference is
    // used only while the fixture exists.
    explicit FakeConversion(SimRetrieveTest &test) : test_(test) {}
    bool ConvertRetrievedData(const QString &dataFileName) override;
    // Does nothing; no test here looks at the out-of-range summary.
    void ShowRetrievalOutOfRangeSummary() override {}

private:
    SimRetrieveTest &test_;
};

class SimRetrieveTest : public ::testing::Test {
protected:
    // State is reset and the recording window installed first. IdServices goes in with a raw
    // pointer kept so tests can set Mismatch, and the form carries a virtual clock. The message
    // sink records every box and answers with answer_. The data folder is the temporary one, so
    // every file a retrieval writes lands there.
    void SetUp() override
    {
        ResetCoreState();
        ResetLinkState();
        ResetConnectState();
        InstallRecordingMainWindow();
        auto services = std::make_unique<IdServices>();
        // ids_ stays valid while the sequence services hold the object, until TearDown installs
        // the recording services in its place.
        ids_ = services.get();
        SetSequenceServices(std::move(services));
        InstallComForm(std::make_unique<TForm2>(TForm2::TParts{{}, {}, {}, std::make_shared<TVirtualClock>()}));
        // The sink can be called from the retrieval's thread, so boxes_ is written under boxLock_.
        // The returned value is the user's answer. The sink it replaces is kept for TearDown.
        previousSink_ = SetMessageSink([this](const QString &text, const QString &caption, int flags) {
            std::lock_guard guard(boxLock_);
            boxes_.push_back({text, caption, flags});
            return answer_;
        });
        ASSERT_TRUE(dir_.isValid());
        Core().DataDirectory = dir_.path();
        SetConversionServices(std::make_unique<FakeConversion>(*this));
    }

    // Undoes SetUp in reverse: the port closes before the form goes, the earlier sink comes back
    // and no conversion is left installed. The state is reset and the recording sequence services
    // replace IdServices.
    void TearDown() override
    {
        CloseRecorderPort();
        InstallComForm(nullptr);
        SetMessageSink(previousSink_);
        SetConversionServices(nullptr);
        ResetCoreState();
        ResetLinkState();
        ResetConnectState();
        InstallRecordingMainWindow();
        InstallRecordingSequenceServices();
    }

    // Connects the program to the recorder as the user would.
    void Connect(TRecorderSim &recorder, const QString &port)
    {
        // Marks the logger not connected and runs the connection body on the test's thread, as the
        // user's Connect would. It must end with ModalResultOk and the recorder on line; on
        // failure the connection log's lines are joined with '|' in the message.
        const auto type = static_cast<TLoggerType>(recorder.Type());
        test::UseRecorder(type, 1);
        Core().CurrentLogger.NotConnected = true;
        Link().LinkBaudRate = static_cast<std::int32_t>(RecorderTypes[type].BaudRate);
        Link().ComPortNumber = port;
        RetrieveLog connectLog;
        ASSERT_EQ(ConnectThreadBody(false, connectLog), ModalResultOk) << connectLog.Lines().join(u'|').toStdString();
        ASSERT_TRUE(Core().RecorderOnLine);
        // The connection's own boxes (the recorder's state) are not the retrieval's.
        std::lock_guard guard(boxLock_);
        // Boxes the connection showed are cleared, so each test sees only the retrieval's boxes.
        boxes_.clear();
    }

    // params_ is reset so nothing from an earlier call in the same test remains. The retrieval
    // body then runs on the test's thread. Afterwards params_ holds BytesReceived and
    // BytesRequested.
    int Retrieve(RetrieveLog &log, bool test = false)
    {
        params_ = {};
        params_.TestRetrieval = test;
        return RetrieveThreadBody(params_, log);
    }

    // A copy taken under the lock, so the caller can read it while the sink may still be adding
    // boxes.
    std::vector<RetrieveBox> Boxes() const
    {
        std::lock_guard guard(boxLock_);
        return boxes_;
    }

    // The measurement's full path without extension. Tests add .DAD, .MIT, .DAT or .CIT, and the
    // earlier files kept aside are named "1#", "2#" and so on before the file name in the same
    // folder.
    static QString Base() { return Link().MeasurementBaseName; }
    // A file that cannot be opened reads as empty, so a missing file compares equal to an empty
    // QByteArray.
    static QByteArray Read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The .DAD text of memory bytes.
    static QByteArray DadText(const std::vector<std::uint8_t> &bytes)
    {
        // Each byte becomes its DadLine text. The tests count the bytes of a .DAD on disk by its
        // '\n' characters, one per byte.
        QByteArray text;
        for (const std::uint8_t byte : bytes) {
            const std::string_view line = DadLine(byte);
            text.append(line.data(), static_cast<qsizetype>(line.size()));
        }
        return text;
    }
    // The first n bytes of the memory as the .DAD keeps them: the
    // heart-rate recorders' leading bytes are not data.
    static std::vector<std::uint8_t> Kept(const TRecorderSim &recorder, std::int32_t n)
    {
        // Takes the first n memory bytes and drops those at the leading offsets; the offsets must
        // be ascending for binary_search. For a type with no leading bytes the result is the first
        // n bytes unchanged.
        const std::vector<std::size_t> leading = sim::LeadingByteOffsets(recorder.Plan(), recorder.MemoryCapacity());
        const std::vector<std::uint8_t> memory = recorder.Memory(0, static_cast<std::size_t>(n));
        std::vector<std::uint8_t> kept;
        for (std::size_t i = 0; i < memory.size(); ++i)
            if (!std::binary_search(leading.begin(), leading.end(), i))
                kept.push_back(memory[i]);
        return kept;
    }
    // The state register once the recorder has taken the last byte sent: an
    // unconfirmed write ends with a byte the program does not wait on. Waited
    // for only when the retrieval's lines say the state was written, so only
    // a hang reaches the deadline; without that line the register is read as
    // it stands (a retrieval that never writes it fails at once).
    static int SettledState(const TRecorderSim &recorder, int expected, const QStringList &lines)
    {
        // RunUntil polls register 45 until it equals expected or its deadline passes, and a
        // timeout is recorded as a failure. The register is returned either way, so the caller's
        // EXPECT_EQ shows the value it stopped at.
        if (lines.contains(QStringLiteral("Updating settings to recorder  \tOK")))
            EXPECT_TRUE(testing::RunUntil([&] { return recorder.Rid()[45] == expected; },
                                          "the recorder's state " + std::to_string(expected)));
        return recorder.Rid()[45];
    }

public:
    // Public so FakeConversion can reach the members below. This pointer is not owned; the
    // sequence services hold the object.
    IdServices *ids_ = nullptr;
    TRetrieveParams params_;
    // Every file name handed to the conversion, in call order.
    QStringList converted_;
    // The names whose conversion succeeded, for which a .CIT was written.
    QStringList reports_;
    // When false, the conversion writes its .DAT and then reports failure without writing a .CIT.
    bool convertAnswer_ = true;
    // What the conversion throws, when set.
    std::function<void()> convertThrows_;
    // What the conversion does once its .DAT is written, when set.
    std::function<void(const QString &dat)> afterDat_;
    // The answer every message box gets, IDOK unless a test sets IDYES or IDNO.
    int answer_ = IDOK;
    // The data folder. Several tests remove it and make it again between their cases.
    QTemporaryDir dir_;

private:
    // mutable so the const Boxes() can lock it.
    mutable std::mutex boxLock_;
    std::vector<RetrieveBox> boxes_;
    TMessageSink previousSink_;
};

// Records the name, then runs convertThrows_ first, so a throwing case writes no file. The .DAD is
// then copied into a .DAT of the same folder and base name, e.g. M.DAD to M.DAT. It returns false
// when either file cannot be opened, or after the .DAT when convertAnswer_ is false. Otherwise it
// records the report and returns whether the .CIT was written.
bool FakeConversion::ConvertRetrievedData(const QString &fileName)
{
    test_.converted_.append(fileName);
    if (test_.convertThrows_)
        test_.convertThrows_();
    QFile dad(fileName);
    QFile dat(QFileInfo(fileName).path() + u'/' + QFileInfo(fileName).completeBaseName() + QStringLiteral(".DAT"));
    if (!dad.open(QIODevice::ReadOnly) || !dat.open(QIODevice::WriteOnly))
        return false;
    dat.write(dad.readAll());
    dat.close();
    // afterDat_ runs after the .DAT is closed, so a copy made from it sees the whole file.
    if (test_.afterDat_)
        test_.afterDat_(dat.fileName());
    if (!test_.convertAnswer_)
        return false;
    test_.reports_.append(fileName);
    const QFileInfo data(fileName);
    return WriteReportFile(data.path() + u'/' + data.completeBaseName() + QStringLiteral(".CIT"),
                           {QStringLiteral("report")});
}

// The bytes filled in the recorders of most tests here.
constexpr std::size_t UsedBytes = 1500;

TEST_F(SimRetrieveTest, EachRecorderOfTheEditionIsRetrievedAndMarkedRetrieved)
{
    // Every type of Edition3AllowedTypes in one test. Connection state and the conversion records
    // are cleared on each pass, and each recorder gets its own pseudo-terminal, stopped at the end
    // of the pass.
    for (const TLoggerType type : Edition3AllowedTypes) {
        SCOPED_TRACE(TypeNumber(type));
        ResetConnectState();
        converted_.clear();
        reports_.clear();
        TRecorderSim recorder(type, 57);
        // The fill argument differs for each type, so each type's memory is filled from a
        // different value.
        recorder.FillMemory(static_cast<std::uint32_t>(TypeNumber(type)) + 1, UsedBytes);
        ServedRecorder served(recorder);
        ASSERT_FALSE(served.Path().isEmpty());
        Connect(recorder, served.Path());
        // The count the program worked out from the recorder during Connect; the retrieval must
        // request and receive exactly this many bytes.
        const std::int32_t used = Link().MemoryUsedBytes;
        ASSERT_GT(used, 0);
        RetrieveLog log;

        EXPECT_EQ(Retrieve(log), ModalResultOk);

        const QStringList lines = log.Lines();
        // The first four lines must come in this order. The later steps are only checked to appear
        // somewhere.
        EXPECT_EQ(lines.mid(0, 4), (QStringList{QStringLiteral("Retrieving recorder ID..\tOK"),
                                                QStringLiteral("Testing ID..\t\tOK"),
                                                QStringLiteral("Retrieving data..\t\tOK"),
                                                QStringLiteral("Making the 1. MIT file..\tOK")}))
            << lines.join(u'|').toStdString();
        EXPECT_TRUE(lines.contains(QStringLiteral("Converting the data..\tOK")));
        EXPECT_TRUE(lines.contains(QStringLiteral("Making the MIT file..\tOK")));
        EXPECT_TRUE(lines.contains(QStringLiteral("Making the CIT file..\tOK")));
        EXPECT_TRUE(lines.contains(QStringLiteral("Updating settings to recorder  \tOK")))
            << lines.join(u'|').toStdString();
        EXPECT_EQ(params_.BytesReceived, used);
        EXPECT_EQ(params_.BytesRequested, used);

        const QString dad = Base() + QStringLiteral(".DAD");
        // The .DAD is compared with the memory less the heart-rate types' leading bytes.
        EXPECT_EQ(Read(dad), DadText(Kept(recorder, used)));
        // Converted exactly once, from the .DAD itself, and reported once.
        EXPECT_EQ(converted_, QStringList{dad});
        ASSERT_EQ(reports_.size(), 1) << reports_.join(u'|').toStdString();
        EXPECT_EQ(reports_.back(), dad);
        const QByteArray mit = Read(Base() + QStringLiteral(".MIT"));
        // The .MIT names itself and the logger's RecorderID. It gives requested and received
        // counts equal to used, and has no error message.
        EXPECT_TRUE(mit.startsWith("\tFilename: " + (Base() + QStringLiteral(".MIT")).toUtf8() + "\r\n"));
        EXPECT_TRUE(mit.contains("\r\n\tRecorder number           : " + Core().CurrentLogger.RecorderID.toUtf8() +
                                 "\r\n"));
        EXPECT_TRUE(mit.contains("\r\n\tRetrieved according to    : Recorder definition\r\n"));
        EXPECT_TRUE(mit.contains("\r\n\t\tRequested bytes  : " + QByteArray::number(used) + "\r\n"));
        EXPECT_TRUE(mit.contains("\r\n\t\tReceived bytes   : " + QByteArray::number(used) + "\r\n"));
        EXPECT_TRUE(mit.contains("\r\n\t    Statistical Data\r\n"));
        EXPECT_FALSE(mit.contains("Error message"));
        // The recorder now says its data is retrieved, under a fresh CRC.
        EXPECT_EQ(SettledState(recorder, 2, lines), 2) << lines.join(u'|').toStdString();
        // After a retrieval that writes its state, the recorder holds 2 in register 45, and the
        // program's copy of the image holds the same.
        EXPECT_EQ(Core().RidImage[45], 2);
        EXPECT_TRUE(ConnectState().DataRetrieved);
        EXPECT_TRUE(Boxes().empty()) << Boxes().front().Text.toStdString();
        // Serving stops before the port closes, and both happen before the next type's recorder is
        // built.
        served.Stop();
        CloseRecorderPort();
    }
}

TEST_F(SimRetrieveTest, AnIdThatDoesNotMatchEndsOnNoAndGoesOnOnYes)
{
    TRecorderSim recorder(TesselZervaNr, 57);
    recorder.FillMemory(3, UsedBytes);
    ServedRecorder served(recorder);
    Connect(recorder, served.Path());
    // Every ID check in this test fails; the two blocks differ only in the answer given.
    ids_->Mismatch = true;
    {
        SCOPED_TRACE("No");
        // With IDNO the retrieval stops after the ID test: nothing is downloaded or converted, and
        // register 45 keeps 3. 3 is the value every filled recorder here holds when nothing is
        // written back.
        answer_ = IDNO;
        RetrieveLog log;
        EXPECT_EQ(Retrieve(log), ModalResultFault);
        EXPECT_EQ(log.Lines(), (QStringList{QStringLiteral("Retrieving recorder ID..\tOK"),
                                            QStringLiteral("Testing ID..\t\tFault")}));
        // "2:" begins the text of the status bar's link panel.
        EXPECT_TRUE(log.Status().contains(QStringLiteral("2:")));
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0].Text, QStringLiteral("The ID does not match!\rContinue anyway?"));
        EXPECT_EQ(Boxes()[0].Caption, QStringLiteral("Recorder ID error"));
        EXPECT_FALSE(QFileInfo::exists(Base() + QStringLiteral(".DAD")));
        EXPECT_TRUE(converted_.isEmpty());
        EXPECT_EQ(recorder.Rid()[45], 3);
    }
    {
        SCOPED_TRACE("Yes");
        // The first pseudo-terminal is stopped and a second one serves the same recorder, and the
        // program connects again before the second retrieval.
        served.Stop();
        ServedRecorder again(recorder);
        Connect(recorder, again.Path());
        // With IDYES the ID line reads OK and the retrieval runs to the end, writing state 2.
        answer_ = IDYES;
        RetrieveLog log;
        EXPECT_EQ(Retrieve(log), ModalResultOk);
        EXPECT_EQ(log.Lines().mid(0, 3), (QStringList{QStringLiteral("Retrieving recorder ID..\tOK"),
                                                      QStringLiteral("Testing ID..\t\tOK"),
                                                      QStringLiteral("Retrieving data..\t\tOK")}));
        EXPECT_EQ(params_.BytesReceived, Link().MemoryUsedBytes);
        EXPECT_EQ(SettledState(recorder, 2, log.Lines()), 2) << log.Lines().join(u'|').toStdString();
    }
}

TEST_F(SimRetrieveTest, CancelDuringTheDownloadKeepsAndConvertsWhatCameAndWritesNoState)
{
    TRecorderSim recorder(TesselSarvoFNr, 57);
    recorder.FillMemory(5, 20000);
    ServedRecorder served(recorder);
    Connect(recorder, served.Path());
    RetrieveLog log;
    // Delay().Stop() is the test pressing Cancel. It fires once 3000 bytes are reported, so the
    // download ends between 3000 bytes and the used count.
    log.OnProgress = [](int position) {
        if (position >= 3000)
            ComForm().Delay().Stop();
    };

    // A cancelled download still ends with ModalResultOk, since what came is kept and converted.
    EXPECT_EQ(Retrieve(log), ModalResultOk);

    const QStringList lines = log.Lines();
    EXPECT_EQ(lines[2], QStringLiteral("Retrieving data..\t\tStopped by user")) << lines.join(u'|').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Converting the data..\tOK")));
    EXPECT_FALSE(lines.contains(QStringLiteral("Updating settings to recorder  \tOK")));
    const std::int32_t received = params_.BytesReceived;
    EXPECT_GE(received, 3000);
    EXPECT_LT(received, Link().MemoryUsedBytes);
    // TesselSarvoFNr has no leading bytes, so the .DAD is the first received memory bytes as they
    // are.
    EXPECT_EQ(Read(Base() + QStringLiteral(".DAD")),
              DadText(recorder.Memory(0, static_cast<std::size_t>(received))));
    EXPECT_EQ(converted_.size(), 1);
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes()[0].Text, QStringLiteral("Retrieved data converted to DAT-file"));
    EXPECT_EQ(Boxes()[0].Caption, QStringLiteral("Data retrieval canceled"));
    EXPECT_TRUE(Read(Base() + QStringLiteral(".MIT")).contains("\r\n\t\tRetrieval of data stopped by user\r\n"));
    // Register 45 keeps 3: a cancelled retrieval writes nothing back.
    EXPECT_EQ(recorder.Rid()[45], 3);
}

// Found by the fault soak (seed 2026, runs 108 and 195): a Stop before the
// first packet converted an empty download and showed only "DAD File empty".
TEST_F(SimRetrieveTest, CancelBeforeAnyDataSaysTheLinkWasStoppedAndConvertsNothing)
{
    TRecorderSim recorder(TesselZervaNr, 57);
    recorder.FillMemory(5, 6000);
    ServedRecorder served(recorder);
    Connect(recorder, served.Path());
    RetrieveLog log;
    // Cancel at position 0, before the first packet has come.
    log.OnProgress = [](int position) {
        if (position == 0)
            ComForm().Delay().Stop();
    };

    // No byte came, so, unlike a cancel after data, the retrieval fails and converts nothing.
    EXPECT_EQ(Retrieve(log), ModalResultFault);

    const QStringList lines = log.Lines();
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[2], QStringLiteral("Retrieving data..\t\tStopped by user")) << lines.join(u'|').toStdString();
    // QStringList::contains compares whole lines, so these check that no line is exactly
    // "Converting the data" or its fault line.
    EXPECT_FALSE(lines.contains(QStringLiteral("Converting the data")) ||
                 lines.contains(QStringLiteral("Converting the data..\tFault")))
        << lines.join(u'|').toStdString();
    EXPECT_TRUE(converted_.isEmpty());
    EXPECT_EQ(params_.BytesReceived, 0);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].Caption, QStringLiteral("Communication Fault!"));
    // The box names the cancel and a count of zero.
    EXPECT_EQ(Boxes()[0].Text, QStringLiteral("Esc activation\rCommunication is terminated\rNumber of Data Retrieved: 0"));
    EXPECT_TRUE(Read(Base() + QStringLiteral(".MIT")).contains("\r\n\t\tRetrieval of data stopped by user\r\n"));
    EXPECT_EQ(recorder.Rid()[45], 3);
}

// A download that ends before its first byte, whatever ended it, converts
// nothing and leaves the earlier download and its results as they were.
struct TFirstByteFault {
    // Names the way the download ends before its first byte. The function arranges that on the
    // recorder, the served terminal or the log.
    const char *Name;
    // A plain function pointer, so each entry is a lambda that captures nothing.
    void (*Fault)(TRecorderSim &, ServedRecorder &, RetrieveLog &);
};

const TFirstByteFault FirstByteFaults[] = {
    {"NoAnswerToTheReadCommand",
     [](TRecorderSim &recorder, ServedRecorder &, RetrieveLog &) {
         // 1000 silent answers at packet 1, far more than the three that end a download in
         // SimFaultTest, so the download gives up with no byte.
         recorder.InjectPacketFault(TSimFault::NoAnswer, 1, 1000);
     }},
    {"ThePortLost",
     [](TRecorderSim &, ServedRecorder &served, RetrieveLog &log) {
         // The terminal stops serving at the first progress report, position 0. served is captured
         // by reference and lives through the retrieval.
         log.OnProgress = [&served](int position) {
             if (position == 0)
                 served.Stop();
         };
     }},
};

class SimRetrieveFirstByteTest : public SimRetrieveTest, public ::testing::WithParamInterface<TFirstByteFault> {};

TEST_P(SimRetrieveFirstByteTest, AFaultBeforeTheFirstByteConvertsNothingAndLeavesTheEarlierResults)
{
    TRecorderSim recorder(TesselZervaNr, 57);
    recorder.FillMemory(21, 6000);
    ServedRecorder served(recorder);
    Connect(recorder, served.Path());
    // Set after Connect, so only the retrieval runs with the short timeouts.
    test::ShortTimeouts();
    const QString dad = Base() + QStringLiteral(".DAD");
    const QString folder = QFileInfo(dad).path();
    // Earlier files of the same measurement, written before the retrieval, whose contents must
    // stay as they are.
    const QMap<QString, QByteArray> earlier = {{QStringLiteral(".DAD"), "17\r\n"},
                                               {QStringLiteral(".MIT"), "earlier report"},
                                               {QStringLiteral(".DAT"), "earlier results"}};
    for (auto it = earlier.begin(); it != earlier.end(); ++it) {
        QFile file(Base() + it.key());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(it.value());
    }
    RetrieveLog log;
    // The fault is arranged after the earlier files are written and just before Retrieve.
    GetParam().Fault(recorder, served, log);

    EXPECT_EQ(Retrieve(log), ModalResultFault);

    const QStringList lines = log.Lines();
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[2], QStringLiteral("Retrieving data..\t\tFault")) << lines.join(u'|').toStdString();
    EXPECT_EQ(params_.BytesReceived, 0);
    EXPECT_TRUE(converted_.isEmpty());
    EXPECT_TRUE(reports_.isEmpty());
    EXPECT_FALSE(lines.contains(QStringLiteral("Converting the data..\tFault")));
    // Each earlier file must keep its contents. The folder must then hold no "#" numbered copy and
    // no .part file, so nothing was moved aside and the download left nothing behind.
    for (auto it = earlier.begin(); it != earlier.end(); ++it)
        EXPECT_EQ(Read(Base() + it.key()), it.value()) << it.key().toStdString();
    // No numbered copy, no download in progress left.
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("*#*"), QStringLiteral("*.part")}, QDir::Files),
              QStringList());
    const std::vector<RetrieveBox> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Caption, QStringLiteral("Communication Fault!"));
    EXPECT_TRUE(boxes[0].Text.endsWith(QStringLiteral("Number of Data Retrieved: 0"))) << boxes[0].Text.toStdString();
    served.Stop();
    CloseRecorderPort();
}

// Each case is named by its Name. gtest allows only letters, digits and underscores in these
// names, hence the CamelCase.
INSTANTIATE_TEST_SUITE_P(Faults, SimRetrieveFirstByteTest, ::testing::ValuesIn(FirstByteFaults),
                         [](const ::testing::TestParamInfo<TFirstByteFault> &info) {
                             return std::string(info.param.Name);
                         });

// While the download runs it is written under a name of its own; a download
// the program did not live to finish is found at the next retrieval, kept
// aside and named, and never taken for a whole .DAD.
TEST_F(SimRetrieveTest, ADownloadInProgressIsNeverTakenForAWholeOne)
{
    TRecorderSim recorder(TesselZervaNr, 57);
    recorder.FillMemory(23, 6000);
    ServedRecorder served(recorder);
    Connect(recorder, served.Path());
    const QString dad = Base() + QStringLiteral(".DAD");
    const QString part = DownloadInProgressName(dad);
    EXPECT_EQ(part, dad + QStringLiteral(".part"));
    const QString folder = QFileInfo(dad).path() + u'/';
    {
        // What a killed download leaves.
        QFile left(part);
        ASSERT_TRUE(left.open(QIODevice::WriteOnly));
        left.write("5\r\n6\r\n");
    }
    bool partOnlyWhileRunning = false;
    RetrieveLog log;
    // From 3000 bytes on, this checks until it once sees the .part present and no .DAD. One true
    // result is enough; the flag stops later checks.
    log.OnProgress = [&](int position) {
        if (position >= 3000 && !partOnlyWhileRunning)
            partOnlyWhileRunning = QFileInfo::exists(part) && !QFileInfo::exists(dad);
    };

    EXPECT_EQ(Retrieve(log), ModalResultOk);

    // The leftover is kept under "1#" plus its own file name, and the retrieval's third line says
    // so.
    const QString kept = QStringLiteral("1#") + QFileInfo(part).fileName();
    EXPECT_EQ(log.Lines().value(2),
              QStringLiteral("An interrupted download of this measurement was found; it is kept as ") + kept)
        << log.Lines().join(u'|').toStdString();
    // The kept copy holds exactly the two lines the leftover had.
    EXPECT_EQ(Read(folder + kept), QByteArray("5\r\n6\r\n"));
    EXPECT_TRUE(partOnlyWhileRunning);
    // Once the download finishes, the .part is gone and the .DAD holds all the used bytes.
    EXPECT_FALSE(QFileInfo::exists(part));
    EXPECT_EQ(Read(dad), DadText(Kept(recorder, Link().MemoryUsedBytes)));
    EXPECT_EQ(converted_, QStringList{dad});
}

TEST_F(SimRetrieveTest, ALinkCutMidDownloadKeepsThePartAndEndsAtTheFaultEnd)
{
    TRecorderSim recorder(TesselZervaNr, 57);
    recorder.FillMemory(7, 6000);
    ServedRecorder served(recorder);
    Connect(recorder, served.Path());
    test::ShortTimeouts();
    // 1000 silent answers from packet 4 on end the download after three packets came.
    recorder.InjectPacketFault(TSimFault::NoAnswer, 4, 1000);

    // The log is a temporary that lives until the end of this statement, and none of its lines is
    // checked. A cut download still gives ModalResultOk.
    EXPECT_EQ(Retrieve(*std::make_unique<RetrieveLog>()), ModalResultOk);

    const std::int32_t received = params_.BytesReceived;
    ASSERT_GT(received, 0);
    EXPECT_LT(received, Link().MemoryUsedBytes);
    EXPECT_EQ(Read(Base() + QStringLiteral(".DAD")),
              DadText(recorder.Memory(0, static_cast<std::size_t>(received))));
    const QByteArray mit = Read(Base() + QStringLiteral(".MIT"));
    // The .MIT of a cut download holds an error message line.
    EXPECT_TRUE(mit.contains("\r\n\t\tError message    : ")) << mit.toStdString();
    EXPECT_EQ(converted_.size(), 1);
    const std::vector<RetrieveBox> boxes = Boxes();
    // The first box reports partial data converted, the second the count retrieved.
    ASSERT_GE(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].Text, QStringLiteral("Data converted to DAT-file"));
    EXPECT_EQ(boxes[0].Caption, QStringLiteral("Partial Data Retrieved"));
    EXPECT_TRUE(boxes[1].Text.contains(QStringLiteral("Number of Data Retrieved: ")))
        << boxes[1].Text.toStdString();
    EXPECT_EQ(recorder.Rid()[45], 3);
}

// After a fault mid-download the status bar's link panel tells how the port
// is: a line that went quiet leaves the port open and powered, a port that
// went away is closed and nothing shows as powered.
struct TMidDownloadFault {
    // Panel is the last status text beginning "2:" that the retrieval must leave. PortOpen is
    // expected both for the port being open and for the link counting it powered.
    const char *Name;
    TSimFault Fault;
    const char *Panel;
    bool PortOpen;
};

// A quiet line leaves "2:PowOn" with the port open. A lost port leaves "2:" alone, closed and not
// powered.
const TMidDownloadFault MidDownloadFaults[] = {
    {"LineQuiet", TSimFault::NoAnswer, "2:PowOn", true},
    {"PortLost", TSimFault::PortLost, "2:", false},
};

class SimRetrieveMidDownloadTest : public SimRetrieveTest, public ::testing::WithParamInterface<TMidDownloadFault> {};

TEST_P(SimRetrieveMidDownloadTest, AfterAFaultMidDownloadTheLinkPanelShowsThePortAsItIs)
{
    const TMidDownloadFault &c = GetParam();
    TRecorderSim recorder(TesselZervaNr, 57);
    recorder.FillMemory(7, 6000);
    ServedRecorder served(recorder);
    Connect(recorder, served.Path());
    test::ShortTimeouts();
    recorder.InjectPacketFault(c.Fault, 4, 1000);
    RetrieveLog log;

    // The result is not checked; only the state of the port after the fault is.
    Retrieve(log);

    ASSERT_GT(params_.BytesReceived, 0);
    QStringList panel;
    // Only the link panel's texts, those beginning "2:", are kept; the last one shows how the
    // panel stands.
    for (const QString &text : log.Status())
        if (text.startsWith(QStringLiteral("2:")))
            panel.append(text);
    ASSERT_FALSE(panel.isEmpty());
    EXPECT_EQ(panel.back(), QString::fromLatin1(c.Panel)) << log.Status().join(u'|').toStdString();
    EXPECT_EQ(ComForm().RecorderPort().IsOpen(), c.PortOpen);
    EXPECT_EQ(Link().PortPowered, c.PortOpen);
    CloseRecorderPort();
}

INSTANTIATE_TEST_SUITE_P(Faults, SimRetrieveMidDownloadTest, ::testing::ValuesIn(MidDownloadFaults),
                         [](const ::testing::TestParamInfo<TMidDownloadFault> &info) {
                             return std::string(info.param.Name);
                         });

TEST_F(SimRetrieveTest, ATestRetrievalDownloads200BytesAndEndsThere)
{
    TRecorderSim recorder(TesselHulmaNr, 57);
    recorder.FillMemory(9, UsedBytes);
    ServedRecorder served(recorder);
    Connect(recorder, served.Path());
    RetrieveLog log;

    // TestRetrieval downloads 200 bytes only. The log ends after three lines, nothing is converted
    // and register 45 keeps 3.
    EXPECT_EQ(Retrieve(log, true), ModalResultOk);

    EXPECT_EQ(log.Lines(), (QStringList{QStringLiteral("Retrieving recorder ID..\tOK"),
                                        QStringLiteral("Testing ID..\t\tOK"),
                                        QStringLiteral("Retrieving data..\t\tOK")}));
    EXPECT_EQ(params_.BytesReceived, 200);
    EXPECT_EQ(Read(Base() + QStringLiteral(".DAD")), DadText(recorder.Memory(0, 200)));
    EXPECT_TRUE(converted_.isEmpty());
    EXPECT_EQ(recorder.Rid()[45], 3);
}

TEST_F(SimRetrieveTest, AnEarlierDownloadOfTheSequenceIsKeptUnderItsNumber)
{
    TRecorderSim recorder(TesselIrvaNr, 57);
    recorder.FillMemory(11, UsedBytes);
    ServedRecorder served(recorder);
    Connect(recorder, served.Path());
    // One log serves all three retrievals; its lines are not checked here.
    RetrieveLog log;
    ASSERT_EQ(Retrieve(log), ModalResultOk);
    const QString dad = Base() + QStringLiteral(".DAD");
    const QString mit = Base() + QStringLiteral(".MIT");
    const QByteArray first = Read(dad);
    const QByteArray firstMit = Read(mit);
    const QString folder = QFileInfo(dad).path() + u'/';

    // The second retrieval moves the first .DAD and .MIT aside under "1#". The new .DAD has the
    // same text, since the recorder's memory did not change.
    ASSERT_EQ(Retrieve(log), ModalResultOk);
    EXPECT_EQ(Read(folder + QStringLiteral("1#") + QFileInfo(dad).fileName()), first);
    EXPECT_EQ(Read(folder + QStringLiteral("1#") + QFileInfo(mit).fileName()), firstMit);
    EXPECT_EQ(Read(dad), first);

    // The third takes number 2, so the numbers count up from 1 with each earlier download.
    ASSERT_EQ(Retrieve(log), ModalResultOk);
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("2#") + QFileInfo(dad).fileName()));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("2#") + QFileInfo(mit).fileName()));
}

// The .CIT belongs to the result files: a conversion that could not put
// them in place leaves the older ones with their report.
TEST_F(SimRetrieveTest, AConversionThatFailsIsShownAsAFaultAndKeepsTheOlderReport)
{
    TRecorderSim recorder(TesselZervaNr, 57);
    recorder.FillMemory(15, UsedBytes);
    ServedRecorder served(recorder);
    Connect(recorder, served.Path());
    // The conversion writes its .DAT, then fails, so no .CIT is written.
    convertAnswer_ = false;
    const QString cit = Base() + QStringLiteral(".CIT");
    {
        QFile older(cit);
        ASSERT_TRUE(older.open(QIODevice::WriteOnly));
        older.write("older report");
    }
    RetrieveLog log;

    EXPECT_EQ(Retrieve(log), ModalResultOk);

    const QStringList lines = log.Lines();
    const qsizetype at = lines.indexOf(QStringLiteral("Converting the data..\tFault"));
    ASSERT_GE(at, 0) << lines.join(u'|').toStdString();
    // After the conversion's fault exactly three lines follow: the retrieved note, the conversion
    // error and the state written back.
    ASSERT_EQ(lines.size(), at + 4) << lines.join(u'|').toStdString();
    EXPECT_EQ(lines[at + 1], QStringLiteral("Data Retrieved OK."));
    EXPECT_EQ(lines[at + 2], QStringLiteral("But an error occured in the data-conversion!"));
    EXPECT_EQ(lines[at + 3], QStringLiteral("Updating settings to recorder  \tOK"));
    EXPECT_TRUE(reports_.isEmpty());
    // The older .CIT stays, since the failed conversion wrote none.
    EXPECT_EQ(Read(cit), QByteArray("older report"));
    EXPECT_FALSE(ConnectState().ResultsConverted);
}

TEST_F(SimRetrieveTest, WithoutAConversionInstalledTheConversionIsAFaultNeverASuccess)
{
    TRecorderSim recorder(TesselZervaNr, 57);
    recorder.FillMemory(17, UsedBytes);
    ServedRecorder served(recorder);
    Connect(recorder, served.Path());
    // Removed after Connect, so the connection runs with the conversion installed and only the
    // retrieval lacks it.
    SetConversionServices(nullptr);
    RetrieveLog log;

    EXPECT_EQ(Retrieve(log), ModalResultOk);

    EXPECT_TRUE(log.Lines().contains(QStringLiteral("Converting the data..\tFault")));
    EXPECT_TRUE(log.Lines().filter(QStringLiteral("Making the CIT file")).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(Base() + QStringLiteral(".DAT")));
    EXPECT_FALSE(QFileInfo::exists(Base() + QStringLiteral(".CIT")));
}

TEST_F(SimRetrieveTest, AnErrorInTheDownloadIsAFaultThatKeepsAndConvertsWhatCame)
{
    TRecorderSim recorder(TesselZervaNr, 57);
    recorder.FillMemory(19, 6000);
    ServedRecorder served(recorder);
    Connect(recorder, served.Path());
    RetrieveLog log;
    // A throw from the progress callback ends the download as an error, and its text becomes the
    // line after the fault line.
    log.OnProgress = [](int position) {
        if (position >= 2000)
            throw std::runtime_error("disk went away");
    };

    // Still ModalResultOk: what came is kept and converted, as after a cut link.
    EXPECT_EQ(Retrieve(log), ModalResultOk);

    const QStringList lines = log.Lines();
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines[2], QStringLiteral("Retrieving data..\t\tFault")) << lines.join(u'|').toStdString();
    EXPECT_EQ(lines[3], QStringLiteral("disk went away"));
    EXPECT_EQ(lines[4], QStringLiteral("Making the MIT file..\tOK"));
    const std::int32_t received = params_.BytesReceived;
    EXPECT_GE(received, 2000);
    EXPECT_LT(received, Link().MemoryUsedBytes);
    EXPECT_EQ(Read(Base() + QStringLiteral(".DAD")), DadText(Kept(recorder, received)));
    EXPECT_EQ(converted_.size(), 1);
    const std::vector<RetrieveBox> boxes = Boxes();
    ASSERT_GE(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].Caption, QStringLiteral("Partial Data Retrieved"));
    EXPECT_TRUE(boxes[1].Text.contains(QStringLiteral("Number of Data Retrieved: ")));
    EXPECT_FALSE(lines.contains(QStringLiteral("Updating settings to recorder  \tOK")));
    EXPECT_EQ(recorder.Rid()[45], 3);
}

// A partial retrieval counts the measurements of the bytes that came by the
// type's bytes a measurement; in this edition the -T sarvo's count is not
// doubled (the edition sets its bytes a measurement to 1.5 instead).
TEST_F(SimRetrieveTest, APartialRetrievalCountsTheMeasurementsOfTheBytesThatCame)
{
    // Zerva and the -T sarvo; IsTVariant must be true only for the sarvo.
    for (const TLoggerType type : {TesselZervaNr, TesselSarvoNr}) {
        SCOPED_TRACE(TypeNumber(type));
        ResetConnectState();
        TRecorderSim recorder(type, 57);
        recorder.FillMemory(19, 6000);
        ServedRecorder served(recorder);
        Connect(recorder, served.Path());
        ASSERT_EQ(Core().CurrentLogger.IsTVariant(), type == TesselSarvoNr);
        RetrieveLog log;
        log.OnProgress = [](int position) {
            if (position >= 2000)
                throw std::runtime_error("disk went away");
        };

        EXPECT_EQ(Retrieve(log), ModalResultOk);

        const std::int32_t received = params_.BytesReceived;
        ASSERT_GE(received, 2000);
        const std::vector<RetrieveBox> boxes = Boxes();
        ASSERT_GE(boxes.size(), 2u);
        // Example: 2048 bytes at 1.5 bytes a measurement give 1365.33, truncated to 1365.
        const auto count = static_cast<int>(std::trunc(received / BytesPerMeasurement[type]));
        // The second box must end with that count.
        EXPECT_TRUE(boxes[1].Text.endsWith(QStringLiteral("Number of Data Retrieved: ") + QString::number(count)))
            << boxes[1].Text.toStdString() << " after " << received << " bytes";
        served.Stop();
        CloseRecorderPort();
    }
}

// Earlier files of the measurement that a retrieval must leave as they are
// when it cannot put new ones in their place.
QMap<QString, QByteArray> PutEarlierFiles(const QString &base)
{
    // Writes the four files with fixed contents and returns them for comparison after the
    // retrieval. A file that cannot be opened is skipped without notice.
    const QMap<QString, QByteArray> earlier = {{QStringLiteral(".DAD"), "17\r\n"},
                                               {QStringLiteral(".MIT"), "earlier report"},
                                               {QStringLiteral(".DAT"), "earlier results"},
                                               {QStringLiteral(".CIT"), "earlier conversion report"}};
    for (auto it = earlier.begin(); it != earlier.end(); ++it) {
        QFile file(base + it.key());
        if (file.open(QIODevice::WriteOnly))
            file.write(it.value());
    }
    return earlier;
}

// Files named "1#" + name to "100#" + name beside path, so that no number is
// left to keep an earlier file under.
void TakeEveryNumber(const QString &path)
{
    const QFileInfo info(path);
    // Each file holds "older", which the later checks accept as this helper's own file.
    for (int k = 1; k <= 100; ++k) {
        QFile taken(info.path() + u'/' + QString::number(k) + u'#' + info.fileName());
        if (taken.open(QIODevice::WriteOnly))
            taken.write("older");
    }
}

// Every way a retrieval can end without its download under the .DAD's name
// is told once, in a box that names the file and the reason, and the
// retrieval fails: nothing is converted, nothing is written to the recorder,
// and a download is said to be kept only under a name where it is.
TEST_F(SimRetrieveTest, EachWayARetrievalEndsWithoutItsDownloadInPlaceIsToldOnceAndFails)
{
    // What the test knows when it arranges a case and when it checks it.
    struct Paths {
        // Dad and Part are full paths. Part is DownloadInProgressName(Dad).
        QString Dad;
        QString Part;
        QString Folder; // with a trailing slash
        QString Name;   // the .DAD's file name
    };
    // One way a retrieval can end without its download in place. Each case says how to arrange it,
    // what the box says and where the download is kept.
    struct Case {
        const char *Name;
        // Files before the retrieval, and what happens while it runs.
        std::function<void(const Paths &, RetrieveLog &)> Arrange;
        // When set, a write fault that is active only while the retrieval runs.
        std::optional<TWriteFault> Fault;
        // The box's text, from the bytes the recorder holds and those received.
        std::function<QString(const Paths &, std::int32_t used, std::int32_t received)> Box;
        // Where the download is kept afterwards, whole or as far as the
        // disk took it.
        enum { Nowhere, Numbered, UnderItsOwnName } KeptAs;
        // True when the kept file holds the whole download. Otherwise only a non-empty start of it
        // is expected.
        bool Whole;
        // The earlier download and its results are as they were.
        bool EarlierStays;
    };
    // The flag lives in a shared_ptr because the lambda is copied into a std::function and cannot
    // change its own captures. act runs only at the first report at or after from.
    const auto once = [](RetrieveLog &log, int from, std::function<void()> act) {
        auto done = std::make_shared<bool>(false);
        log.OnProgress = [done, from, act](int position) {
            if (position >= from && !*done) {
                *done = true;
                act();
            }
        };
    };
    // Box text when the .part has gone before it could be renamed. It names the .part and the
    // .DAD's name, and gives received of used bytes.
    const auto lost = [](const Paths &p, std::int32_t used, std::int32_t received) {
        return QStringLiteral("Cannot rename file \"%1\" to %2: No such file or directory\rWhat was written, %3 of %4 "
                              "bytes, is lost: %2.part is not on disk.\rNo result file was replaced.")
            .arg(p.Part, p.Name)
            .arg(received)
            .arg(used);
    };
    // Box text when the download is kept under another name: the error first, then received of
    // used bytes and the name it is kept as.
    const auto keptText = [](const QString &error, const QString &keptAs, std::int32_t used, std::int32_t received) {
        return error + QStringLiteral("\rWhat was written, %1 of %2 bytes, is kept as %3.\rNo result file was replaced.")
                           .arg(received)
                           .arg(used)
                           .arg(keptAs);
    };
    // Two cases fail before the download, when every number is taken. The others strike after it
    // starts: the folder or the .part is removed, numbers are taken while it runs, a sync or close
    // fails, or the disk fills. When the disk fills and every "#" name of the part is taken, the
    // part stays under its own name.
    const Case cases[] = {
        {"every number for the earlier download taken",
         [](const Paths &p, RetrieveLog &) { TakeEveryNumber(p.Dad); }, std::nullopt,
         [](const Paths &p, std::int32_t, std::int32_t) {
             return QStringLiteral("Cannot keep the earlier download \"%1\": the numbers 1# to 100# of %2 and %3 are "
                                   "all taken\rNothing was downloaded.")
                 .arg(p.Dad, p.Name, QFileInfo(p.Dad).completeBaseName() + QStringLiteral(".MIT"));
         },
         Case::Nowhere, false, true},
        {"every number for an interrupted download taken",
         [](const Paths &p, RetrieveLog &) {
             TakeEveryNumber(p.Part);
             QFile part(p.Part);
             if (part.open(QIODevice::WriteOnly))
                 part.write("5\r\n");
         },
         std::nullopt,
         [](const Paths &p, std::int32_t, std::int32_t) {
             return QStringLiteral("Cannot keep the interrupted download \"%1\": the numbers 1# to 100# of %2.part "
                                   "are all taken\rNothing was downloaded.")
                 .arg(p.Part, p.Name);
         },
         Case::Nowhere, false, true},
        {"the data folder gone before the download",
         [&](const Paths &p, RetrieveLog &log) { once(log, 0, [p] { QDir(p.Folder).removeRecursively(); }); },
         std::nullopt,
         [](const Paths &p, std::int32_t, std::int32_t) {
             return QStringLiteral("Cannot create file \"%1\": No such file or directory\rNo byte of the download was "
                                   "written.\rNo result file was replaced.")
                 .arg(p.Part);
         },
         Case::Nowhere, false, false},
        {"the data folder deleted during the download",
         [&](const Paths &p, RetrieveLog &log) { once(log, 2000, [p] { QDir(p.Folder).removeRecursively(); }); },
         std::nullopt, lost, Case::Nowhere, false, false},
        {"the download deleted while it ran: the earlier one comes back",
         [&](const Paths &p, RetrieveLog &log) { once(log, 2000, [p] { QFile::remove(p.Part); }); }, std::nullopt,
         lost, Case::Nowhere, false, true},
        {"every number for the earlier download taken while the download ran",
         [&](const Paths &p, RetrieveLog &log) { once(log, 2000, [p] { TakeEveryNumber(p.Dad); }); }, std::nullopt,
         [&](const Paths &p, std::int32_t used, std::int32_t received) {
             return keptText(QStringLiteral("Cannot keep the earlier download \"%1\": the numbers 1# to 100# of %2 "
                                            "and %3 are all taken")
                                 .arg(p.Dad, p.Name, QFileInfo(p.Dad).completeBaseName() + QStringLiteral(".MIT")),
                             QStringLiteral("1#") + p.Name + QStringLiteral(".part"), used, received);
         },
         Case::Numbered, true, true},
        {"a sync to disk that fails",
         [](const Paths &, RetrieveLog &) {}, TWriteFault{QStringLiteral(".DAD.part"), 1, 0, EIO, TFaultStep::Sync},
         [&](const Paths &p, std::int32_t used, std::int32_t received) {
             return keptText(QStringLiteral("Cannot write file \"%1\": Input/output error").arg(p.Part),
                             QStringLiteral("1#") + p.Name + QStringLiteral(".part"), used, received);
         },
         Case::Numbered, true, true},
        {"a close that fails",
         [](const Paths &, RetrieveLog &) {}, TWriteFault{QStringLiteral(".DAD.part"), 1, 0, EIO, TFaultStep::Close},
         [&](const Paths &p, std::int32_t used, std::int32_t received) {
             return keptText(QStringLiteral("Cannot close file \"%1\": Input/output error").arg(p.Part),
                             QStringLiteral("1#") + p.Name + QStringLiteral(".part"), used, received);
         },
         Case::Numbered, true, true},
        {"a full disk with every number for the kept part taken",
         [](const Paths &p, RetrieveLog &) { TakeEveryNumber(p.Part); },
         TWriteFault{QStringLiteral(".DAD.part"), 1, 20480},
         [&](const Paths &p, std::int32_t used, std::int32_t received) {
             // The three-field fault gives the system's "No space left on device" text.
             return keptText(QStringLiteral("Cannot write file \"%1\": No space left on device").arg(p.Part),
                             p.Name + QStringLiteral(".part"), used, received);
         },
         Case::UnderItsOwnName, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // The data folder is emptied and made again, so no file from the previous case mixes in.
        QDir(dir_.path()).removeRecursively();
        QDir().mkpath(dir_.path());
        converted_.clear();
        reports_.clear();
        TRecorderSim recorder(TesselZervaNr, 57);
        recorder.FillMemory(31, 6000);
        ServedRecorder served(recorder);
        Connect(recorder, served.Path());
        const std::int32_t used = Link().MemoryUsedBytes;
        Paths paths;
        paths.Dad = Base() + QStringLiteral(".DAD");
        paths.Part = DownloadInProgressName(paths.Dad);
        paths.Folder = QFileInfo(paths.Dad).path() + u'/';
        paths.Name = QFileInfo(paths.Dad).fileName();
        // Written before Arrange, so the cases that remove the folder remove these too, and those
        // cases set EarlierStays false.
        const QMap<QString, QByteArray> earlier = PutEarlierFiles(Base());
        RetrieveLog log;
        c.Arrange(paths, log);
        int result = 0;
        {
            // The fault is built inside this block and ends with it, before any check reads a
            // file.
            std::optional<ScopedWriteFault> fault;
            if (c.Fault)
                fault.emplace(*c.Fault);
            result = Retrieve(log);
        }

        EXPECT_EQ(result, ModalResultFault) << log.Lines().join(u'|').toStdString();
        const std::int32_t received = params_.BytesReceived;
        const std::vector<RetrieveBox> boxes = Boxes();
        // Exactly one box, whatever the case.
        ASSERT_EQ(boxes.size(), 1u) << log.Lines().join(u'|').toStdString();
        EXPECT_EQ(boxes[0].Caption, QStringLiteral("File handle error"));
        EXPECT_EQ(boxes[0].Text, c.Box(paths, used, received));
        EXPECT_TRUE(converted_.isEmpty());
        EXPECT_TRUE(reports_.isEmpty());
        EXPECT_FALSE(ConnectState().ResultsConverted);
        EXPECT_EQ(recorder.Rid()[45], 3);
        if (c.EarlierStays) {
            for (auto it = earlier.begin(); it != earlier.end(); ++it)
                EXPECT_EQ(Read(Base() + it.key()), it.value()) << it.key().toStdString();
        }
        // Only a download that is there is said to be kept.
        const QByteArray whole = DadText(Kept(recorder, used));
        // A case that keeps nothing may leave only what it put there itself: "older" from
        // TakeEveryNumber or "5\r\n" from the interrupted download.
        if (c.KeptAs == Case::Nowhere) {
            // Files the case put there may stay, as they were.
            for (const QString &path : {paths.Part, paths.Folder + QStringLiteral("1#") + paths.Name + QStringLiteral(".part")})
                EXPECT_TRUE(!QFileInfo::exists(path) || Read(path) == "older" || Read(path) == "5\r\n")
                    << path.toStdString();
        } else {
            // A numbered keep is at "1#" plus the name plus ".part"; otherwise the .part stays
            // under its own name.
            const QString kept = paths.Folder + (c.KeptAs == Case::Numbered ? QStringLiteral("1#") : QString()) +
                                 paths.Name + QStringLiteral(".part");
            const QByteArray onDisk = Read(kept);
            // The kept file has one line per received byte, whether it is whole or cut short.
            EXPECT_EQ(onDisk.count('\n'), received);
            if (c.Whole)
                EXPECT_EQ(onDisk, whole);
            else
                EXPECT_TRUE(!onDisk.isEmpty() && whole.startsWith(onDisk));
        }
        served.Stop();
        CloseRecorderPort();
    }
}

// An error that escapes the retrieval is shown, whatever it is, and the
// retrieval fails; a cancelled wait for a held folder is told as the
// user's choice, not as an error.
TEST_F(SimRetrieveTest, AnErrorThatEscapesTheRetrievalIsShownAndTheRetrievalFails)
{
    struct Case {
        const char *Name;
        std::function<void()> Throw;
        QString Text;
        QString Caption;
        int Icon;
    };
    // A standard or program error shows its text under "Unhandled error occured" with an error
    // icon. A cancelled wait shows its text under "Wait cancelled" as a warning. A thrown int gets
    // a fixed text.
    const Case cases[] = {
        {"standard error", [] { throw std::runtime_error("conversion went away"); },
         QStringLiteral("conversion went away"), QStringLiteral("Unhandled error occured"), MB_ICONERROR},
        {"program error", [] { throw EKelvaraError(QStringLiteral("The .DAT could not be written.")); },
         QStringLiteral("The .DAT could not be written."), QStringLiteral("Unhandled error occured"), MB_ICONERROR},
        {"cancelled wait", [] { throw EWaitCancelled(QStringLiteral("The group's .DAT was not copied.")); },
         QStringLiteral("The group's .DAT was not copied."), QStringLiteral("Wait cancelled"), MB_ICONWARNING},
        {"unknown kind", [] { throw 45; }, QStringLiteral("The operation was stopped by an error of unknown kind."),
         QStringLiteral("Unhandled error occured"), MB_ICONERROR},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TRecorderSim recorder(TesselZervaNr, 57);
        recorder.FillMemory(33, UsedBytes);
        ServedRecorder served(recorder);
        Connect(recorder, served.Path());
        // The conversion throws before it writes any file.
        convertThrows_ = c.Throw;
        RetrieveLog log;
        // Counted after Connect, so only the box the retrieval adds is compared.
        const std::size_t before = Boxes().size();

        EXPECT_EQ(Retrieve(log), ModalResultFault);

        EXPECT_EQ(log.Lines().back(), c.Text);
        const std::vector<RetrieveBox> boxes = Boxes();
        ASSERT_EQ(boxes.size(), before + 1);
        EXPECT_EQ(boxes.back().Caption, c.Caption);
        EXPECT_EQ(boxes.back().Text, c.Text);
        // Only the icon bits of the flags are compared.
        EXPECT_EQ(boxes.back().Flags & MB_ICONMASK, c.Icon);
        convertThrows_ = nullptr;
        served.Stop();
        CloseRecorderPort();
    }
}

// A full disk is no line fault: the box names the file and the system's
// reason, what reached the disk is kept aside under a name that says it is
// incomplete and counted as it is there, nothing is converted, and the
// earlier download and its results stay.
TEST_F(SimRetrieveTest, ADiskThatRefusesTheDownloadIsAWriteErrorThatConvertsNothing)
{
    // Used is the bytes the recorder holds. Fault aims at the .part: which write fails and how
    // many bytes of that write the disk takes.
    struct Case {
        const char *Name;
        std::size_t Used;     // bytes the recorder holds
        TWriteFault Fault;
    };
    const Case cases[] = {
        // One write at the end, cut in the middle of a value.
        {"cut short at the end", 6000, {QStringLiteral(".DAD.part"), 1, 20480}},
        {"refused at the end", 6000, {QStringLiteral(".DAD.part"), 1, 0}},
        // The first block goes out while packets still come: the recorder is told to stop.
        {"cut short mid-download", 20000, {QStringLiteral(".DAD.part"), 1, 30001}},
        {"refused after a block went out", 20000, {QStringLiteral(".DAD.part"), 2, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        QDir(dir_.path()).removeRecursively();
        QDir().mkpath(dir_.path());
        converted_.clear();
        reports_.clear();
        TRecorderSim recorder(TesselZervaNr, 57);
        recorder.FillMemory(25, c.Used);
        ServedRecorder served(recorder);
        Connect(recorder, served.Path());
        const std::int32_t used = Link().MemoryUsedBytes;
        const QMap<QString, QByteArray> earlier = PutEarlierFiles(Base());
        const QString part = DownloadInProgressName(Base() + QStringLiteral(".DAD"));
        const QByteArray whole = DadText(Kept(recorder, used));
        // A 20000-byte memory gives more than 70 KiB of text, so the first block is written while
        // packets still come.
        if (c.Used > 6000) {
            ASSERT_GT(whole.size(), 70 * 1024) << "the first block must go out before the last packet";
        }
        RetrieveLog log;
        int result = 0;
        {
            ScopedWriteFault fault(c.Fault);
            result = Retrieve(log);
        }

        EXPECT_EQ(result, ModalResultFault);
        // The file named is the .part, with the system's text for a full disk.
        const QString error = QStringLiteral("Cannot write file \"") + part + QStringLiteral("\": No space left on device");
        EXPECT_EQ(log.Lines().mid(2), (QStringList{QStringLiteral("Retrieving data..\t\tFault"), error}))
            << log.Lines().join(u'|').toStdString();
        // The file keeps the whole lines the disk took, and is counted so.
        const QString kept = QFileInfo(part).path() + QStringLiteral("/1#") + QFileInfo(part).fileName();
        const QByteArray onDisk = Read(kept);
        EXPECT_TRUE(whole.startsWith(onDisk));
        // When the first write fails, the kept file holds whole lines only: BytesKept 20480 keeps
        // up to the last '\n' before byte 20480, and BytesKept 0 keeps nothing. When the second
        // write fails, at least the 64 KiB of the first block is on disk.
        if (c.Fault.FailingWrite == 1)
            EXPECT_EQ(onDisk, c.Fault.BytesKept > 0 ? whole.left(whole.lastIndexOf('\n', c.Fault.BytesKept - 1) + 1)
                                                    : QByteArray());
        else
            EXPECT_GE(onDisk.size(), 64 * 1024);
        const auto written = static_cast<std::int32_t>(onDisk.count('\n'));
        // BytesReceived counts what is on disk, one byte per line, not what came from the
        // recorder.
        EXPECT_EQ(params_.BytesReceived, written);
        const QString keptText = written > 0 ? QStringLiteral("What was written, %1 of %2 bytes, is kept as %3.")
                                                   .arg(written)
                                                   .arg(used)
                                                   .arg(QFileInfo(kept).fileName())
                                             : QStringLiteral("No byte of the download was written.");
        const std::vector<RetrieveBox> boxes = Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].Caption, QStringLiteral("File handle error"));
        EXPECT_EQ(boxes[0].Text, error + u'\r' + keptText + QStringLiteral("\rNo result file was replaced."));
        // Nothing kept means no kept file, and the .part is never left under its own name.
        EXPECT_EQ(QFileInfo::exists(kept), written > 0);
        EXPECT_FALSE(QFileInfo::exists(part));
        EXPECT_TRUE(converted_.isEmpty());
        EXPECT_TRUE(reports_.isEmpty());
        for (auto it = earlier.begin(); it != earlier.end(); ++it)
            EXPECT_EQ(Read(Base() + it.key()), it.value()) << it.key().toStdString();
        EXPECT_FALSE(ConnectState().ResultsConverted);
        EXPECT_EQ(recorder.Rid()[45], 3);
        served.Stop();
        CloseRecorderPort();
    }
}

// The reports of a retrieval that cannot be written are named with the
// system's reason, once each, and the older file stays; the retrieval goes on.
// (The .CIT is the conversion's, put in place with its results:
// shell/retrieval/sim_retrieve_convert_test.cpp.)
TEST_F(SimRetrieveTest, AReportOfTheRetrievalThatCannotBeWrittenIsNamedWithItsReason)
{
    struct Case {
        const char *Extension;
        QStringList FaultLines;
    };
    // Only the .MIT is faulted here; both of its steps are expected to fail.
    const Case cases[] = {
        {".MIT", {QStringLiteral("Making the 1. MIT file..\tFault"), QStringLiteral("Making the MIT file..\tFault")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Extension);
        QDir(dir_.path()).removeRecursively();
        QDir().mkpath(dir_.path());
        converted_.clear();
        TRecorderSim recorder(TesselZervaNr, 57);
        recorder.FillMemory(27, UsedBytes);
        ServedRecorder served(recorder);
        Connect(recorder, served.Path());
        const QString file = Base() + QString::fromLatin1(c.Extension);
        {
            QFile older(file);
            ASSERT_TRUE(older.open(QIODevice::WriteOnly));
            older.write("older");
        }
        RetrieveLog log;
        int result = 0;
        {
            // The fault is built from the extension alone and ends with the block.
            ScopedWriteFault fault({QString::fromLatin1(c.Extension)});
            result = Retrieve(log);
        }

        // A report that cannot be written does not fail the retrieval: the conversion and the
        // state write still take place.
        EXPECT_EQ(result, ModalResultOk);
        for (const QString &line : c.FaultLines)
            EXPECT_TRUE(log.Lines().contains(line)) << log.Lines().join(u'|').toStdString();
        EXPECT_TRUE(log.Lines().contains(QStringLiteral("Converting the data..\tOK")));
        EXPECT_TRUE(log.Lines().contains(QStringLiteral("Updating settings to recorder  \tOK")));
        const std::vector<RetrieveBox> boxes = Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].Caption, QStringLiteral("File handle error"));
        EXPECT_EQ(boxes[0].Text,
                  QStringLiteral("Cannot write file \"") + file + QStringLiteral("\": No space left on device"));
        // The older .MIT is left as it was.
        EXPECT_EQ(Read(file), QByteArray("older"));
        served.Stop();
        CloseRecorderPort();
    }
}

// A recorder with nothing stored gives a complete download of no byte:
// nothing to convert, and the earlier download and its results stay.
TEST_F(SimRetrieveTest, ACompleteDownloadOfNothingConvertsNothing)
{
    TRecorderSim recorder(TesselZervaNr, 57);
    recorder.FillMemory(29, UsedBytes);
    ServedRecorder served(recorder);
    Connect(recorder, served.Path());
    // Set after Connect, so the retrieval asks for no byte although the recorder holds 1500.
    Link().MemoryUsedBytes = 0;
    const QMap<QString, QByteArray> earlier = PutEarlierFiles(Base());
    RetrieveLog log;

    // A complete download of zero bytes is a fault, even though the data line reads OK.
    EXPECT_EQ(Retrieve(log), ModalResultFault);

    const QStringList lines = log.Lines();
    EXPECT_EQ(lines.value(2), QStringLiteral("Retrieving data..\t\tOK")) << lines.join(u'|').toStdString();
    EXPECT_TRUE(lines.filter(QStringLiteral("Converting the data")).isEmpty()) << lines.join(u'|').toStdString();
    EXPECT_TRUE(converted_.isEmpty());
    EXPECT_TRUE(reports_.isEmpty());
    EXPECT_EQ(params_.BytesReceived, 0);
    for (auto it = earlier.begin(); it != earlier.end(); ++it)
        EXPECT_EQ(Read(Base() + it.key()), it.value()) << it.key().toStdString();
    // No numbered copy and no .part: the earlier files were not moved aside.
    EXPECT_EQ(QDir(dir_.path()).entryList({QStringLiteral("*#*"), QStringLiteral("*.part")}, QDir::Files),
              QStringList());
}

// The retrieval's window, which acts as a wait's line comes (on the
// retrieval's thread, as the line is added).
class WaitingLog : public RetrieveLog {
public:
    // Records the line first, then runs OnWait when a "Placing " line arrives, so the test acts
    // while the wait is running.
    void AddLine(const QString &text) override
    {
        RetrieveLog::AddLine(text);
        if (text.startsWith(QStringLiteral("Placing ")) && OnWait)
            OnWait();
    }
    std::function<void()> OnWait;
};

// A copy the retrieval makes into a folder another copy of the program
// holds waits in the retrieval's window: its line names the file it waits
// to place and ends as the wait ended, cancelled, given up, or the copy
// placed or not.
TEST_F(SimRetrieveTest, AWaitForAHeldFolderShowsALineNamingItsFileThatEndsAsTheWaitEnded)
{
    enum class TEnd { Cancelled, Deadline, Released, ReleasedThenRefused };
    struct Case {
        const char *Name;
        TEnd End;
        const char *Line;
        bool Copied;
    };
    const Case cases[] = {
        {"cancelled", TEnd::Cancelled,
         "Placing R.DAT: Another copy of the program holds the folder \"@\". The program waits for it to let the "
         "folder go, for 60 s at most; Cancel data retrieval stops waiting and replaces nothing.\tCancelled",
         false},
        {"given up", TEnd::Deadline,
         "Placing R.DAT: Another copy of the program holds the folder \"@\". The program waits for it to let the "
         "folder go, for 1 s at most; Cancel data retrieval stops waiting and replaces nothing.\tGiven up",
         false},
        {"placed", TEnd::Released,
         "Placing R.DAT: Another copy of the program holds the folder \"@\". The program waits for it to let the "
         "folder go, for 60 s at most; Cancel data retrieval stops waiting and replaces nothing.\tPlaced",
         true},
        {"not placed", TEnd::ReleasedThenRefused,
         "Placing R.DAT: Another copy of the program holds the folder \"@\". The program waits for it to let the "
         "folder go, for 60 s at most; Cancel data retrieval stops waiting and replaces nothing.\tNot placed",
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        ResetConnectState();
        TRecorderSim recorder(TesselZervaNr, 57);
        recorder.FillMemory(31, UsedBytes);
        ServedRecorder served(recorder);
        Connect(recorder, served.Path());
        // A folder of its own under the data folder, emptied and made again for each case.
        const QString held = dir_.path() + QStringLiteral("/held");
        QDir(held).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(held));
        std::optional<test::THeldFolder> other;
        other.emplace(held);
        // The folder must be held before the retrieval starts, or no wait would occur.
        ASSERT_TRUE(other->Held());
        // The wait's limit is 1 s for the given-up case and 60 s otherwise, the seconds the
        // expected line names.
        const test::TFolderWaitDeadline deadline(c.End == TEnd::Deadline ? std::chrono::milliseconds(1000)
                                                                         : std::chrono::milliseconds(60000));
        std::optional<ScopedWriteFault> full;
        // In the last case the copy into the held folder fails with ENOSPC once the folder is
        // released.
        if (c.End == TEnd::ReleasedThenRefused)
            full.emplace(TWriteFault{QStringLiteral("/held/R.DAT"), 1, 0, ENOSPC});
        // Once the .DAT is written, it is copied into the held folder, which starts the wait.
        afterDat_ = [&held](const QString &dat) {
            CopyFilesForceDir({{dat, held + QStringLiteral("/R.DAT")}}, nullptr);
        };
        WaitingLog log;
        // Cancelled presses Cancel through the delay, and given up lets the limit pass. The other
        // two release the folder.
        log.OnWait = [&c, &other] {
            if (c.End == TEnd::Cancelled)
                ComForm().Delay().Stop();
            else if (c.End != TEnd::Deadline)
                other->End();
        };

        EXPECT_EQ(Retrieve(log), ModalResultOk);
        // Reset at once, because the lambda refers to this iteration's held.
        afterDat_ = nullptr;

        const QStringList lines = log.Lines();
        // The '@' in the expected line is replaced by the held folder's path in native separators.
        const QString line = QString::fromLatin1(c.Line).replace(u'@', QDir::toNativeSeparators(held));
        EXPECT_EQ(lines.filter(QStringLiteral("Placing ")), QStringList{line}) << lines.join(u'|').toStdString();
        // The retrieval's own steps went on after the wait, however it ended.
        EXPECT_TRUE(lines.contains(QStringLiteral("Converting the data..\tOK"))) << lines.join(u'|').toStdString();
        EXPECT_TRUE(lines.contains(QStringLiteral("Updating settings to recorder  \tOK")))
            << lines.join(u'|').toStdString();
        // R.DAT is there only when the folder was released and the copy succeeded.
        EXPECT_EQ(QFileInfo::exists(held + QStringLiteral("/R.DAT")), c.Copied);
    }
}

} // namespace
} // namespace pelagon
