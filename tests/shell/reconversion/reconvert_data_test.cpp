/*
 * Tests the reconversion command FileReconvertDataExecute and the commands beside it: previous
 * items, imports and the extensions of a numbered copy. They run against a TReconversionSteps
 * whose overrides record each step as a text line and write small files instead of converting. The
 * fixture prepares a temporary data folder holding the download 3C0123.DAD of recorder C0123, type
 * TesselZervaNr, at sequence 3. Each test runs a command, then compares the recorded lines, the
 * message boxes, the event log and the files on disk. Numbered copies go into a folder named after
 * the sequence number, such as 3/1-3C0123.DAT, and failure cases compare FolderDigest snapshots to
 * show nothing changed.
 */
#include "shell/reconversion/reconvert_data.h"
#include "core/services/event_log.h"

#include "conversion/formulas/conversion_options.h"
#include "conversion/reconversion/channel_definition_states.h"
#include "conversion/result_files/conversion_files.h"
#include "conversion/spikes/spike_table.h"
#include "conversion/state/conversion_state.h"
#include "core/state/core_state.h"
#include "core/util/kelvara_utils.h"
#include "platform/file_writer.h"
#include "platform/write_fault.h"
#include "shell/reconversion/previous_items.h"
#include "shell/reconversion/select_previous_dat.h"
#include "shell/shell_state.h"
#include "shell_test_support.h"
#include "support/folder_digest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace pelagon::test {
namespace {

// The steps of a reconversion with the conversion stood in by a .DAT
// written beside the measurement, and everything shown recorded.
class RecordedSteps : public TReconversionSteps {
public:
    // Returns rbdLoads, which is false unless a test sets it, so by default every backup-file load
    // fails.
    bool LoadRbdFile(const QString &path) override
    {
        calls.append(QStringLiteral("LoadRbd ") + QFileInfo(path).fileName());
        return rbdLoads;
    }
    // The results, their report (a .CIT that names its number) and the
    // companions go into place together, all or none, as a conversion's do.
    bool Convert(const QString &dataFile, const QString &dadFile, const TConversionRunFacts &report,
                 const TCompanionFiles &companions) override
    {
        calls.append(QStringLiteral("Convert ") + QFileInfo(dadFile).fileName());
        if (!converts)
            return false;
        // Each result name is dataFile with its extension swapped. The .CIT holds "report N" so a
        // test can read which conversion number the run was given.
        TConversionFiles files;
        files.AddWholeFile(ChangeFileExt(dataFile, QStringLiteral(".DAT"))).append("data");
        files.AddWholeFile(ChangeFileExt(dataFile, QStringLiteral(".CIT")))
            .append(QByteArray("report ") + QByteArray::number(report.ConversionNumber));
        // The companions add their own files to the same set before the single Commit, so a fault
        // in any of them leaves every file of the set unwritten.
        companions(files);
        if (files.Commit())
            return true;
        // The commit's error text is passed to TellResultFilesFailure and the conversion counts as
        // failed.
        TellResultFilesFailure(files.ErrorText());
        return false;
    }
    void KeepConversionStatistics() override { calls.append(QStringLiteral("Statistics")); }
    void ShowOutOfRangeSummary() override { calls.append(QStringLiteral("OorSummary")); }
    void MakeTsdFile(const QString &dataFile) override
    {
        calls.append(QStringLiteral("Tsd"));
        Write(ChangeFileExt(dataFile, QStringLiteral(".TSD")), "tsd");
    }
    void MakeRocFile(const QString &dataFile) override
    {
        calls.append(QStringLiteral("Roc"));
        Write(ChangeFileExt(dataFile, QStringLiteral(".ROC")), "roc");
    }
    void CorrectSingleSpikes(const QString &) override { calls.append(QStringLiteral("Spikes")); }
    void ShowConverting(const QString &text) override { calls.append(QStringLiteral("Show ") + text); }
    void CloseConverting() override { calls.append(QStringLiteral("Close")); }
    void ShowTextFile(const QString &fileName, bool skip) override
    {
        calls.append(QStringLiteral("Text ") + QFileInfo(fileName).fileName() + (skip ? QStringLiteral(" skipped") : QString()));
    }
    void ViewDataFile(const QString &fileName, int kind) override
    {
        calls.append(QStringLiteral("Chart %1 ").arg(kind) + QFileInfo(fileName).fileName());
    }

