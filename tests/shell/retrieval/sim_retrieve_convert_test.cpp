// The whole road against the software recorder with its realistic memory:
// connect, retrieve, convert with the program's own conversion, and compare
// the .DAT with what the recorder says its measurements stand for.
#include "conversion/result_files/conversion_files.h"
#include "core/model/current_logger.h"
#include "core/model/model_table.h"
#include "core/services/conversion_services.h"
#include "core/services/event_log.h"
#include "core/services/gui_posting.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "link/connect/connect_sequence.h"
#include "link/device/link_object.h"
#include "link/retrieve/retrieve_job.h"
#include "platform/write_fault.h"
#include "recorder-sim/memory_generator.h"
#include "recorder-sim/recorder_sim.h"
#include "sequences/sequence_services.h"
#include "shell/conversion_services.h"
#include "shell_test_support.h"
#include "sim_link_fixture.h"
#include "support/recorded_log.h"
#include "support/recorder_setup.h"
#include "support/run_until.h"
#include "support/served_recorder.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <cmath>
#include <mutex>
#include <optional>

namespace pelagon::test {
namespace {

using Log = testing::TRecordedLog;

class SimRetrieveConvertTest : public SimLinkTest {
protected:
    // Connects, as the program does, to a recorder of that type that the
    // software recorder plays on path.
    static void ConnectTo(TLoggerType type, const QString &path, Log &log)
    {
        test::UseRecorder(type, 1);
        Core().CurrentLogger.NotConnected = true;
        Link().LinkBaudRate = static_cast<std::int32_t>(RecorderTypes[type].BaudRate);
        Link().ComPortNumber = path;
        ASSERT_EQ(ConnectThreadBody(false, log), ModalResultOk) << log.Text().toStdString();
    }

