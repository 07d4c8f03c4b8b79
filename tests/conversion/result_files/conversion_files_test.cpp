/*
 * Tests that TConversionFiles opens a download and stages its result files so that older files are
 * replaced only by a successful commit, and always as a whole set. Each test works in a fresh
 * temporary folder. It first puts folders, link loops, a running program or an injected write
 * fault in the way. It then drives SetupDataFiles or CreateResultFile, SaveTable, Commit or
 * Finish, and checks the fixture's Messages boxes, ErrorText and the folder's contents. Free
 * functions that pick family file extensions and result names are checked as well.
 */
#include "conversion/result_files/conversion_files.h"
#include "core/services/event_log.h"

#include "conversion/report/conversion_report.h"
#include "conversion_fixture.h"
#include "core/results/data_table.h"
#include "core/util/kelvara_utils.h"
#include "platform/file_writer.h"
#include "platform/set_commit.h"
#include "core/services/restored_sets.h"
#include "support/crashed_commit.h"
#include "support/logged_boxes.h"
#include "platform/write_fault.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <optional>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace pelagon {
namespace {

// Fixture that gives each test its own temporary folder, with helpers that address, write, read
// and list files in it.
class ConversionFilesTest : public ConversionTest {
protected:
    QString Path(const QString &name) const { return dir.filePath(name); }
    // ASSERT_TRUE inside this void helper ends only the helper: a failed open is recorded as a
    // fatal failure, but the calling test goes on.
    void Write(const QString &name, const QByteArray &bytes)
    {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A file that cannot be opened reads as an empty array. A missing file and an empty file
    // therefore read the same, and only Files() tells them apart.
    QByteArray Read(const QString &name)
    {
        QFile file(Path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Lists files and folders sorted by name, without "." and "..". Hidden entries are left out,
    // which is why one test adds QDir::Hidden itself.
    QStringList Files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot); }
    // Created for each test and removed with the fixture, so no test sees another's files.
    QTemporaryDir dir;
};

TEST_F(ConversionFilesTest, MissingEmptyAndLockedDownloadsStopWithTheirCaptions)
{
    struct Case {
        const char *name;
        std::function<void()> prepare;
        QString text;
        QString caption;
    };
    const QString dad = Path("M.DAD");
    // Each case pairs how the download is spoiled with the box text and caption it must produce.
    const Case cases[] = {
        {"missing", [] {}, "Not found: " + dad + "\rTerminating conversion!", "DAD File Not Found"},
        {"empty", [&] { Write("M.DAD", {}); }, "No data in " + dad + "\rTerminating conversion!", "DAD File empty"},
        // A download that cannot be opened says the system's reason: no
        // other program holds it.
        {"a folder", [&] { QDir(dir.path()).mkdir("M.DAD"); },
         "Cannot open file \"" + dad + "\": Is a directory\rTerminating conversion!", "DADFile handle error"},
        {"a loop of links",
         [&] {
             // Two links that point at each other, so resolving M.DAD never ends and opening fails
             // with the system's "too many levels" reason.
             QFile::link(Path("M.DAD"), Path("loop"));
             QFile::link(Path("loop"), Path("M.DAD"));
         },
         "Cannot open file \"" + dad + "\": Too many levels of symbolic links\rTerminating conversion!",
         "DADFile handle error"},
    };
    for (const Case &c : cases) {
        // removeRecursively deletes the folder itself, so the next line makes it again. This keeps
        // a case's folder or links from reaching the next case.
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        // Cleared so that the check for exactly one box counts only this case's box.
        Messages.clear();
        c.prepare();
        TConversionFiles files;
        EXPECT_FALSE(files.SetupDataFiles(Path("M.DAT"), dad)) << c.name;
        ASSERT_EQ(Messages.size(), 1U) << c.name;
        EXPECT_EQ(Messages[0].Text, c.text) << c.name;
        EXPECT_EQ(Messages[0].Caption, c.caption) << c.name;
        EXPECT_TRUE(Messages[0].Flags & MB_ICONERROR);
        // Nothing is committed, so closing must leave only what prepare made: at most the two
        // links of the loop case.
        files.CloseAll();
        // Nothing but what the case made.
        EXPECT_LE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size(), 2)
            << c.name;
    }
}

// An older result file that cannot be replaced stops the pass and keeps the
// older files; the box says why: the system's reason (a folder, a loop of
// links in the way), and "in use" only when another program holds the file.
TEST_F(ConversionFilesTest, AResultFileThatCannotBeReplacedStopsWithItsReasonAndKeepsTheOlderFiles)
{
    struct Case {
        const char *name;
        std::function<void()> block;
        QString text;
    };
    const QString dat = Path("M.DAT");
    // Unlike the download cases, every blocked result file gives the same caption, "File handle
    // error", checked below.
    const Case cases[] = {
        {"a folder", [&] { QDir(dir.path()).mkdir("M.DAT"); },
         "Cannot open file \"" + dat + "\": Is a directory\rTerminating conversion!"},
        {"a loop of links",
         [&] {
             QFile::link(Path("M.DAT"), Path("loop"));
             QFile::link(Path("loop"), Path("M.DAT"));
         },
         "Cannot open file \"" + dat + "\": Too many levels of symbolic links\rTerminating conversion!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        Messages.clear();
        // A one-line download so that setup gets past the download checks and reaches the result
        // files. M.DAB stands for an older result that must survive.
        Write("M.DAD", "1\r\n");
        Write("M.DAB", "old dab");
        c.block();
        // QDir::System is included so that dangling links also appear in the snapshot compared
        // after the failed setup.
        const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        TConversionFiles files;
        EXPECT_FALSE(files.SetupDataFiles(Path("M.DAT"), Path("M.DAD")));
        ASSERT_EQ(Messages.size(), 1U);
        EXPECT_EQ(Messages[0].Text, c.text);
        EXPECT_EQ(Messages[0].Caption, "File handle error");
        // After the failure no result file stays open and the source is closed, as the next two
        // checks also require.
        EXPECT_EQ(files.File("DAB"), nullptr);
        EXPECT_FALSE(files.Source().IsOpen());
        EXPECT_EQ(Read("M.DAB"), "old dab");
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot), before);
    }
}

