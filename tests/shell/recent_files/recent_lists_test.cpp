/*
 * Checks the recent-file list helpers. Adding a name puts it first, drops a repeat that differs
 * only in case, ignores an empty name and keeps at most twenty names. A menu caption built for any
 * position gives back the exact file name, even when the name holds an ampersand.
 */
#include "shell/recent_files/recent_lists.h"

#include "shell/main_menu.h"

#include <gtest/gtest.h>

namespace pelagon::test {
namespace {

TEST(RecentLists, NewestFirstWithoutDuplicatesInAnyCase)
{
    QStringList list;
    AddRecentFile(list, QStringLiteral("C:/a.RID"));
    AddRecentFile(list, QStringLiteral("C:/b.RID"));
    AddRecentFile(list, QStringLiteral("c:/A.rid"));
    // The repeat "c:/A.rid" moves the existing entry to the front and keeps the spelling it was
    // first added with. It does not take the new spelling.
    EXPECT_EQ(list, (QStringList{"C:/a.RID", "C:/b.RID"}));
    AddRecentFile(list, QString());
    EXPECT_EQ(list.size(), 2);
}

TEST(RecentLists, TwentyFirstNameDropsTheOldest)
{
    QStringList list;
    for (int i = 1; i <= 21; ++i)
        AddRecentFile(list, QStringLiteral("f%1").arg(i));
    // Twenty-one adds leave twenty names: f1, the oldest, is the one dropped.
    ASSERT_EQ(list.size(), 20);
    EXPECT_EQ(list.front(), QStringLiteral("f21"));
    EXPECT_EQ(list.back(), QStringLiteral("f2"));
}

TEST(RecentLists, CaptionsGiveBackTheFileName)
{
    const QString name = QStringLiteral("C:/R&D data/x.DAT");
    // Positions 0, 9 and 10 cover a one-digit number, the tenth item and the first number with no
    // accelerator, as the two checks below show.
    for (int i : {0, 9, 10}) {
        const QString caption = RecentItemCaption(i, name);
        EXPECT_EQ(RecentFileFromCaption(caption), name) << caption.toStdString();
    }
    // Position 9 is shown as number 10 with the accelerator on its last digit. Position 10 is
    // shown as 11 with no ampersand at all.
    EXPECT_EQ(RecentItemCaption(9, QStringLiteral("n")), QStringLiteral("1&0 n"));
    EXPECT_EQ(RecentItemCaption(10, QStringLiteral("n")), QStringLiteral("11 n"));
    // A caption with a number and no name gives an empty file name.
    EXPECT_TRUE(RecentFileFromCaption(QStringLiteral("&1")).isEmpty());
}

} // namespace
} // namespace pelagon::test
