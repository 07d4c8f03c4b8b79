/*
 * Tests the data-file settings: the TDatDefForm format form, the user data-path list that
 * LoadUserPaths and SaveUserPaths keep in an ini file, and the TSetDirDlg dialog with TSetDirState
 * for choosing user or default folders. It also tests the TPLys description prompt and
 * TConvDefForm. Dialogs are answered through AnswerNextDialog and checked against Core(), Shell()
 * and the path file. WriteUserPaths saves ini text at the user path file's location, creating its
 * folder first.
 */
#include "shell/settings_dialogs/data_path_dialogs.h"
#include "shell/settings_dialogs/data_path_forms.h"
#include "core/widgets/radio_group.h"

#include "core/state/core_state.h"
#include "dialog_answer.h"
#include "platform/app_paths.h"
#include "platform/ini_file.h"
#include "platform/write_fault.h"
#include "shell/main_frame_state.h"
#include "shell/shell_state.h"
#include "support/logger_type_number.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>

using namespace pelagon;
using namespace pelagon::test;

namespace {

using test::Type;

class DataPathDialogTest : public DialogTest {
protected:
    static void WriteUserPaths(const QString &text)
    {
        // ASSERT inside a static void helper returns only from the helper, so the calling test
        // keeps running after a failure here.
        ASSERT_TRUE(EnsureFolder(QFileInfo(UserPathFileName()).absolutePath()));
        IniFile ini = IniFile::FromText(text);
        ini.SetFileName(UserPathFileName());
        ASSERT_TRUE(ini.Save());
    }
};

TEST_F(DataPathDialogTest, SpaceBetweenFieldsForcesSeparateDateAndTime)
{
    // With default preferences the form opens joined and tab-separated.
    Core().DataFilePrefs = TDataFilePrefs{};
    AnswerNextDialog<TDatDefForm>([](TDatDefForm &form) {
        EXPECT_TRUE(form.DTB1->isChecked());
        EXPECT_TRUE(form.FtabRbtn->isChecked());
        form.FSpaceRbtn->setChecked(true);
        form.DTB1->setChecked(true);
        form.Drbtn->setChecked(true);
        form.DSbox->SetItemIndex(2);
        form.mdyRbtn->setChecked(true);
        form.TDotRbtn->setChecked(true);
    });
    // Space separation stores separate date and time (1) even though the joined button was left
    // checked. Each other choice maps to its own preference number: decimal 1, date separator item
    // 2, date order 1, time separator 1.
    ASSERT_TRUE(ExecuteDatDefForm());
    const TDataFilePrefs &p = Core().DataFilePrefs;
    EXPECT_EQ(p.FieldSeparationPref, 1);
    EXPECT_EQ(p.SeparateDateTimePref, 1);
    EXPECT_EQ(p.DecimalPointPref, 1);
    EXPECT_EQ(p.DateSeparatorPref, 2);
    EXPECT_EQ(p.DateOrderPref, 1);
    EXPECT_EQ(p.TimeSeparatorPref, 1);
}

TEST_F(DataPathDialogTest, ChoosingJoinedSelectsTabAndSpaceSelectsSeparate)
{
    TDatDefState state;
    state.Load();
    TDatDefForm form(state);
    // click(), unlike setChecked, runs the handlers that couple field separation to the date and
    // time layout.
    form.FSpaceRbtn->click();
    EXPECT_TRUE(form.TDB2->isChecked());
    form.DTB1->click();
    EXPECT_TRUE(form.FtabRbtn->isChecked());
}

// The dialog fits between the menu bar and the status bar of the main window
// at its default size, so it covers neither.
TEST_F(DataPathDialogTest, DatDefFitsBetweenTheBarsOfTheDefaultMainWindow)
{
    TDatDefState state;
    state.Load();
    TDatDefForm form(state);
    const int menuBar = QMenuBar().sizeHint().height();
    // A menu bar's height is counted twice, once for the menu bar and once for the status bar.
    EXPECT_LE(form.sizeHint().height() + 2 * menuBar, MainClientHeight);
}

TEST_F(DataPathDialogTest, DatDefCancelChangesNothing)
{
    Core().DataFilePrefs.DecimalPointPref = 1;
    // Cancel discards the choice of the K button and keeps the decimal preference at 1.
    AnswerNextDialog<TDatDefForm>([](TDatDefForm &form) { form.KRbtn->setChecked(true); }, false);
    EXPECT_FALSE(ExecuteDatDefForm());
    EXPECT_EQ(Core().DataFilePrefs.DecimalPointPref, 1);
}

TEST_F(DataPathDialogTest, MatchingEntryTakesTheCurrentDescriptionAndIsPreselected)
{
    Shell().UserDataDir = QStringLiteral("  /data/two ");
    Shell().UserDataDirIdentity = QStringLiteral("Current two");
    // The current directory is padded with spaces to check that it is matched after trimming.
    WriteUserPaths(QStringLiteral("[Count]\nNumber=4\n[Last]\nLastPath=/data/last\nLastIdent=Last one\n"
                                  "[UserPaths]\n1 Path=/data/one\n1 DeSc=One\n2 Path=/data/two\n2 DeSc=Old two\n"
                                  "3 Path=\n3 DeSc=Nothing\n4 Path=/data/four\n4 DeSc=\n"));
    const TUserPaths list = LoadUserPaths();
    // Entry 3 has no path and is dropped. Entry 4's empty description becomes "Path-4". The last
    // path is appended, so the count is 4. The entry matching the current directory takes the
    // current identity and is selected at index 1.
    EXPECT_EQ(list.Paths, (QStringList{"/data/one", "/data/two", "/data/four", "/data/last"}));
    EXPECT_EQ(list.Descriptions, (QStringList{"One", "Current two", "Path-4", "Last one"}));
    EXPECT_EQ(list.Selected, 1);
    EXPECT_EQ(Shell().UserPathIndex, 1);
    EXPECT_EQ(Shell().UserPathCount, 4);
    EXPECT_EQ(Shell().UserDataDir, "/data/two");
}

TEST_F(DataPathDialogTest, MissingFileListsTheCurrentPathAndIsCreated)
{
    Shell().UserDataDir = QStringLiteral("/data/mine");
    // Without a file, the list holds only the current directory, and the file is written as a side
    // effect.
    ASSERT_FALSE(QFile::exists(UserPathFileName()));
    const TUserPaths list = LoadUserPaths();
    EXPECT_EQ(list.Paths, QStringList{"/data/mine"});
    EXPECT_EQ(list.Selected, 0);
    EXPECT_TRUE(QFile::exists(UserPathFileName()));
}

// The paths file that a full disk refuses is never taken as written: the
// user is told which file and why, the event log keeps it, and the old file
// stays.
TEST_F(DataPathDialogTest, APathFileTheDiskRefusesIsToldAndLogged)
{
    Shell().UserDataDir = QStringLiteral("/data/one");
    WriteUserPaths(QStringLiteral("[Count]\nNumber=1\n[UserPaths]\n1 Path=/data/one\n1 DeSc=One\n"));
    QFile before(UserPathFileName());
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray old = before.readAll();
    before.close();
    const QString told = QStringLiteral("Cannot write file \"") + QDir::toNativeSeparators(UserPathFileName()) +
                         QStringLiteral("\": No space left on device");
    // ScopedWriteFault makes writes to this file name fail with "No space left on device" for its
    // lifetime.
    const ScopedWriteFault fault({QFileInfo(UserPathFileName()).fileName()});
    boxes.clear();
    const TUserPaths list = LoadUserPaths();
    EXPECT_FALSE(SaveUserPaths(list));
    // Exactly two identical error boxes appear across the load and save, each also logged with the
    // "File Error: " prefix, and the file bytes stay as they were.
    ASSERT_EQ(boxes.size(), 2u);
    for (const AskedBox &box : boxes) {
        EXPECT_EQ(box.Text, told);
        EXPECT_EQ(box.Caption, QStringLiteral("File Error"));
        EXPECT_EQ(box.Flags & MB_ICONMASK, MB_ICONERROR);
    }
    EXPECT_EQ(EventLogText().count(QStringLiteral("File Error: ") + told), 2);
    QFile after(UserPathFileName());
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), old);
}