// A result file that another program holds (here: runs) is "in use".
TEST_F(ConversionFilesTest, AResultFileThatAnotherProgramHoldsIsInUse)
{
    Write("M.DAD", "1\r\n");
    // A copy of an executable that is kept running makes the system refuse to open that file for
    // writing (ETXTBSY). This lets another program genuinely hold M.DAT.
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), Path("M.DAT")));
    QFile::setPermissions(Path("M.DAT"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcess running;
    // The argument keeps the program alive for a minute, far longer than the test needs.
    running.start(Path("M.DAT"), {"60"});
    ASSERT_TRUE(running.waitForStarted(test::HangDeadlineMs)) << "the program never started";
    // Probes directly whether the system refuses a write open. errno is saved at once because
    // close and kill may change it.
    const int probe = ::open(QFile::encodeName(Path("M.DAT")).constData(), O_RDWR);
    const int error = errno;
    // Some systems allow the open; then the "in use" path cannot be reached and the test skips
    // after stopping the program.
    if (probe >= 0) {
        ::close(probe);
        running.kill();
        EXPECT_TRUE(running.waitForFinished(test::HangDeadlineMs)) << "the killed program never ended";
        GTEST_SKIP() << "this system lets a running program's file be opened for writing";
    }
    ASSERT_EQ(error, ETXTBSY);
    TConversionFiles files;
    EXPECT_FALSE(files.SetupDataFiles(Path("M.DAT"), Path("M.DAD")));
    // The program is killed before the checks, so a failing ASSERT_EQ below returns with nothing
    // left running.
    running.kill();
    EXPECT_TRUE(running.waitForFinished(test::HangDeadlineMs)) << "the killed program never ended";
    ASSERT_EQ(Messages.size(), 1U);
    EXPECT_EQ(Messages[0].Text, Path("M.DAT") + " is in use (by another program)\rTerminating conversion!");
    EXPECT_EQ(Messages[0].Caption, "File handle error");
}

// A name that is a link to no file yet is free: the new file goes where the
// link leads.
TEST_F(ConversionFilesTest, ALinkToNoFileYetIsFree)
{
    Write("M.DAD", "1\r\n");
    ASSERT_TRUE(QDir(dir.path()).mkdir("real"));
    // The link's relative target resolves against the link's own folder, so it points at
    // real/M.DAT, which does not exist yet.
    ASSERT_TRUE(QFile::link(QStringLiteral("real/M.DAT"), Path("M.DAT")));
    TConversionFiles files;
    ASSERT_TRUE(files.SetupDataFiles(Path("M.DAT"), Path("M.DAD")));
    EXPECT_FALSE(QFile::exists(Path("real/M.DAT"))) << "nothing is made before the commit";
    files.File("DAT")->appendLine("new dat");
    ASSERT_TRUE(files.Commit()) << files.ErrorText().toStdString();
    // The commit writes through the link and does not replace it with a plain file.
    EXPECT_TRUE(QFileInfo(Path("M.DAT")).isSymLink());
    EXPECT_EQ(Read("real/M.DAT"), "new dat\r\n");
}

TEST_F(ConversionFilesTest, FilesReplaceOlderOnesOnlyWhenCommitted)
{
    Write("M.DAD", "1\r\n2\r\n");
    Write("M.DAT", "good old");
    {
        TConversionFiles failed;
        ASSERT_TRUE(failed.SetupDataFiles(Path("M.DAT"), Path("M.DAD")));
        failed.File("DAT")->appendLine("half");
        failed.CloseAll();
    }
    EXPECT_EQ(Read("M.DAT"), "good old");
    // Besides the unchanged M.DAT, no staged or temporary file is left behind.
    EXPECT_EQ(Files(), QStringList({"M.DAD", "M.DAT"}));

    TConversionFiles done;
    ASSERT_TRUE(done.SetupDataFiles(Path("M.DAT"), Path("M.DAD")));
    done.File("DAT")->appendLine("new");
    ASSERT_TRUE(done.Commit());
    EXPECT_EQ(Read("M.DAT"), "new\r\n");
    EXPECT_EQ(Read("M.DAC"), "------------  1  -----------------------------------\r\n");
    // A committed setup puts four result files in place (.DAB, .DAC, .DAT, .OOR) beside the
    // download.
    EXPECT_EQ(Files(), QStringList({"M.DAB", "M.DAC", "M.DAD", "M.DAT", "M.OOR"}));
}

TEST_F(ConversionFilesTest, HeartRateTypesAlsoGetTheBurstFiles)
{
    // With this logger type, setup also stages the .HAS and .HAT burst files, giving six result
    // names instead of four.
    Core().CurrentLogger.SetLoggerType(TesselHeartNr);
    Write("M.DAD", "1\r\n");
    TConversionFiles files;
    ASSERT_TRUE(files.SetupDataFiles(Path("M.DAT"), Path("M.DAD")));
    ASSERT_TRUE(files.Commit());
    EXPECT_EQ(Files(), QStringList({"M.DAB", "M.DAC", "M.DAD", "M.DAT", "M.HAS", "M.HAT", "M.OOR"}));
    EXPECT_TRUE(Read("M.HAT").startsWith("#"));
}

// The driver saves the tables also after a failed pass; only the completed
// one replaces the older files, burst files and tables alike.
TEST_F(ConversionFilesTest, FinishReplacesTablesAndBurstFilesOnlyWhenCompleted)
{
    Core().CurrentLogger.SetLoggerType(TesselHeartNr);
    Write("M.DAD", "1\r\n");
    // Older results of every kind touched below: burst files, both tables and .DAT.
    const QStringList kept = {"M.BPD", "M.DAT", "M.HAS", "M.HAT", "M.VOH"};
    for (const QString &name : kept)
        Write(name, "old " + name.toLatin1());
    const QStringList before = Files();

    // The same folder is used twice: first an uncompleted pass that must change nothing, then a
    // completed one whose files must be in place.
    for (const bool completed : {false, true}) {
        TConversionFiles files;
        ASSERT_TRUE(files.SetupDataFiles(Path("M.DAT"), Path("M.DAD")));
        files.File("HAT")->appendLine("1\t01.01.25\t00:00:00.000\t4");
        TData bpd;
        bpd.SetColumnCount(1);
        // One data row, so the committed .BPD reports one row, while the empty .VOH reports zero.
        bpd.AddRow(1, EncodeDateTime(2025, 1, 1, 0, 0, 0, 0), {1.5});
        bpd.SetOutputFileName(Path("M.BPD"));
        TData voh;
        voh.SetOutputFileName(Path("M.VOH"));
        files.SaveTable(bpd, "\t", Core().DataFormat.DataFileFormat);
        files.SaveTable(voh, "\t", Core().DataFormat.DataFileFormat);
        // Finish reports success in both passes; only the completed one replaces files.
        EXPECT_TRUE(files.Finish(completed)) << completed;
        EXPECT_EQ(files.File("HAT"), nullptr);
        EXPECT_FALSE(files.Source().IsOpen());
        if (!completed) {
            // Older files as they were, and no temporary file beside them.
            for (const QString &name : kept)
                EXPECT_EQ(Read(name), "old " + name.toLatin1()) << name.toStdString();
            EXPECT_EQ(Files(), before);
        }
    }
    EXPECT_TRUE(Read("M.HAT").startsWith("#"));
    EXPECT_TRUE(Read("M.HAT").endsWith("1\t01.01.25\t00:00:00.000\t4\r\n"));
    EXPECT_TRUE(Read("M.BPD").startsWith("#B\tCreated:\t"));
    EXPECT_TRUE(Read("M.BPD").contains("#D\tData:\t1\t"));
    EXPECT_TRUE(Read("M.VOH").contains("#D\tData:\t0"));
    // Nothing was appended to .DAT, so the completed pass replaces "old M.DAT" with an empty file.
    EXPECT_EQ(Read("M.DAT"), "");
    EXPECT_EQ(Files(), QStringList({"M.BPD", "M.DAB", "M.DAC", "M.DAD", "M.DAT", "M.HAS", "M.HAT", "M.OOR", "M.VOH"}));
}

// The results of a conversion go together: when the third file cannot be
// moved into place (its folder went away meanwhile), none is: the older
// files are as they were and the failure names the file.
TEST_F(ConversionFilesTest, ACommitThatFailsOnTheThirdFileReplacesNone)
{
    Write("M.DAD", "1\r\n");
    Write("M.DAT", "old dat");
    ASSERT_TRUE(QDir(dir.path()).mkdir("tables"));
    const QString table = Path("tables/M.BPD");
    TConversionFiles files;
    // Two files are staged before the table, so the table is the third file the commit has to
    // move.
    ASSERT_TRUE(files.CreateResultFile(Path("M.DAT"), "DAB")); // no older file
    ASSERT_TRUE(files.CreateResultFile(Path("M.DAT"), "DAT"));
    files.File("DAB")->appendLine("new dab");
    files.File("DAT")->appendLine("new dat");
    TData bpd;
    bpd.SetOutputFileName(table);
    files.SaveTable(bpd, "\t", Core().DataFormat.DataFileFormat);
    // The table's folder is removed after staging, so moving the table into place fails after the
    // first two files are staged.
    ASSERT_TRUE(QDir(Path("tables")).removeRecursively());

    EXPECT_FALSE(files.Commit());

    EXPECT_TRUE(files.ErrorText().startsWith("Cannot save file \"" + table + "\"")) << files.ErrorText().toStdString();
    EXPECT_TRUE(files.ErrorText().endsWith("\rNo result file was replaced.")) << files.ErrorText().toStdString();
    EXPECT_EQ(Read("M.DAT"), "old dat");
    EXPECT_EQ(Files(), QStringList({"M.DAD", "M.DAT"}));
    // A failed commit also releases the staged files.
    EXPECT_EQ(files.File("DAT"), nullptr);

    // The same set committed whole leaves no second name behind.
    TConversionFiles again;
    ASSERT_TRUE(again.CreateResultFile(Path("M.DAT"), "DAB"));
    ASSERT_TRUE(again.CreateResultFile(Path("M.DAT"), "DAT"));
    again.File("DAT")->appendLine("new dat");
    EXPECT_TRUE(again.Commit()) << again.ErrorText().toStdString();
    EXPECT_EQ(Read("M.DAT"), "new dat\r\n");
    // No table was saved this time, and neither a temporary name nor the failed set's record is
    // left.
    EXPECT_EQ(Files(), QStringList({"M.DAB", "M.DAD", "M.DAT"}));
}

// When an older result file cannot take its name back either, the failure
// says where it is kept and never that no file was replaced.
TEST_F(ConversionFilesTest, ACommitWhosePutBackFailsSaysWhereTheOlderFileIs)
{
    Write("M.DAD", "1\r\n");
    Write("M.DAT", "old dat");
    TConversionFiles files;
    ASSERT_TRUE(files.CreateResultFile(Path("M.DAT"), "DAT"));
    files.File("DAT")->appendLine("new dat");
    // The whole file .CIT joins the set, so its refusal must undo the .DAT already moved.
    files.AddWholeFile(Path("M.CIT")).appendLine("new report");
    bool committed = true;
    {
        // The record of the set takes its name (1), the .DAT its own (2), the
        // .CIT is refused (3), and so is the .DAT's put-back (4).
        ScopedWriteFault fault({QString(), 3, 0, EBUSY, TFaultStep::Rename});
        // Committed inside the scope so that the injected fault ends before the checks and the
        // recovery below.
        committed = files.Commit();
    }

    EXPECT_FALSE(committed);
    EXPECT_EQ(files.ErrorText(), "Cannot save file \"" + Path("M.CIT") + "\": Device or resource busy\rThe older " +
                                     Path("M.DAT") + " is kept as " + Path("M.DAT.~1"));
    EXPECT_EQ(Read("M.DAT.~1"), "old dat");
    EXPECT_FALSE(QFile::exists(Path("M.CIT")));
    // The set's record stays, so the older .DAT is put back once it can be.
    ASSERT_TRUE(RecoverInterruptedCommit(dir.path()).has_value());
    EXPECT_EQ(Read("M.DAT"), "old dat");
    EXPECT_EQ(Files(), QStringList({"M.DAD", "M.DAT"}));
}

// A conversion's commit into a folder where an earlier one was interrupted
// first restores that set (here the older one: the earlier commit ended
// right after its record was written), tells which set of which folder in a
// box and in the log, and then puts its own files in place.
TEST_F(ConversionFilesTest, AnInterruptedCommitIsRestoredAndToldBeforeTheNextIntoItsFolder)
{
    Write("M.DAD", "1\r\n");
    Write("M.DAT", "old dat");
    Write("M.DAB", "old dab");
    // Simulates a commit that ended after its first step, leaving a record and pending new
    // contents for .DAT and .DAB.
    ASSERT_EQ(test::CommitEndedAfterStep(1, {{Path("M.DAT"), "ended dat"}, {Path("M.DAB"), "ended dab"}}), 1);
    ASSERT_TRUE(QFile::exists(Path(CommitRecordName)));
    // The previous listener is kept so it can be set back after the commit, and other tests are
    // unaffected.
    const TRecoveryListener previous = SetCommitRecoveryListener(TellRestoredSet);
    // Captures the boxes shown and the log lines written from here on.
    test::LoggedBoxes logged;
    TConversionFiles files;
    ASSERT_TRUE(files.SetupDataFiles(Path("M.DAT"), Path("M.DAD")));
    files.File("DAT")->appendLine("new dat");
    EXPECT_TRUE(files.Commit()) << files.ErrorText().toStdString();
    SetCommitRecoveryListener(previous);

    const QString text = "The program ended while it replaced a set of files in " + dir.path() +
                         ".\rThe older set was put back: M.DAT, M.DAB.";
    const std::vector<test::LoggedBoxes::Box> boxes = logged.Boxes();
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0].Text, text);
    EXPECT_EQ(boxes[0].Caption, "Interrupted replacement of files");
    EXPECT_EQ(boxes[0].Flags, MB_OK | MB_ICONWARNING);
    EXPECT_TRUE(logged.NewLogLines().contains("Interrupted replacement of files: " + LogLineText(text)))
        << logged.NewLogLines().join(u'\n').toStdString();
    EXPECT_EQ(Read("M.DAT"), "new dat\r\n");
    // Hidden entries are listed too, which shows that the interrupted set's record is gone after
    // the restore.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({"M.DAB", "M.DAC", "M.DAD", "M.DAT", "M.OOR"}));
}

