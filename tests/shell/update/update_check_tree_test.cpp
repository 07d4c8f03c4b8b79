/*
 * Exercises the update check tree, which groups offered files under captions, tracks which files
 * are ticked, counts and sums the ticked ones, and shows each group header as ticked, unticked or
 * grayed. A file can name other files it needs. Ticking such a file ticks and locks the files it
 * names, and unticking it unlocks them without clearing their tick.
 */
#include "shell/update/update_check_tree.h"

#include <gtest/gtest.h>

namespace pelagon {
namespace {

// A made-up list: an archive needing a tool from another group.
TUpdateCheckTree Tree(bool toolFirst = true)
{
    TUpdateCheckTree tree;
    if (toolFirst) {
        tree.AddGroup(QStringLiteral(" Tools "));
        tree.AddFile(QStringLiteral("tool.bin"), 0, {}, 1000);
    }
    tree.AddGroup(QStringLiteral("Application - Recommended update"));
    // The query after the name goes into Extra, and the braces name tool.bin as the file this
    // archive needs.
    tree.AddFile(QStringLiteral("P.4.1.zip?x=1"), 0, {QStringLiteral("tool.bin")}, 1290000);
    tree.AddFile(QStringLiteral("plain.bin"), 0, {}, 24);
    return tree;
}

TEST(UpdateCheckTree, CountsAndSumsTheTickedFiles)
{
    TUpdateCheckTree tree;
    tree.AddGroup(QStringLiteral("Application - Recommended update"));
    tree.AddFile(QStringLiteral("P.4.1.zip"), 0, {}, 3000);
    tree.AddGroup(QStringLiteral("Help - Optional updates"));
    tree.AddFile(QStringLiteral("M.pdf"), 45000, {}, 500);
    EXPECT_EQ(tree.CheckedCount(), 0);
    tree.FileClick(0, 0, true);
    tree.FileClick(1, 0, true);
    EXPECT_EQ(tree.CheckedCount(), 2);
    // 3000 + 500 bytes from the two ticked files.
    EXPECT_EQ(tree.CheckedSize(), 3500);
    EXPECT_EQ(tree.GetGroup(0).Caption, QStringLiteral("Application - Recommended update"));
}

TEST(UpdateCheckTree, ADependencyIsTickedAndLockedThenUnlockedStillTicked)
{
    TUpdateCheckTree tree = Tree();
    // The archive starts ticked, so its tool is ticked and locked at once.
    const tFileCheckBox &tool = tree.GetGroup(0).Files[0];
    const tFileCheckBox &archive = tree.GetGroup(1).Files[0];
    EXPECT_EQ(archive.FileName, QStringLiteral("P.4.1.zip"));
    EXPECT_EQ(archive.Extra, QStringLiteral("?x=1"));
    // 1290000 / 1048576 is about 1.2302, shown to two decimals as 1.23 MiB.
    EXPECT_EQ(archive.Caption(), QStringLiteral("P.4.1.zip (1.23 MiB)"));
    EXPECT_TRUE(archive.Checked);
    EXPECT_TRUE(tool.Checked);
    EXPECT_FALSE(tool.Enabled);
    tree.FileClick(0, 0, false); // locked: no effect
    EXPECT_TRUE(tool.Checked);
    // Unticking the archive lifts the lock but leaves the tool ticked.
    tree.FileClick(1, 0, false);
    EXPECT_TRUE(tool.Enabled);
    EXPECT_TRUE(tool.Checked);
    tree.FileClick(1, 0, true);
    EXPECT_FALSE(tool.Enabled);
}

TEST(UpdateCheckTree, HeaderTicksEnabledFilesAndShowsMixedAsGrayed)
{
    TUpdateCheckTree tree = Tree();
    // Grayed because the archive is ticked and plain.bin is not.
    EXPECT_EQ(tree.GetGroup(1).Header, TCheckState::Grayed);
    tree.HeaderClick(1, true);
    EXPECT_EQ(tree.GetGroup(1).Header, TCheckState::Ticked);
    tree.HeaderClick(1, false);
    EXPECT_EQ(tree.GetGroup(1).Header, TCheckState::Unticked);
    EXPECT_TRUE(tree.GetGroup(0).Files[0].Enabled);
    // Unticking the header unticks only this group's files, so the tool in the other group is the
    // one file still counted.
    EXPECT_EQ(tree.CheckedCount(), 1); // the tool keeps its tick
}

TEST(UpdateCheckTree, AFileWithoutGroupGetsAnUnnamedOne)
{
    TUpdateCheckTree tree;
    // No group was added first, and the spaces around the name are trimmed.
    tree.AddFile(QStringLiteral(" a.pdf "), 0, {}, 1);
    ASSERT_EQ(tree.GroupCount(), 1);
    EXPECT_TRUE(tree.GetGroup(0).Caption.isEmpty());
    EXPECT_EQ(tree.GetGroup(0).Files[0].FileName, QStringLiteral("a.pdf"));
}

} // namespace
} // namespace pelagon