TEST_F(DataPathDialogTest, OkWithUserPathsSavesTheListAndSetsTheDataPath)
{
    Shell().UserDataDir = QStringLiteral("/data/one");
    Shell().UserDataDirIdentity = QStringLiteral("One");
    const QString added = home_.path() + QStringLiteral("/added");
    ASSERT_TRUE(QDir().mkpath(added));
    AnswerNextDialog<TSetDirDlg>([added](TSetDirDlg &dialog) {
        // The default structure is preselected with the path box disabled; choosing user paths
        // enables it.
        EXPECT_TRUE(dialog.DRbtn->isChecked());
        EXPECT_FALSE(dialog.Pedit->isEnabled());
        dialog.URbtn->setChecked(true);
        EXPECT_TRUE(dialog.Pedit->isEnabled());
        dialog.BrowseFolder = [added](const QString &start) {
            EXPECT_EQ(start, QDir::homePath()); // "/data/one" is gone
            return added;
        };
        AnswerNextDialog<TPLys>([](TPLys &ask) {
            EXPECT_EQ(ask.windowTitle(), "Path description");
            ask.PL->setText("Added");
        });
        // Add browses for a folder, asks for its description, and then shows both as the current
        // choice.
        dialog.AddBtn->click();
        EXPECT_EQ(dialog.Pedit->currentText(), added);
        EXPECT_EQ(dialog.PathLys->currentText(), "Added");
    });
    ASSERT_TRUE(ExecuteSetDirDlg());
    EXPECT_TRUE(Core().CurrentLogger.UserDirectory);
    EXPECT_EQ(Shell().UserDataDir, added);
    EXPECT_EQ(Shell().UserDataDirIdentity, "Added");
    // The new entry becomes index 1 of two, is saved as entry 2 and as the last identity, and the
    // data path gains a trailing slash.
    EXPECT_EQ(Shell().UserPathIndex, 1);
    EXPECT_EQ(MainWindow().GetDataPath(), added + QStringLiteral("/"));
    IniFile ini(UserPathFileName());
    EXPECT_EQ(ini.ReadInteger("Count", "Number", 0), 2);
    EXPECT_EQ(ini.ReadString("UserPaths", "2 Path", {}), added);
    EXPECT_EQ(ini.ReadString("UserPaths", "2 DeSc", {}), "Added");
    EXPECT_EQ(ini.ReadString("Last", "LastIdent", {}), "Added");
}