    // Opening WriteOnly truncates an existing file. A failed ASSERT_TRUE here returns only from
    // Write, but gtest still records the failure against the running test.
    static void Write(const QString &name, const QByteArray &text)
    {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
        file.write(text);
    }

    QStringList calls;
    // Set false to make Convert fail before writing anything.
    bool converts = true;
    bool rbdLoads = false;
};

class ReconvertDataTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        ASSERT_TRUE(folder_.isValid());
        // The type, recorder ID and sequence number together give the download its name,
        // 3C0123.DAD. Sequence 3 also names the numbered-copy folder.
        UseType(TesselZervaNr);
        TCurrentLogger &logger = Core().CurrentLogger;
        logger.RecorderID = QStringLiteral("C0123");
        logger.SetSeqNumber(3);
        Core().DataDirectory = folder_.path();
        // With this on, the chart of the copy's .DAT appears in the recorded steps after each
        // successful run.
        Core().ViewDatAfterReconversion = true;
        MainWindow().SetDataPath(folder_.path());
        MainWindow().SetDataFileName(Path("3C0123.MID"));
        RecordedSteps::Write(Path("3C0123.DAD"), "download");
    }

    QString Path(const QString &name) const { return folder_.path() + u'/' + name; }
    // Keeps the calls that start with prefix, in the order they were made.
    QStringList Lines(const QString &prefix) const
    {
        QStringList lines;
        for (const QString &call : steps.calls)
            if (call.startsWith(prefix))
                lines.append(call);
        return lines;
    }

    // The one box of a failure, with its caption and the error icon, and its
    // line in the event log, led by lead.
    void ExpectOneFailureBox(const QString &text, const QString &caption, const QString &lead)
    {
        // A failed ASSERT here returns only from this helper. The test still fails, but its later
        // checks still run.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].Text, text);
        EXPECT_EQ(boxes[0].Caption, caption);
        // Only the icon bits of the flags are compared, so the button bits do not matter.
        EXPECT_EQ(boxes[0].Flags & MB_ICONMASK, MB_ICONERROR);
        // The box text goes through LogLineText before the comparison, so the check uses the form
        // in which the log keeps it.
        EXPECT_TRUE(EventLogText().contains(lead + ": " + LogLineText(text)))
            << EventLogText().toStdString();
    }

    QTemporaryDir folder_;
    RecordedSteps steps;
};

// A reconversion estimates pressure outside the calibration range by the
// pressure dialog's "Use linear estimation outside calibration" tick alone:
// the linear adjustment has no say, and the tick stays as the dialog left it.
TEST_F(ReconvertDataTest, ThePressureEstimationSwitchIsTheDialogsOwnTick)
{
    struct Case {
        bool Tick;
        bool LinearAdjustment;
    };
    // All four combinations are tried, so the tick alone must decide the result, whatever the
    // linear adjustment is.
    for (const Case c : {Case{false, false}, Case{false, true}, Case{true, false}, Case{true, true}}) {
        TDRPFormState dialog;
        dialog.Load();
        dialog.EstimationOn = c.Tick;
        dialog.Linear.On = c.LinearAdjustment;
        // A real adjustment value makes the linear setting fully usable, so it cannot be skipped
        // merely for being empty.
        dialog.Linear.Value = 40;
        dialog.Store();
        EXPECT_EQ(AppliedOptionsFor(true).PressureEstimation, c.Tick)
            << c.Tick << " " << c.LinearAdjustment;
        // Loading the state again shows that building the applied options wrote neither tick back.
        TDRPFormState reopened;
        reopened.Load();
        EXPECT_EQ(reopened.EstimationOn, c.Tick);
        EXPECT_EQ(reopened.Linear.On, c.LinearAdjustment);
    }
}

