/*
 * Tests the convert-directory wizard. ScanConvertDirectory picks, for each recorder file in a
 * folder, the highest-numbered measurement whose .MID has a .DAD, and says whether that
 * measurement still needs reconverting. ConvertFilesStep runs these jobs through the fixture's
 * recorded operations. ConvertSourceStep and TWizardConvertDirectoryForm ask for the source folder
 * and reject one that is not a directory. Files are created empty in a temporary folder, and the
 * fixture's calls, results and boxes record the operations and message boxes.
 */
#include "shell/wizards/convert_directory.h"
#include "shell/wizards/convert_directory_form.h"

#include "core/state/core_state.h"
#include "core/test_application.h"
#include "wizard_fixture.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

namespace pelagon::test {
namespace {

class ConvertDirectoryTest : public WizardTest {
protected:
    // An ASSERT failure here returns only from this helper, not from the test.
    void Touch(const QStringList &names)
    {
        for (const QString &name : names) {
            QFile file(dir.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }
    // Each job as "rid number reconvert".
    QStringList Scan(bool viewOld) const
    {
        QStringList lines;
        for (const TConvertJob &job : ScanConvertDirectory(dir.path(), viewOld))
            lines.append(QStringLiteral("%1 %2 %3").arg(Name(job.RidFile), job.Number).arg(job.Reconvert));
        return lines;
    }
    QTemporaryDir dir;
};

TEST_F(ConvertDirectoryTest, ScanTakesTheHighestMeasurementWithDataAndSkipsConvertedOnes)
{
    Touch({// Highest with a .DAD is 10, not 9 nor the 12 without data.
           "A1.RID", "9A1.MID", "9A1.DAD", "10A1.MID", "10A1.DAD", "12A1.MID",
           // No .DAD at all.
           "B2.RID", "1B2.MID", "1B2.DAB",
           // Converted already.
           "C3.RID", "4C3.MID", "4C3.DAD", "4C3.DAB",
           // "3XA1.MID" ends in A1 but its number is not one.
           "XA1.RID", "3XA1.MID", "3XA1.DAD",
           // Upper and lower case mix, as files copied from elsewhere come.
           "d4.rid", "7d4.mid", "7D4.DAD"});
    // Jobs come in name order with case ignored, so d4.rid comes before XA1.RID. B2 has no .DAD
    // and is left out. C3 already has a .DAB, so it is listed only when old files are viewed, and
    // then with reconvert 0.
    EXPECT_EQ(Scan(false), (QStringList{"A1.RID 10 1", "d4.rid 7 1", "XA1.RID 3 1"}));
    EXPECT_EQ(Scan(true), (QStringList{"A1.RID 10 1", "C3.RID 4 0", "d4.rid 7 1", "XA1.RID 3 1"}));
}

TEST_F(ConvertDirectoryTest, FilesStepOpensReconvertsAndShowsEachRecorder)
{
    Touch({"A1.RID", "2A1.MID", "2A1.DAD", "C3.RID", "4C3.MID", "4C3.DAD", "4C3.DAB"});
    // Works with and without a trailing slash on the path. With all three flags set, A1 is
    // reconverted and C3 is not, and each job views its .DAT as 1 and its .DAB as 4.
    ConvertDirectoryOptions() = {dir.path() + u'/', true, true, true};
    EXPECT_EQ(ConvertFilesStep(nullptr, WizardMode), 1);
    EXPECT_EQ(calls, (QStringList{"Open A1.RID", "Select 2A1.MID", "Reconvert", "View 1 2A1.DAT", "View 4 2A1.DAB",
                                  "Open C3.RID", "Select 4C3.MID", "View 1 4C3.DAT", "View 4 4C3.DAB"}));

    // A recorder file that does not open is passed over whole.
    calls.clear();
    // The first Open fails and the second succeeds. With the later flags false, C3 is selected but
    // not reconverted or viewed.
    results["Open"] = {false, true};
    ConvertDirectoryOptions() = {dir.path(), true, false, false};
    EXPECT_EQ(ConvertFilesStep(nullptr, WizardMode), 1);
    EXPECT_EQ(calls, (QStringList{"Open A1.RID", "Open C3.RID", "Select 4C3.MID"}));
}

// Each recorder of the folder becomes the current one: with a recorder
// on-line the wizard is refused before anything is asked.
TEST_F(ConvertDirectoryTest, SourceStepIsRefusedWhileARecorderIsOnLine)
{
    bool asked = false;
    SetConvertSourceRunner([&asked](TConvertDirectoryOptions &) { return asked = true; });
    Core().RecorderOnLine = true;
    // Refused with 0 before the runner is called, with one warning box that has no caption.
    EXPECT_EQ(ConvertSourceStep(nullptr, WizardMode), 0);
    EXPECT_FALSE(asked);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, QStringLiteral("The recorder is on-line!\rBefore selecting another recorder the recorder "
                                            "must be off-line"));
    EXPECT_EQ(boxes[0].Caption, QString());
    EXPECT_EQ(boxes[0].Flags & MB_ICONMASK, MB_ICONWARNING);
    Core().RecorderOnLine = false;
    EXPECT_EQ(ConvertSourceStep(nullptr, WizardMode), 1);
    EXPECT_TRUE(asked);
    SetConvertSourceRunner({});
}

TEST_F(ConvertDirectoryTest, SourceStepAndTheDialogRefuseAFolderThatIsNone)
{
    SetConvertSourceRunner([](TConvertDirectoryOptions &options) {
        options.ViewDAB = true;
        return false;
    });
    // The step returns whatever the runner reports: 0 if it refuses, 1 if it accepts.
    EXPECT_EQ(ConvertSourceStep(nullptr, WizardMode), 0);
    SetConvertSourceRunner([](TConvertDirectoryOptions &) { return true; });
    EXPECT_EQ(ConvertSourceStep(nullptr, WizardMode), 1);
    SetConvertSourceRunner({});

    ScopedWidgetApplication app;
    TWizardConvertDirectoryForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Source path"));
    form.Load({dir.filePath(QStringLiteral("missing")), false, true, false});
    // Accepting with a folder that does not exist shows the box and leaves the dialog open.
    form.accept();
    EXPECT_NE(form.result(), QDialog::Accepted);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, QStringLiteral("Selected path is not a valid directory"));
    form.PathTxt->setText(dir.path());
    form.accept();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    TConvertDirectoryOptions stored;
    // StoreInto copies the path and flags that Load set.
    form.StoreInto(stored);
    EXPECT_EQ(stored.Path, dir.path());
    EXPECT_TRUE(stored.ViewDAT);
    EXPECT_FALSE(stored.ViewOld);
}

TEST_F(ConvertDirectoryTest, TheWizardHasItsTwoSteps)
{
    // Registering fills StepWizards().ConvertDirectory with the title and the two step captions.
    RegisterConvertDirectoryWizard(nullptr);
    const TWizardHandler &wizard = *StepWizards().ConvertDirectory;
    EXPECT_EQ(wizard.Title(), QStringLiteral("Convert All Files In Directory"));
    EXPECT_EQ(wizard.GetStepCaption(0), QStringLiteral("Settings/Source"));
    EXPECT_EQ(wizard.GetStepCaption(1), QStringLiteral("Convert Files"));
}

} // namespace
} // namespace pelagon::test