TEST_F(DataPathDialogTest, DefaultStructureWritesNoPathFileAndSetsTheTypeFolder)
{
    Shell().DefaultDataDir = QStringLiteral("/data/type");
    Core().CurrentLogger.UserDirectory = true;
    Core().CurrentLogger.NotConnected = true;
    Shell().UserDataDir = QStringLiteral("/data/mine");
    LoadUserPaths();
    // The file is removed after loading so the check below shows that Store with the default
    // structure writes none.
    QFile::remove(UserPathFileName());
    TSetDirState state;
    state.List.Paths = {"/data/mine"};
    state.List.Descriptions = {"Mine"};
    state.UserDefined = false;
    state.CreateRecorderDirs = false;
    state.Store();
    // Default structure clears both user flags and points the data directory at the type folder.
    EXPECT_FALSE(Core().CurrentLogger.UserDirectory);
    EXPECT_FALSE(Core().UserSubDir);
    EXPECT_EQ(Core().DataDirectory, "/data/type");
    EXPECT_EQ(MainWindow().GetDataPath(), "/data/type/");
    EXPECT_FALSE(QFile::exists(UserPathFileName()));
}

TEST_F(DataPathDialogTest, DeleteNeverEmptiesTheList)
{
    TSetDirState state;
    state.Add("/a", "A");
    // Deleting the only entry is refused, so the list keeps "/a".
    state.Delete();
    EXPECT_EQ(state.List.Paths, QStringList{"/a"});
    state.Add("/b", "B");
    state.Add("/c", "C");
    state.List.Selected = 0;
    // Removing index 0 leaves the selection at 0, now "/b". Removing the last index moves the
    // selection back to 0.
    state.Delete();
    EXPECT_EQ(state.List.Paths, (QStringList{"/b", "/c"}));
    EXPECT_EQ(state.List.Selected, 0);
    state.List.Selected = 1;
    state.Delete();
    EXPECT_EQ(state.List.Descriptions, QStringList{"B"});
    EXPECT_EQ(state.List.Selected, 0);
}

TEST_F(DataPathDialogTest, AskPathDescriptionCancelKeepsTheText)
{
    QString text = QStringLiteral("kept");
    AnswerNextDialog<TPLys>([](TPLys &ask) { ask.PL->setText("typed"); }, false);
    // Cancel returns false and leaves the caller's text unchanged.
    EXPECT_FALSE(AskPathDescription(text));
    EXPECT_EQ(text, "kept");
}

TEST_F(DataPathDialogTest, OnlineBinIsHiddenForType7AndLeftAlone)
{
    // With type 7 the online-binary box is hidden and its setting is left as it was, while VTSD is
    // still stored.
    UseType(Type(7));
    Core().ViewOnlineAsBin = true;
    Core().ViewTsdAfterReconversion = false;
    AnswerNextDialog<TConvDefForm>([](TConvDefForm &form) {
        EXPECT_FALSE(form.OnlBin->isVisibleTo(&form));
        form.OnlBin->setChecked(false);
        form.VTSD->setChecked(true);
    });
    ASSERT_TRUE(ExecuteConvDefForm());
    EXPECT_TRUE(Core().ViewOnlineAsBin);
    EXPECT_TRUE(Core().ViewTsdAfterReconversion);
}

TEST_F(DataPathDialogTest, ConvDefOpensWithTheSettingsAndOkStoresThem)
{
    // With type 5 the online-binary box is shown and stored, and VDAS stores
    // ViewDatAfterSequenceSelection.
    UseType(Type(5));
    CoreState &core = Core();
    core.ViewDatAfterReconversion = false;
    core.ViewDatAfterConversion = true;
    core.ViewOnlineAsBin = true;
    AnswerNextDialog<TConvDefForm>([](TConvDefForm &form) {
        EXPECT_FALSE(form.VDAT->isChecked());
        EXPECT_TRUE(form.VDT->isChecked());
        EXPECT_TRUE(form.OnlBin->isVisibleTo(&form));
        EXPECT_TRUE(form.OnlBin->isChecked());
        form.OnlBin->setChecked(false);
        form.VDAS->setChecked(false);
    });
    ASSERT_TRUE(ExecuteConvDefForm());
    EXPECT_FALSE(core.ViewOnlineAsBin);
    EXPECT_FALSE(core.ViewDatAfterSequenceSelection);
}

} // namespace