// The report of a conversion goes into place with its results, or not at all.
TEST_F(ConversionFilesTest, TheReportIsCommittedWithTheResults)
{
    Write("M.DAD", "1\r\n");
    Write("M.DAT", "old dat");
    Write("M.CIT", "old report");
    // The refused pass runs first, so the accepted pass replaces the same older .DAT and .CIT.
    for (const bool refused : {true, false}) {
        SCOPED_TRACE(refused);
        TConversionFiles files;
        ASSERT_TRUE(files.CreateResultFile(Path("M.DAT"), "DAT"));
        files.File("DAT")->appendLine("new dat");
        TConversionReportOrder order;
        order.Facts.ConversionNumber = 7;
        AddConversionReport(files, Path("M.DAT"), order, {});
        bool committed = !refused;
        {
            // The fault is created only in the refused pass, and the inner scope removes it before
            // the results are read.
            std::optional<ScopedWriteFault> fault;
            if (refused)
                fault.emplace(TWriteFault{QStringLiteral(".CIT"), 1, 0, EBUSY, TFaultStep::Rename});
            committed = files.Commit();
        }

        EXPECT_EQ(committed, !refused);
        // The refused report rename takes the .DAT back with it, so both files keep their older
        // contents.
        EXPECT_EQ(Read("M.DAT"), refused ? QByteArray("old dat") : QByteArray("new dat\r\n"));
        const QByteArray report = Read("M.CIT");
        if (refused) {
            EXPECT_EQ(files.ErrorText(), "Cannot save file \"" + Path("M.CIT") +
                                             "\": Device or resource busy\rNo result file was replaced.");
            EXPECT_EQ(report, "old report");
        } else {
            EXPECT_TRUE(report.startsWith("\tFilename: " + Path("M.CIT").toLatin1() + "\r\n"));
            EXPECT_TRUE(report.contains("\tConvertion number              : 7\r\n"));
        }
        // In both passes the folder holds only the three final names: no temporary file or record
        // stays.
        EXPECT_EQ(Files(), QStringList({"M.CIT", "M.DAD", "M.DAT"}));
    }
}

