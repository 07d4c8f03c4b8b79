// The conversion the program gives the retrieval, for the GPS recorder:
// its own conversion, then the .CIT with what that conversion found.
#include "shell/conversion_services.h"

#include "conversion/files/correction_tables.h"
#include "conversion/result_files/conversion_files.h"
#include "core/services/event_log.h"
#include "conversion/state/conversion_state.h"
#include "core/model/model_table.h"
#include "core/state/core_state.h"
#include "core/services/main_window_services.h"
#include "platform/extended_codec.h"
#include "core/services/restored_sets.h"
#include "platform/set_commit.h"
#include "platform/write_fault.h"
#include "support/crashed_commit.h"
#include "support/folder_digest.h"
#include "shell/reconversion/reconvert_data.h"
#include "shell_test_support.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <functional>
#include <string_view>
#include <utility>

namespace pelagon::test {
namespace {

class RetrievalConversionTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        ResetConversionState();
        InstallConversionServices();
    }
    void TearDown() override
    {
        SetConversionServices(nullptr);
        ResetConversionState();
        ShellTest::TearDown();
    }

    // A GPS recorder's image: begun 31.12.99 12:00:00, hourly, linear
    // temperature and pressure constants.
    static RegisterImage GpsImage()
    {
        RegisterImage image(2400);
        image[18] = 31;
        image[19] = 12;
        image[20] = 99;
        image[23] = 12;
        image[67] = 1;
        image[71] = 100;
        for (RegisterImage::Register r = 115; r <= 128; ++r)
            image[r] = 1;
        const TRec &row = RecorderTypes[TesselGPSNr];
        for (const RegisterImage::Register at : {row.CalibOffset1, row.CalibOffset2}) {
            const auto slope = EncodeExtended(0.01L);
            for (std::size_t k = 0; k < ExtendedSize; ++k)
                image[at + static_cast<RegisterImage::Register>(ExtendedSize + k)] = slope[k];
        }
        return image;
    }

    // The GPS recorder 3G1234 with its download of two measurements in dir;
    // the download's name.
    static QString UseGpsRecorder(const QTemporaryDir &dir) { return UseGpsRecorderIn(dir.path()); }
    static QString UseGpsRecorderIn(const QString &folder)
    {
        CoreState &core = Core();
        core.CurrentLogger.Model = TesselGPSNr;
        core.CurrentLogger.FirmwareVersion = 10;
        core.CurrentLogger.SeqNumber = 3;
        core.CurrentLogger.Serial = 1234;
        core.CurrentLogger.RecorderID = QStringLiteral("G1234");
        core.MidImage = GpsImage();
        core.RidImage = GpsImage();
        const QString dad = folder + QStringLiteral("/3G1234.DAD");
        QFile file(dad);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("10\r\n20\r\n17\r\n11\r\n21\r\n17\r\n");
        return dad;
    }

    // That recorder with its download converted once, the sequence's
    // measurement file its data file: results a later conversion replaces.
    static QString ConvertedGpsRecorder(const QTemporaryDir &dir)
    {
        const QString dad = UseGpsRecorder(dir);
        MainWindow().SetDataFileName(dir.filePath(QStringLiteral("3G1234.MID")));
        EXPECT_TRUE(ConversionServices().ConvertRetrievedData(dad));
        return dad;
    }
};

TEST_F(RetrievalConversionTest, AGpsDownloadIsConvertedByItsOwnConversionAndReported)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString dad = UseGpsRecorder(dir);
    IConversionServices &services = ConversionServices();

    ASSERT_TRUE(services.ConvertRetrievedData(dad));

    QFile dat(dir.filePath(QStringLiteral("3G1234.DAT")));
    ASSERT_TRUE(dat.open(QIODevice::ReadOnly));
    const QByteArray rows = dat.readAll();
    EXPECT_TRUE(rows.contains("\r\n1\t"));
    EXPECT_TRUE(rows.contains("\r\n2\t"));
    EXPECT_EQ(Conversion().GpsTotals.Converted, 2);
    QFile cit(dir.filePath(QStringLiteral("3G1234.CIT")));
    ASSERT_TRUE(cit.open(QIODevice::ReadOnly));
    EXPECT_TRUE(cit.readAll().startsWith("\tFilename: " + cit.fileName().toUtf8() + "\r\n"));
    // No value fell outside a range: the summary shows nothing.
    services.ShowRetrievalOutOfRangeSummary();
    EXPECT_TRUE(boxes.empty());
}

