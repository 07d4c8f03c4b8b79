// A recorder retrieved from the software recorder and reconverted twice with
// the program's own conversion: each reconversion leaves its numbered copy,
// and reads the download again from the measurement's start.
#include "core/model/current_logger.h"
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

class SimReconvertTest : public SimLinkTest {};

TEST_F(SimReconvertTest, TwoReconversionsOfARetrievedRecorderLeaveCopiesOneAndTwo)
{
    const TLoggerType type = TesselZervaNr;
    Core().DataDirectory = dir_.path();
    sim::TRecorderSim recorder(type, 57);
    recorder.UseRealisticMemory(sim::RealisticProfile(40));
    testing::ServedRecorder served(recorder);
    test::UseRecorder(type, 1);
    Core().CurrentLogger.NotConnected = true;
    Link().LinkBaudRate = static_cast<std::int32_t>(RecorderTypes[type].BaudRate);
    Link().ComPortNumber = served.Path();
    Log log;
    ASSERT_EQ(ConnectThreadBody(false, log), ModalResultOk) << log.Text().toStdString();
    TRetrieveParams params;
    ASSERT_EQ(RetrieveThreadBody(params, log), ModalResultOk) << log.Text().toStdString();
    served.Stop();

    const QString base = Link().MeasurementBaseName;
    MainWindow().SetDataFileName(base + QStringLiteral(".MID"));
    MainWindow().SetDataPath(QFileInfo(base).absolutePath());
    Core().ViewDatAfterReconversion = true;
    QFile retrieved(base + QStringLiteral(".DAT"));
    ASSERT_TRUE(retrieved.open(QIODevice::ReadOnly));
    const QList<QByteArray> retrievedRows = DataRows(retrieved.readAll());
    retrieved.close();
    ASSERT_EQ(retrievedRows.size(), 40);
    // The main window keeps the measurement's start as the reconversion's.
    const TMeasurementStart start =
        CalcMidStartDateTime(Core().MidImage, type, Core().CurrentLogger.FirmwareVersion, false);
    Conversion().Recon.ReconStartDate = start.Date;
    Conversion().Recon.ReconStartTime = start.Time;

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
    const TLoggerType type = TesselZervaNr;
    Core().DataDirectory = dir_.path();
    sim::TRecorderSim recorder(type, 57);
    recorder.UseRealisticMemory(sim::RealisticProfile(40));
    testing::ServedRecorder served(recorder);
    test::UseRecorder(type, 1);
    Core().CurrentLogger.NotConnected = true;
    Link().LinkBaudRate = static_cast<std::int32_t>(RecorderTypes[type].BaudRate);
    Link().ComPortNumber = served.Path();
    Log log;
    ASSERT_EQ(ConnectThreadBody(false, log), ModalResultOk) << log.Text().toStdString();
    TRetrieveParams params;
    ASSERT_EQ(RetrieveThreadBody(params, log), ModalResultOk) << log.Text().toStdString();
    served.Stop();
    const QString base = Link().MeasurementBaseName;
    MainWindow().SetDataFileName(base + QStringLiteral(".MID"));
    MainWindow().SetDataPath(QFileInfo(base).absolutePath());
    const TMeasurementStart start =
        CalcMidStartDateTime(Core().MidImage, type, Core().CurrentLogger.FirmwareVersion, false);
    Conversion().Recon.ReconStartDate = start.Date;
    Conversion().Recon.ReconStartTime = start.Time;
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
                                        QStringLiteral(" No result file was replaced.")))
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
}

} // namespace
} // namespace pelagon::test