TEST_F(ConversionFilesTest, TableThatCannotBeCreatedRaisesNamingIt)
{
    // A folder with the table's name makes creating the table fail, and SaveTable throws instead
    // of returning false.
    QDir(dir.path()).mkdir("M.BPD");
    TData table;
    table.SetOutputFileName(Path("M.BPD"));
    TConversionFiles files;
    try {
        files.SaveTable(table, "\t", Core().DataFormat.DataFileFormat);
        // Reached only if SaveTable did not throw.
        FAIL() << "no error";
    } catch (const EKelvaraError &error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains("M.BPD"));
    }
}

TEST(FamilyFiles, EachFamilyGetsItsFiles)
{
    struct Case {
        TFamilyFileOptions options;
        QStringList expected;
    };
    const Case cases[] = {
        {{TesselTiltNr, 1, true, true, true, true}, {"TNR", "ACC"}},
        {{TesselTiltNr, 1, false, false, true, true}, {"TNR", "ACC"}},
        {{TesselCompTiltNr, 1, false, false, true, true}, {"TNR", "ACC", "MNR", "MHN", "MAG"}},
        {{TesselMagneticNr, 1, true, false, true, true}, {"TNR", "ACC", "MNR", "MHN", "MAG", "BMD"}},
        {{TesselMagneticNr, 1, true, true, false, false}, {"TNR", "ACC", "MNR", "MHN", "MAG"}},
        {{TesselGeoMagNr, 1, false, false, false, true}, {"TNR", "ACC", "MNR", "MHN", "MAG", "BMD", "BAD"}},
        {{TesselGeoMagNr, 1, false, false, false, false}, {"TNR", "ACC", "MNR", "MHN", "MAG", "BMD"}},
        {{VostrelQVnr, 1}, {}},
        {{VostrelQVnr, 2}, {"BTD"}},
        {{VostrelJXnr, 1}, {"BTD"}},
        {{VostrelTDNr, 1}, {"BTD"}},
        {{TesselCTDNr, 1}, {"BCD"}},
        {{TesselLogicCTDNr, 1}, {"BCD"}},
        {{VostrelCTDnr, 1}, {"BCD"}},
        {{TesselSarvoNr, 1}, {}},
    };
    // The type number is printed with a failure to show which case broke, since several cases
    // share a type.
    for (const Case &c : cases)
        EXPECT_EQ(FamilyFileExtensions(c.options), c.expected) << TypeNumber(c.options.Type);
}

