/*
 * Tests for the group viewer form and its helpers: the tree it builds from the current logger
 * group, how it updates from posted events, how edited lines change the group, and how closing or
 * opening a group behaves when the group's record file cannot be written. The GroupViewerTest
 * fixture creates an application, a main window and a viewer on it, and makes groups that list the
 * viewer as a listener. The viewer's tree changes only when queued events are handled, so tests
 * call Pump before checking it. GroupViewerRecordTest also registers the file listener and injects
 * a write fault, then compares the file's bytes with those read in setup.
 */
#include "shell/groups/group_viewer_form.h"

#include "core/groups/logger_group.h"
#include "platform/write_fault.h"
#include "shell/groups/group_listeners.h"
#include "shell/companion/sibling_programs.h"
#include "shell/groups/group_tree.h"
#include "shell/open_files/open_dialog.h"
#include "core/test_application.h"
#include "shell_test_support.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QDockWidget>
#include <QMainWindow>
#include <QTreeWidget>

#include <cerrno>
#include <functional>
#include <optional>
#include <vector>

namespace pelagon::test {
namespace {

// Fixture shared by the viewer tests: each test gets a new application, window and viewer, and no
// current group is left over afterwards.
class GroupViewerTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // The application object is created before any widget, as Qt requires.
        app_.emplace();
        window_ = std::make_unique<QMainWindow>();
        viewer_ = CreateGroupViewer(*window_);
    }
    void TearDown() override
    {
        // Teardown runs in reverse order: the window and its widgets go first, then the current
        // group is cleared, and the application is destroyed last.
        window_.reset();
        TLoggerGroup::SetCurrent(nullptr);
        app_.reset();
        ShellTest::TearDown();
    }

    // Creates "Bay" as the current group with the viewer as its only listener and adds the given
    // number of members. The first string of member i becomes its tree line, so members = 2 gives
    // lines "Buoy 0" and "Buoy 1", with the byte and word arguments 1, 2 and 100, 101.
    TLoggerGroup &MakeCurrentGroup(int members)
    {
        TLoggerGroup &group = TLoggerGroup::CreateNewCurrent(QStringLiteral("Bay"), QStringLiteral("North line"),
                                                             {viewer_}, 3);
        for (int i = 0; i < members; ++i)
            group.AddMember(QStringLiteral("Buoy %1").arg(i), QStringLiteral("Station %1").arg(i), 0,
                            std::uint8_t(i + 1), std::uint16_t(100 + i), int(TesselHulmaRFNr));
        return group;
    }

    // Handles the events queued so far; tree updates reach the viewer as posted events.
    static void Pump() { QApplication::processEvents(); }
    QTreeWidget &Tree() const { return *viewer_->TreeView1; }

    // Held in an optional so SetUp and TearDown decide exactly when the application exists.
    std::optional<ScopedApplication<QApplication>> app_;
    std::unique_ptr<QMainWindow> window_;
    TGroupViewerForm *viewer_ = nullptr;
};

// Checks the eight child lines built for one member, without any widget.
TEST(GroupTreeTest, TimesAreFormattedOrNotAvailable)
{
    TGroupMember member;
    member.LoggerType = int(TesselHulmaRFNr);
    member.SerialNr = 123;
    member.SequenceNr = 4;
    member.Description = QString(80, u'x');
    member.StartTime = TDateTime(EncodeDate(2024, 3, 5).value + EncodeTime(7, 8, 9, 0).value);
    // A zero time counts as not set and is shown as "N/A", while a real time uses the
    // year.month.day hour:minute:second format.
    member.RetrievalTime = TDateTime(0.0);
    const TGroupTreeLine node = MemberNode(member);
    ASSERT_EQ(node.Children.size(), 8u);
    EXPECT_EQ(node.Children[0].Text, "Recorder: R0123");
    EXPECT_EQ(node.Children[1].Text, "Sequence: 4");
    EXPECT_EQ(node.Children[2].Text, "Description: " + QString(50, u'x'));
    // The 80-character description is cut to 50 characters, so the line is "Description: " (13
    // characters) plus 50, which makes 63 characters.
    EXPECT_EQ(node.Children[2].Text.size(), MemberDescriptionLineLength);
    EXPECT_EQ(node.Children[3].Text, "Started: 2024.03.05 07:08:09");
    EXPECT_EQ(node.Children[4].Text, "Retrieved: N/A");
    EXPECT_TRUE(node.Children[5].Text.startsWith("DAB: "));
    EXPECT_EQ(node.Image, 0);
    // Only some child lines can be edited: the description line can, the start time line cannot.
    EXPECT_TRUE(node.Children[2].Editable());
    EXPECT_FALSE(node.Children[3].Editable());
}

