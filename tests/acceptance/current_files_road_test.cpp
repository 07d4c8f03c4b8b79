// The commands that show the files of the current recorder and of its
// current measurement, right after a connect: a Tessel zerva whose sequence
// 12 was retrieved in an earlier run of the program. Each command opens its
// file, or names the whole file it did not find; none stays silent, and
// File > Reconvert Data > Current reconverts the download on disk.
#include "acceptance_fixture.h"

#include "charts/widgets/data_chart.h"
#include "charts/widgets/online_frame.h"
#include "core/model/current_logger.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>

namespace pelagon::test {
namespace {

constexpr int RoadMeasurements = 60;
constexpr std::uint8_t EarlierSequence = 12;

class CurrentFilesRoadTest : public AcceptanceTest {
protected:
    // What a command left: the text windows it opened, the charts and the boxes.
    struct TOutcome {
        QStringList Windows;
        std::vector<int> ChartRows;
        QStringList Boxes;
    };

    TOutcome ChooseAndSee(const char *item)
    {
        form->MdiArea()->closeAllSubWindows();
        boxes.clear();
        const std::size_t chartsBefore = charts->rows.size();
        TOutcome outcome;
        const ::testing::AssertionResult chosen = Choose(item);
        EXPECT_TRUE(chosen) << item;
        outcome.Windows = ChildTitles();
        outcome.ChartRows.assign(charts->rows.begin() + static_cast<std::ptrdiff_t>(chartsBefore), charts->rows.end());
        for (const AskedBox &box : boxes)
            outcome.Boxes.append(box.Text);
        return outcome;
    }