    // The data rows of a result file, split into fields.
    static std::vector<QStringList> Rows(const QString &path, int &channels, QStringList &captions)
    {
        QFile file(path);
        std::vector<QStringList> rows;
        if (!file.open(QIODevice::ReadOnly))
            return rows;
        for (const QByteArray &raw : file.readAll().split('\n')) {
            const QString line = QString::fromLatin1(raw).trimmed();
            if (line.isEmpty())
                continue;
            if (line.startsWith(u'#')) {
                const QStringList fields = line.split(u'\t');
                if (fields.size() > 2 && fields[1] == QStringLiteral("Channels:"))
                    channels = fields[2].toInt();
                if (fields.size() > 2 && fields[1].startsWith(QStringLiteral("Channel ")))
                    captions.append(fields[2]);
                continue;
            }
            if (line.at(0).isDigit())
                rows.push_back(line.split(u'\t'));
        }
        return rows;
    }
};

// The value of the temperature channel of a row, when the file has one.
std::optional<double> Temperature(const QStringList &row, int channels, const QStringList &captions)
{
    for (int k = 0; k < captions.size() && k < channels; ++k)
        if (captions[k].startsWith(QStringLiteral("Temperature"))) {
            const qsizetype at = row.size() - channels + k;
            if (at < 0 || at >= row.size())
                return std::nullopt;
            return QString(row[at]).replace(u',', u'.').toDouble();
        }
    return std::nullopt;
}

TEST_F(SimRetrieveConvertTest, EachRecorderOfTheEditionIsRetrievedAndConvertedToItsMeasurements)
{
    constexpr int Measurements = 60;
    int temperaturesCompared = 0;
    for (const TLoggerType type : Edition3AllowedTypes) {
        SCOPED_TRACE(TypeNumber(type));
        ResetConnectState();
        Core().DataDirectory = dir_.filePath(QString::number(TypeNumber(type)));
        sim::TRecorderSim recorder(type, 57);
        const sim::TSimRecording recording = recorder.UseRealisticMemory(sim::RealisticProfile(Measurements));
        testing::ServedRecorder served(recorder);
        ASSERT_TRUE(served.Opened());
        Log log;
        ASSERT_NO_FATAL_FAILURE(ConnectTo(type, served.Path(), log));
        // The connection writes the settings too: the retrieval's own lines follow.
        const qsizetype connectLines = log.Lines().size();
        TRetrieveParams params;

        EXPECT_EQ(RetrieveThreadBody(params, log), ModalResultOk);

        EXPECT_TRUE(log.Lines().contains(QStringLiteral("Converting the data..\tOK"))) << log.Text().toStdString();
        EXPECT_TRUE(log.Lines().contains(QStringLiteral("Making the CIT file..\tOK")));
        const QString base = Link().MeasurementBaseName;
        int channels = 0;
        QStringList captions;
        const std::vector<QStringList> rows = Rows(base + QStringLiteral(".DAT"), channels, captions);
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(static_cast<int>(rows.size()), recording.MeasurementCount);
        ASSERT_FALSE(rows.front().empty());
        EXPECT_EQ(rows.front().front(), QStringLiteral("1"));
        ASSERT_FALSE(rows.back().empty());
        EXPECT_EQ(rows.back().front(), QString::number(rows.size()));
        const auto expected = [&](std::size_t i) { return recording.Measurements[i].Temperature; };
        if (expected(0) && Temperature(rows.front(), channels, captions)) {
            ++temperaturesCompared;
            EXPECT_NEAR(*Temperature(rows.front(), channels, captions), static_cast<double>(*expected(0)), 0.002);
            const std::size_t last = rows.size() - 1;
            if (last < recording.Measurements.size() && expected(last)) {
                EXPECT_NEAR(*Temperature(rows.back(), channels, captions), static_cast<double>(*expected(last)),
                            0.002);
            }
        }
        QFile cit(base + QStringLiteral(".CIT"));
        ASSERT_TRUE(cit.open(QIODevice::ReadOnly));
        const QStringList citLines = QString::fromLatin1(cit.readAll()).split(QStringLiteral("\r\n"));
        ASSERT_FALSE(citLines.empty());
        EXPECT_TRUE(citLines.front().startsWith(QStringLiteral("\tFilename: ")));
        // The statistics name the converted channels: temperature comes first.
        const qsizetype unitValues = citLines.indexOf(QStringLiteral("\tUnit value statistics"));
        ASSERT_GE(unitValues, 0);
        ASSERT_GT(citLines.size(), unitValues + 3);
        EXPECT_TRUE(citLines[unitValues + 3].startsWith(QStringLiteral("\tTemperature(°C)     ")))
            << citLines[unitValues + 3].toStdString();
        // The measurement report counts the measurements by kind.
        QFile mit(base + QStringLiteral(".MIT"));
        ASSERT_TRUE(mit.open(QIODevice::ReadOnly));
        const QStringList mitLines = QString::fromLatin1(mit.readAll()).split(QStringLiteral("\r\n"));
        const qsizetype kinds = mitLines.indexOf(QStringLiteral("\tMeasurements           Number    Mem.used(%)"));
        ASSERT_GE(kinds, 0);
        ASSERT_GT(mitLines.size(), kinds + 2);
        EXPECT_FALSE(mitLines[kinds + 2].trimmed().isEmpty()) << mitLines.mid(kinds, 4).join(u'|').toStdString();
        // The recorder says its data is retrieved once it has taken the last
        // byte of the state the program wrote, which the program does not
        // wait on; waited for only when the program says it wrote it.
        const bool stateWritten =
            log.Lines().mid(connectLines).contains(QStringLiteral("Updating settings to recorder  \tOK"));
        EXPECT_TRUE(stateWritten) << log.Text().toStdString();
        if (stateWritten)
            EXPECT_TRUE(
                testing::RunUntil([&] { return recorder.Rid()[45] == 2; }, "the recorder's state 2 (retrieved)"));
        EXPECT_EQ(recorder.Rid()[45], 2);
        CloseRecorderPort();
    }
    // Every recorder of the edition measures temperature.
    EXPECT_EQ(temperaturesCompared, static_cast<int>(Edition3AllowedTypes.size()));
}

// A conversion whose result files cannot all be put in place replaces none,
// and its report goes with them: whether a result file cannot be written or
// the report itself cannot take its name, the older set keeps its own .CIT,
// the failure is told in one box naming the file and the reason and logged,
// and no out-of-range counts of the conversion that did not land are shown.
TEST_F(SimRetrieveConvertTest, AResultSetThatCannotBeWrittenKeepsTheOlderSetWithItsReport)
{
    constexpr TLoggerType type = TesselZervaNr;
    Core().DataDirectory = dir_.path();
    sim::TRecorderSim recorder(type, 57);
    recorder.UseRealisticMemory(sim::RealisticProfile(500));
    testing::ServedRecorder served(recorder);
    ASSERT_TRUE(served.Opened());
    Log log;
    ASSERT_NO_FATAL_FAILURE(ConnectTo(type, served.Path(), log));
    TRetrieveParams params;
    ASSERT_EQ(RetrieveThreadBody(params, log), ModalResultOk);
    ASSERT_TRUE(ConnectState().ResultsConverted);
    const QString base = Link().MeasurementBaseName;
    QMap<QString, QByteArray> set;
    for (const char *extension : {".DAT", ".DAB", ".OOR", ".DAC", ".BPD", ".CIT"}) {
        QFile file(base + QString::fromLatin1(extension));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << extension;
        set.insert(QString::fromLatin1(extension), file.readAll());
    }
    const QStringList entries = QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden);
    boxes.clear();
    ConversionServices().ShowRetrievalOutOfRangeSummary();
    ASSERT_EQ(boxes.size(), 1u) << "the measurements reach outside the calibration range";

