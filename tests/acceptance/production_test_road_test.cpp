// The production test (F9, production mode on) for each recorder type of the
// edition, pressed with the recorder in the box and not yet connected: it
// connects, test-retrieves the memory, erases the flash recorder's flash,
// sends the recorder to sleep with its sequence number cleared, and logs
// the result in the type's .LF9.
#include "acceptance_fixture.h"
#include "core/services/event_log.h"

#include "charts/widgets/data_chart.h"
#include "conversion/production/calibration_files.h"
#include "core/model/current_logger.h"
#include "platform/app_paths.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <qcustomplot.h>

namespace pelagon::test {
namespace {

constexpr std::uint8_t TestedState = 1;

class ProductionTestRoadTest : public AcceptanceTest, public ::testing::WithParamInterface<TLoggerType> {};

TEST_P(ProductionTestRoadTest, F9TestsTheRecorderAndLogsOk)
{
    const TLoggerType type = GetParam();
    sim::TRecorderSim recorder(type, Serial);
    recorder.UseRealisticMemory(sim::RealisticProfile(20));
    testing::ServedRecorder served(recorder);
    ASSERT_FALSE(served.Path().isEmpty());
    TMainForm &mainForm = Start(type, served.Path(), QByteArray("[Mode]\r\nM=38\r\n"));
    ASSERT_TRUE(Core().DebugMode);
    Core().AutoDataRetrieve = 1;
    const QString log = ProductionTestLogFile();
    ASSERT_FALSE(QFileInfo::exists(log));

    // Recorder > Production Test.
    ASSERT_TRUE(Choose("RecorderF12Test"));
    const QString id = Core().CurrentLogger.RecorderID;
    ASSERT_FALSE(id.isEmpty()) << "never connected";
    const QString text = QString::fromLatin1(Read(log));
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    const QString *result = nullptr;
    for (const QString &line : lines)
        if (line.startsWith(u'\t' + id.rightJustified(8)))
            result = &line;
    ASSERT_TRUE(result) << "no result line for " << id.toStdString() << " in " << text.toStdString();
    if (type == TesselSarvoFNr)
        EXPECT_TRUE(result->contains(QStringLiteral("       OK Erased P= "))) << result->toStdString();
    else
        EXPECT_TRUE(result->endsWith(QStringLiteral("       OK"))) << result->toStdString();

    // The recorder as the test left it, read from its own image: asleep as
    // tested, sequence number cleared.
    // The closing byte of the last write is not answered: the program may be
    // done before the recorder has taken it.
    EXPECT_TRUE(RunUntil([&] { return recorder.Rid()[45] == TestedState; }, "the recorder's state: tested"));
    const RegisterImage rid = recorder.Rid();
    EXPECT_EQ(rid[45], TestedState) << "PSSM";
    EXPECT_EQ(rid[43], 0) << "NSNR_L";
    EXPECT_EQ(rid[44], 0) << "NSNR_H";
    if (type == TesselSarvoFNr) {
        EXPECT_FALSE(recorder.ErasedSectors().empty());
        EXPECT_EQ(recorder.MemoryUsed(), 0u);
    }

    // The program answers the next command: Connect is offered, production
    // mode kept, the link free.
    EXPECT_FALSE(Shell().OnlineRunning);
    EXPECT_TRUE(Core().DebugMode);
    emit mainForm.Menu(QStringLiteral("Recorder1"))->aboutToShow();
    EXPECT_TRUE(mainForm.MenuAction("RecorderConnectAndGetID")->isEnabled());
}

// The production test connects quietly: a recorder found asleep is not told
// as such, so the test runs on without the user. A clock that could not be
// read is told all the same, in the closing box with the warning icon, and
// in the event log.
struct TQuietConnectCase {
    const char *Name;
    bool ClockRead;
};

void PrintTo(const TQuietConnectCase &c, std::ostream *out)
{
    *out << "clock " << c.Name;
}

class QuietConnectRoadTest : public AcceptanceTest, public ::testing::WithParamInterface<TQuietConnectCase> {};

TEST_P(QuietConnectRoadTest, ASleepingRecorderIsToldOnlyWhenItsClockCouldNotBeRead)
{
    constexpr std::uint8_t ReadClockCommand = 0x17;
    sim::TRecorderSim recorder(TesselZervaNr, Serial);
    recorder.UseRealisticMemory(sim::RealisticProfile(20));
    recorder.SetRidRegister(45, 1); // asleep
    if (!GetParam().ClockRead)
        recorder.InjectFault(sim::TSimFault::WrongEcho, ReadClockCommand, 0, 10);
    testing::ServedRecorder served(recorder);
    ASSERT_TRUE(served.Opened());
    Start(TesselZervaNr, served.Path(), QByteArray("[Mode]\r\nM=38\r\n"));
    ASSERT_TRUE(Core().DebugMode);
    Core().AutoDataRetrieve = 1;
    const qsizetype logBefore = EventLogText().size();

    // Recorder > Production Test.
    ASSERT_TRUE(Choose("RecorderF12Test"));
    ASSERT_FALSE(Core().CurrentLogger.RecorderID.isEmpty()) << "never connected";
    EXPECT_EQ(ConnectState().ClockValid, GetParam().ClockRead);
    std::vector<AskedBox> connection;
    for (const AskedBox &box : boxes)
        if (box.Caption == QStringLiteral("Connection OK"))
            connection.push_back(box);
    const QString logLine =
        QStringLiteral("Connect: ") + LogLineText(QString::fromLatin1(ClockNotReadText));
    if (GetParam().ClockRead) {
        EXPECT_TRUE(connection.empty()) << connection.front().Text.toStdString();
        EXPECT_FALSE(EventLogText().mid(logBefore).contains(logLine));
        return;
    }
    ASSERT_EQ(connection.size(), 1u);
    EXPECT_EQ(connection[0].Text, QStringLiteral("The recorder is on-line!\rThe recorder was in sleep mode\r\r") +
                                      QString::fromLatin1(ClockNotReadText));
    EXPECT_EQ(connection[0].Flags & MB_ICONMASK, MB_ICONWARNING);
    EXPECT_TRUE(EventLogText().mid(logBefore).contains(logLine)) << EventLogText().mid(logBefore).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Clock, QuietConnectRoadTest,
                         ::testing::Values(TQuietConnectCase{"Read", true}, TQuietConnectCase{"NotRead", false}),
                         [](const ::testing::TestParamInfo<TQuietConnectCase> &info) { return info.param.Name; });

// Production > Test conversion over a calibration run of one recorder in the
// data folder, measured on 14 May 2026.
class TestConversionRoadTest : public AcceptanceTest {};

TEST_F(TestConversionRoadTest, ChartsNameTheRunsDayAndLieBesideTheirSummaries)
{
    sim::TRecorderSim recorder(TesselZervaNr, Serial);
    testing::ServedRecorder served(recorder);
    ASSERT_FALSE(served.Path().isEmpty());
    TMainForm &mainForm = Start(TesselZervaNr, served.Path(), QByteArray("[Mode]\r\nM=38\r\n"));
    ASSERT_TRUE(Core().ProductionMode);

    const QDir folder(DataFolder());
    const auto write = [&folder](const char *name, const QByteArray &bytes) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(QDateTime(QDate(2026, 5, 14), QTime(15, 30)), QFileDevice::FileModificationTime);
    };
    QByteArray run;
    for (int i = 0; i < 12; ++i)
        run += "header\r\n";
    write("RUN.SSM", run + "001C1  S0000101  1 2 3 0 0 0 0\r\n");
    // Standard seawater at counts 1000 and 2000, in a bath at 15 degrees.
    write("S0000101.SCD", "1 2\r\n1 1 2.0 1000\r\n1 2 2.0 2000\r\n");
    const QByteArray label = QByteArray("x").leftJustified(28, ' ');
    write("S0000101.SCS", QByteArray(79, '-') + "\r\nheading\r\n" + label + "15\r\n" + label + "0\r\n" + label +
                              "15\r\n");
    write("S0000101.S11", EncodeConstants({42.914L}));