    // The recorder on the line, connected once to retrieve sequence 12, then
    // the program started again and connected anew, the question answered
    // No, and every window closed: the state the commands are tried in.
    void ConnectAfterAnEarlierRetrieval(const QString &port)
    {
        Start(TesselZervaNr, port);
        Core().AutoDataRetrieve = 1;
        Core().ViewDatAfterConversion = false;
        ASSERT_TRUE(Choose("RecorderConnectAndGetID"));
        ASSERT_TRUE(Core().RecorderOnLine);
        ASSERT_TRUE(Choose("RecorderRetrieveAndConvertData"));
        ASSERT_TRUE(QFileInfo::exists(Link().MeasurementBaseName + ".DAT"));
        ASSERT_TRUE(Choose("RecorderDisconnect1"));

        // A new run of the program: nothing of the first is open.
        EndProgram();
        ResetShellState();
        Restart();
        Core().AutoDataRetrieve = 1;
        Core().ViewDatAfterConversion = false;
        ASSERT_TRUE(Choose("RecorderConnectAndGetID"));
        ASSERT_TRUE(Core().RecorderOnLine);
        ASSERT_TRUE(Choose("WindowCloseAll1"));
    }
};

TEST_F(CurrentFilesRoadTest, AfterAConnectEveryCurrentFileCommandFindsTheConnectedRecordersFiles)
{
    sim::TRecorderSim recorder(TesselZervaNr, Serial);
    recorder.SetRidRegister(43, EarlierSequence);
    const sim::TSimRecording recording = recorder.UseRealisticMemory(sim::RealisticProfile(RoadMeasurements));
    testing::ServedRecorder served(recorder);
    ASSERT_FALSE(served.Path().isEmpty());
    ConnectAfterAnEarlierRetrieval(served.Path());
    ASSERT_EQ(Core().CurrentLogger.SeqNumber, EarlierSequence);

    const QString folder = MainWindow().GetDataPath();
    const QString recorderBase = folder + Core().CurrentLogger.RecorderID;
    const QString base = folder + QString::number(EarlierSequence) + Core().CurrentLogger.RecorderID;
    EXPECT_EQ(Shell().RecorderFile.toStdString(), (recorderBase + ".RID").toStdString());
    EXPECT_EQ(MainWindow().DataFileName().toStdString(), (base + ".MID").toStdString());
    EXPECT_FALSE(Shell().NumberedCopyMade);
    EXPECT_EQ(Shell().NumberedCopyFile.toStdString(), (base + ".MID").toStdString());
    ASSERT_TRUE(QFileInfo::exists(base + ".DAT"));

    // Each command with the file it shows and how: a text window, a chart of
    // the measurements, or a box that names the whole file it did not find.
    enum TShown { Text, Chart, Missing };
    const struct {
        const char *Item;
        QString File;
        TShown Shown;
    } commands[] = {
        {"IDI1", recorderBase + ".RIT", Text},
        {"ViewRCI", recorderBase + ".RCI", Text},
        {"Lastmeasurementsettings1", base + ".MIT", Text},
        // Only a start by this program writes the download reports.
        {"ViewRecorderDownloadSNMS", recorderBase + ".RDT", Missing},
        {"ViewDownloadDefinition", base + ".MDT", Missing},
        {"MeasCITCurrent", base + ".CIT", Text},
        {"MeasDABCurrent", base + ".DAB", Text},
        {"MeasDATCurrent", base + ".DAT", Text},
        {"MeasTSDCurrent", base + ".TSD", Missing},
        {"MeasROCCurrent", base + ".ROC", Missing},
        {"ViewOOR", base + ".OOR", Text},
        {"ViewDATCurrent", base + ".DAT", Chart},
        {"ViewDABCurrent", base + ".DAB", Chart},
        {"ViewTSDCurrent", base + ".TSD", Missing},
        {"ViewROCCurrent", base + ".ROC", Missing},
    };
    for (const auto &command : commands) {
        SCOPED_TRACE(command.Item);
        const TOutcome seen = ChooseAndSee(command.Item);
        switch (command.Shown) {
        case Text:
            EXPECT_EQ(seen.Windows.join(u'|').toStdString(), command.File.toStdString());
            EXPECT_TRUE(seen.Boxes.isEmpty()) << seen.Boxes.join(u'|').toStdString();
            break;
        case Chart:
            EXPECT_EQ(seen.ChartRows, std::vector<int>{recording.MeasurementCount});
            EXPECT_TRUE(seen.Boxes.isEmpty()) << seen.Boxes.join(u'|').toStdString();
            break;
        case Missing:
            EXPECT_TRUE(seen.Windows.isEmpty());
            ASSERT_EQ(seen.Boxes.size(), 1) << seen.Boxes.join(u'|').toStdString();
            EXPECT_TRUE(seen.Boxes[0].startsWith(command.File + " does not exist.")) << seen.Boxes[0].toStdString();
            break;
        }
    }

    // The pressure bin file, where the type's menu offers it.
    emit form->Menu(QStringLiteral("MeasurementData1"))->aboutToShow();
    if (form->MenuAction("MeasBPD")->isVisible()) {
        const TOutcome seen = ChooseAndSee("MeasBPDCurrent");
        EXPECT_TRUE(seen.Windows == QStringList{base + ".BPD"} ||
                    (seen.Boxes.size() == 1 && seen.Boxes[0].startsWith(base + ".BPD does not exist.")))
            << seen.Windows.join(u'|').toStdString() << seen.Boxes.join(u'|').toStdString();
    }

    // File > Reconvert Data > Current: the download of sequence 12 again,
    // into the first numbered copy, whose report opens.
    const QString copy = folder + QString::number(EarlierSequence) + "/1-" + QFileInfo(base).fileName();
    const TOutcome reconverted = ChooseAndSee("Current16");
    for (const QString &box : reconverted.Boxes)
        EXPECT_FALSE(box.contains("Not found")) << box.toStdString();
    EXPECT_TRUE(QFileInfo::exists(copy + ".DAT")) << copy.toStdString();
    EXPECT_TRUE(reconverted.Windows.contains(copy + ".CIT")) << reconverted.Windows.join(u'|').toStdString();
    EXPECT_TRUE(Shell().NumberedCopyMade);

    // The recorder's own files stay found after the reconversion.
    EXPECT_EQ(ChooseAndSee("IDI1").Windows.join(u'|').toStdString(), (recorderBase + ".RIT").toStdString());
}

// Sequence 12 retrieved, then sequence 13 started: the status shows 13, the
// sequence the recorder now runs, while the current measurement stays 12
// with all it names. File > Reconvert Data > Current then reconverts 12:
// its numbered copy goes into folder 12, and the header and report say 12.
// Opening measurement 12 (File > Select Measurement) ends what the start set:
// the status shows 12 again.
TEST_F(CurrentFilesRoadTest, AStartLeavesTheRetrievedMeasurementCurrentWithItsOwnNumber)
{
    sim::TRecorderSim recorder(TesselZervaNr, Serial);
    recorder.SetRidRegister(43, EarlierSequence);
    recorder.UseRealisticMemory(sim::RealisticProfile(RoadMeasurements));
    testing::ServedRecorder served(recorder);
    ASSERT_FALSE(served.Path().isEmpty());
    Start(TesselZervaNr, served.Path());
    Core().AutoDataRetrieve = 1;
    Core().ViewDatAfterConversion = false;
    answerBox = RetrieveWhenOffered;
    ASSERT_TRUE(Choose("RecorderConnectAndGetID"));
    ASSERT_TRUE(Choose("RecorderRetrieveAndConvertData"));
    const QString base = Link().MeasurementBaseName;
    const QString name = QFileInfo(base).fileName();
    const QString folder = MainWindow().GetDataPath();
    ASSERT_EQ(name, QString::number(EarlierSequence) + Core().CurrentLogger.RecorderID);
    ASSERT_TRUE(QFileInfo::exists(base + ".DAT"));

    // Edit > New Measurement Seq. Def., then Recorder > Start New Measurement Sequence.
    QDateTime start = QDateTime::currentDateTime().addSecs(30 * 60);
    start.setTime(QTime(start.time().hour(), start.time().minute()));
    bool defined = false;
    WhenWindow(QStringLiteral("Interval Definition"), [](QWidget &dialog) {
        dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        return true;
    });
    WhenWindow(QStringLiteral("Set New Measurement Sequence"), [&defined, start](QWidget &dialog) {
        if (!TypeSequenceStart(dialog, start))
            return false;
        defined = true;
        dialog.findChild<QPushButton *>(QStringLiteral("OKBtn2"))->click();
        return true;
    });
    PressWhenEnabled(QStringLiteral("Start New Measurement Sequence"), "StopBtn");
    ASSERT_TRUE(Choose("SetStartTime1"));
    ASSERT_TRUE(defined) << "the sequence dialog did not open";
    ASSERT_TRUE(Choose("RecorderStartNewMeasSeq"));
    ASSERT_EQ(recorder.Rid()[43], EarlierSequence + 1) << "the recorder was not started";

    const QString started = QStringLiteral("Meas.seq.no: ") + QString::number(EarlierSequence + 1);
    EXPECT_EQ(form->PanelText(SequencePanel).toStdString(), started.toStdString());
    ASSERT_TRUE(Choose("WindowCloseAll1"));
    EXPECT_EQ(form->PanelText(SequencePanel).toStdString(), started.toStdString());
    // The current measurement is still the retrieved one, whole.
    EXPECT_EQ(Core().CurrentLogger.SeqNumber, EarlierSequence);
    EXPECT_EQ(Link().MeasurementBaseName.toStdString(), base.toStdString());
    EXPECT_EQ(QFileInfo(MainWindow().DataFileName()).completeBaseName().toStdString(), name.toStdString());
    EXPECT_EQ(Core().MidImage.Word(43), EarlierSequence);

    // File > Reconvert Data > Current.
    const TOutcome reconverted = ChooseAndSee("Current16");
    const QString copy = folder + QString::number(EarlierSequence) + "/1-" + name;
    EXPECT_TRUE(QFileInfo::exists(copy + ".DAT")) << copy.toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder + QString::number(EarlierSequence + 1)));
    EXPECT_TRUE(reconverted.Windows.contains(copy + ".CIT")) << reconverted.Windows.join(u'|').toStdString();
    const QString recorderLine = "#1\tRecorder:\t" + name;
    for (const QString &file : {base + ".DAT", copy + ".DAT"})
        EXPECT_TRUE(QString::fromLatin1(Read(file)).contains(recorderLine + "\r\n")) << file.toStdString();
    for (const QString &file : {base + ".CIT", copy + ".CIT"})
        EXPECT_TRUE(QString::fromLatin1(Read(file)).contains(
            "Measurement sequence number    : " + QString::number(EarlierSequence) + "\r\n"))
            << file.toStdString();
    // The status still shows the sequence the recorder runs.
    EXPECT_EQ(form->PanelText(SequencePanel).toStdString(), started.toStdString());

