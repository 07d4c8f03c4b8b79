#include "shell/groups/group_viewer_form.h"

#include "core/groups/logger_group.h"
#include "shell/companion/sibling_programs.h"
#include "shell/groups/group_tree.h"
#include "core/test_application.h"
#include "shell_test_support.h"

#include <QApplication>
#include <QDockWidget>
#include <QMainWindow>
#include <QTreeWidget>

#include <optional>

namespace pelagon::test {
namespace {

class GroupViewerTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        app_.emplace();
        window_ = std::make_unique<QMainWindow>();
        viewer_ = CreateGroupViewer(*window_);
    }
    void TearDown() override
    {
        window_.reset();
        TLoggerGroup::SetCurrent(nullptr);
        app_.reset();
        ShellTest::TearDown();
    }

    TLoggerGroup &MakeCurrentGroup(int members)
    {
        TLoggerGroup &group = TLoggerGroup::CreateNewCurrent(QStringLiteral("Bay"), QStringLiteral("North line"),
                                                             {viewer_}, 3);
        for (int i = 0; i < members; ++i)
            group.AddMember(QStringLiteral("Buoy %1").arg(i), QStringLiteral("Station %1").arg(i), 0,
                            std::uint8_t(i + 1), std::uint16_t(100 + i), int(TesselHulmaRFNr));
        return group;
    }

    static void Pump() { QApplication::processEvents(); }
    QTreeWidget &Tree() const { return *viewer_->TreeView1; }

    std::optional<ScopedApplication<QApplication>> app_;
    std::unique_ptr<QMainWindow> window_;
    TGroupViewerForm *viewer_ = nullptr;
};

TEST(GroupTreeTest, TimesAreFormattedOrNotAvailable)
{
    TGroupMember member;
    member.LoggerType = int(TesselHulmaRFNr);
    member.SerialNr = 123;
    member.SequenceNr = 4;
    member.Description = QString(80, u'x');
    member.StartTime = TDateTime(EncodeDate(2024, 3, 5).value + EncodeTime(7, 8, 9, 0).value);
    member.RetrievalTime = TDateTime(0.0);
    const TGroupTreeLine node = MemberNode(member);
    ASSERT_EQ(node.Children.size(), 8u);
    EXPECT_EQ(node.Children[0].Text, "Recorder: R0123");
    EXPECT_EQ(node.Children[1].Text, "Sequence: 4");
    EXPECT_EQ(node.Children[2].Text, "Description: " + QString(50, u'x'));
    EXPECT_EQ(node.Children[2].Text.size(), MemberDescriptionLineLength);
    EXPECT_EQ(node.Children[3].Text, "Started: 2024.03.05 07:08:09");
    EXPECT_EQ(node.Children[4].Text, "Retrieved: N/A");
    EXPECT_TRUE(node.Children[5].Text.startsWith("DAB: "));
    EXPECT_EQ(node.Image, 0);
    EXPECT_TRUE(node.Children[2].Editable());
    EXPECT_FALSE(node.Children[3].Editable());
}

TEST_F(GroupViewerTest, TheTreeShowsFourTopLinesAndEightLinesPerMember)
{
    MakeCurrentGroup(2);
    Pump();
    ASSERT_EQ(Tree().topLevelItemCount(), 4);
    EXPECT_EQ(Tree().topLevelItem(0)->text(0), "Name: Bay");
    EXPECT_EQ(Tree().topLevelItem(1)->text(0), "Description: North line");
    EXPECT_TRUE(Tree().topLevelItem(2)->text(0).startsWith("Created: "));
    QTreeWidgetItem *members = Tree().topLevelItem(3);
    EXPECT_EQ(members->text(0), "Members");
    ASSERT_EQ(members->childCount(), 2);
    EXPECT_TRUE(members->isExpanded());
    EXPECT_EQ(members->child(1)->text(0), "Buoy 1");
    EXPECT_EQ(members->child(1)->childCount(), 8);
    EXPECT_FALSE(viewer_->GroupPnl->isHidden());
    EXPECT_EQ(viewer_->GroupPnl->windowTitle(), "Group View");
}