// The light dialog's estimation tick is the reconversion's light switch,
// its "use at next data retrieval" tick the retrieval's.
TEST_F(ReconvertDataTest, TheLightEstimationSwitchIsTheLightDialogsTick)
{
    UseType(TesselBirdNr);
    for (const bool tick : {true, false}) {
        TDRLFormState dialog;
        dialog.Load();
        dialog.EstimationOn = tick;
        // The retrieval tick is always the opposite of the estimation tick, so mixing the two
        // switches up fails one of the two checks below.
        dialog.EstimationAtRetrieve = !tick;
        dialog.Store();
        EXPECT_EQ(AppliedOptionsFor(true).LightEstimation, tick);
        EXPECT_EQ(AppliedOptionsFor(false).LightEstimation, !tick);
    }
}

TEST_F(ReconvertDataTest, TheRunConvertsWritesTablesAndShowsTheNumberedCopy)
{
    // An empty path takes the download named by the current data file. False leaves the reports
    // shown, while true adds " skipped" to them, as the backup-file test shows.
    ASSERT_TRUE(FileReconvertDataExecute(QString(), false, steps));
    // The report and chart come from the numbered copy 1-3C0123, not from the result files. They
    // follow the statistics and the out-of-range summary.
    EXPECT_EQ(steps.calls, (QStringList{"Show Converting data(DAD->DAT)", "Convert 3C0123.DAD", "Close",
                                        "Statistics", "OorSummary", "Text 1-3C0123.CIT", "Chart 1 1-3C0123.DAT"}));
    const ShellState &shell = Shell();
    EXPECT_TRUE(shell.NumberedCopyMade);
    EXPECT_EQ(shell.NumberedCopyFile, Path("3/1-3C0123.DAT"));
    EXPECT_TRUE(QFile::exists(Path("3/1-3C0123.CIT")));
    // The pressure recorder's correction tables landed with the results.
    EXPECT_TRUE(QFile::exists(Path("3C0123.PRD")));
    EXPECT_TRUE(QFile::exists(Path("3C0123.PTR")));
    EXPECT_FALSE(QFile::exists(Path("3C0123.CTR")));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ReconvertDataTest, AFailedConversionWritesNoTablesAndMakesNoCopy)
{
    // Convert records its call and then fails, so Close is the last step and nothing after it
    // runs.
    steps.converts = false;
    EXPECT_FALSE(FileReconvertDataExecute(QString(), false, steps));
    EXPECT_EQ(steps.calls, (QStringList{"Show Converting data(DAD->DAT)", "Convert 3C0123.DAD", "Close"}));
    EXPECT_FALSE(Shell().NumberedCopyMade);
    EXPECT_FALSE(QDir(Path("3")).exists());
    // Hidden files are listed too, so no hidden leftover of a write can go unnoticed. Only the
    // download may remain.
    EXPECT_EQ(QDir(folder_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"3C0123.DAD"});
}

TEST_F(ReconvertDataTest, WithoutABackupFileAnywhereTheMidImageIsUsedAfterOneMessage)
{
    // Source 2 sends the run after the backup .RBD. Both loads fail because rbdLoads is false, one
    // information box follows, and the source falls back to 0 before the conversion.
    Core().CalibrationSource = 2;
    Shell().RecorderFile = Path("C0123.RID");
    ASSERT_TRUE(FileReconvertDataExecute(QString(), true, steps));
    EXPECT_EQ(Lines("LoadRbd"), (QStringList{"LoadRbd C0123.RBD", "LoadRbd C0123.RBD"}));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, "The RBD-file was not found in datapath. MID-file used instead!");
    EXPECT_EQ(boxes[0].Caption, "RBD-file");
    EXPECT_EQ(boxes[0].Flags & MB_ICONMASK, MB_ICONINFORMATION);
    EXPECT_EQ(Core().CalibrationSource, 0);
    EXPECT_EQ(Lines("Convert"), QStringList{"Convert 3C0123.DAD"});
    // The suppress flag reaches every report.
    EXPECT_EQ(Lines("Text"), QStringList{"Text 1-3C0123.CIT skipped"});
}