TEST_F(ConversionFilesTest, TrendFilesWriteTheirShortHeader)
{
    // The sequence number reappears as the recorder number in the header's second line.
    Core().CurrentLogger.SetSeqNumber(12);
    TConversionFiles files;
    ASSERT_TRUE(files.CreateBcdFile(Path("M.DAT")));
    ASSERT_TRUE(files.Commit());
    // Empty parts are skipped, so a trailing CRLF adds no line to the count.
    const QStringList lines = QString::fromLatin1(Read("M.BCD")).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 12);
    EXPECT_TRUE(lines[0].startsWith("#B\tDate-time:\t"));
    EXPECT_TRUE(lines[1].startsWith("#1\tRecorder:\t12"));
    EXPECT_EQ(lines[4], "#4\tChannels:\t2");
    EXPECT_EQ(lines[9], "#9\tChannel 1:\tCcorbin\tCcor\t0\t1");
    EXPECT_EQ(lines[10], "#10\tChannel 2:\tCcorbin-Cbin\tCdiff\t0\t1");
    // The last header line jumps from #10 to #30 and carries the trend type number.
    EXPECT_EQ(lines[11], "#30\tTrend Type Number:\t21");
}

TEST(ResultFileName, ReplacesTheExtension)
{
    // Only the part after the last dot of the file name changes; a dot in a folder name is kept.
    EXPECT_EQ(ResultFileName("/d/a.b/M.DAT", "OOR"), "/d/a.b/M.OOR");
    // A name without an extension gets the new one appended.
    EXPECT_EQ(ResultFileName("/d/M", "DAC"), "/d/M.DAC");
}

} // namespace
} // namespace pelagon
