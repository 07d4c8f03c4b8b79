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

#include <QFile>
#include <QFileInfo>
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

} // namespace
} // namespace pelagon::test