TEST_F(ReconvertDataTest, CopiesAreNumberedOnAndANameInUseIsSkipped)
{
    ASSERT_TRUE(FileReconvertDataExecute(QString(), false, steps));
    EXPECT_EQ(Shell().NumberedCopyFile, Path("3/1-3C0123.DAT"));
    // The second run takes number 2 from the counter.
    ASSERT_TRUE(FileReconvertDataExecute(QString(), false, steps));
    EXPECT_EQ(Shell().NumberedCopyFile, Path("3/2-3C0123.DAT"));
    // A file already holding number 3 is skipped, not overwritten: the run takes 4, and the
    // counter SeqReconNr ends at 4.
    RecordedSteps::Write(Path("3/3-3C0123.DAT"), "someone else's");
    ASSERT_TRUE(FileReconvertDataExecute(QString(), false, steps));
    EXPECT_EQ(Shell().NumberedCopyFile, Path("3/4-3C0123.DAT"));
    EXPECT_EQ(Shell().SeqReconNr, 4);
    QFile kept(Path("3/3-3C0123.DAT"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "someone else's");
    // Each report, written with its conversion, names the copy it went into.
    for (const char *copy : {"1", "2", "4"}) {
        // Each report reads "report N" with N equal to its copy's number. This shows the number is
        // chosen before Convert is called and passed to it.
        QFile report(Path(QStringLiteral("3/%1-3C0123.CIT").arg(QLatin1String(copy))));
        ASSERT_TRUE(report.open(QIODevice::ReadOnly)) << copy;
        EXPECT_EQ(report.readAll(), QByteArray("report ") + copy);
    }
}

// A numbered copy is a whole set or none: a file of it that cannot be
// written takes the copies made before it away again.
TEST_F(ReconvertDataTest, ANumberedCopyThatCannotBeWrittenLeavesNoPartOfItsSet)
{
    {
        // The fault makes writing any file whose name ends in /1-3C0123.CIT fail with "No space
        // left on device". It ends with the block, before the checks read the disk.
        ScopedWriteFault fault({QStringLiteral("/1-3C0123.CIT")});
        EXPECT_FALSE(FileReconvertDataExecute(QString(), false, steps));
    }
    ASSERT_EQ(boxes.size(), 1u);
    // The parts of the message are joined by \r. The message names the failed file, the copies not
    // made in folder 3, and the result files that were still written in the data folder.
    EXPECT_EQ(boxes[0].Text, "Cannot write file \"" + Path("3/1-3C0123.CIT") +
                                 "\": No space left on device\rNone of the copies was made, and no file was "
                                 "replaced: 1-3C0123.DAT, 1-3C0123.CIT in \"" + Path("3") +
                                 "\".\rThe result files themselves are written: 3C0123.DAT, 3C0123.CIT in \"" +
                                 folder_.path() + "\".");
    EXPECT_EQ(boxes[0].Caption, "Reconversion");
    EXPECT_TRUE(EventLogText().contains("Reconversion: " + LogLineText(boxes[0].Text)))
        << EventLogText().toStdString();
    EXPECT_FALSE(Shell().NumberedCopyMade);
    // The copy's .DAT, written before the .CIT, is gone as well, so folder 3 holds no file.
    EXPECT_EQ(QDir(Path("3")).entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST_F(ReconvertDataTest, ACounterThatCannotBeSavedIsReportedAndTheCopyStands)
{
    // A folder where the recorder's settings file should be.
    ASSERT_TRUE(QDir().mkpath(Path("C0123.INI")));
    ASSERT_TRUE(FileReconvertDataExecute(QString(), false, steps));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].Text.startsWith("The reconversion number 1 could not be saved:\r" + Path("C0123.INI") + ": "))
        << boxes[0].Text.toStdString();
    EXPECT_FALSE(boxes[0].Text.contains("not available"));
    EXPECT_EQ(boxes[0].Caption, "Reconversion");
    // A counter that was not saved is only a warning: the run returns true and the copy stays.
    EXPECT_EQ(boxes[0].Flags & MB_ICONMASK, MB_ICONWARNING);
    EXPECT_TRUE(Shell().NumberedCopyMade);
    EXPECT_TRUE(QFile::exists(Path("3/1-3C0123.CIT")));
    EXPECT_TRUE(EventLogText().contains("The reconversion number 1 could not be saved")) << EventLogText().toStdString();
}

TEST_F(ReconvertDataTest, AFolderThatCannotBeMadeIsShownAndEndsTheRun)
{
    // A plain file named 3 keeps the copy folder from being made. The run stops before any report
    // or chart.
    RecordedSteps::Write(Path("3"), "a file where the folder should be");
    EXPECT_FALSE(FileReconvertDataExecute(QString(), false, steps));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, "Cannot create " + Path("3"));
    EXPECT_EQ(boxes[0].Caption, "Reconversion");
    EXPECT_TRUE(Lines("Text").isEmpty());
    EXPECT_TRUE(Lines("Chart").isEmpty());
    EXPECT_FALSE(Shell().NumberedCopyMade);
}

