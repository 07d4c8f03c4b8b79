#include "shell/text_viewer/view_commands.h"

#include "platform/app_paths.h"
#include "shell_test_support.h"

#include <QDir>
#include <QFile>

using namespace pelagon;
using namespace pelagon::test;

namespace {

TLoggerType Type(int n)
{
    return static_cast<TLoggerType>(n);
}

TEST(MeasurementDataExtension, FollowsTheItemTags)
{
    EXPECT_EQ(MeasurementDataExtension(1), ".CIT");
    EXPECT_EQ(MeasurementDataExtension(3), ".DAT");
    EXPECT_EQ(MeasurementDataExtension(17), ".BTD");
    EXPECT_EQ(MeasurementDataExtension(0), "");
    EXPECT_EQ(MeasurementDataExtension(18), "");
}

TEST(TextBrowser, ShowsOnlyItsExtensions)
{
    for (const char *name : {"a.INI", "b.txt", "c.Dad", "d.CCT", "e.FPS", "f.LMT", "g.CAT", "h.NMS", "i.CCD", "j.NCT"})
        EXPECT_TRUE(IsBrowsableTextFile(name)) << name;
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
    for (const HelpCase &c : cases)
        EXPECT_EQ(HelpFileName(c.Item, c.Edition, Type(c.Type)), QString::fromUtf8(c.Name))
            << int(c.Item) << "/" << int(c.Edition) << "/" << c.Type;
}

class HelpFolderTest : public ShellTest {};

TEST_F(HelpFolderTest, TheDataFolderComesBeforeTheProgramFolder)
{
    const QString name = QStringLiteral("Pelagon_Tsh.pdf");
    EXPECT_EQ(FindHelpFile(name), QDir(ProgramFolder()).filePath("Hlp/" + name));
    ASSERT_TRUE(EnsureFolder(QDir(DataFolder()).filePath("hlp")));
    QFile file(QDir(DataFolder()).filePath("hlp/" + name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(FindHelpFile(name), file.fileName());
    EXPECT_EQ(ScreenshotsFolder(), QDir(DataFolder()).filePath("Screenshots"));
}

} // namespace