    // File > Select Measurement > Browse, the retrieved measurement: what
    // the start set is over, and the status shows the opened one's number.
    QString offered;
    WhenWindow(QStringLiteral("Select a measurement file (*.MID)"), [&](QWidget &window) {
        auto *dialog = qobject_cast<QFileDialog *>(&window);
        if (!dialog)
            return false;
        offered = dialog->directory().absolutePath();
        return OpenFileInDialog(*dialog, base + QStringLiteral(".MID"));
    });
    ASSERT_TRUE(Choose("FileOpenMID"));
    EXPECT_EQ(QDir(offered), QDir(folder));
    EXPECT_EQ(QFileInfo(MainWindow().DataFileName()).completeBaseName().toStdString(), name.toStdString());
    EXPECT_EQ(form->PanelText(SequencePanel).toStdString(),
              ("Meas.seq.no: " + QString::number(EarlierSequence)).toStdString());
    EXPECT_EQ(Core().CurrentLogger.StatusSeqNumber(), EarlierSequence);
    ASSERT_TRUE(Choose("WindowCloseAll1"));
    EXPECT_EQ(form->PanelText(SequencePanel).toStdString(),
              ("Meas.seq.no: " + QString::number(EarlierSequence)).toStdString());
}

// View > Online measurements > "Current" right after an online run of the
// docked frame, which writes its files under the recorder's name: the chart
// of what was just measured opens.
TEST_F(CurrentFilesRoadTest, TheOnlineFileJustWrittenIsTheCurrentOne)
{
    sim::TRecorderSim recorder(TesselZervaNr, Serial);
    recorder.SetRidRegister(43, EarlierSequence);
    testing::ServedRecorder served(recorder);
    ASSERT_FALSE(served.Path().isEmpty());
    Start(TesselZervaNr, served.Path());
    Core().AutoDataRetrieve = 1;
    ASSERT_TRUE(Choose("RecorderConnectAndGetID"));
    ASSERT_TRUE(Core().RecorderOnLine);

    const std::size_t chartsBefore = charts->windows.size();
    ASSERT_TRUE(Choose("MeasOnline"));
    ASSERT_EQ(charts->windows.size(), chartsBefore + 1) << "no online chart opened";
    auto *chart = dynamic_cast<TDataChart *>(charts->windows.back());
    ASSERT_TRUE(chart);
    QPointer<TOnlTarnel2Frame> frame = chart->findChild<TOnlTarnel2Frame *>();
    ASSERT_TRUE(frame);
    frame->Timer()->setInterval(20);
    const TData &shown = chart->Data();
    ASSERT_TRUE(RunUntil([&] { return shown.RowCount() >= 3; }, "3 rows"));
    frame->Timer()->stop();
    ASSERT_TRUE(RunUntil([&] { return !frame->Polling(); }, "the end of the poll on its way"));
    const QString written = frame->Logic().FilePath(2);
    frame->ExitButton()->click();
    ASSERT_TRUE(RunUntil([&] { return !frame && !Shell().OnlineRunning; }, "the online view's close on Exit"));
    const QString recorderFolder = MainWindow().GetDataPath();
    EXPECT_EQ(written.toStdString(), (recorderFolder + "0" + Core().CurrentLogger.RecorderID + ".ONL").toStdString());
    ASSERT_TRUE(QFileInfo::exists(written));
    EXPECT_FALSE(QFileInfo::exists(recorderFolder + QString::number(EarlierSequence) + Core().CurrentLogger.RecorderID +
                                   ".ONL"));

    boxes.clear();
    const std::size_t chartsThen = charts->rows.size();
    ASSERT_TRUE(Choose("ViewONLCurrent"));
    EXPECT_TRUE(boxes.empty()) << boxes.front().Text.toStdString();
    ASSERT_EQ(charts->rows.size(), chartsThen + 1) << "no chart on " << written.toStdString();
    EXPECT_GE(charts->rows.back(), 3);
}

} // namespace
} // namespace pelagon::test