TEST_F(ReconvertDataTest, DerivedFilesAndTheirChartsFollowTheirOptions)
{
    // A view option without its make option shows nothing, as in the third case for .TSD. Chart
    // kinds are 1 for .DAT, 2 for .TSD and 3 for .ROC.
    const struct {
        bool MakeTsd, ViewTsd, MakeRoc, ViewRoc;
        QStringList Charts;
    } cases[] = {
        {false, false, false, false, {"Chart 1 1-3C0123.DAT"}},
        {true, true, false, true, {"Chart 1 1-3C0123.DAT", "Chart 2 1-3C0123.TSD"}},
        {false, true, true, false, {"Chart 1 1-3C0123.DAT"}},
        {false, false, true, true, {"Chart 1 1-3C0123.DAT", "Chart 3 1-3C0123.ROC"}},
        {true, true, true, true, {"Chart 1 1-3C0123.DAT", "Chart 2 1-3C0123.TSD", "Chart 3 1-3C0123.ROC"}},
    };
    for (const auto &c : cases) {
        // The recorder-files setup lists .TSD and .ROC: once made, they are
        // copied whatever the options say; each case starts without them.
        QDir(Path("3")).removeRecursively();
        QFile::remove(Path("3C0123.TSD"));
        QFile::remove(Path("3C0123.ROC"));
        // The counter and folder 3 are reset, so each case's copy is again number 1.
        Shell().SeqReconNr = 0;
        steps.calls.clear();
        CoreState &core = Core();
        core.MakeTsdFile = c.MakeTsd;
        core.ViewTsdAfterReconversion = c.ViewTsd;
        core.MakeRocFile = c.MakeRoc;
        core.ViewRocAfterReconversion = c.ViewRoc;
        ASSERT_TRUE(FileReconvertDataExecute(QString(), false, steps));
        EXPECT_EQ(Lines("Chart"), c.Charts) << c.MakeTsd << c.ViewTsd << c.MakeRoc << c.ViewRoc;
        EXPECT_EQ(Lines("Tsd").size(), c.MakeTsd ? 1 : 0);
        EXPECT_EQ(Lines("Roc").size(), c.MakeRoc ? 1 : 0);
        EXPECT_EQ(QFile::exists(Path("3/1-3C0123.TSD")), c.MakeTsd);
        EXPECT_EQ(QFile::exists(Path("3/1-3C0123.ROC")), c.MakeRoc);
    }
}

TEST_F(ReconvertDataTest, AnEnabledSpikeEntryRunsTheFilterBeforeTheCopy)
{
    // Entry 0 is enabled (the third argument), which makes the run call the spike filter.
    TSingleSpikeCorrection::SetEntry(0, {QStringLiteral("Temp")}, true, 10, 1.0, false);
    ASSERT_TRUE(FileReconvertDataExecute(QString(), false, steps));
    const qsizetype spikes = steps.calls.indexOf(QStringLiteral("Spikes"));
    ASSERT_GE(spikes, 0);
    // The filter is shown as "Single spike correction" just before it runs, and it runs before the
    // copy's report is shown.
    EXPECT_EQ(steps.calls.at(spikes - 1), "Show Single spike correction");
    EXPECT_LT(spikes, steps.calls.indexOf(QStringLiteral("Text 1-3C0123.CIT")));
}