// The GPS recorder's own conversion, at a retrieval and at a reconversion:
// when its report cannot take its name, no result file is replaced (nor a
// reconversion's correction table written), the older results keep their
// report, and the failure is told in one box naming the report and the
// reason, and logged.
TEST_F(RetrievalConversionTest, AGpsReportThatCannotTakeItsNameReplacesNoResultFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString dad = ConvertedGpsRecorder(dir);
    QMap<QString, QByteArray> results;
    for (const char *extension : {".DAT", ".DAB", ".OOR", ".GPS", ".POS", ".CIT"}) {
        QFile file(dir.filePath(QStringLiteral("3G1234") + QString::fromLatin1(extension)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << extension;
        results.insert(QString::fromLatin1(extension), file.readAll());
    }
    const QStringList entries = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    const QString error =
        QStringLiteral("Cannot save file \"") + dir.filePath(QStringLiteral("3G1234.CIT")) +
        QStringLiteral("\": Device or resource busy");
    TReconversionSteps steps;
    // The reconversion's correction tables go with its results.
    const QString dataFile = dir.filePath(QStringLiteral("3G1234.DAT"));
    const TCompanionFiles tables = [&](TConversionFiles &files) { WriteCorrectionTables(files, dataFile); };
    const std::pair<const char *, std::function<bool()>> roads[] = {
        {"retrieval", [&] { return ConversionServices().ConvertRetrievedData(dad); }},
        {"reconversion", [&] { return steps.Convert(dataFile, dad, {}, tables); }},
    };
    for (const auto &[road, convert] : roads) {
        SCOPED_TRACE(road);
        boxes.clear();
        bool converted = true;
        {
            ScopedWriteFault fault({QStringLiteral(".CIT"), 1, 0, EBUSY, TFaultStep::Rename});
            converted = convert();
        }

        EXPECT_FALSE(converted);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].Caption, QStringLiteral("File handle error"));
        // The retrieval's download is kept to be converted later.
        const QString told = error + QStringLiteral("\rNo result file was replaced.") +
                             (road == std::string_view("retrieval") ? u'\r' + RetrievedDownloadKeptText(dad) : QString());
        EXPECT_EQ(boxes[0].Text, told);
        EXPECT_TRUE(EventLogText().contains(QStringLiteral("Conversion failed: ") + LogLineText(told)));
        for (auto it = results.begin(); it != results.end(); ++it) {
            QFile file(dir.filePath(QStringLiteral("3G1234") + it.key()));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << it.key().toStdString();
            EXPECT_EQ(file.readAll(), it.value()) << it.key().toStdString();
        }
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), entries);
    }
    // Once it can land, the tables land with it.
    ASSERT_TRUE(steps.Convert(dataFile, dad, {}, tables));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("3G1234.PRD"))));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("3G1234.PTR"))));
}

// A folder that holds files stands at the name of the record a set of
// results keeps in its folder: no one's record, and not the program's to
// remove. A retrieval's (or a reconversion's) results are refused in one box
// that names it and says what to do; the restore has no box of its own, and
// nothing in the folder is touched.
TEST_F(RetrievalConversionTest, AFolderAtTheRecordsNameRefusesTheResultsInOneBoxThatSaysToMoveIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString dad = ConvertedGpsRecorder(dir);
    const QString record = dir.filePath(QString::fromLatin1(CommitRecordName));
    ASSERT_TRUE(QDir().mkpath(record));
    {
        QFile theirs(record + QStringLiteral("/theirs.txt"));
        ASSERT_TRUE(theirs.open(QIODevice::WriteOnly));
        theirs.write("their text");
    }
    const QStringList before = FolderDigest(dir.path());
    const QString dataFile = dir.filePath(QStringLiteral("3G1234.DAT"));
    TReconversionSteps steps;
    const std::pair<const char *, std::function<bool()>> roads[] = {
        {"retrieval", [&] { return ConversionServices().ConvertRetrievedData(dad); }},
        {"reconversion", [&] { return steps.Convert(dataFile, dad, {}, {}); }},
    };
    const QString text = QStringLiteral("A record of a replacement of files in ") + dir.path() +
                         QStringLiteral(" could not be used:\rCannot read file \"") + record +
                         QStringLiteral("\": the record is a folder that holds files\rMove that folder out of ") +
                         dir.path() + QStringLiteral(", then try again.\rNo result file was replaced.");
    for (const auto &[road, convert] : roads) {
        SCOPED_TRACE(road);
        boxes.clear();
        const TRecoveryListener previous = SetCommitRecoveryListener(TellRestoredSet);
        const bool converted = convert();
        SetCommitRecoveryListener(previous);

        EXPECT_FALSE(converted);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].Caption, QStringLiteral("File handle error"));
        const QString told =
            text + (road == std::string_view("retrieval") ? u'\r' + RetrievedDownloadKeptText(dad) : QString());
        EXPECT_EQ(boxes[0].Text, told);
        EXPECT_TRUE(EventLogText().contains(QStringLiteral("Conversion failed: ") + LogLineText(told)));
        EXPECT_EQ(FolderDigest(dir.path()), before) << "nothing in the folder was touched";
    }
}

