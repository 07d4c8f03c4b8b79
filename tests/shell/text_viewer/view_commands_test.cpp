/*
 * Tests the helpers behind the View and Help commands. They cover the extension looked up by a
 * menu item's tag, which files the text browser accepts, and help file names by edition and type.
 * They also cover the order of the help folders, the per-type visibility of the measurement data
 * and reconvert menus, the register listing paths and the choice of the current online file. Most
 * tests call the helpers directly on tables of cases. The help folder and register listing tests
 * derive from ShellTest for its folders, and the opener test swaps the shell opener with
 * SetShellOpener and restores the previous one at its end.
 */
#include "shell/text_viewer/view_commands.h"

#include "core/util/kelvara_utils.h"
#include "platform/app_paths.h"
#include "shell_test_support.h"
#include "support/logger_type_number.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

using namespace pelagon;
using namespace pelagon::test;

namespace {

using test::Type;

TEST(MeasurementDataExtension, FollowsTheItemTags)
{
    // Tag 1 gives .CIT, 3 gives .DAT and 17 gives .BTD; tags 0 and 18 give an empty extension.
    EXPECT_EQ(MeasurementDataExtension(1), ".CIT");
    EXPECT_EQ(MeasurementDataExtension(3), ".DAT");
    EXPECT_EQ(MeasurementDataExtension(17), ".BTD");
    EXPECT_EQ(MeasurementDataExtension(0), "");
    EXPECT_EQ(MeasurementDataExtension(18), "");
}

TEST(TextBrowser, ShowsOnlyItsExtensions)
{
    // "c.Dad" and "b.txt" pass, so for these the extension's case does not matter.
    for (const char *name : {"a.INI", "b.txt", "c.Dad", "d.CCT", "e.FPS", "f.LMT", "g.CAT", "h.NMS", "i.CCD", "j.NCT"})
        EXPECT_TRUE(IsBrowsableTextFile(name)) << name;
    // A .LOG, an .RIT and a name with no extension are all refused.
    for (const char *name : {"seq.LOG", "x.RIT", "noextension"})
        EXPECT_FALSE(IsBrowsableTextFile(name)) << name;
}

struct HelpCase {
    THelpItem Item;
    std::uint8_t Edition;
    int Type;
    const char *Name;
};

TEST(HelpFileName, ByEditionAndType)
{
    // Each row is item, edition, type and expected name; an empty name means no file for that
    // combination, as for edition 4's manual or edition 7's notes.
    const HelpCase cases[]{
        {THelpItem::UserManual, 3, 5, "Tessel Zerva-T.pdf"},
        {THelpItem::UserManual, 3, 15, "TslTD.pdf"}, // no edition-3 name: the common one
        {THelpItem::UserManual, 1, 0, "VostrelT.pdf"},
        {THelpItem::UserManual, 4, 0, ""},
        {THelpItem::Troubleshooting, 3, 5, "Pelagon_Tsh.pdf"},
        {THelpItem::Troubleshooting, 2, 5, "Brisolt_Tsh.pdf"},
        {THelpItem::Troubleshooting, 1, 6, "CTD_Tsh.pdf"},
        {THelpItem::Troubleshooting, 1, 5, "Box_Tsh.pdf"},
        {THelpItem::Troubleshooting, 1, 0, "Cab_Tsh.pdf"},
        {THelpItem::ReleaseNotes, 3, 5, "Pelagon_Notes.pdf"},
        {THelpItem::ReleaseNotes, 7, 5, ""},
    };
    // The message prints the three keys so a failing row can be found.
    for (const HelpCase &c : cases)
        EXPECT_EQ(HelpFileName(c.Item, c.Edition, Type(c.Type)), QString::fromUtf8(c.Name))
            << int(c.Item) << "/" << int(c.Edition) << "/" << c.Type;
}

class HelpFolderTest : public ShellTest {};

TEST_F(HelpFolderTest, TheDataFolderComesBeforeTheProgramFolder)
{
    const QString name = QStringLiteral("Pelagon_Tsh.pdf");
    // With no copy in the data folder the program folder's "Hlp" path is returned.
    EXPECT_EQ(FindHelpFile(name), QDir(ProgramFolder()).filePath("Hlp/" + name));
    // Once a copy exists under the data folder's "hlp", it is found first.
    ASSERT_TRUE(EnsureFolder(QDir(DataFolder()).filePath("hlp")));
    QFile file(QDir(DataFolder()).filePath("hlp/" + name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(FindHelpFile(name), file.fileName());
    EXPECT_EQ(ScreenshotsFolder(), QDir(DataFolder()).filePath("Screenshots"));
}

TEST_F(HelpFolderTest, AMissingHelpFileIsNamedWithTheFoldersSearched)
{
    QStringList opened;
    // The lambda captures opened by reference, so the previous opener is kept and put back before
    // opened goes out of scope.
    const TShellOpener previous = SetShellOpener([&](const QUrl &url) {
        opened.append(url.toLocalFile());
        return true;
    });
    const QString name = QStringLiteral("Tessel Zerva-T.pdf");
    // The message names the file, then the folders searched in order, data before program, joined
    // by "\r"; nothing is opened.
    EXPECT_EQ(OpenHelpFile(name), "The help file Tessel Zerva-T.pdf was not found in\r" +
                                      QDir(DataFolder()).filePath("hlp") + "\r" +
                                      QDir(ProgramFolder()).filePath("Hlp"));
    EXPECT_TRUE(opened.isEmpty());

    ASSERT_TRUE(EnsureFolder(QDir(DataFolder()).filePath("hlp")));
    QFile file(QDir(DataFolder()).filePath("hlp/" + name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // An empty result means success, and the opener got the found file's local path.
    EXPECT_EQ(OpenHelpFile(name), QString());
    EXPECT_EQ(opened, QStringList{file.fileName()});

    // Any other fault names the file.
    SetShellOpener([](const QUrl &) { return false; });
    EXPECT_EQ(OpenHelpFile(name),
              "There is no application associated with the given file name extension.\r" + file.fileName());
    SetShellOpener(previous);
}

} // namespace

namespace {

// Returns the Shown flag of the first item with the name; a missing name records a failure instead
// of passing as hidden.
bool ShownIn(const std::vector<TPerTypeMenuItem> &items, std::string_view name)
{
    for (const TPerTypeMenuItem &item : items)
        if (item.Name == name)
            return item.Shown;
    ADD_FAILURE() << "no item " << name;
    return false;
}

struct MeasurementCase {
    int Type;
    bool Production;
    bool Bad;
    std::vector<std::string_view> Shown;
};

TEST(MeasurementDataMenu, VisibilityPerType)
{
    // Every one of these names is checked for every case, and each name not listed in a case's
    // Shown must be hidden.
    const std::vector<std::string_view> all{"Registers1", "ViewDAC", "ViewGPS", "ViewPOS", "ViewAGF", "MeasTNR",
                                            "MeasACC",    "MeasMNR", "MeasMHN", "MeasMAG", "MeasBAD", "MeasBMD",
                                            "MeasBPD",    "MeasBCD", "MeasHAT", "MeasA90", "MeasBTD"};
    const MeasurementCase cases[]{
        {5, false, false, {}},
        {5, true, false, {"Registers1", "ViewDAC"}},
        {7, false, false, {"ViewGPS", "ViewPOS", "ViewAGF"}},
        {17, false, true, {"MeasTNR", "MeasACC", "MeasBAD", "MeasA90"}},
        {17, false, false, {"MeasTNR", "MeasACC", "MeasA90"}},
        {20, false, false, {"MeasTNR", "MeasACC", "MeasMNR", "MeasMHN", "MeasMAG", "MeasBMD", "MeasA90"}},
        {18, false, false, {"MeasTNR", "MeasACC", "MeasMNR", "MeasMHN", "MeasMAG", "MeasA90"}},
        {19, false, false, {"MeasTNR", "MeasACC", "MeasMNR", "MeasMHN", "MeasMAG", "MeasA90"}},
        {12, false, false, {}},
        {6, false, false, {"MeasBCD"}},
        {23, false, false, {"MeasHAT"}},
        {30, false, false, {"MeasBTD"}},
    };
    for (const MeasurementCase &c : cases) {
        TMeasurementDataConditions conditions;
        conditions.Recorder.Type = Type(c.Type);
        conditions.Production = c.Production;
        conditions.BadOutput = c.Bad;
        const auto items = MeasurementDataMenuItems(conditions);
        for (std::string_view name : all) {
            const bool expected = std::find(c.Shown.begin(), c.Shown.end(), name) != c.Shown.end();
            EXPECT_EQ(ShownIn(items, name), expected) << "type " << c.Type << " " << name;
        }
    }
}

TEST(ReconvertDefinitionMenu, PressureForPressureTypesWithoutTheVariant)
{
    // EditReconPres shows when the first flag is set and the second is not; EditReconInnerTemp
    // follows the third.
    EXPECT_TRUE(ShownIn(ReconvertDefinitionItems(true, false, false), "EditReconPres"));
    EXPECT_FALSE(ShownIn(ReconvertDefinitionItems(true, true, false), "EditReconPres"));
    EXPECT_TRUE(ShownIn(ReconvertDefinitionItems(false, false, true), "EditReconInnerTemp"));
}

} // namespace

namespace {

class RegisterListingTest : public ShellTest {};

TEST_F(RegisterListingTest, WithoutRegisterFilesTheTwoListingsAreShownAndNothingWritten)
{
    const QString base = QDir(home_.path()).filePath("3G1234");
    const QStringList files = RegisterListingFiles(base + ".MID");
    // The listings are the .MID's base with .MET and .MRT, returned even though neither file gets
    // created.
    EXPECT_EQ(files, (QStringList{base + ".MET", base + ".MRT"}));
    EXPECT_FALSE(QFile::exists(base + ".MET"));
    EXPECT_FALSE(QFile::exists(base + ".MRT"));
}

} // namespace

namespace {

// Online measurements > "Current": the measurement's own file first, then
// the one the online views of the recorder wrote ("0" + its name), and when
// neither exists the first name, for the box.
TEST(CurrentOnlineFile, TheMeasurementsOwnThenTheOneTheOnlineViewsOfTheRecorderWrote)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto path = [&dir](const char *name) { return dir.filePath(QString::fromLatin1(name)); };
    const auto make = [](const QString &name) {
        QFile file(name);
        return file.open(QIODevice::WriteOnly);
    };
    const QString measurement = path("12C0057.MID");
    const QString recorder = path("C0057.RID");

    // With no file present the measurement's own .ONL name is returned; without a measurement the
    // recorder's name with a leading "0" is used; with neither the result is empty.
    EXPECT_EQ(CurrentOnlineFile(measurement, recorder, 50), path("12C0057.ONL"));
    EXPECT_EQ(CurrentOnlineFile(QString(), recorder, 50), path("0C0057.ONL"));
    EXPECT_EQ(CurrentOnlineFile(QString(), QString(), 50), QString());

    ASSERT_TRUE(make(path("0C0057.ONL")));
    // Once 0C0057.ONL exists it is taken over the measurement's missing file, but only when a
    // recorder is given.
    EXPECT_EQ(CurrentOnlineFile(measurement, recorder, 50), path("0C0057.ONL"));
    EXPECT_EQ(CurrentOnlineFile(measurement, QString(), 50), path("12C0057.ONL"));
    // The binary file of the same run when that is asked for.
    EXPECT_EQ(CurrentOnlineFile(measurement, recorder, 51), path("12C0057.ONB"));
    ASSERT_TRUE(make(path("0C0057.ONB")));
    EXPECT_EQ(CurrentOnlineFile(measurement, recorder, 51), path("0C0057.ONB"));

    ASSERT_TRUE(make(path("12C0057.ONL")));
    // Once the measurement's own file exists it wins over the recorder's.
    EXPECT_EQ(CurrentOnlineFile(measurement, recorder, 50), path("12C0057.ONL"));
}

} // namespace