TEST_F(ReconvertDataTest, TheGpsRecorderAlsoShowsItsGpsAndPositionFiles)
{
    UseType(TesselGPSNr);
    Core().CurrentLogger.RecorderID = QStringLiteral("G0123");
    MainWindow().SetDataFileName(Path("3G0123.MID"));
    RecordedSteps::Write(Path("3G0123.DAD"), "download");
    // The download path is passed explicitly here. The extra reports are the result files' .GPS
    // and .POS, named without the copy's number.
    ASSERT_TRUE(FileReconvertDataExecute(Path("3G0123.DAD"), false, steps));
    EXPECT_EQ(Lines("Text"), (QStringList{"Text 1-3G0123.CIT", "Text 3G0123.GPS", "Text 3G0123.POS"}));
}

TEST_F(ReconvertDataTest, PreviousDownloadIsReconvertedAndItsMitLandsWithTheResults)
{
    RecordedSteps::Write(Path("2#3C0123.DAD"), "older download");
    RecordedSteps::Write(Path("2#3C0123.MIT"), "older report");
    RecordedSteps::Write(Path("3C0123.MIT"), "current report");
    QStringList offered;
    // The sink takes the place of the selection dialog. It records the offered names and picks the
    // first, and it captures offered by reference.
    SetSelectPreviousSink([&](const TSelectPreviousDatState &state, QString &chosen) {
        offered = state.Files;
        chosen = state.Chosen();
        return true;
    });
    ASSERT_TRUE(Previous16Click(steps));
    // Removing the sink before offered goes out of scope keeps later tests from reaching the
    // captured local.
    SetSelectPreviousSink({});
    // Only the older download with the "2#" prefix is offered. The current 3C0123.DAD is not.
    EXPECT_EQ(offered, QStringList{"2#3C0123.DAD"});
    QFile report(Path("3C0123.MIT"));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    // The chosen download's .MIT replaces the measurement's own report, as part of the result set.
    EXPECT_EQ(report.readAll(), "older report");
    EXPECT_EQ(Lines("Convert"), QStringList{"Convert 2#3C0123.DAD"});
    // The report of the download is shown with the results, before their own.
    EXPECT_EQ(Lines("Text"), (QStringList{"Text 3C0123.MIT", "Text 1-3C0123.CIT"}));
    EXPECT_TRUE(boxes.empty());
}

// The chosen download's report is read before anything is reconverted: when
// it cannot be, the user is told why under the command's caption, the log
// keeps it, and nothing is written.
TEST_F(ReconvertDataTest, APreviousReportThatCannotBeReadStopsTheReconversion)
{
    RecordedSteps::Write(Path("2#3C0123.DAD"), "older download");
    RecordedSteps::Write(Path("3C0123.MIT"), "current report");
    // The snapshot is taken before the command runs. There is no 2#3C0123.MIT, so reading the
    // chosen download's report fails.
    const QStringList before = FolderDigest(folder_.path());
    SetSelectPreviousSink([](const TSelectPreviousDatState &state, QString &chosen) {
        chosen = state.Chosen();
        return true;
    });
    EXPECT_FALSE(Previous16Click(steps));
    SetSelectPreviousSink({});
    ExpectOneFailureBox(
        "Cannot read file \"" + Path("2#3C0123.MIT") + "\": No such file or directory\rNothing was reconverted.",
        "Reconversion", "Reconversion");
    // The failure comes before any step is recorded, so not even the converting message was shown.
    EXPECT_TRUE(steps.calls.isEmpty());
    EXPECT_EQ(FolderDigest(folder_.path()), before);
}