// A copy of the program that converts the GPS recorder's download in a
// folder (args: the folder, "retrieval" or "reconversion") and ends after
// the third step of the commit of its results. The test program started
// again: the whole shell set up as a test's, as the fixture does.
class TConvertingCopy final : public RetrievalConversionTest {
public:
    void TestBody() override {}
    int Convert(const QString &folder, const QString &road)
    {
        SetUp();
        const QString dad = UseGpsRecorderIn(folder);
        MainWindow().SetDataFileName(folder + QStringLiteral("/3G1234.MID"));
        SetCrashAfterCommitStep(3);
        TReconversionSteps steps;
        const bool converted = road == QLatin1String("retrieval")
                                   ? ConversionServices().ConvertRetrievedData(dad)
                                   : steps.Convert(folder + QStringLiteral("/3G1234.DAT"), dad, {}, {});
        TearDown();
        return converted ? 0 : 1;
    }
};

int ConvertingCopyRole(const QStringList &args)
{
    if (args.size() != 2)
        return 3;
    TConvertingCopy copy;
    return copy.Convert(args[0], args[1]);
}
const TChildRole ConvertingCopy{"converting-copy", ConvertingCopyRole};

// The program ends while a retrieval's (or a reconversion's) results are
// moved into place: the box of the restore at the next start says which
// steps after them were not done, and how to bring them in line.
TEST_F(RetrievalConversionTest, ARestoreOfAConversionsResultsSaysWhatTheEndLeftUndone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ConvertedGpsRecorder(dir);
    struct Road {
        const char *name;
        QString told;
    };
    const Road roads[] = {
        {"retrieval",
         QStringLiteral("\rThe retrieval ended before it copied these files into the sequence folder (0-) and added "
                        "their statistics to the .MIT: File > Reconvert Data > Current converts the download again and "
                        "brings the result files, their report and a numbered copy in the sequence folder in line "
                        "with it.")},
        {"reconversion",
         QStringLiteral("\rThe reconversion ended before it made the files that follow these (the numbered copies "
                        "in the sequence folder, and the .TSD and .ROC files where chosen): reconverting the data "
                        "again makes them.")},
    };
    // The copy ends half-way, as a kill would, so the temporary folders its
    // set-up made stay: it is started with a temporary folder of this test's.
    QTemporaryDir copiesTemp;
    ASSERT_TRUE(copiesTemp.isValid());
    for (const Road &road : roads) {
        SCOPED_TRACE(road.name);
        const bool tempWasSet = qEnvironmentVariableIsSet("TMPDIR");
        const QByteArray temp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(copiesTemp.path()));
        TChildProcess copy("converting-copy", {dir.path(), QString::fromLatin1(road.name)}, CrashedCopyLife);
        if (tempWasSet)
            qputenv("TMPDIR", temp);
        else
            qunsetenv("TMPDIR");
        ASSERT_EQ(copy.Wait(CrashedCopyLife), CrashExitCode);
        boxes.clear();
        const TRecoveryListener previous = SetCommitRecoveryListener(TellRestoredSet);
        const std::optional<TRecoveredSet> restored = RecoverInterruptedCommit(dir.path());
        SetCommitRecoveryListener(previous);
        ASSERT_TRUE(restored.has_value());
        EXPECT_TRUE(restored->Restored);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(boxes[0].Text.startsWith("The program ended while it replaced a set of files in " + dir.path() +
                                             ".\rThe older set was put back: 3G1234."))
            << boxes[0].Text.toStdString();
        EXPECT_TRUE(boxes[0].Text.endsWith(road.told)) << boxes[0].Text.toStdString();
    }
}

} // namespace
} // namespace pelagon::test