TEST_F(GroupViewerTest, AMemberEventRewritesItsChildLine)
{
    TLoggerGroup &group = MakeCurrentGroup(2);
    Pump();
    group.GetMember(1).RetrievalTime = TDateTime(EncodeDate(2025, 1, 2).value + EncodeTime(3, 4, 5, 0).value);
    group.NotifyMemberChanged(group.GetMember(1), TMemberEvent::RetrievalTimeSet);
    RenameMember(group.GetMember(0), QStringLiteral("First"));
    SetMemberDescription(group.GetMember(0), QStringLiteral("Moved"));
    group.SetDescription(QStringLiteral("South line"));
    // Nothing changes before the posted events are handled.
    EXPECT_EQ(Tree().topLevelItem(3)->child(1)->child(4)->text(0), "Retrieved: N/A");
    Pump();
    QTreeWidgetItem *members = Tree().topLevelItem(3);
    EXPECT_EQ(members->child(1)->child(4)->text(0), "Retrieved: 2025.01.02 03:04:05");
    EXPECT_EQ(members->child(0)->text(0), "First");
    EXPECT_EQ(members->child(0)->child(2)->text(0), "Description: Moved");
    EXPECT_EQ(Tree().topLevelItem(1)->text(0), "Description: South line");
}

TEST_F(GroupViewerTest, StaleEventsAreDropped)
{
    TLoggerGroup &group = MakeCurrentGroup(1);
    Pump();
    const TGroupViewerEvent pastCount{&group, 5, std::uint8_t(TMemberEvent::AliasChanged)};
    viewer_->HandleMemberEvent(pastCount);
    const TLoggerGroup *gone = &group;
    TLoggerGroup::SetCurrent(nullptr);
    const TGroupViewerEvent oldGroup{gone, 0, std::uint8_t(TMemberEvent::AliasChanged)};
    viewer_->HandleMemberEvent(oldGroup);
    viewer_->HandleGroupEvent({gone, -1, std::uint8_t(TGroupEvent::DescriptionChanged)});
    EXPECT_EQ(Tree().topLevelItem(3)->child(0)->text(0), "Buoy 0");
    EXPECT_EQ(Tree().topLevelItem(1)->text(0), "Description: North line");
}

TEST_F(GroupViewerTest, AnEditedLineChangesTheGroupAndKeepsItsTextUntilTheEvent)
{
    MakeCurrentGroup(1);
    Pump();
    QTreeWidgetItem *member = Tree().topLevelItem(3)->child(0);
    viewer_->TreeView1Edited(member, QStringLiteral("Renamed"));
    viewer_->TreeView1Edited(member->child(2), QStringLiteral("New words"));
    EXPECT_EQ(member->text(0), "Buoy 0");
    EXPECT_EQ(TLoggerGroup::Current()->GetMember(0).Alias, "Renamed");
    EXPECT_EQ(TLoggerGroup::Current()->GetMember(0).Description, "New words");
    Pump();
    EXPECT_EQ(member->text(0), "Renamed");
    EXPECT_EQ(member->child(2)->text(0), "Description: New words");
}

TEST_F(GroupViewerTest, ClosingTheGroupEmptiesTheTree)
{
    MakeCurrentGroup(1);
    Pump();
    viewer_->CloseGrpExecute();
    Pump();
    EXPECT_EQ(Tree().topLevelItemCount(), 0);
    EXPECT_TRUE(viewer_->GroupPnl->isHidden());
    EXPECT_EQ(TLoggerGroup::Current(), nullptr);
}

TEST(SendGroupResultTest, EachCodeHasItsText)
{
    const char *texts[] = {"Group transfer OK",
                           "No active group",
                           "The application path is invalid",
                           "Failed to launch application",
                           "Failed to establish communication\rwith the target application",
                           "Target application did not respond",
                           "Unknown error occured"};
    for (int code = 0; code < 7; ++code)
        EXPECT_EQ(SendGroupResultText(code), QString::fromLatin1(texts[code])) << code;
}

} // namespace
} // namespace pelagon::test