// The tree has four top lines: name, description, created time and a Members line. The Members
// line is expanded, with one child per member and eight lines under each member.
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

// Changes made through the group are queued, and the tree shows them only after Pump.
TEST_F(GroupViewerTest, AMemberEventRewritesItsChildLine)
{
    TLoggerGroup &group = MakeCurrentGroup(2);
    Pump();
    group.GetMember(1).RetrievalTime = TDateTime(EncodeDate(2025, 1, 2).value + EncodeTime(3, 4, 5, 0).value);
    // Assigning RetrievalTime directly does not notify anyone, so the test raises the member event
    // itself.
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

// Events are handled directly here, with no Pump. An event is dropped if its member index (5) is
// past the last member or if its group is no longer current, and the tree keeps its old text.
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
    // A group event carries -1 where a member event carries the member's index.
    viewer_->HandleGroupEvent({gone, -1, std::uint8_t(TGroupEvent::DescriptionChanged)});
    EXPECT_EQ(Tree().topLevelItem(3)->child(0)->text(0), "Buoy 0");
    EXPECT_EQ(Tree().topLevelItem(1)->text(0), "Description: North line");
}

// An edit changes the group straight away, but the line shows the new text only when the resulting
// event arrives.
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

// Closing clears the current group, empties the tree and hides the panel.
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

// The record of the group open in the program, written by its file
// listener, and refused (an input/output error, as a read-only folder
// refuses even root) while a test's fault lasts.
class GroupViewerRecordTest : public GroupViewerTest {
protected:
    // Adds ShowGrp and CloseGrp actions under the window so tests can find them by name and check
    // whether they are enabled. The group also lists the file listener, so its first change writes
    // Bay.GRP, and setup keeps those bytes to compare with later.
    void SetUp() override
    {
        GroupViewerTest::SetUp();
        for (const char *name : {"ShowGrp", "CloseGrp"}) {
            auto *action = new QAction(window_.get());
            action->setObjectName(QString::fromLatin1(name));
        }
        TLoggerGroup &group = TLoggerGroup::CreateNewCurrent(QStringLiteral("Bay"), QStringLiteral("North line"),
                                                             {viewer_, &FileGroupListener()}, 3);
        group.AddMember(QStringLiteral("Buoy 0"), QStringLiteral("Station 0"), 0, 1, 100, int(TesselHulmaRFNr));
        Pump();
        record = Read();
        ASSERT_FALSE(record.isEmpty());
    }

