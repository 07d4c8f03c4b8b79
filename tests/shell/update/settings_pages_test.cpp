/*
 * Checks loading and saving of the settings pages against the shell's registry file. An untouched
 * save writes no file, a changed startup page writes only its own key, and a changed update page
 * round-trips Check and Days. LastCheckText turns day numbers into text.
 */
#include "shell/update/settings_pages.h"

#include "shell_fixture.h"

#include <QFile>

#include <gtest/gtest.h>

namespace pelagon {
namespace {

class SettingsPagesTest : public test::ShellFixture {
protected:
    QByteArray RegistryBytes() const
    {
        QFile file(RegistryFileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

// The defaults are Check 2 and Days 30; saving them unchanged must not even create the registry
// file.
TEST_F(SettingsPagesTest, OkUntouchedWritesNothingAndStartupAloneWritesOneKey)
{
    ASSERT_TRUE(LoadRegistryValues());
    TSettingsPages pages = LoadSettingsPages();
    EXPECT_EQ(pages.Check, 2);
    EXPECT_EQ(pages.Days, 30);
    ASSERT_TRUE(SaveSettingsPages(pages));
    EXPECT_FALSE(QFile::exists(RegistryFileName()));

    pages.WizardStartup = 2;
    pages.StartupChanged = true;
    ASSERT_TRUE(SaveSettingsPages(pages));
    const IniFile written(RegistryFileName());
    EXPECT_EQ(written.ReadString(QStringLiteral("Connection Wizard"), QStringLiteral("Startup"), QString()), QStringLiteral("2"));
    // The default "absent" coming back shows the Update section was not written by a save of the
    // startup page alone.
    EXPECT_EQ(written.ReadString(QStringLiteral("Update"), QStringLiteral("Check"), QStringLiteral("absent")), QStringLiteral("absent"));
}

TEST_F(SettingsPagesTest, TheUpdatePageWritesCheckAndDays)
{
    ASSERT_TRUE(LoadRegistryValues());
    TSettingsPages pages = LoadSettingsPages();
    pages.Check = 1;
    pages.Days = 45;
    pages.UpdateChanged = true;
    ASSERT_TRUE(SaveSettingsPages(pages));
    ASSERT_TRUE(LoadRegistryValues());
    EXPECT_EQ(Shell().RegistryValues.UpdateCheck, 1);
    EXPECT_EQ(Shell().RegistryValues.UpdateDays, 45);
}

// 0 means no check yet; otherwise the text gives the difference in days, here 46000 − 45990 = 10.
TEST(LastCheckText, SaysNeverForZero)
{
    EXPECT_EQ(LastCheckText(0, 46000), QStringLiteral("Never checked for update"));
    EXPECT_EQ(LastCheckText(45990, 46000), QStringLiteral("Last check was 10 days ago"));
}

} // namespace
} // namespace pelagon