    // The user picks the run in the file dialog, which offers calibration
    // runs once, in the data folder.
    QStringList filters;
    QString startFolder;
    WhenWindow(QStringLiteral("Select ARC file"), [&](QWidget &window) {
        auto *dialog = qobject_cast<QFileDialog *>(&window);
        if (!dialog)
            return false;
        filters = dialog->nameFilters();
        startFolder = dialog->directory().absolutePath();
        return OpenFileInDialog(*dialog, folder.filePath(QStringLiteral("RUN.SSM")));
    });
    ASSERT_TRUE(Choose("TestConversion1"));
    EXPECT_EQ(filters, QStringList{QStringLiteral("(*.ssm *.SSM)")});
    EXPECT_EQ(startFolder, folder.absolutePath());

    // The two charts and the two summaries, none covering another.
    ASSERT_EQ(charts->windows.size(), 2u);
    const QStringList titles = ChildTitles();
    EXPECT_TRUE(titles.contains(folder.filePath(QStringLiteral("RUN._KT")))) << titles.join(u'|').toStdString();
    EXPECT_TRUE(titles.contains(folder.filePath(QStringLiteral("RUN._KO")))) << titles.join(u'|').toStdString();
    const QList<QMdiSubWindow *> open = mainForm.MdiArea()->subWindowList();
    for (QMdiSubWindow *child : open) {
        for (QMdiSubWindow *other : open) {
            if (other != child) {
                EXPECT_FALSE(child->geometry().intersects(other->geometry()))
                    << child->windowTitle().toStdString() << " and " << other->windowTitle().toStdString();
            }
        }
    }

    for (IDataChartWindow *window : charts->windows) {
        auto *chart = dynamic_cast<TDataChart *>(window);
        ASSERT_NE(chart, nullptr);
        // The points follow the start of the day the run was measured.
        EXPECT_EQ(chart->Data().GetTimes().front().value, EncodeDate(2026, 5, 14).value + 1.0 / SecsPerDay);
        chart->Plot()->replot();
        const QString axis = chart->Plot()->xAxis->label();
        EXPECT_TRUE(axis.startsWith(QStringLiteral("Measurement time: "))) << axis.toStdString();
        EXPECT_FALSE(axis.contains(QStringLiteral("1899")) || axis.contains(QStringLiteral("30.12.99")))
            << axis.toStdString();
        // Each statistic whole, within the chart's window.
        QWidget *shown = chart->parentWidget() ? chart->parentWidget() : chart;
        for (QLabel *text : chart->findChildren<QLabel *>())
            if (text->isVisible() && text->text().contains(QStringLiteral(" at "))) {
                EXPECT_GE(text->width(), text->sizeHint().width()) << text->text().toStdString();
                EXPECT_TRUE(shown->rect().contains(QRect(text->mapTo(shown, QPoint(0, 0)), text->size())))
                    << text->text().toStdString();
            }
    }
}

INSTANTIATE_TEST_SUITE_P(EditionTypes, ProductionTestRoadTest, ::testing::ValuesIn(Edition3AllowedTypes),
                         [](const ::testing::TestParamInfo<TLoggerType> &info) {
                             return "Type" + std::to_string(TypeNumber(info.param));
                         });

} // namespace
} // namespace pelagon::test
