// The road of a retrieval for each recorder type of the edition, taken
// through the menus of the running program: connect, retrieve and convert,
// then off line. A command that is disabled, hidden or wired to nothing
// stops the road where the user would be stuck.
#include "acceptance_fixture.h"

#include "core/model/current_logger.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace pelagon::test {
namespace {

constexpr int Measurements = 60;

class RecorderRoadTest : public AcceptanceTest, public ::testing::WithParamInterface<TLoggerType> {};

TEST_P(RecorderRoadTest, ConnectRetrieveAndSleepThroughTheMenus)
{
    const TLoggerType type = GetParam();
    sim::TRecorderSim recorder(type, Serial);
    const sim::TSimRecording recording = recorder.UseRealisticMemory(sim::RealisticProfile(Measurements));
    testing::ServedRecorder served(recorder);
    ASSERT_FALSE(served.Path().isEmpty());

    TMainForm &mainForm = Start(type, served.Path());
    ASSERT_EQ(Core().CurrentLogger.GetLoggerType(), type);
    EXPECT_EQ(Link().ComPortNumber, served.Path());
    EXPECT_EQ(mainForm.PanelText(PowerPanel), "PowOn");
    // The retrieval is the user's own step here, and its .DAT is to open.
    Core().AutoDataRetrieve = 1;
    Core().ViewDatAfterConversion = true;

    // Recorder > Connect: identity read, the recorder's files written.
    ASSERT_TRUE(Choose("RecorderConnectAndGetID"));
    const TCurrentLogger &logger = Core().CurrentLogger;
    ASSERT_TRUE(Core().RecorderOnLine) << "boxes: " << boxes.size()
                                       << (boxes.empty() ? std::string() : boxes.back().Text.toStdString());
    ASSERT_FALSE(logger.RecorderID.isEmpty());
    EXPECT_EQ(logger.GetLoggerType(), type);
    EXPECT_EQ(logger.Serial, Serial);
    EXPECT_TRUE(mainForm.windowTitle().contains(logger.RecorderID));
    const QString recorderBase = ConnectState().RecorderBaseName;
    for (const char *ext : {".RID", ".RIT"})
        EXPECT_TRUE(QFileInfo::exists(recorderBase + QLatin1String(ext))) << recorderBase.toStdString() << ext;
    EXPECT_TRUE(ChildTitles().contains(recorderBase + ".RIT")) << ChildTitles().join(u'|').toStdString();
    EXPECT_FALSE(Shell().OnlineRunning);
    // The connection counts what the recorder took as the recorder does:
    // the edition's sarvo and irva take a byte and a half a measurement.
    const QString taken = QString::number(recording.MeasurementCount);
    ASSERT_FALSE(boxes.empty());
    EXPECT_TRUE(boxes.back().Text.endsWith("Number of measurements taken: " + taken)) << boxes.back().Text.toStdString();

    // Recorder > Retrieve Data: the memory byte for byte, the result files,
    // the chart on the .DAT.
    boxes.clear();
    ASSERT_TRUE(Choose("RecorderRetrieveAndConvertData"));
    const QString base = Link().MeasurementBaseName;
    ASSERT_FALSE(base.isEmpty());
    const std::int32_t used = static_cast<std::int32_t>(recording.Memory.size());
    EXPECT_EQ(Link().MemoryUsedBytes, used);
    EXPECT_EQ(Read(base + ".DAD"), ExpectedDad(recorder, used));
    for (const char *ext : {".DAT", ".MIT", ".CIT"})
        EXPECT_TRUE(QFileInfo::exists(base + QLatin1String(ext))) << base.toStdString() << ext;
    const QString sequenceFolder = MainWindow().GetDataPath() + QString::number(logger.SeqNumber);
    EXPECT_TRUE(QFileInfo::exists(sequenceFolder + "/0-" + QFileInfo(base).fileName() + ".DAT"));
    ASSERT_EQ(charts->rows.size(), 1u) << "no chart window opened on the .DAT";
    EXPECT_EQ(charts->rows[0], recording.MeasurementCount);
    // The reports say the same count.
    EXPECT_TRUE(Read(base + ".CIT").contains("\tNumber of measurements         : " + taken.toUtf8() + "\r\n"))
        << Read(base + ".CIT").toStdString();
    // The .MIT of the temperature-and-pressure family counts per channel.
    if (TypeNumber(type) == 2 || TypeNumber(type) == 4 || TypeNumber(type) == 5 || TypeNumber(type) == 15 ||
        TypeNumber(type) == 16) {
        const QString mit = QString::fromLatin1(Read(base + ".MIT"));
        EXPECT_TRUE(mit.contains(QRegularExpression("\r\n\tTemperature +" + taken + " +\\d+\r\n")))
            << mit.toStdString();
    }
    EXPECT_FALSE(Shell().OnlineRunning);
    EXPECT_TRUE(Core().RecorderOnLine);

    // Recorder > Put Recorder in Sleep Mode: everything is retrieved, so the
    // recorder is only told it is off line.
    boxes.clear();
    ASSERT_TRUE(Choose("RecorderDisconnect1"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, "The recorder is now off-line!\rIt will go into sleep mode when\r"
                             "it is removed from the communication box");
    EXPECT_FALSE(Core().RecorderOnLine);
    EXPECT_FALSE(Shell().OnlineRunning);
    emit mainForm.Menu(QStringLiteral("Recorder1"))->aboutToShow();
    EXPECT_FALSE(mainForm.MenuAction("RecorderDisconnect1")->isEnabled());

    // A later start: File > Select Recorder > the stored recorder, its latest
    // measurement, and Reconvert Data > Current, off line.
    const QString recorderId = logger.RecorderID;
    const QString measurement = QFileInfo(base).fileName();
    TMainForm &later = Restart();
    Core().ViewDatAfterReconversion = true;
    ASSERT_TRUE(Choose("LF1"));
    EXPECT_EQ(Core().CurrentLogger.RecorderID, recorderId);
    ASSERT_TRUE(Choose("FileOpenLatestMeasurement"));
    EXPECT_EQ(QFileInfo(MainWindow().DataFileName()).completeBaseName(), measurement);
    const std::size_t chartsBefore = charts->rows.size();
    ASSERT_TRUE(Choose("Current16"));
    EXPECT_TRUE(QFileInfo::exists(sequenceFolder + "/1-" + measurement + ".DAT"))
        << (sequenceFolder + "/1-" + measurement).toStdString();
    ASSERT_EQ(charts->rows.size(), chartsBefore + 1) << "no chart window opened on the reconverted .DAT";
    EXPECT_EQ(charts->rows.back(), recording.MeasurementCount);
    EXPECT_FALSE(Core().RecorderOnLine);
    (void)later;
}

// A recorder that answers has battery left: one whose sequence was
// initiated a week ago, with a full battery, shows nearly all of it after
// the connect, whatever the size of its battery.
class BatteryRoadTest : public AcceptanceTest {};

TEST_F(BatteryRoadTest, ARecorderInitiatedAWeekAgoShowsNearlyAFullBattery)
{
    const QDate weekAgo = QDate::currentDate().addDays(-7);
    for (const TLoggerType type : {TesselZervaNr, TesselIrvaNr, TesselHeartNr, TesselIrvaRFnr}) {
        SCOPED_TRACE(TypeNumber(type));
        sim::TRecorderSim recorder(type, Serial);
        recorder.SetInitiationDay({weekAgo.year(), weekAgo.month(), weekAgo.day()});
        testing::ServedRecorder served(recorder);
        ASSERT_FALSE(served.Path().isEmpty());
        Start(type, served.Path());
        Core().AutoDataRetrieve = 1;
        ASSERT_TRUE(Choose("RecorderConnectAndGetID"));
        ASSERT_TRUE(Core().RecorderOnLine);
        EXPECT_EQ(Core().BatteryCalcResult.BatteryAtInitiationPercent, 100);
        EXPECT_GE(Core().BatteryCalcResult.BatteryNowPercent, 95);
        EndProgram();
        CloseRecorderPort();
    }
}

INSTANTIATE_TEST_SUITE_P(EditionTypes, RecorderRoadTest, ::testing::ValuesIn(Edition3AllowedTypes),
                         [](const ::testing::TestParamInfo<TLoggerType> &info) {
                             return "Type" + std::to_string(TypeNumber(info.param));
                         });

} // namespace
} // namespace pelagon::test
