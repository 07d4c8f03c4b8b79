// A recorder retrieved from the software recorder and reconverted twice with
// the program's own conversion: each reconversion leaves its numbered copy,
// and reads the download again from the measurement's start.
#include "core/model/current_logger.h"
#include "core/services/event_log.h"
#include "conversion/state/conversion_state.h"
#include "core/model/model_table.h"
#include "core/services/conversion_services.h"
#include "core/services/gui_posting.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "core/util/kelvara_utils.h"
#include "link/connect/connect_sequence.h"
#include "link/device/link_object.h"
#include "link/retrieve/retrieve_job.h"
#include "platform/write_fault.h"
#include "recorder-sim/memory_generator.h"
#include "recorder-sim/recorder_sim.h"
#include "sequences/sequence_services.h"
#include "shell/conversion_services.h"
#include "shell/main_frame_state.h"
#include "shell/reconversion/reconvert_data.h"
#include "shell/shell_state.h"
#include "shell_test_support.h"
#include "sim_link_fixture.h"
#include "shell/reconversion/previous_items.h"
#include "shell/reconversion/select_previous_dat.h"
#include "support/folder_digest.h"
#include "support/recorder_setup.h"
#include "support/served_recorder.h"
#include "support/recorded_log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include <atomic>
#include <mutex>

namespace pelagon::test {
namespace {

using Log = testing::TRecordedLog;

// The data rows of a result file: every line but the "#" header lines.
QList<QByteArray> DataRows(const QByteArray &bytes)
{
    QList<QByteArray> rows;
    for (const QByteArray &line : bytes.split('\n'))
        if (!line.trimmed().isEmpty() && !line.startsWith('#'))
            rows.append(line);
    return rows;
}

// The real steps, with what would open a window recorded.
class ShownSteps : public TReconversionSteps {
public:
    void ShowTextFile(const QString &fileName, bool) override { shown.append(QFileInfo(fileName).fileName()); }
    void ViewDataFile(const QString &fileName, int kind) override
    {
        shown.append(QStringLiteral("chart %1 ").arg(kind) + QFileInfo(fileName).fileName());
    }
    QStringList shown;
};

class SimReconvertTest : public SimLinkTest {
protected:
    // Connects to the software recorder, retrieves it (each time with the
    // measurements given, the later ones over the earlier download, which
    // the retrieval keeps as 1#, 2#, ...) and makes its measurement the
    // current one, with the measurement's start as the reconversion's (as
    // the main window keeps it). The data folder.
    QString RetrieveZerva(std::initializer_list<int> measurements)
    {
        const TLoggerType type = TesselZervaNr;
        Core().DataDirectory = dir_.path();
        sim::TRecorderSim recorder(type, 57);
        recorder.UseRealisticMemory(sim::RealisticProfile(*measurements.begin()));
        testing::ServedRecorder served(recorder);
        test::UseRecorder(type, 1);
        Core().CurrentLogger.NotConnected = true;
        Link().LinkBaudRate = static_cast<std::int32_t>(RecorderTypes[type].BaudRate);
        Link().ComPortNumber = served.Path();
        Log log;
        EXPECT_EQ(ConnectThreadBody(false, log), ModalResultOk) << log.Text().toStdString();
        for (const int count : measurements) {
            recorder.UseRealisticMemory(sim::RealisticProfile(count));
            TRetrieveParams params;
            EXPECT_EQ(RetrieveThreadBody(params, log), ModalResultOk) << log.Text().toStdString();
        }
        served.Stop();
        base_ = Link().MeasurementBaseName;
        MainWindow().SetDataFileName(base_ + QStringLiteral(".MID"));
        MainWindow().SetDataPath(QFileInfo(base_).absolutePath());
        const TMeasurementStart start =
            CalcMidStartDateTime(Core().MidImage, type, Core().CurrentLogger.FirmwareVersion, false);
        Conversion().Recon.ReconStartDate = start.Date;
        Conversion().Recon.ReconStartTime = start.Time;
        return QFileInfo(base_).absolutePath();
    }