// The .MIT is a member of the reconversion's set: when the set cannot land,
// the measurement keeps its own report beside its own results, as the box
// says, and nothing is shown as if it had.
TEST_F(ReconvertDataTest, APreviousReconversionThatCannotLandKeepsTheMeasurementsReport)
{
    struct Case {
        const char *Name;
        TWriteFault Fault;
        QString Text;
    };
    // The fields not named in each fault keep their defaults. The messages show those defaults as
    // a failed write reported as "No space left on device". A rename fault reports "Cannot save
    // file" with its own error.
    const Case cases[] = {
        {"the report's disk is full", {.NameEnd = QStringLiteral("3C0123.MIT")},
         "Cannot write file \"" + Path("3C0123.MIT") + "\": No space left on device\rNo result file was replaced."},
        {"the results' name is held",
         {.NameEnd = QStringLiteral("3C0123.DAT"), .Error = EBUSY, .Step = TFaultStep::Rename},
         "Cannot save file \"" + Path("3C0123.DAT") + "\": Device or resource busy\rNo result file was replaced."},
        {"a table's disk is full", {.NameEnd = QStringLiteral(".PTR")},
         "Cannot write file \"" + Path("3C0123.PTR") + "\": No space left on device\rNo result file was replaced."},
    };
    RecordedSteps::Write(Path("2#3C0123.DAD"), "older download");
    RecordedSteps::Write(Path("2#3C0123.MIT"), "older report");
    RecordedSteps::Write(Path("3C0123.MIT"), "current report");
    RecordedSteps::Write(Path("3C0123.DAT"), "current results");
    RecordedSteps::Write(Path("3C0123.PTR"), "current table");
    const QStringList before = FolderDigest(folder_.path());
    // The fixture's files and the snapshot are made once, so each case also checks that the case
    // before it left nothing behind.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        boxes.clear();
        steps.calls.clear();
        // The sink is installed again for each case because it is removed after every run.
        SetSelectPreviousSink([](const TSelectPreviousDatState &state, QString &chosen) {
            chosen = state.Chosen();
            return true;
        });
        {
            ScopedWriteFault fault(c.Fault);
            EXPECT_FALSE(Previous16Click(steps));
        }
        SetSelectPreviousSink({});
        // These faults fail inside Convert's commit, so the box is the result-file failure's,
        // logged under "Conversion failed", not the command's "Reconversion".
        ExpectOneFailureBox(c.Text, "File handle error", "Conversion failed");
        EXPECT_EQ(Lines("Convert"), QStringList{"Convert 2#3C0123.DAD"});
        EXPECT_TRUE(Lines("Text").isEmpty());
        EXPECT_FALSE(Shell().NumberedCopyMade);
        // The measurement's .MIT, .DAT and .PTR keep their current contents.
        EXPECT_EQ(FolderDigest(folder_.path()), before);
    }
}

// Without its download a reconversion says so in the conversion's own box,
// before it loads, changes or writes anything.
TEST_F(ReconvertDataTest, AMissingDownloadIsToldBeforeAnythingIsWritten)
{
    QFile::remove(Path("3C0123.DAD"));
    RecordedSteps::Write(Path("3C0123.DAT"), "current results");
    // Source 2 staying 2 afterwards shows the check comes before the calibration switch seen in
    // the backup-file test.
    Core().CalibrationSource = 2;
    const QStringList before = FolderDigest(folder_.path());
    EXPECT_FALSE(FileReconvertDataExecute(QString(), false, steps));
    ExpectOneFailureBox("Not found: " + Path("3C0123.DAD") + "\rTerminating conversion!", ".DAD File Not Found",
                        ".DAD File Not Found");
    EXPECT_TRUE(steps.calls.isEmpty());
    EXPECT_EQ(Core().CalibrationSource, 2);
    EXPECT_EQ(FolderDigest(folder_.path()), before);
}

TEST_F(ReconvertDataTest, ThePreviousListIsSortedByItsLeadingNumber)
{
    QDir().mkpath(Path("3"));
    for (const char *name : {"10-3C0123.CIT", "2-3C0123.CIT", "0-3C0123.CIT", "1-3C0123.DAT"})
        RecordedSteps::Write(Path(QStringLiteral("3/") + QLatin1String(name)), "x");
    TSelectPreviousDatState state;
    // Mask 1 lists the .CIT reports, so the .DAT in the folder is left out.
    state.Load(Path("3"), QString::fromLatin1(PreviousFileMasks[1]));
    // The sort is by the leading number, 0, 2, 10. A plain text sort would put 10 before 2.
    EXPECT_EQ(state.Files, (QStringList{"0-3C0123.CIT", "2-3C0123.CIT", "10-3C0123.CIT"}));
    EXPECT_TRUE(state.OkEnabled());
    EXPECT_EQ(state.Chosen(), "0-3C0123.CIT");

    TSelectPreviousDatState empty;
    // No file matches, so the list is empty and OK stays disabled.
    empty.Load(Path("3"), QStringLiteral("*.BTD"));
    EXPECT_TRUE(empty.Files.isEmpty());
    EXPECT_FALSE(empty.OkEnabled());
}