    struct Case {
        const char *what;
        TWriteFault fault;
        QString error;
    };
    const Case cases[] = {
        {"a result file cannot be written", {QStringLiteral(".DAB")},
         QStringLiteral("Cannot write file \"") + base + QStringLiteral(".DAB\": No space left on device")},
        {"the report cannot take its name", {QStringLiteral(".CIT"), 1, 0, EBUSY, TFaultStep::Rename},
         QStringLiteral("Cannot save file \"") + base + QStringLiteral(".CIT\": Device or resource busy")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        Log again;
        {
            ScopedWriteFault fault(c.fault);
            EXPECT_EQ(RetrieveThreadBody(params, again), ModalResultOk);
        }

        EXPECT_TRUE(again.Lines().contains(QStringLiteral("Converting the data..\tFault"))) << again.Text().toStdString();
        EXPECT_TRUE(again.Lines().filter(QStringLiteral("Making the CIT file")).isEmpty()) << again.Text().toStdString();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].Caption, QStringLiteral("File handle error"));
        const QString told = c.error + QStringLiteral("\rNo result file was replaced.\r") +
                             RetrievedDownloadKeptText(base + QStringLiteral(".DAD"));
        EXPECT_EQ(boxes[0].Text, told);
        EXPECT_TRUE(EventLogText().contains(QStringLiteral("Conversion failed: ") + LogLineText(told)))
            << EventLogText().toStdString();
        for (auto it = set.begin(); it != set.end(); ++it) {
            QFile file(base + it.key());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << it.key().toStdString();
            EXPECT_EQ(file.readAll(), it.value()) << it.key().toStdString();
        }
        // The retrieval keeps its download aside as it always does; no second
        // name of a result file is left behind.
        const QStringList now = QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden);
        EXPECT_TRUE(now.filter(QStringLiteral(".~")).isEmpty()) << now.join(u'|').toStdString();
        for (const QString &name : entries)
            EXPECT_TRUE(now.contains(name)) << name.toStdString();
        EXPECT_FALSE(ConnectState().ResultsConverted);
        boxes.clear();
        ConversionServices().ShowRetrievalOutOfRangeSummary();
        EXPECT_TRUE(boxes.empty());
    }
    CloseRecorderPort();
}

} // namespace
} // namespace pelagon::test