    QString File(const char *extension) const { return base_ + QString::fromLatin1(extension); }
    static QByteArray Read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    QString base_;
};

TEST_F(SimReconvertTest, TwoReconversionsOfARetrievedRecorderLeaveCopiesOneAndTwo)
{
    RetrieveZerva({40});
    ASSERT_FALSE(HasFailure());
    const QString base = base_;
    Core().ViewDatAfterReconversion = true;
    QFile retrieved(base + QStringLiteral(".DAT"));
    ASSERT_TRUE(retrieved.open(QIODevice::ReadOnly));
    const QList<QByteArray> retrievedRows = DataRows(retrieved.readAll());
    retrieved.close();
    ASSERT_EQ(retrievedRows.size(), 40);

    ShownSteps steps;
    ASSERT_TRUE(FileReconvertDataExecute(QString(), false, steps)) << boxes.size();
    ASSERT_TRUE(FileReconvertDataExecute(QString(), false, steps));

    const QString folder = MainWindow().GetDataPath() + QString::number(Core().CurrentLogger.SeqNumber) + u'/';
    const QString name = QFileInfo(base).fileName();
    for (const QString &copy : {QStringLiteral("1-"), QStringLiteral("2-")}) {
        EXPECT_TRUE(QFile::exists(folder + copy + name + QStringLiteral(".DAT"))) << copy.toStdString();
        EXPECT_TRUE(QFile::exists(folder + copy + name + QStringLiteral(".CIT"))) << copy.toStdString();
    }
    EXPECT_EQ(Shell().NumberedCopyFile, folder + QStringLiteral("2-") + name + QStringLiteral(".DAT"));
    EXPECT_EQ(steps.shown, (QStringList{QStringLiteral("1-") + name + QStringLiteral(".CIT"),
                                        QStringLiteral("chart 1 1-") + name + QStringLiteral(".DAT"),
                                        QStringLiteral("2-") + name + QStringLiteral(".CIT"),
                                        QStringLiteral("chart 1 2-") + name + QStringLiteral(".DAT")}));
    // The copy is the reconverted file as it stands beside the measurement.
    QFile copy(folder + QStringLiteral("2-") + name + QStringLiteral(".DAT"));
    QFile current(base + QStringLiteral(".DAT"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    ASSERT_TRUE(current.open(QIODevice::ReadOnly));
    const QByteArray copied = copy.readAll();
    EXPECT_EQ(copied, current.readAll());
    // The same download read again from the measurement's start: the same rows.
    const QList<QByteArray> rows = DataRows(copied);
    ASSERT_EQ(rows.size(), retrievedRows.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].toStdString(), retrievedRows[i].toStdString()) << i;
}

// A reconversion whose report cannot take its name replaces no result file:
// the measurement's results and their report stay as the last reconversion
// left them, no numbered copy is made nor counted, no report is shown, and
// the failure is told in one box naming the report and the reason and
// logged. The report that did land names the copy it went into.
TEST_F(SimReconvertTest, AReportThatCannotTakeItsNameLeavesTheLastResultsAndMakesNoCopy)
{
    RetrieveZerva({40});
    ASSERT_FALSE(HasFailure());
    const QString base = base_;
    ShownSteps steps;
    ASSERT_TRUE(FileReconvertDataExecute(QString(), false, steps)) << boxes.size();
    const QString folder = MainWindow().GetDataPath() + QString::number(Core().CurrentLogger.SeqNumber) + u'/';
    const QString name = QFileInfo(base).fileName();
    QFile copied(folder + QStringLiteral("1-") + name + QStringLiteral(".CIT"));
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_TRUE(copied.readAll().contains("\tConvertion number              : 1\r\n"));
    QMap<QString, QByteArray> results;
    for (const char *extension : {".DAT", ".DAB", ".OOR", ".CIT"}) {
        QFile file(base + QString::fromLatin1(extension));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << extension;
        results.insert(QString::fromLatin1(extension), file.readAll());
    }
    const QStringList copies = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    const QStringList shown = steps.shown;
    // The correction tables landed with the reconversion's results; these
    // stand for the tables of an earlier calibration.
    for (const char *extension : {".PRD", ".PTR"}) {
        QFile table(base + QString::fromLatin1(extension));
        ASSERT_TRUE(table.exists()) << extension;
        ASSERT_TRUE(table.open(QIODevice::WriteOnly)) << extension;
        table.write("older table");
    }
    const QString data = QFileInfo(base).absolutePath();
    const QStringList before = FolderDigest(data);
    boxes.clear();

    bool reconverted = true;
    {
        ScopedWriteFault fault({QStringLiteral(".CIT"), 1, 0, EBUSY, TFaultStep::Rename});
        reconverted = FileReconvertDataExecute(QString(), false, steps);
    }

    EXPECT_FALSE(reconverted);
    const QString error = QStringLiteral("Cannot save file \"") + base + QStringLiteral(".CIT\": Device or resource busy");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Caption, QStringLiteral("File handle error"));
    EXPECT_EQ(boxes[0].Text, error + QStringLiteral("\rNo result file was replaced."));
    EXPECT_TRUE(EventLogText().contains(QStringLiteral("Conversion failed: ") + error +
                                        QStringLiteral(". No result file was replaced.")))
        << EventLogText().toStdString();
    for (auto it = results.begin(); it != results.end(); ++it) {
        QFile file(base + it.key());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << it.key().toStdString();
        EXPECT_EQ(file.readAll(), it.value()) << it.key().toStdString();
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), copies);
    EXPECT_EQ(Shell().SeqReconNr, 1);
    EXPECT_EQ(steps.shown, shown);
    const QStringList left = QDir(QFileInfo(base).absolutePath()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_TRUE(left.filter(QStringLiteral(".~")).isEmpty()) << left.join(u'|').toStdString();
    // Its correction tables, its copies and everything else as they were.
    EXPECT_EQ(FolderDigest(data), before);
}

// A reconversion that cannot run writes nothing: without its download it
// says so in the conversion's own box before anything else, and a download
// whose pass fails leaves the older results, their tables and the sequence
// folder byte for byte, with the conversion's one box, logged.
TEST_F(SimReconvertTest, AReconversionThatCannotRunLeavesTheDataFolderAsItWas)
{
    const QString data = RetrieveZerva({40});
    ASSERT_FALSE(HasFailure());
    ShownSteps steps;
    const QByteArray download = Read(File(".DAD"));
    struct Case {
        const char *Name;
        QByteArray Download; // empty: none
        QString Text;
        QString Caption;
    };
    const Case cases[] = {
        {"no download", {}, "Not found: " + File(".DAD") + "\rTerminating conversion!", ".DAD File Not Found"},
        {"an empty download", QByteArray(""), "No data in " + File(".DAD") + "\rTerminating conversion!",
         ".DAD File empty"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        QFile::remove(File(".DAD"));
        if (!c.Download.isNull()) {
            QFile file(File(".DAD"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.Download);
        }
        const QStringList before = FolderDigest(data);
        const QStringList shown = steps.shown;
        boxes.clear();
        EXPECT_FALSE(FileReconvertDataExecute(QString(), false, steps));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].Text, c.Text);
        EXPECT_EQ(boxes[0].Caption, c.Caption);
        EXPECT_TRUE(EventLogText().contains(c.Caption + QStringLiteral(": ") + LogLineText(c.Text)))
            << EventLogText().toStdString();
        EXPECT_EQ(FolderDigest(data), before);
        EXPECT_EQ(steps.shown, shown);
        EXPECT_EQ(Shell().SeqReconNr, 0);
    }
    // With its download back it reconverts as before.
    QFile file(File(".DAD"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(download);
    file.close();
    EXPECT_TRUE(FileReconvertDataExecute(QString(), false, steps));
    EXPECT_EQ(Shell().SeqReconNr, 1);
    EXPECT_TRUE(QFile::exists(File(".PRD")));
}

// Reconvert Data > Previous: the earlier download's report replaces the
// measurement's only with the results of that download. When they cannot
// land, the box says that no result file was replaced, and none was: the
// .MIT still reports the download that stands beside it.
TEST_F(SimReconvertTest, PreviousReplacesTheMitWithTheResultsOrNotAtAll)
{
    const QString data = RetrieveZerva({30, 40});
    ASSERT_FALSE(HasFailure());
    const QString earlier = data + QStringLiteral("/1#") + QFileInfo(File(".DAD")).fileName();
    ASSERT_TRUE(QFile::exists(earlier));
    const QByteArray earlierReport = Read(ChangeFileExt(earlier, QStringLiteral(".MIT")));
    const QByteArray currentReport = Read(File(".MIT"));
    ASSERT_NE(earlierReport, currentReport);
    SetSelectPreviousSink([](const TSelectPreviousDatState &state, QString &chosen) {
        chosen = state.Chosen();
        return true;
    });
    ShownSteps steps;

    const QStringList before = FolderDigest(data);
    boxes.clear();
    bool reconverted = true;
    {
        ScopedWriteFault fault({QStringLiteral(".CIT"), 1, 0, EBUSY, TFaultStep::Rename});
        reconverted = Previous16Click(steps);
    }
    EXPECT_FALSE(reconverted);
    const QString error = QStringLiteral("Cannot save file \"") + File(".CIT") + QStringLiteral("\": Device or resource busy");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Caption, QStringLiteral("File handle error"));
    EXPECT_EQ(boxes[0].Text, error + QStringLiteral("\rNo result file was replaced."));
    EXPECT_EQ(Read(File(".MIT")), currentReport);
    EXPECT_EQ(FolderDigest(data), before);
    EXPECT_TRUE(steps.shown.isEmpty());

    boxes.clear();
    ASSERT_TRUE(Previous16Click(steps));
    SetSelectPreviousSink({});
    for (const AskedBox &box : boxes)
        EXPECT_NE(box.Flags & MB_ICONMASK, MB_ICONERROR) << box.Text.toStdString();
    EXPECT_EQ(Read(File(".MIT")), earlierReport);
    EXPECT_EQ(DataRows(Read(File(".DAT"))).size(), 30);
    EXPECT_TRUE(QFile::exists(File(".PRD")));
    EXPECT_TRUE(QFile::exists(File(".PTR")));
    const QString name = QFileInfo(base_).fileName();
    EXPECT_EQ(steps.shown, (QStringList{name + QStringLiteral(".MIT"), QStringLiteral("1-") + name + QStringLiteral(".CIT"),
                                        QStringLiteral("chart 1 1-") + name + QStringLiteral(".DAT")}));
}

} // namespace
} // namespace pelagon::test