TEST_F(ReconvertDataTest, PreviousItemsPickFromTheSequenceFolder)
{
    QDir().mkpath(Path("3"));
    RecordedSteps::Write(Path("3/1-3C0123.CIT"), "x");
    RecordedSteps::Write(Path("3/1-3C0123.TSD"), "x");
    SetSelectPreviousSink([](const TSelectPreviousDatState &state, QString &chosen) {
        chosen = state.Chosen();
        // The sink returns OkEnabled, so a kind with no matching file ends the command with false.
        return state.OkEnabled();
    });
    EXPECT_TRUE(Previous15Click(PreviousReportTag(QStringLiteral("MeasCIT")), steps));
    EXPECT_TRUE(PreviousDataTrendTable(2, steps));
    // Only a .CIT and a .TSD exist, so kind 3 lists nothing and returns false.
    EXPECT_FALSE(PreviousDataTrendTable(3, steps));
    SetSelectPreviousSink({});
    EXPECT_EQ(steps.calls, (QStringList{"Text 1-3C0123.CIT", "Chart 2 1-3C0123.TSD"}));
    EXPECT_EQ(PreviousFileMasks[17], std::string_view("*.BTD"));
    EXPECT_EQ(PreviousReportTag(QStringLiteral("MeasBTD")), 17);
}

TEST_F(ReconvertDataTest, ImportsOpenInTheOrderChosenAndSoundFilesAreOnlyListed)
{
    RecordedSteps::Write(Path("b.DAT"), "x");
    RecordedSteps::Write(Path("b.CIT"), "x");
    RecordedSteps::Write(Path("a.dab"), "x");
    RecordedSteps::Write(Path("c.HAT"), "x");
    RecordedSteps::Write(Path("d.wav"), "x");
    // The .wav is only listed: it adds no call. It still goes into the recent imports, newest
    // first.
    for (const char *name : {"b.DAT", "a.dab", "c.HAT", "d.wav"})
        ImportDataFile(Path(QLatin1String(name)), steps);
    // A .DAT also shows the .CIT of the same name before its chart. Each extension maps to its own
    // chart kind.
    EXPECT_EQ(steps.calls, (QStringList{"Text b.CIT", "Chart 1 b.DAT", "Chart 4 a.dab", "Chart 15 c.HAT"}));
    EXPECT_EQ(Shell().RecentImports,
              (QStringList{Path("d.wav"), Path("c.HAT"), Path("a.dab"), Path("b.DAT")}));
    // Kind 2 gives a fixed filter and ignores the text passed in. Kind 1 returns that text
    // unchanged.
    EXPECT_EQ(ImportFilter(2, QStringLiteral("own")), "(*.dat *.dab )|*.DAT;*.DAB;*.HAT;*.HAS");
    EXPECT_EQ(ImportFilter(1, QStringLiteral("own")), "own");
}

TEST_F(ReconvertDataTest, TheCopyTakesTheTiltFilesOfTheType)
{
    UseType(TesselCompTiltNr);
    // MakeTsdFile is on, and the list below expects .TSD among the copied extensions.
    Core().MakeTsdFile = true;
    const QStringList extensions = NumberedCopyExtensions();
    for (const char *extension : {".DAT", ".CIT", ".DAB", ".OOR", ".A90", ".TSD", ".TNR", ".ACC", ".MNR", ".MHN",
                                  ".MAG", ".HAT", ".HAS"})
        EXPECT_TRUE(extensions.contains(QLatin1String(extension))) << extension;
    for (const char *extension : {".BTD", ".BCD"})
        EXPECT_FALSE(extensions.contains(QLatin1String(extension))) << extension;
    UseType(TesselTiltNr);
    // .MAG belongs to the compass tilt type's copy but not to TesselTiltNr's.
    EXPECT_FALSE(NumberedCopyExtensions().contains(QStringLiteral(".MAG")));
}

} // namespace
} // namespace pelagon::test