    // Returns an empty array when the file cannot be opened.
    static QByteArray Read()
    {
        QFile file(GroupsFolder() + QStringLiteral("/Bay.GRP"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Looks up an action created in SetUp by its object name; the name must match one of those
    // made there.
    QAction &Action(const char *name) const { return *window_->findChild<QAction *>(QString::fromLatin1(name)); }

    // The box of the record refused, ending in after, and its log line
    // since logStart, ending in loggedAfter.
    void ExpectTold(const QString &after, const QString &loggedAfter, qsizetype logStart)
    {
        // The expected text of the write error for Bay.GRP, using the platform's folder
        // separators.
        const QString fault = QStringLiteral("Cannot write file \"") + QDir::toNativeSeparators(GroupsFolder()) +
                              QStringLiteral("/Bay.GRP\": Input/output error");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].Caption.toStdString(), "File handle error");
        EXPECT_EQ(boxes[0].Flags, MB_OK | MB_ICONERROR);
        // The message box joins its parts with "\r", while the log line joins them with ". " and
        // ends with "\r\n".
        EXPECT_EQ(boxes[0].Text.toStdString(),
                  ("The group's record could not be written:\r" + fault + "\r" + after).toStdString());
        const QString logged =
            "]Group record not saved: The group's record could not be written: " + fault + ". " + loggedAfter + "\r\n";
        // Only the log written since logStart is searched, and the line must appear exactly once.
        EXPECT_EQ(EventLogText().mid(logStart).count(logged), 1)
            << logged.toStdString() << "\nlog:\n"
            << EventLogText().mid(logStart).toStdString();
    }

    QByteArray record;
};

// An edit the record cannot take stays in the group open in the program and
// on its line, told with what the record lacks and how the group writes it.
TEST_F(GroupViewerRecordTest, AnEditTheRecordCannotTakeIsToldAndKeptByTheOpenGroup)
{
    // Each case gives the line to edit, what the box says the record lacks, the text the line
    // should show, and how to read the new value back from the group.
    struct Case {
        const char *Name;
        std::function<QTreeWidgetItem *(QTreeWidget &)> Line;
        QString Lacks;
        QString Shown;
        std::function<QString(const TLoggerGroup &)> Held;
    };
    const std::vector<Case> cases{
        {"the group's description", [](QTreeWidget &tree) { return tree.topLevelItem(1); },
         QStringLiteral("the group's new description"), QStringLiteral("Description: New words"),
         [](const TLoggerGroup &group) { return group.Description(); }},
        {"a member's alias", [](QTreeWidget &tree) { return tree.topLevelItem(3)->child(0); },
         QStringLiteral("the member's new alias"), QStringLiteral("New words"),
         [](const TLoggerGroup &group) { return group.GetMember(0).Alias; }},
        {"a member's description", [](QTreeWidget &tree) { return tree.topLevelItem(3)->child(0)->child(2); },
         QStringLiteral("the member's new description"), QStringLiteral("Description: New words"),
         [](const TLoggerGroup &group) { return group.GetMember(0).Description; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // Boxes and the log start are reset for each case so a case sees only its own report.
        boxes.clear();
        const qsizetype logStart = EventLogText().size();
        {
            // The fault lasts only while this object is in scope, so it ends before the checks
            // below. EIO produces the "Input/output error" text expected in the report.
            const ScopedWriteFault refused({QStringLiteral("/Bay.GRP"), 1, 0, EIO});
            viewer_->TreeView1Edited(c.Line(Tree()), QStringLiteral("New words"));
            Pump();
        }
        const QString keeps = QStringLiteral("The group open in the program keeps what the record lacks and writes "
                                             "it there with its next change, or at Group > Close Group, once the "
                                             "record can be written.");
        ExpectTold("The record does not hold " + c.Lacks + ".\r" + keeps,
                   "The record does not hold " + c.Lacks + ". " + keeps, logStart);
        // After the failed write the line shows the edit, the open group holds it, and the file
        // still has its old bytes.
        EXPECT_EQ(c.Line(Tree())->text(0), c.Shown);
        EXPECT_EQ(c.Held(*TLoggerGroup::Current()), QStringLiteral("New words"));
        EXPECT_EQ(Read(), record);
    }
}

// Group > Close Group with a record that cannot be written: the group stays
// open, shown as it was with Close Group offered, and the box says why and
// what to do; closed again once the record can be written, it writes it.
TEST_F(GroupViewerRecordTest, AGroupWhoseRecordCannotBeWrittenIsNotClosedAndStaysShown)
{
    TLoggerGroup *group = TLoggerGroup::Current();
    // Assigned without a notification, so the only way this value reaches the file is the record
    // written when the group closes.
    group->GetMember(0).RetrievalTime = TDateTime(45000.5);
    const qsizetype logStart = EventLogText().size();
    {
        const ScopedWriteFault refused({QStringLiteral("/Bay.GRP"), 1, 0, EIO});
        // The first close fails under the fault. The group stays current and shown, Close Group
        // stays enabled and Show Group stays disabled.
        viewer_->CloseGrpExecute();
        Pump();
    }
    ExpectTold("The group was not closed: it stays open in the program with all it holds.\rGroup > Close Group "
               "writes the record and closes the group once the record can be written.",
               "The group was not closed: it stays open in the program with all it holds. Group > Close Group writes "
               "the record and closes the group once the record can be written.",
               logStart);
    EXPECT_EQ(TLoggerGroup::Current(), group);
    ASSERT_EQ(Tree().topLevelItemCount(), 4);
    EXPECT_EQ(Tree().topLevelItem(0)->text(0), "Name: Bay");
    EXPECT_EQ(Tree().topLevelItem(3)->child(0)->text(0), "Buoy 0");
    EXPECT_FALSE(viewer_->GroupPnl->isHidden());
    EXPECT_TRUE(Action("CloseGrp").isEnabled());
    EXPECT_FALSE(Action("ShowGrp").isEnabled());
    EXPECT_EQ(Read(), record);

    boxes.clear();
    // With the fault gone, the same command writes the record and closes the group without a box.
    viewer_->CloseGrpExecute();
    Pump();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(TLoggerGroup::Current(), nullptr);
    EXPECT_EQ(Tree().topLevelItemCount(), 0);
    EXPECT_TRUE(viewer_->GroupPnl->isHidden());
    EXPECT_FALSE(Action("CloseGrp").isEnabled());
    EXPECT_TRUE(Action("ShowGrp").isEnabled());
    // Reopening the file shows that the close wrote the retrieval time set earlier.
    EXPECT_EQ(TLoggerGroup::Open(GroupsFolder() + QStringLiteral("/Bay.GRP"), {})->GetMember(0).RetrievalTime,
              TDateTime(45000.5));
}

// Group > Open Group while the group open in the program holds what its
// record lacks: the group is closed first, which writes its record; while
// that cannot be, it stays open and shown, and the group chosen is not
// opened.
TEST_F(GroupViewerRecordTest, AGroupWhoseRecordLacksAnEditIsWrittenBeforeAnotherOpens)
{
    // Writes a second group's file first, with no listeners, so there is a file for the dialog to
    // choose.
    TLoggerGroup::CreateNew(QStringLiteral("Cove"), QStringLiteral("South line"), {}, 3)->SaveToFile();
    const QString cove = GroupsFolder() + QStringLiteral("/Cove.GRP");
    // Replaces the open dialog with one that always picks Cove. The old handler is put back after
    // the last open.
    const TOpenDialogSink previous = SetOpenDialogSink([cove](const TOpenDialogRequest &) { return QStringList{cove}; });
    {
        const ScopedWriteFault refused({QStringLiteral("/Bay.GRP"), 1, 0, EIO});
        // This edit fails to reach Bay's record, so the open group now holds something the file
        // lacks.
        viewer_->TreeView1Edited(Tree().topLevelItem(1), QStringLiteral("New words"));
        Pump();
        // The box from the failed edit is cleared so that only the open attempt's report is
        // checked.
        boxes.clear();
        const qsizetype logStart = EventLogText().size();
        viewer_->OpenGrpExecute();
        Pump();
        ExpectTold("The group was not closed, so the group chosen was not opened: it stays open in the program with "
                   "all it holds.\rGroup > Close Group writes the record and closes the group once the record can "
                   "be written.",
                   "The group was not closed, so the group chosen was not opened: it stays open in the program with "
                   "all it holds. Group > Close Group writes the record and closes the group once the record can be "
                   "written.",
                   logStart);
        ASSERT_NE(TLoggerGroup::Current(), nullptr);
        EXPECT_EQ(TLoggerGroup::Current()->GetName(), QStringLiteral("Bay"));
        EXPECT_EQ(Tree().topLevelItem(0)->text(0), "Name: Bay");
        EXPECT_EQ(Read(), record);
    }
    boxes.clear();
    // Once the fault is gone, opening first closes Bay, which writes its description, and then
    // opens Cove.
    viewer_->OpenGrpExecute();
    Pump();
    SetOpenDialogSink(previous);
    EXPECT_TRUE(boxes.empty());
    ASSERT_NE(TLoggerGroup::Current(), nullptr);
    EXPECT_EQ(TLoggerGroup::Current()->GetName(), QStringLiteral("Cove"));
    EXPECT_EQ(Tree().topLevelItem(0)->text(0), "Name: Cove");
    EXPECT_EQ(TLoggerGroup::Open(GroupsFolder() + QStringLiteral("/Bay.GRP"), {})->Description(),
              QStringLiteral("New words"));
}

// Codes 0 to 6 each map to the matching entry, in the same order as the array.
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
