/*
 * Tests for the shell's group hook, which finds the group a recorder sequence belongs to through
 * the recorder settings file, copies retrieved, started and converted files into the group's
 * folder, stamps member times, adds members and groups through a dialog, and reports failures in
 * message boxes and the event log. The GroupHook fixture swaps the group sender and the new-group
 * dialog runner for recorders (sent, dialogs) whose answers (sendAnswer, dialogAnswer) each test
 * sets. Boxes and answerBox come from ShellTest. Many tests walk tables of cases and reset the
 * current group, groups folder and settings file for each one. ScopedWriteFault makes the named
 * file's writes fail inside its scope, and the resulting box texts and log lines are compared word
 * for word.
 */
#include "core/groups/logger_group.h"
#include "core/services/event_log.h"
#include "core/groups/rf_schedule.h"
#include "core/model/current_logger.h"
#include "platform/app_paths.h"
#include "platform/ini_file.h"
#include "platform/file_writer.h"
#include "platform/write_fault.h"
#include "core/util/kelvara_utils.h"
#include "shell/groups/group_hook.h"
#include "shell/groups/group_listeners.h"
#include "shell/groups/group_record.h"
#include "shell/groups/new_group_input.h"
#include "shell/groups/rit_group_lookup.h"
#include "shell_test_support.h"
#include "support/held_folder.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <functional>
#include <optional>
#include <vector>

namespace pelagon::test {
namespace {

// Records member events in the order they arrive.
class MemberEvents : public IGroupListener {
public:
    // Group-level events are ignored, so Events holds member events only, in the order the group
    // sent them.
    void GroupChanged(TLoggerGroup &, TGroupEvent) override {}
    // The event is stored as an int, so a test can compare the whole sequence with a plain vector
    // literal such as {4, 5}.
    void MemberChanged(TGroupMember &, TMemberEvent event) override { Events.push_back(static_cast<int>(event)); }
    std::vector<int> Events;
};

// Each test runs against a shell whose data folder, data file, group sender and new-group dialog
// are set here and cleared in TearDown.
class GroupHook : public ShellTest {
protected:
    // Calls the base SetUp first, so DataFolder() and MainWindow() are ready before they are used
    // below.
    void SetUp() override
    {
        ShellTest::SetUp();
        // Points the core data directory at the test's data folder and creates it, so later file
        // writes have somewhere to go.
        Core().DataDirectory = DataFolder();
        QDir().mkpath(DataFolder());
        // The data file is 3M0057.MID in the data folder, matching the sequence-3, serial-57 files
        // the tests write.
        MainWindow().SetDataFileName(DataFolder() + QStringLiteral("/3M0057.MID"));
        // Every hand-off to a sibling program is recorded with its group and program number. The
        // sender then returns sendAnswer, so a case sets it nonzero to make the hand-off fail.
        SetGroupSender([this](TLoggerGroup *group, int program) {
            sent.push_back({group, program});
            return sendAnswer;
        });
        // Records a copy of the dialog's state as it arrived, before filling it in. With no
        // dialogAnswer it returns false, as a cancelled dialog does. Otherwise it fills name and
        // description and lets the state's own OkPressed() decide, so an answer the state rejects
        // also fails.
        SetNewGroupInputRunner([this](TNewGroupInputState &state) {
            dialogs.push_back(state);
            if (!dialogAnswer)
                return false;
            state.Name = dialogAnswer->Name;
            state.DescriptionText = dialogAnswer->Description;
            return state.OkPressed();
        });
    }

    // Clears the current group before the hooks. Both lambdas capture this fixture, so leaving
    // them installed would let a later test call into a destroyed object.
    void TearDown() override
    {
        TLoggerGroup::SetCurrent(nullptr);
        SetGroupSender({});
        SetNewGroupInputRunner({});
        ShellTest::TearDown();
    }

    // A case of a table starts with no group open, no group folder and
    // nothing told or sent.
    void StartCase()
    {
        // Only the group, the boxes, the hand-off record and the groups folder are reset. The
        // settings file and the data folder's source files carry over, so cases that rely on them
        // write them again.
        TLoggerGroup::SetCurrent(nullptr);
        boxes.clear();
        sent.clear();
        QDir(GroupsFolder()).removeRecursively();
    }

    // A fatal ASSERT inside this void helper only returns from the helper, so the calling test
    // carries on after an open failure. The failure is still recorded.
    static void WriteFile(const QString &path, const QByteArray &bytes)
    {
        // Creates the parent folders first, so a path inside a group folder that does not exist
        // yet, such as a group's earlier copy, can be written.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // A missing or unreadable file reads as an empty array. That lets a case expecting no copy
    // compare against QByteArray().
    static QByteArray ReadFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The recorder settings file names the group of a sequence.
    static void NameGroup(TLoggerType type, int serial, int sequence, const QString &group)
    {
        // The file is picked by recorder type and serial. The group sits in section "Sequence<n>"
        // under the key "Group", so sequence 3 writes to "Sequence3".
        IniFile ini(TCurrentLogger::IniFileNameOf(type, serial));
        ini.WriteString(QStringLiteral("Sequence") + QString::number(sequence), QStringLiteral("Group"), group);
        // The write only counts once it is saved. A refused save stops the test here, before any
        // lookup reads the file.
        ASSERT_TRUE(ini.Save());
    }

    // A current group with member 0 = sequence 3 of M0057 (type 2).
    TLoggerGroup &CurrentGroupWithMember(TGroupListeners listeners = {})
    {
        // The caller's listeners are handed to the group as given, so each test chooses whether an
        // event recorder or the file listener hears its steps.
        TLoggerGroup &group = TLoggerGroup::CreateNewCurrent(QStringLiteral("Current"), {}, std::move(listeners), 3);
        group.AddMember(QStringLiteral("m"), {}, 0, 3, 57, 2);
        return group;
    }

    // For example, "Other" gives GroupsFolder()/Other.GRP. The same path is used to save a group
    // and to reopen it for checking.
    static QString GroupFile(const QString &name) { return GroupsFolder() + u'/' + name + QStringLiteral(".GRP"); }

    // A corrupt record: a header of zeros (no description) and one member
    // record more than a group holds, all zeros. Every byte is written:
    // bytes left as the heap held them read as a description's length that
    // runs past the file's end, a group without members and no error.
    static QByteArray TooManyMembersRecord() { return QByteArray(27 + 65537 * 128, '\0'); }

    // One hand-off, with the group pointer as passed so a test can compare it with
    // TLoggerGroup::Current().
    struct Sent {
        TLoggerGroup *Group;
        int Program;
    };
    std::vector<Sent> sent;
    // What the hand-off to a sibling program answers (0: done).
    int sendAnswer = 0;
    // Holds copies of the state each dialog was opened with, so a test checks the caption, label
    // and proposed name even after a cancel.
    std::vector<TNewGroupInputState> dialogs;
    // When empty the runner cancels. Tests set it before each call that opens the dialog.
    std::optional<TNewGroupInput> dialogAnswer;
};

// The settings file, not the current group, decides which group a sequence step lands in. Here the
// named group differs from the one open in the program.
TEST_F(GroupHook, GroupNamedInTheSettingsFileIsStampedAndSavedWhileTheCurrentOneStaysUntouched)
{
    // Saved to its file and then let go, so the hook has to open "Other" from its record to find
    // the member.
    auto other = TLoggerGroup::CreateNew(QStringLiteral("Other"), {}, {}, 3);
    other->AddMember(QStringLiteral("o"), {}, 0, 3, 57, 2);
    other->SaveToFile();
    TLoggerGroup &current = CurrentGroupWithMember();
    // Sequence 3 of serial 57 now names "Other", while the current group also holds sequence 3 of
    // serial 57.
    NameGroup(TesselSarvoNr, 57, 3, QStringLiteral("Other"));
    WriteFile(DataFolder() + QStringLiteral("/3M0057.DAB"), "dab bytes");

    // A member index of -1 makes the hook match the member by sequence, serial and type. The step
    // stamps the retrieval time and copies the .DAB into Other's folder.
    WithSequenceGroupMember(3, 57, TesselSarvoNr, -1,
                            [](TLoggerGroup &, TGroupMember &member) { CopyRetrievedDabToGroup(member); });

    // The current group's matching member is left unstamped, which shows the hook did not fall
    // back to the current group.
    EXPECT_EQ(current.GetMember(0).RetrievalTime, TDateTime());
    auto stamped = TLoggerGroup::Open(GroupFile(QStringLiteral("Other")), {});
    ASSERT_EQ(stamped->Count(), 1);
    // The stamp is read back from the reopened record, so the group opened for the step saved its
    // change.
    EXPECT_GT(stamped->GetMember(0).RetrievalTime.value, 0);
    EXPECT_EQ(ReadFile(GroupsFolder() + QStringLiteral("/Other/3M0057.DAB")), QByteArray("dab bytes"));
    EXPECT_FALSE(QFileInfo::exists(GroupsFolder() + QStringLiteral("/Current/3M0057.DAB")));
}

// A table of lookups. Found counts how many times the step ran: 1 when a member was found, 0 when
// none was.
TEST_F(GroupHook, WhichGroupIsSearched)
{
    struct Case {
        const char *name;
        // An empty key leaves the settings file without a group entry for the sequence.
        QString key; // nothing written when empty
        bool current;
        int memberIndex;
        int found;
    };
    // Reading a row: "an index past the group" asks for member 1 of a one-member group and finds
    // none, and "another sequence" asks for sequence 4 where the member holds 3.
    const std::vector<Case> cases = {
        {"no key searches the current group", {}, true, -1, 1},
        {"no key and no current group", {}, false, -1, 0},
        {"the current group's name", QStringLiteral("Current"), true, -1, 1},
        {"a missing group file finds nothing", QStringLiteral("Gone"), true, -1, 0},
        {"an index inside the group", {}, true, 0, 1},
        {"an index past the group", {}, true, 1, 0},
        {"another sequence", {}, true, -1, 0},
    };
    // The settings file is deleted at the start of each case, so a key written by an earlier case
    // cannot steer a later one.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TLoggerGroup::SetCurrent(nullptr);
        QFile::remove(TCurrentLogger::IniFileNameOf(TesselSarvoNr, 57));
        if (c.current)
            CurrentGroupWithMember();
        if (!c.key.isEmpty())
            NameGroup(TesselSarvoNr, 57, 3, c.key);
        // Only the "another sequence" row asks for sequence 4. Every other row asks for the
        // member's own sequence 3.
        const int sequence = std::string_view(c.name) == "another sequence" ? 4 : 3;
        int found = 0;
        WithSequenceGroupMember(sequence, 57, TesselSarvoNr, c.memberIndex,
                                [&](TLoggerGroup &, TGroupMember &) { ++found; });
        EXPECT_EQ(found, c.found);
    }
}

// Names that would reach outside the groups folder, or that carry a backslash, are refused before
// any file is opened, and the refusal is logged.
TEST_F(GroupHook, GroupNamesThatLeaveTheGroupsFolderAreRefused)
{
    WriteFile(DataFolder() + QStringLiteral("/Groups.GRP"), QByteArray());
    for (const QString &name : {QStringLiteral("."), QStringLiteral(".."), QStringLiteral("../x"),
                                QStringLiteral("a\\b")}) {
        // SCOPED_TRACE takes a std::string, so the QString name is converted for the failure
        // message.
        SCOPED_TRACE(name.toStdString());
        NameGroup(TesselSarvoNr, 57, 3, name);
        bool ran = false;
        WithSequenceGroupMember(3, 57, TesselSarvoNr, -1, [&](TLoggerGroup &, TGroupMember &) { ran = true; });
        // A missing group file also leaves the step unrun (see WhichGroupIsSearched), so the log
        // line below is what proves the name was refused.
        EXPECT_FALSE(ran);
        EXPECT_TRUE(EventLogText().contains(QStringLiteral("Group name \"") + name + QStringLiteral("\" of sequence 3 of M0057 refused")));
    }
}

// A group file that cannot be read throws EGroupFileError out of WithSequenceGroupMember. The last
// test shows CopyToSequenceGroup catching the same case and reporting it instead.
TEST_F(GroupHook, CorruptGroupFileFailsTheStep)
{
    WriteFile(GroupFile(QStringLiteral("Bad")), TooManyMembersRecord());
    NameGroup(TesselSarvoNr, 57, 3, QStringLiteral("Bad"));
    EXPECT_THROW(WithSequenceGroupMember(3, 57, TesselSarvoNr, -1, [](TLoggerGroup &, TGroupMember &) {}),
                 EGroupFileError);
}

// Each step raises its own member events in a fixed order, and the retrieval and start steps stamp
// their times even when the listener is not the file listener.
TEST_F(GroupHook, StepsRaiseTheirMemberEvents)
{
    MemberEvents events;
    TLoggerGroup &group = CurrentGroupWithMember({&events});
    // Adding the member already raised events. Clearing them leaves only what the steps below
    // raise.
    events.Events.clear();
    TGroupMember &member = group.GetMember(0);

    // No .DAB exists in the data folder, yet the step still raises both events and stamps the
    // retrieval time.
    CopyRetrievedDabToGroup(member);
    EXPECT_EQ(events.Events, (std::vector<int>{4, 5}));
    EXPECT_GT(member.RetrievalTime.value, 0);
    events.Events.clear();

    // The start step takes the base path of the new sequence's files, without an extension, and
    // stamps the start time.
    CopyStartedMddToGroup(member, DataFolder() + QStringLiteral("/4M0057"));
    EXPECT_EQ(events.Events, (std::vector<int>{3, 7}));
    EXPECT_GT(member.StartTime.value, 0);
    events.Events.clear();

    // The conversion step raises one event and stamps no time on the member.
    CopyConversionDatToGroup(member);
    EXPECT_EQ(events.Events, (std::vector<int>{6}));
    // No source file anywhere: nothing copied, nothing asked, no error.
    EXPECT_TRUE(boxes.empty());
    // No copy was made and the group has no file listener here, so nothing created the group's
    // folder.
    EXPECT_FALSE(QDir(group.GetFolder()).exists());
    // With no .DAT in the group folder, the member's DAT status reads "N/A".
    EXPECT_EQ(GetMemberDatFileStatus(member), QStringLiteral("N/A"));
}

// The member's time and its copy go together: a copy that cannot be written
// leaves the older copy and the member's time as they were, and tells no
// listener of a change.
TEST_F(GroupHook, ACopyIntoTheGroupThatFailsLeavesTheMemberAsItWas)
{
    // Each case pairs a step with the extension it copies and a way to read the time that step
    // stamps, so one loop covers retrieval and start.
    struct Case {
        const char *name;
        QString extension;
        std::function<void(TGroupMember &)> step;
        std::function<TDateTime(const TGroupMember &)> time;
    };
    // Both rows use serial 57 and sequence 3. The start row passes 3M0057 as the base path, so its
    // source is 3M0057.MDD.
    const Case cases[] = {
        {"retrieval", QStringLiteral(".DAB"), [](TGroupMember &member) { CopyRetrievedDabToGroup(member); },
         [](const TGroupMember &member) { return member.RetrievalTime; }},
        {"start", QStringLiteral(".MDD"),
         [](TGroupMember &member) { CopyStartedMddToGroup(member, DataFolder() + QStringLiteral("/3M0057")); },
         [](const TGroupMember &member) { return member.StartTime; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from no current group, and a new group with a fresh event recorder
        // replaces the previous case's group.
        TLoggerGroup::SetCurrent(nullptr);
        MemberEvents events;
        TLoggerGroup &group = CurrentGroupWithMember({&events});
        events.Events.clear();
        TGroupMember &member = group.GetMember(0);
        // The source holds "new" and the group folder already holds an "older copy", so a partial
        // or completed write would show up in the bytes read back at the end.
        WriteFile(DataFolder() + QStringLiteral("/3M0057") + c.extension, "new");
        const QString copy = group.GetFolder() + QStringLiteral("/3M0057") + c.extension;
        WriteFile(copy, "older copy");
        boxes.clear();
        {
            // Faulting only the copy's file name makes the copy fail and leaves the source read
            // alone. The fault lasts only for this block.
            ScopedWriteFault fault({QStringLiteral("/3M0057") + c.extension});
            c.step(member);
        }
        // Told, as a failure, and not thrown: the road goes on.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].Caption, QStringLiteral("File handle error"));
        // Only the icon bits are compared, so other button or style flags in the box do not
        // matter.
        EXPECT_EQ(boxes[0].Flags & MB_ICONMASK, MB_ICONERROR);
        // The fault set up with only a file name reports ENOSPC, so the box carries that system
        // error's text.
        EXPECT_TRUE(boxes[0].Text.contains(SystemErrorText(ENOSPC))) << boxes[0].Text.toStdString();
        // The time is still the default TDateTime(), meaning unset, because the stamp goes with a
        // successful copy.
        EXPECT_EQ(c.time(member), TDateTime());
        EXPECT_TRUE(events.Events.empty());
        // The earlier copy survived the refused write byte for byte.
        EXPECT_EQ(ReadFile(copy), QByteArray("older copy"));
    }
}

// A copy into a group folder another copy of the program holds, whose wait
// the user cancels, is that choice, told as such and not thrown; the member
// is left as it was.
TEST_F(GroupHook, ACopyWhoseWaitForTheHeldGroupFolderIsCancelledIsToldAsCancelled)
{
    // The group folder is created and then held by a THeldFolder, so the copy has to wait for that
    // folder.
    TLoggerGroup &group = CurrentGroupWithMember();
    TGroupMember &member = group.GetMember(0);
    WriteFile(DataFolder() + QStringLiteral("/3M0057.DAB"), "new");
    ASSERT_TRUE(QDir().mkpath(group.GetFolder()));
    const THeldFolder other(group.GetFolder());
    ASSERT_TRUE(other.Held());
    TRecordingFolderWaiter waiter;
    // A pause answering false is what ends the wait as cancelled. The copy then gives up without
    // writing.
    waiter.onPause = [](int) { return false; };
    // The recording waiter is installed for this scope, so the copy's wait goes through it instead
    // of a window.
    const TThreadFolderWaiter scope(waiter);
    CopyRetrievedDabToGroup(member);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Caption, QStringLiteral("Wait cancelled"));
    // A cancelled wait is reported with a warning icon rather than an error icon, because it was
    // the user's choice.
    EXPECT_EQ(boxes[0].Flags & MB_ICONMASK, MB_ICONWARNING);
    EXPECT_TRUE(boxes[0].Text.contains(QStringLiteral("was cancelled"))) << boxes[0].Text.toStdString();
    // The member keeps no retrieval time and no .DAB reaches the group folder, which matches a
    // copy that never ran.
    EXPECT_EQ(member.RetrievalTime, TDateTime());
    EXPECT_FALSE(QFileInfo::exists(group.GetFolder() + QStringLiteral("/3M0057.DAB")));
}

// A group whose record cannot be saved once a step's copy is made (its
// folder refuses the write: here an input/output error, as a read-only
// folder refuses even root): the copy stays made, every event is told, and
// one box says so, what the record lacks and, for the group open in the
// program, which keeps the stamp, how the record gets it; the record keeps
// its older bytes.
TEST_F(GroupHook, ARecordThatCannotBeSavedAfterTheCopyIsToldWithTheCopyMadeAndWhatItLacks)
{
    // The steps differ in which file they copy, whether the recorder is a radio one, how the group
    // was made, and whether a source file exists.
    enum class TStep {
        Retrieval,
        Start,
        RadioStart,
        // Of a group made with New Group: the record's listener comes before
        // the others, the radio hand-off last.
        RadioStartNewGroup,
        // The same, the radio program not started by the hand-off.
        RadioStartNewGroupNotHandedOver,
        Conversion,
        ConversionKept,
        RetrievalNoSource,
        ConversionNoSource,
    };
    // Events holds what the event recorder heard, empty when the group was opened for the step.
    // Stamped is whether the group open in the program holds the member's time afterwards.
    struct Case {
        const char *Name;
        TStep Step;
        bool Current;
        std::vector<int> Events;
        // The box's text and log line, with @ for the groups folder.
        QString Text;
        QString Logged;
        bool Stamped;
    };
    // The fault text is the one an EIO refusal of G.GRP produces, with @ standing in for the
    // groups folder.
    const QString fault = QStringLiteral("Cannot write file \"@/G.GRP\": Input/output error");
    const QString keeps = QStringLiteral("The group open in the program keeps what the record lacks and writes it "
                                         "there with its next change, or at Group > Close Group, once the record "
                                         "can be written.");
    const QString asWas = QStringLiteral("The record is as it was; this copy needs no change in it.");
    const QString handedOver = QStringLiteral("Pevo, the radio program, was handed the group with the record as it "
                                              "is; Group > Send Group To > Send To Pevo hands it over again once the "
                                              "record is written.");
    // How the rows combine: only a group open in the program gets the "keeps" sentence and a
    // stamp; conversions never stamp; only a New Group radio start whose hand-off succeeded adds
    // the hand-off sentence.
    const std::vector<Case> cases{
        {"retrieval, the group open in the program", TStep::Retrieval, true, {4, 5},
         "The group's copy was made: 3M0057.DAB in \"@/G\".\rThe group's record could not be written:\r" + fault +
             "\rThe record does not hold the member's retrieval time.\r" + keeps,
         "Group record not saved: The group's copy was made: 3M0057.DAB in \"@/G\". The group's record could not "
         "be written: " + fault + ". The record does not hold the member's retrieval time. " + keeps,
         true},
        {"retrieval, a group opened for the step", TStep::Retrieval, false, {},
         "The group's copy was made: 3M0057.DAB in \"@/G\".\rThe group's record could not be written:\r" + fault +
             "\rThe record does not hold the member's retrieval time.",
         "Group record not saved: The group's copy was made: 3M0057.DAB in \"@/G\". The group's record could not "
         "be written: " + fault + ". The record does not hold the member's retrieval time.",
         false},
        {"start, the group open in the program", TStep::Start, true, {3, 7},
         "The group's copy was made: 3M0057.MDD in \"@/G\".\rThe group's record could not be written:\r" + fault +
             "\rThe record does not hold the member's start time.\r" + keeps,
         "Group record not saved: The group's copy was made: 3M0057.MDD in \"@/G\". The group's record could not "
         "be written: " + fault + ". The record does not hold the member's start time. " + keeps,
         true},
        {"start, a group opened for the step", TStep::Start, false, {},
         "The group's copy was made: 3M0057.MDD in \"@/G\".\rThe group's record could not be written:\r" + fault +
             "\rThe record does not hold the member's start time.",
         "Group record not saved: The group's copy was made: 3M0057.MDD in \"@/G\". The group's record could not "
         "be written: " + fault + ". The record does not hold the member's start time.",
         false},
        {"start of a radio recorder, the group open in the program", TStep::RadioStart, true, {3, 7},
         "The group's copy was made: 3R0057.MDD in \"@/G\".\rThe group's record could not be written:\r" + fault +
             "\rThe record does not hold the member's start time and radio schedule.\r" + keeps,
         "Group record not saved: The group's copy was made: 3R0057.MDD in \"@/G\". The group's record could not "
         "be written: " + fault + ". The record does not hold the member's start time and radio schedule. " + keeps,
         true},
        {"start of a radio recorder of a group made with New Group", TStep::RadioStartNewGroup, true, {3, 7},
         "The group's copy was made: 3R0057.MDD in \"@/G\".\rThe group's record could not be written:\r" + fault +
             "\rThe record does not hold the member's start time and radio schedule.\r" + keeps + "\r" + handedOver,
         "Group record not saved: The group's copy was made: 3R0057.MDD in \"@/G\". The group's record could not "
         "be written: " + fault + ". The record does not hold the member's start time and radio schedule. " + keeps +
             " " + handedOver,
         true},
        {"start of a radio recorder of a group made with New Group, Pevo not started",
         TStep::RadioStartNewGroupNotHandedOver, true, {3, 7},
         "The group's copy was made: 3R0057.MDD in \"@/G\".\rThe group's record could not be written:\r" + fault +
             "\rThe record does not hold the member's start time and radio schedule.\r" + keeps,
         "Group record not saved: The group's copy was made: 3R0057.MDD in \"@/G\". The group's record could not "
         "be written: " + fault + ". The record does not hold the member's start time and radio schedule. " + keeps,
         true},
        {"conversion, the group open in the program", TStep::Conversion, true, {6},
         "The group's copy was made: 3M0057.DAT in \"@/G\".\rThe group's record could not be written:\r" + fault +
             "\r" + asWas,
         "Group record not saved: The group's copy was made: 3M0057.DAT in \"@/G\". The group's record could not "
         "be written: " + fault + ". " + asWas,
         false},
        {"conversion, a group opened for the step", TStep::Conversion, false, {},
         "The group's copy was made: 3M0057.DAT in \"@/G\".\rThe group's record could not be written:\r" + fault +
             "\r" + asWas,
         "Group record not saved: The group's copy was made: 3M0057.DAT in \"@/G\". The group's record could not "
         "be written: " + fault + ". " + asWas,
         false},
        {"conversion whose earlier copy the user kept", TStep::ConversionKept, true, {6},
         "The group's earlier copy was kept: 3M0057.DAT in \"@/G\".\rThe group's record could not be written:\r" +
             fault + "\r" + asWas,
         "Group record not saved: The group's earlier copy was kept: 3M0057.DAT in \"@/G\". The group's record "
         "could not be written: " + fault + ". " + asWas,
         false},
        {"retrieval without a .DAB to copy", TStep::RetrievalNoSource, false, {},
         "The group's record could not be written:\r" + fault + "\rThe record does not hold the member's retrieval "
                                                                 "time.",
         "Group record not saved: The group's record could not be written: " + fault +
             ". The record does not hold the member's retrieval time.",
         false},
        {"conversion without a .DAT to copy", TStep::ConversionNoSource, false, {},
         "The group's record could not be written:\r" + fault + "\rThe record is as it was.",
         "Group record not saved: The group's record could not be written: " + fault + ". The record is as it was.",
         false},
    };
    // Box texts show native separators, so the groups path is converted once here and used for
    // both boxes and log lines.
    const QString groups = QDir::toNativeSeparators(GroupsFolder());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        StartCase();
        // Sources left by the previous case are removed first, so the no-source rows really find
        // none.
        for (const char *ext : {".DAB", ".MDD", ".DAT"})
            QFile::remove(DataFolder() + QStringLiteral("/3M0057") + ext);
        const bool noSource = c.Step == TStep::RetrievalNoSource || c.Step == TStep::ConversionNoSource;
        // Each source holds "new " plus its own extension, for example "new .MDD", so the copy
        // read back shows which file it came from.
        if (!noSource)
            for (const char *ext : {".DAB", ".MDD", ".DAT"})
                WriteFile(DataFolder() + QStringLiteral("/3M0057") + ext, QByteArray("new ") + ext);
        const bool newGroup =
            c.Step == TStep::RadioStartNewGroup || c.Step == TStep::RadioStartNewGroupNotHandedOver;
        const bool radio = c.Step == TStep::RadioStart || newGroup;
        // A nonzero answer means the hand-off was not done, which drops the hand-off sentence from
        // the box even though the sender was called.
        sendAnswer = c.Step == TStep::RadioStartNewGroupNotHandedOver ? 3 : 0;
        const bool start = c.Step == TStep::Start || radio;
        const bool conversion =
            c.Step == TStep::Conversion || c.Step == TStep::ConversionKept || c.Step == TStep::ConversionNoSource;
        // For example, a radio start gives GroupsFolder()/G/3R0057.MDD and a retrieval gives
        // GroupsFolder()/G/3M0057.DAB.
        const QString copy = GroupsFolder() + (radio ? "/G/3R0057." : "/G/3M0057.") +
                             (start ? "MDD" : conversion ? "DAT" : "DAB");
        // The member's type number, paired with the recorder passed to the lookup further down:
        // radio members use the radio recorder.
        const std::int32_t type = radio ? 24 : 2;
        // Only this row has a copy in the group folder beforehand, which makes the conversion ask
        // whether to replace it.
        if (c.Step == TStep::ConversionKept)
            WriteFile(copy, "older copy");
        answerBox = [](const QString &) { return IDNO; }; // keeps an earlier .DAT copy
        MemberEvents events;
        // In a group made with New Group the file listener comes first, so the recorder hears
        // events after the failed save. Otherwise it hears them before.
        if (c.Current) {
            const TGroupListeners listeners =
                newGroup ? TGroupListeners{&FileGroupListener(), &events, &RFLoggerAddedListener()}
                    : TGroupListeners{&events, &FileGroupListener()};
            TLoggerGroup &group = TLoggerGroup::CreateNewCurrent(QStringLiteral("G"), {}, listeners, 3);
            group.AddMember(QStringLiteral("m"), {}, 0, 3, 57, type);
        } else {
            auto group = TLoggerGroup::CreateNew(QStringLiteral("G"), {}, {}, 3);
            group->AddMember(QStringLiteral("m"), {}, 0, 3, 57, type);
            group->SaveToFile();
            NameGroup(TesselSarvoNr, 57, 3, QStringLiteral("G"));
        }
        // The record's bytes before the fault, compared at the end to show that the refused save
        // left the file untouched.
        const QByteArray record = ReadFile(GroupFile(QStringLiteral("G")));
        ASSERT_FALSE(record.isEmpty());
        events.Events.clear();
        {
            // Writes to G.GRP fail with EIO for this block only, so the step's copy into the group
            // folder still succeeds.
            const ScopedWriteFault refused({QStringLiteral("/G.GRP"), 1, 0, EIO});
            const auto step = [&c](TLoggerGroup &, TGroupMember &member) {
                switch (c.Step) {
                case TStep::Retrieval:
                case TStep::RetrievalNoSource:
                    CopyRetrievedDabToGroup(member);
                    break;
                case TStep::Start:
                case TStep::RadioStart:
                case TStep::RadioStartNewGroup:
                case TStep::RadioStartNewGroupNotHandedOver:
                    // The radio rows also pass 3M0057 as the base. Their copy lands as 3R0057.MDD,
                    // named after the member, and still holds "new .MDD".
                    CopyStartedMddToGroup(member, DataFolder() + QStringLiteral("/3M0057"));
                    break;
                case TStep::Conversion:
                case TStep::ConversionKept:
                case TStep::ConversionNoSource:
                    CopyConversionDatToGroup(member);
                    break;
                }
            };
            const TLoggerType recorder = radio ? TesselHulmaRFNr : TesselSarvoNr;
            // The failed record save is reported in a box, not thrown, so the lookup returns
            // normally.
            EXPECT_NO_THROW(WithSequenceGroupMember(3, 57, recorder, -1, step));
        }
        // In the kept row the first box is the replace question (answered IDNO), so it is skipped
        // before the record box is checked.
        const std::vector<AskedBox> told(boxes.begin() + (c.Step == TStep::ConversionKept ? 1 : 0), boxes.end());
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].Caption.toStdString(), "File handle error");
        // The whole flag value is compared: a plain OK box with the error icon and nothing else.
        EXPECT_EQ(told[0].Flags, MB_OK | MB_ICONERROR);
        EXPECT_EQ(told[0].Text.toStdString(), QString(c.Text).replace(u'@', groups).toStdString());
        const QString logged = QString(c.Logged).replace(u'@', groups);
        EXPECT_TRUE(EventLogText().contains(logged)) << logged.toStdString() << "\nlog:\n"
                                                     << EventLogText().toStdString();
        // Every event reached the other listeners, before the file's or after
        // it; the radio recorder of a group made with New Group was handed to
        // Pevo; the copy is in place, the record as it was.
        EXPECT_EQ(events.Events, c.Events);
        // Both New Group radio rows call the sender, including the one whose answer is nonzero.
        // Every other row calls it zero times.
        ASSERT_EQ(sent.size(), newGroup ? 1u : 0u);
        if (!sent.empty()) {
            EXPECT_EQ(sent[0].Group, TLoggerGroup::Current());
            EXPECT_EQ(sent[0].Program, 4);
        }
        // The expected copy is empty when there was no source, the earlier bytes when the user
        // kept them, and otherwise "new ." plus the copy's extension, for example "MDD" read from
        // the part after its last dot.
        const QByteArray expectedCopy = noSource ? QByteArray()
                                        : c.Step == TStep::ConversionKept
                                            ? QByteArray("older copy")
                                            : "new ." + copy.section(u'.', -1).toLatin1();
        EXPECT_EQ(ReadFile(copy), expectedCopy);
        // Every row leaves G.GRP byte for byte as it was before the step.
        EXPECT_EQ(ReadFile(GroupFile(QStringLiteral("G"))), record);
        if (c.Current) {
            const TGroupMember &member = TLoggerGroup::Current()->GetMember(0);
            // The member's time, start or retrieval depending on the step, is set exactly when the
            // row expects the open group to keep it.
            EXPECT_EQ((start ? member.StartTime : member.RetrievalTime).value > 0, c.Stamped);
        }
    }
}

// What the box of a record not saved says of the group open in the program
// holds: the time it keeps goes into its record with its next change, or
// when it is closed, once the record can be written.
TEST_F(GroupHook, TheGroupOpenInTheProgramWritesTheTimeItKeptOnceItsRecordCanBeWritten)
{
    WriteFile(DataFolder() + QStringLiteral("/3M0057.DAB"), "dab");
    // The same kept stamp is written back two ways: by a later change of the member, or by closing
    // the group.
    for (const bool close : {false, true}) {
        SCOPED_TRACE(close ? "Group > Close Group" : "the next change");
        TLoggerGroup::SetCurrent(nullptr);
        // The groups folder is wiped so the first iteration's record cannot stand in for the
        // second's.
        QDir(GroupsFolder()).removeRecursively();
        TLoggerGroup &group = CurrentGroupWithMember({&FileGroupListener()});
        {
            // The refusal lasts only for the copy, so the rename or close below can write the
            // record.
            const ScopedWriteFault refused({QStringLiteral("/Current.GRP"), 1, 0, EIO});
            CopyRetrievedDabToGroup(group.GetMember(0));
        }
        // The reopened record still lacks the time while the group open in the program holds it.
        ASSERT_EQ(TLoggerGroup::Open(GroupFile(QStringLiteral("Current")), {})->GetMember(0).RetrievalTime,
                  TDateTime());
        const TDateTime kept = group.GetMember(0).RetrievalTime;
        ASSERT_GT(kept.value, 0);
        // Closing, like renaming a member, saves the whole record, which now carries the stamp
        // kept in memory.
        if (close)
            TLoggerGroup::CloseCurrent();
        else
            RenameMember(group.GetMember(0), QStringLiteral("renamed"));
        EXPECT_EQ(TLoggerGroup::Open(GroupFile(QStringLiteral("Current")), {})->GetMember(0).RetrievalTime, kept);
    }
}

// A step saves the group's record at each of its events, each save the
// whole record: one whose first save is refused and whose later save writes
// the record tells nothing, and the record holds the first event's change
// too.
TEST_F(GroupHook, AStepWhoseLaterSaveWritesTheRecordTellsNothing)
{
    // Lifts the refusal of the record's write once told of the step's first
    // event, after the file listener's save of it was refused.
    class RefusalLifter : public IGroupListener {
    public:
        // Ignores group-level events, as the event recorder above does.
        void GroupChanged(TLoggerGroup &, TGroupEvent) override {}
        // The file listener comes before this one, so on the first event its save has already been
        // refused. At that point this notes whether the group reports its record as behind, then
        // resets the optional, which destroys the fault and lets the second event's save succeed.
        void MemberChanged(TGroupMember &member, TMemberEvent event) override
        {
            Events.push_back(static_cast<int>(event));
            if (Refused) {
                BehindWhenLifted = member.Group->RecordBehind();
                Refused.reset();
            }
        }
        // Set just before the step, so the refusal covers only the file listener's save of the
        // first event.
        std::optional<ScopedWriteFault> Refused;
        std::vector<int> Events;
        // True when the group knew, between the two saves, that its record lacked a change.
        bool BehindWhenLifted = false;
    };
    struct Case {
        const char *Name;
        bool Start;
        // A radio recorder of a group made with New Group: handed to Pevo.
        bool Radio;
        std::vector<int> Events;
        const char *Copy; // in the groups folder
        QByteArray CopyBytes;
    };
    const Case cases[] = {
        {"retrieval", false, false, {4, 5}, "/G/3M0057.DAB", "new .DAB"},
        {"start", true, false, {3, 7}, "/G/3M0057.MDD", "new .MDD"},
        {"start of a radio recorder of a group made with New Group", true, true, {3, 7}, "/G/3R0057.MDD",
         "new .MDD"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        StartCase();
        WriteFile(DataFolder() + QStringLiteral("/3M0057.DAB"), "new .DAB");
        WriteFile(DataFolder() + QStringLiteral("/3M0057.MDD"), "new .MDD");
        RefusalLifter lifter;
        // The file listener always comes first. In the radio row the hand-off listener comes last,
        // after the lifter.
        const TGroupListeners listeners = c.Radio
                                              ? TGroupListeners{&FileGroupListener(), &lifter, &RFLoggerAddedListener()}
                                              : TGroupListeners{&FileGroupListener(), &lifter};
        TLoggerGroup &group = TLoggerGroup::CreateNewCurrent(QStringLiteral("G"), {}, listeners, 3);
        group.AddMember(QStringLiteral("m"), {}, 0, 3, 57, c.Radio ? 24 : 2);
        const QByteArray before = ReadFile(GroupFile(QStringLiteral("G")));
        ASSERT_FALSE(before.isEmpty());
        lifter.Events.clear();
        // Only log text written after this point is searched, so lines from earlier cases do not
        // count.
        const qsizetype logStart = EventLogText().size();
        lifter.Refused.emplace(TWriteFault{QStringLiteral("/G.GRP"), 1, 0, EIO});
        TGroupMember &member = group.GetMember(0);
        if (c.Start)
            CopyStartedMddToGroup(member, DataFolder() + QStringLiteral("/3M0057"));
        else
            CopyRetrievedDabToGroup(member);

        // The first save was refused, the second wrote the record.
        EXPECT_EQ(lifter.Events, c.Events);
        // The first save was refused and the group knew it was behind at that moment.
        EXPECT_TRUE(lifter.BehindWhenLifted);
        EXPECT_FALSE(lifter.Refused);
        // The later save wrote the whole record, which clears the behind state without any further
        // call.
        EXPECT_FALSE(group.RecordBehind());
        // Nothing told.
        EXPECT_TRUE(boxes.empty()) << boxes[0].Caption.toStdString() << ": " << boxes[0].Text.toStdString();
        EXPECT_FALSE(EventLogText().mid(logStart).contains(QStringLiteral("Group record not saved")))
            << EventLogText().mid(logStart).toStdString();
        ASSERT_EQ(sent.size(), c.Radio ? 1u : 0u);
        EXPECT_EQ(ReadFile(GroupsFolder() + QString::fromLatin1(c.Copy)), c.CopyBytes);
        // The record holds the step's time beside the member as it was.
        const QByteArray record = ReadFile(GroupFile(QStringLiteral("G")));
        // A changed time field alters the bytes but not the size of a one-member record, because
        // the field is written in place.
        EXPECT_NE(record, before);
        EXPECT_EQ(record.size(), before.size());
        const auto written = TLoggerGroup::Open(GroupFile(QStringLiteral("G")), {});
        ASSERT_EQ(written->Count(), 1);
        const TGroupMember &stored = written->GetMember(0);
        const TDateTime stamped = c.Start ? member.StartTime : member.RetrievalTime;
        ASSERT_GT(stamped.value, 0);
        EXPECT_EQ(c.Start ? stored.StartTime : stored.RetrievalTime, stamped);
        // The time the step did not touch stays unset in the written record.
        EXPECT_EQ(c.Start ? stored.RetrievalTime : stored.StartTime, TDateTime());
        EXPECT_EQ(stored.Alias, QStringLiteral("m"));
        EXPECT_EQ(stored.SequenceNr, 3);
        EXPECT_EQ(stored.SerialNr, 57);
        EXPECT_EQ(stored.LoggerType, c.Radio ? 24 : 2);
    }
}

// The start copy reads the image named by the base path it is given (259M0057) and writes it under
// the member's own sequence name, 3M0057.MDD.
TEST_F(GroupHook, StartCopiesTheNewSequenceImage)
{
    TLoggerGroup &group = CurrentGroupWithMember();
    WriteFile(DataFolder() + QStringLiteral("/259M0057.MDD"), "mdd");
    CopyStartedMddToGroup(group.GetMember(0), DataFolder() + QStringLiteral("/259M0057"));
    EXPECT_EQ(ReadFile(group.GetFolder() + QStringLiteral("/3M0057.MDD")), QByteArray("mdd"));
    // With that copy in place, the member's MDD status reads "OK".
    EXPECT_EQ(GetMemberMddFileStatus(group.GetMember(0)), QStringLiteral("OK"));
}

// The conversion asks only when a .DAT already sits in the group folder. The answer then decides
// whether the new file replaces it.
TEST_F(GroupHook, DatCopyAsksOnlyWhenItWouldReplaceOne)
{
    struct Case {
        const char *name;
        bool targetExists;
        int answer;
        QByteArray expected;
        std::size_t asked;
    };
    const Case cases[] = {
        {"new copy", false, IDNO, "new", 0},
        {"kept", true, IDNO, "old", 1},
        {"replaced", true, IDYES, "new", 1},
    };
    // The source .DAT holds "new" for every case, and StartCase leaves it in place.
    WriteFile(DataFolder() + QStringLiteral("/3M0057.DAT"), "new");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StartCase();
        TLoggerGroup &group = CurrentGroupWithMember();
        const QString target = group.GetFolder() + QStringLiteral("/3M0057.DAT");
        if (c.targetExists)
            WriteFile(target, "old");
        // Captures the case by reference. The lambda is replaced before the next case, so it never
        // outlives the row it reads.
        answerBox = [&](const QString &) { return c.answer; };
        CopyConversionDatToGroup(group.GetMember(0));
        EXPECT_EQ(ReadFile(target), c.expected);
        ASSERT_EQ(boxes.size(), c.asked);
        if (c.asked) {
            EXPECT_EQ(boxes[0].Text, QStringLiteral("Use this conversion as this measurement DAT file"));
            EXPECT_EQ(boxes[0].Caption, QStringLiteral("Override previous DAT file?"));
            // The question box brings the program to the foreground, which the flags check
            // exactly.
            EXPECT_EQ(boxes[0].Flags, MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND);
        }
    }
}

TEST_F(GroupHook, ExistingMemberIsReturnedWithoutTheDialog)
{
    // With no current group there is nothing to add to, so the call returns null without opening
    // the dialog.
    EXPECT_EQ(AddSequenceToGroup(0, 3, 57, 2), nullptr); // no current group
    EXPECT_TRUE(dialogs.empty());
    TLoggerGroup &group = CurrentGroupWithMember();
    // A sequence the group already holds returns the existing member, and no dialog is shown.
    EXPECT_EQ(AddSequenceToGroup(0, 3, 57, 2), &group.GetMember(0));
    EXPECT_TRUE(dialogs.empty());
}

TEST_F(GroupHook, NewMemberTakesTheAliasGiven)
{
    // The settings-file listener is attached so that adding a member writes its group, alias and
    // description to the recorder's settings file.
    TLoggerGroup &group = TLoggerGroup::CreateNewCurrent(QStringLiteral("G"), {}, {&IniGroupListener()}, 3);
    // With no dialogAnswer the dialog is cancelled, so no member is added and null comes back.
    EXPECT_EQ(AddSequenceToGroup(0, 4, 57, 2), nullptr); // cancelled
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].Caption, QStringLiteral("Add Sequence To Group"));
    EXPECT_EQ(dialogs[0].Label, QStringLiteral("Alias"));
    // The proposed alias is built from sequence and serial: sequence 4 of serial 57 gives
    // "4M0057".
    EXPECT_EQ(dialogs[0].Name, QStringLiteral("4M0057"));
    EXPECT_TRUE(dialogs[0].Forbidden.none());
    EXPECT_EQ(group.Count(), 0);

    // The alias is kept as typed, slashes and question marks included.
    dialogAnswer = TNewGroupInput{QStringLiteral("buoy/1?"), QStringLiteral("north\r\n\r\nside")};
    TGroupMember *member = AddSequenceToGroup(0, 4, 57, 2);
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(member->Alias, QStringLiteral("buoy/1?"));
    // The line breaks of the description come back as one ¬: "north\r\n\r\nside" becomes
    // "north¬side".
    EXPECT_EQ(member->Description, QStringLiteral("north\u00ACside"));

    // The recorder settings file now names the group of that sequence.
    const IniFile ini(TCurrentLogger::IniFileNameOf(TesselSarvoNr, 57));
    // The settings file now names the group, alias and description under the sequence's section.
    EXPECT_EQ(ini.ReadString(QStringLiteral("Sequence4"), QStringLiteral("Group"), {}), QStringLiteral("G"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Sequence4"), QStringLiteral("Alias"), {}), QStringLiteral("buoy/1?"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Sequence4"), QStringLiteral("Description"), {}),
              QStringLiteral("north\u00ACside"));
}

// A member whose recorder settings file cannot take its group, alias and
// description: the user is told which file and why, and the log keeps it;
// whether the file cannot be read (it would be rewritten without the
// recorder's settings) or cannot be saved, and the file keeps what it held.
TEST_F(GroupHook, AMemberTheSettingsFileCannotTakeIsToldAndLogged)
{
    // Each case breaks the settings file in a different way and gives the reason text the box must
    // carry.
    struct Case {
        const char *Name;
        // Makes the file fail; the fault lasts while the member is added.
        std::function<std::optional<TWriteFault>(const QString &file)> Fault;
        QString Reason;
    };
    // The settings file's contents before the add, checked afterwards where a fault refused the
    // write.
    const QByteArray held = "[Recorder]\r\nSerial=57\r\n";
    const std::vector<Case> cases{
        {"a folder where the file should be",
         [](const QString &file) {
             EXPECT_TRUE(QDir().mkpath(file));
             return std::optional<TWriteFault>{};
         },
         QString()},
        {"a full disk",
         [held](const QString &file) {
             WriteFile(file, held);
             // Writes the held contents first, then refuses their replacement with ENOSPC.
             return std::optional<TWriteFault>{TWriteFault{QFileInfo(file).fileName(), 1, 0, ENOSPC}};
         },
         SystemErrorText(ENOSPC)},
        {"a name held busy",
         [held](const QString &file) {
             WriteFile(file, held);
             return std::optional<TWriteFault>{
                 TWriteFault{QFileInfo(file).fileName(), 1, 0, EBUSY, TFaultStep::Rename}};
         },
         SystemErrorText(EBUSY)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        boxes.clear();
        TLoggerGroup::SetCurrent(nullptr);
        const QString file = TCurrentLogger::IniFileNameOf(TesselSarvoNr, 57);
        // Removes the folder left by the first case, then any file of that name.
        QDir(file).removeRecursively();
        QFile::remove(file);
        TLoggerGroup::CreateNewCurrent(QStringLiteral("G"), {}, {&IniGroupListener()}, 3);
        const std::optional<TWriteFault> fault = c.Fault(file);
        dialogAnswer = TNewGroupInput{QStringLiteral("buoy"), QString()};
        {
            // The fault is held only around the add, so the reads below see the file as the add
            // left it.
            std::optional<ScopedWriteFault> failing;
            if (fault)
                failing.emplace(*fault);
            // The member is made even though its settings could not be stored.
            ASSERT_NE(AddSequenceToGroup(0, 4, 57, 2), nullptr);
        }
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(boxes[0].Text.contains(QDir::toNativeSeparators(file))) << boxes[0].Text.toStdString();
        if (!c.Reason.isEmpty()) {
            EXPECT_TRUE(boxes[0].Text.contains(c.Reason)) << boxes[0].Text.toStdString();
            // Where a fault refused the write, the file keeps exactly the bytes it held.
            EXPECT_EQ(ReadFile(file), held);
        }
        EXPECT_TRUE(boxes[0].Text.endsWith(QStringLiteral("\rThe group, alias and description of the group member "
                                                          "were not saved.")))
            << boxes[0].Text.toStdString();
        EXPECT_EQ(boxes[0].Flags & MB_ICONMASK, MB_ICONERROR);
        // The log keeps the same text as the box, in its log-line form.
        EXPECT_TRUE(EventLogText().contains(LogLineText(boxes[0].Text)))
            << EventLogText().toStdString();
    }
}

TEST_F(GroupHook, NewGroupBecomesCurrentAndIsWritten)
{
    // Without a dialogAnswer the dialog is cancelled, returns false and leaves no current group.
    EXPECT_FALSE(NewGroup());
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].Caption, QStringLiteral("New Group"));
    EXPECT_EQ(dialogs[0].Label, QStringLiteral("Name"));
    // A new group's dialog proposes no name.
    EXPECT_EQ(dialogs[0].Name, QString());
    EXPECT_EQ(TLoggerGroup::Current(), nullptr);

    dialogAnswer = TNewGroupInput{QStringLiteral("Trip 3"), QStringLiteral("d")};
    EXPECT_TRUE(NewGroup());
    ASSERT_NE(TLoggerGroup::Current(), nullptr);
    EXPECT_EQ(TLoggerGroup::Current()->GetName(), QStringLiteral("Trip 3"));
    // A group made through New Group takes program 3.
    EXPECT_EQ(TLoggerGroup::Current()->GroupProgram, 3);
    // The record is written at once, and its exact size is checked for a group with description
    // "d" and no members.
    EXPECT_EQ(QFileInfo(GroupFile(QStringLiteral("Trip 3"))).size(), 27 + 1);
}

// A new group, or a new member of the group open in the program (a sequence
// start adds one), whose record refuses its write: the group or member is
// made all the same and the group open in the program keeps it; one box and
// its log line say the record does not hold it and how the open group writes
// it; the record keeps its older bytes (none for a new group), and the
// recorder's settings file names the member's group. Closed once the record
// can be written, the group writes what it kept.
TEST_F(GroupHook, ANewGroupOrMemberWhoseRecordCannotBeWrittenIsToldAndKept)
{
    // Three ways the open group can hold something its record lacks: a new group, a new group
    // replacing an older file of the same name, and a new member.
    enum class TChange { NewGroup, NewGroupOverAnOlderOne, NewMember };
    struct Case {
        const char *Name;
        TChange Change;
        QString Lacks;
    };
    const std::vector<Case> cases{
        {"New Group", TChange::NewGroup, QStringLiteral("The record does not hold the new group.")},
        {"New Group over an older group of that name", TChange::NewGroupOverAnOlderOne,
         QStringLiteral("The record does not hold the new group.")},
        {"Add Sequence To Group", TChange::NewMember,
         QStringLiteral("The record does not hold the new member \"buoy\".")},
    };
    // The fault message names the group file by its native path.
    const QString fault = QStringLiteral("Cannot write file \"") + QDir::toNativeSeparators(GroupFile(QStringLiteral("G"))) +
                          QStringLiteral("\": Input/output error");
    const QString keeps = QStringLiteral("The group open in the program keeps what the record lacks and writes it "
                                         "there with its next change, or at Group > Close Group, once the record "
                                         "can be written.");
    // The replace question of the older-group case is answered yes. The other cases ask no
    // question.
    answerBox = [](const QString &) { return IDYES; }; // replaces an older group of that name
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TLoggerGroup::SetCurrent(nullptr);
        QDir(GroupsFolder()).removeRecursively();
        QFile::remove(TCurrentLogger::IniFileNameOf(TesselSarvoNr, 57));
        // Saving an older group "G" first means the new group replaces a record that already
        // exists.
        if (c.Change == TChange::NewGroupOverAnOlderOne) {
            auto older = TLoggerGroup::CreateNew(QStringLiteral("G"), QStringLiteral("older"), {}, 3);
            older->SaveToFile();
        }
        dialogAnswer = TNewGroupInput{QStringLiteral("G"), QStringLiteral("d")};
        // The new-member case makes the group before the fault, so only the member's save is
        // refused.
        if (c.Change == TChange::NewMember)
            ASSERT_TRUE(NewGroup());
        // The record before the refused write. It is empty for a brand-new group, which has no
        // file yet.
        const QByteArray record = ReadFile(GroupFile(QStringLiteral("G")));
        boxes.clear();
        // Only log text after this point is counted, so earlier cases' lines do not match.
        const qsizetype logStart = EventLogText().size();
        {
            const ScopedWriteFault refused({QStringLiteral("/G.GRP"), 1, 0, EIO});
            if (c.Change == TChange::NewMember) {
                dialogAnswer = TNewGroupInput{QStringLiteral("buoy"), {}};
                TGroupMember *member = nullptr;
                // The add must not throw even though its save is refused, and it still returns the
                // member.
                EXPECT_NO_THROW(member = AddSequenceToGroup(0, 4, 57, 2));
                ASSERT_NE(member, nullptr);
                EXPECT_EQ(member->Alias, QStringLiteral("buoy"));
            } else {
                bool made = false;
                EXPECT_NO_THROW(made = NewGroup());
                EXPECT_TRUE(made);
            }
        }
        // The replace question comes first in the older-group case, so only the box after it is
        // checked.
        const std::vector<AskedBox> told(boxes.begin() + (c.Change == TChange::NewGroupOverAnOlderOne ? 1 : 0),
                                         boxes.end());
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].Caption.toStdString(), "File handle error");
        EXPECT_EQ(told[0].Flags, MB_OK | MB_ICONERROR);
        EXPECT_EQ(told[0].Text.toStdString(),
                  ("The group's record could not be written:\r" + fault + "\r" + c.Lacks + "\r" + keeps).toStdString());
        // The closing ']' and the trailing CRLF bound the match to one whole log line, which
        // count() expects exactly once.
        const QString logged = "]Group record not saved: The group's record could not be written: " + fault + ". " +
                               c.Lacks + " " + keeps + "\r\n";
        EXPECT_EQ(EventLogText().mid(logStart).count(logged), 1) << logged.toStdString() << "\nlog:\n"
                                                                  << EventLogText().mid(logStart).toStdString();
        // The group open in the program holds it; the record is as it was.
        TLoggerGroup *group = TLoggerGroup::Current();
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->GetName(), QStringLiteral("G"));
        EXPECT_EQ(group->Description(), QStringLiteral("d"));
        EXPECT_EQ(group->Count(), c.Change == TChange::NewMember ? 1 : 0);
        EXPECT_EQ(ReadFile(GroupFile(QStringLiteral("G"))), record);
        if (c.Change == TChange::NewMember) {
            // The settings file was written, naming the member's group, although the group's
            // record was not.
            const IniFile ini(TCurrentLogger::IniFileNameOf(TesselSarvoNr, 57));
            EXPECT_EQ(ini.ReadString(QStringLiteral("Sequence4"), QStringLiteral("Group"), {}), QStringLiteral("G"));
        }

        boxes.clear();
        // With the fault gone, closing writes what the open group kept, closes it, and shows no
        // box.
        EXPECT_TRUE(CloseOpenGroup());
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(TLoggerGroup::Current(), nullptr);
        const auto written = TLoggerGroup::Open(GroupFile(QStringLiteral("G")), {});
        EXPECT_EQ(written->Description(), QStringLiteral("d"));
        // The written record now holds the member that was missing before.
        ASSERT_EQ(written->Count(), c.Change == TChange::NewMember ? 1 : 0);
        if (c.Change == TChange::NewMember)
            EXPECT_EQ(written->GetMember(0).Alias, QStringLiteral("buoy"));
    }
}

// The group open in the program whose record lacks a member (its write was
// refused) is closed before a new group takes its place, which writes the
// record; while the record still cannot be written, the group stays open
// and no new group is made, told. A group whose record holds all it has is
// let go as it is, its record not written again.
TEST_F(GroupHook, AGroupWhoseRecordLacksAMemberIsWrittenBeforeANewGroupTakesItsPlace)
{
    struct Case {
        const char *Name;
        bool RecordBehind;
        bool StillRefused;
    };
    const QString fault = QStringLiteral("Cannot write file \"") + QDir::toNativeSeparators(GroupFile(QStringLiteral("G"))) +
                          QStringLiteral("\": Input/output error");
    // Runs each combination of whether the record lacks a member and whether its write is still
    // refused. The third row's refusal must not matter.
    for (const Case &c : {Case{"record behind, now written", true, false}, Case{"record behind, still refused", true, true},
                          Case{"record whole", false, true}}) {
        SCOPED_TRACE(c.Name);
        TLoggerGroup::SetCurrent(nullptr);
        QDir(GroupsFolder()).removeRecursively();
        dialogAnswer = TNewGroupInput{QStringLiteral("G"), QStringLiteral("d")};
        ASSERT_TRUE(NewGroup());
        // A member added under a refusal leaves the record behind, with the member held only by
        // the open group.
        if (c.RecordBehind) {
            const ScopedWriteFault refused({QStringLiteral("/G.GRP"), 1, 0, EIO});
            dialogAnswer = TNewGroupInput{QStringLiteral("buoy"), {}};
            ASSERT_NE(AddSequenceToGroup(0, 4, 57, 2), nullptr);
        }
        const QByteArray record = ReadFile(GroupFile(QStringLiteral("G")));
        boxes.clear();
        const qsizetype logStart = EventLogText().size();
        bool made = false;
        {
            // The refusal covers the New Group call only, so a record behind can be written while
            // the new group is being made.
            std::optional<ScopedWriteFault> refused;
            if (c.StillRefused)
                refused.emplace(TWriteFault{QStringLiteral("/G.GRP"), 1, 0, EIO});
            dialogAnswer = TNewGroupInput{QStringLiteral("H"), {}};
            made = NewGroup();
        }
        ASSERT_NE(TLoggerGroup::Current(), nullptr);
        // Only a record that is behind and still refused stops the new group. The loop moves on
        // after these checks.
        if (c.RecordBehind && c.StillRefused) {
            EXPECT_FALSE(made);
            EXPECT_EQ(TLoggerGroup::Current()->GetName(), QStringLiteral("G"));
            // The group stays open with the member it held, so nothing is lost.
            EXPECT_EQ(TLoggerGroup::Current()->Count(), 1);
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].Caption.toStdString(), "File handle error");
            EXPECT_EQ(boxes[0].Flags, MB_OK | MB_ICONERROR);
            const std::string text = "The group's record could not be written:\r" + fault.toStdString() +
                                     "\rThe group was not closed, so no new group was made: it stays open in the "
                                     "program with all it holds.\rGroup > Close Group writes the record and closes "
                                     "the group once the record can be written.";
            EXPECT_EQ(boxes[0].Text.toStdString(), text);
            const QString logged = "]Group record not saved: The group's record could not be written: " + fault +
                                   ". The group was not closed, so no new group was made: it stays open in the "
                                   "program with all it holds. Group > Close Group writes the record and closes "
                                   "the group once the record can be written.\r\n";
            EXPECT_EQ(EventLogText().mid(logStart).count(logged), 1) << EventLogText().mid(logStart).toStdString();
            EXPECT_EQ(ReadFile(GroupFile(QStringLiteral("G"))), record);
            // No file for "H" was made, because New Group stopped before creating it.
            EXPECT_FALSE(QFile::exists(GroupFile(QStringLiteral("H"))));
            continue;
        }
        EXPECT_TRUE(made);
        // The message reads boxes[0] only when boxes is not empty, which is exactly when the check
        // fails.
        EXPECT_TRUE(boxes.empty()) << boxes[0].Text.toStdString();
        EXPECT_EQ(TLoggerGroup::Current()->GetName(), QStringLiteral("H"));
        const auto written = TLoggerGroup::Open(GroupFile(QStringLiteral("G")), {});
        // A record that was behind was written before H replaced it. A whole record was not
        // written again, which the unchanged bytes prove.
        ASSERT_EQ(written->Count(), c.RecordBehind ? 1 : 0);
        if (c.RecordBehind)
            EXPECT_EQ(written->GetMember(0).Alias, QStringLiteral("buoy"));
        else
            EXPECT_EQ(ReadFile(GroupFile(QStringLiteral("G"))), record);
    }
}

// A group whose record already holds all it holds (made here, or opened from
// its record) closes when its record's write is refused, told; it lacks
// nothing, so neither another group nor the program's end waits for it.
TEST_F(GroupHook, AGroupWhoseRecordHoldsAllItHoldsClosesWhenItsWriteIsRefused)
{
    const QString fault = QStringLiteral("Cannot write file \"") + QDir::toNativeSeparators(GroupFile(QStringLiteral("G"))) +
                          QStringLiteral("\": Input/output error");
    // Covers both a group made here and one reopened from its record. Either way the record holds
    // everything.
    for (const bool opened : {false, true}) {
        SCOPED_TRACE(opened ? "opened from its record" : "made here");
        TLoggerGroup::SetCurrent(nullptr);
        QDir(GroupsFolder()).removeRecursively();
        dialogAnswer = TNewGroupInput{QStringLiteral("G"), QStringLiteral("d")};
        ASSERT_TRUE(NewGroup());
        if (opened) {
            TLoggerGroup::SetCurrent(nullptr);
            // Reopened with the file listener, so changes to this group are saved the same way as
            // for a new one.
            TLoggerGroup::OpenCurrent(GroupFile(QStringLiteral("G")), {&FileGroupListener()});
        }
        const QByteArray record = ReadFile(GroupFile(QStringLiteral("G")));
        boxes.clear();
        const qsizetype logStart = EventLogText().size();
        {
            const ScopedWriteFault refused({QStringLiteral("/G.GRP"), 1, 0, EIO});
            // Closing returns true and lets the group go even though the write is refused, because
            // nothing would be lost.
            EXPECT_TRUE(CloseOpenGroup());
        }
        EXPECT_EQ(TLoggerGroup::Current(), nullptr);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].Caption.toStdString(), "File handle error");
        EXPECT_EQ(boxes[0].Flags, MB_OK | MB_ICONERROR);
        EXPECT_EQ(boxes[0].Text.toStdString(), "The group's record could not be written:\r" + fault.toStdString() +
                                                   "\rThe group was closed: the record already held all it holds.");
        const QString logged = "]Group record not saved: The group's record could not be written: " + fault +
                               ". The group was closed: the record already held all it holds.\r\n";
        EXPECT_EQ(EventLogText().mid(logStart).count(logged), 1) << EventLogText().mid(logStart).toStdString();
        // The record's bytes are unchanged.
        EXPECT_EQ(ReadFile(GroupFile(QStringLiteral("G"))), record);
    }

    // A change whose write was refused, taken back while the record still
    // cannot be written: the record holds all again, and the end asks
    // nothing.
    TLoggerGroup::SetCurrent(nullptr);
    QDir(GroupsFolder()).removeRecursively();
    dialogAnswer = TNewGroupInput{QStringLiteral("G"), QStringLiteral("d")};
    ASSERT_TRUE(NewGroup());
    // The refusal lasts until the end of the test, covering both description changes and the end.
    const ScopedWriteFault refused({QStringLiteral("/G.GRP"), 1, 0, EIO});
    TLoggerGroup *group = TLoggerGroup::Current();
    // A refused save throws from SetDescription, and the group now reports its record as behind.
    EXPECT_THROW(group->SetDescription(QStringLiteral("other")), EGroupSaveError);
    EXPECT_TRUE(group->RecordBehind());
    // Setting the description back to what the record holds throws again, but the group is no
    // longer behind: the change was undone.
    EXPECT_THROW(group->SetDescription(QStringLiteral("d")), EGroupSaveError);
    EXPECT_FALSE(group->RecordBehind());
    boxes.clear();
    // Nothing is lacking, so ending the group asks nothing and returns true.
    EXPECT_TRUE(EndOpenGroup());
    EXPECT_TRUE(boxes.empty()) << boxes[0].Text.toStdString();
}

// At the program's end, a group whose record lacks a member writes it; while
// it still cannot, the user is asked whether to end all the same.
TEST_F(GroupHook, AtTheEndAGroupWhoseRecordCannotBeWrittenAsksWhetherToEndAllTheSame)
{
    const QString fault = QStringLiteral("Cannot write file \"") + QDir::toNativeSeparators(GroupFile(QStringLiteral("G"))) +
                          QStringLiteral("\": Input/output error");
    // Each answer to the end question is tried against the same setup.
    for (const int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer);
        TLoggerGroup::SetCurrent(nullptr);
        QDir(GroupsFolder()).removeRecursively();
        dialogAnswer = TNewGroupInput{QStringLiteral("G"), QStringLiteral("d")};
        ASSERT_TRUE(NewGroup());
        // The refusal lasts for the whole iteration, covering the add and the end question.
        const ScopedWriteFault refused({QStringLiteral("/G.GRP"), 1, 0, EIO});
        dialogAnswer = TNewGroupInput{QStringLiteral("buoy"), {}};
        ASSERT_NE(AddSequenceToGroup(0, 4, 57, 2), nullptr);
        boxes.clear();
        answerBox = [answer](const QString &) { return answer; };
        // EndOpenGroup returns true only when the user chooses to end anyway.
        EXPECT_EQ(EndOpenGroup(), answer == IDYES);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].Caption.toStdString(), "File handle error");
        EXPECT_EQ(boxes[0].Flags, MB_YESNO | MB_ICONWARNING);
        EXPECT_EQ(boxes[0].Text.toStdString(),
                  "The group's record could not be written:\r" + fault.toStdString() +
                      "\rWhat the group open in the program holds and its record lacks is lost when the program "
                      "ends.\rEnd the program all the same?");
        // In both answers the group stays current with its member. The loop's next iteration then
        // replaces it.
        ASSERT_NE(TLoggerGroup::Current(), nullptr);
        EXPECT_EQ(TLoggerGroup::Current()->Count(), 1);
    }
    // Once it can be written, the end writes it and asks nothing.
    boxes.clear();
    EXPECT_TRUE(EndOpenGroup());
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(TLoggerGroup::Current(), nullptr);
    // The written record now holds the member added under the refusal.
    const auto written = TLoggerGroup::Open(GroupFile(QStringLiteral("G")), {});
    ASSERT_EQ(written->Count(), 1);
    EXPECT_EQ(written->GetMember(0).Alias, QStringLiteral("buoy"));
}

TEST_F(GroupHook, PevoIsAskedWhenARadioRecorderOfANewGroupStarts)
{
    struct Case {
        TLoggerType type;
        bool newGroup;
        std::size_t sent;
    };
    // The three radio types of a new group hand off once. Non-radio types, and a radio group
    // opened from its file rather than made new, hand off zero times.
    const Case cases[] = {
        {TesselHulmaRFNr, true, 1}, {TesselHeartRFnr, true, 1}, {TesselIrvaRFnr, true, 1},
        {TesselHeartNr, true, 0},   {TarnelTxNr, true, 0},      {TesselHulmaRFNr, false, 0},
    };
    // Each new case makes a group named "Radio" again, and the yes answer lets it replace the
    // previous case's record.
    answerBox = [](const QString &) { return IDYES; }; // replace the group of the case before
    for (const Case &c : cases) {
        SCOPED_TRACE(TypeNumber(c.type));
        TLoggerGroup::SetCurrent(nullptr);
        sent.clear();
        if (c.newGroup) {
            dialogAnswer = TNewGroupInput{QStringLiteral("Radio"), {}};
            ASSERT_TRUE(NewGroup());
        } else {
            // The last row opens the "Radio" record written by the cases before it, so this group
            // was not made with New Group.
            TLoggerGroup::OpenCurrent(GroupFile(QStringLiteral("Radio")), {&IniGroupListener(), &FileGroupListener()});
        }
        TLoggerGroup *group = TLoggerGroup::Current();
        // The member is added directly, without the dialog, as sequence 1 of serial 500 with the
        // case's type number.
        TGroupMember *member = group->AddMember({}, {}, 0, 1, 500, static_cast<std::int32_t>(TypeNumber(c.type)));
        CopyRetrievedDabToGroup(*member);
        CopyConversionDatToGroup(*member);
        // Retrieval and conversion never hand a group off.
        EXPECT_TRUE(sent.empty());
        // The start step hands off even though no image exists at the base path given.
        CopyStartedMddToGroup(*member, DataFolder() + QStringLiteral("/none"));
        ASSERT_EQ(sent.size(), c.sent);
        if (c.sent) {
            EXPECT_EQ(sent[0].Group, group);
            EXPECT_EQ(sent[0].Program, 4);
        }
    }
}

TEST_F(GroupHook, DefaultSenderDoesNotPretendSuccess)
{
    // With the sender cleared, the default sender is in effect.
    SetGroupSender({});
    TLoggerGroup group(QStringLiteral("s.GRP"), {});
    // A null group answers 1, and a real group answers nonzero and logs that the hand-off is not
    // available. Neither counts as done.
    EXPECT_EQ(SendGroupToProgram(nullptr, 4), 1);
    EXPECT_NE(SendGroupToProgram(&group, 4), 0);
    EXPECT_TRUE(EventLogText().contains(QStringLiteral("SendGroupToProgram(4) is not available in this version")));
}

TEST_F(GroupHook, HookOpenedGroupIsSavedByItsFileListenerOnly)
{
    auto other = TLoggerGroup::CreateNew(QStringLiteral("Other"), {}, {}, 3);
    other->AddMember(QStringLiteral("o"), {}, 0, 3, 57, 24);
    other->SaveToFile();
    NameGroup(TesselHulmaRFNr, 57, 3, QStringLiteral("Other"));
    // The group opened by the hook holds a radio member, yet its start does not hand it off.
    WithSequenceGroupMember(3, 57, TesselHulmaRFNr, -1, [](TLoggerGroup &, TGroupMember &member) {
        CopyStartedMddToGroup(member, QStringLiteral("/nowhere"));
    });
    EXPECT_TRUE(sent.empty()); // no radio hand-off from a group opened by the hook
    // The start time reached the record through the file listener of the group the hook opened.
    EXPECT_GT(TLoggerGroup::Open(GroupFile(QStringLiteral("Other")), {})->GetMember(0).StartTime.value, 0);
}

// A main window whose group services are the real ones.
class HookedMainWindow : public TRecordingMainWindow {
public:
    // Forwards to the real lookup. The pelagon:: qualifier is needed because this member's name
    // hides the free function.
    void WithSequenceGroupMember(std::int32_t seqNumber, std::int32_t serial, TLoggerType type, int memberIndex,
                                 const TGroupMemberStep &step) override
    {
        pelagon::WithSequenceGroupMember(seqNumber, serial, type, memberIndex, step);
    }
    // Uses the group's own name, so a report line shows the real group's name.
    QString GetGroupName(const TLoggerGroup &group) const override { return group.GetName(); }
};

TEST_F(GroupHook, RitLinesComeFromTheMemberAndItsGroup)
{
    // With real group services installed, the lookup below reads the real groups.
    SetMainWindowServices(std::make_unique<HookedMainWindow>());
    // No group yet, so there is no report line for the member.
    EXPECT_FALSE(FindRitGroupMember(1, 500, TesselHulmaRFNr).has_value());

    TLoggerGroup &group = TLoggerGroup::CreateNewCurrent(QStringLiteral("Radio"), {}, {}, 3);
    // Eight members, serials 500 to 507, all sequence 1 and type number 24.
    for (int i = 0; i < 8; ++i)
        group.AddMember(QStringLiteral("b%1").arg(i), {}, 0, 1, static_cast<std::uint16_t>(500 + i), 24);
    FixGroupSchedule(group, TDateTime(45000.5), true, 5);
    // Member 7 gets its schedule from the group's fixed schedule, which supplies the shift values
    // checked below.
    ApplyMemberSchedule(group, group.GetMember(7), false);
    // Serial 507 is the eighth member, so the lines report index 7 and alias "b7".
    const std::optional<TRitGroupMember> lines = FindRitGroupMember(1, 507, TesselHulmaRFNr);
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines->GroupName, QStringLiteral("Radio"));
    EXPECT_EQ(lines->MemberIndex, 7);
    EXPECT_EQ(lines->Alias, QStringLiteral("b7"));
    EXPECT_EQ(lines->RfIntervalMinutes, 5);
    EXPECT_TRUE(lines->MinuteShiftOn);
    EXPECT_EQ(lines->MinuteShift, 2);
    EXPECT_EQ(lines->SecondShift, 30);

    // A group file that cannot be read costs the report its lines only.
    WriteFile(GroupFile(QStringLiteral("Bad")), TooManyMembersRecord());
    // Sequence 1 of serial 507 now names the corrupt group, so the lookup reads that file instead
    // of the current group.
    NameGroup(TesselHulmaRFNr, 507, 1, QStringLiteral("Bad"));
    // The unreadable file costs only this result: the lookup returns nothing and logs the data
    // error instead of throwing.
    EXPECT_FALSE(FindRitGroupMember(1, 507, TesselHulmaRFNr).has_value());
    EXPECT_TRUE(EventLogText().contains(QStringLiteral("Invalid or corrupt data file!")));
}

// A road's copy into a group whose file cannot be read (the .DAT, .DAB or
// .MDD after its own results are in place) tells it and goes on.
TEST_F(GroupHook, ARoadsCopyIntoACorruptGroupIsToldAndTheRoadGoesOn)
{
    // The corrupt record is named for the sequence, so the copy's lookup hits it.
    WriteFile(GroupFile(QStringLiteral("Bad")), TooManyMembersRecord());
    NameGroup(TesselSarvoNr, 57, 3, QStringLiteral("Bad"));
    SetMainWindowServices(std::make_unique<HookedMainWindow>());
    bool stepRan = false;
    // Unlike WithSequenceGroupMember in CorruptGroupFileFailsTheStep, CopyToSequenceGroup catches
    // the read error, skips the step and returns normally.
    EXPECT_NO_THROW(CopyToSequenceGroup(3, 57, TesselSarvoNr, [&](TLoggerGroup &, TGroupMember &) { stepRan = true; }));
    EXPECT_FALSE(stepRan);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Caption, QStringLiteral("File handle error"));
    EXPECT_EQ(boxes[0].Flags & MB_ICONMASK, MB_ICONERROR);
    // The box gives the read error and says the group copy was not made while the recorder's own
    // files are in place.
    EXPECT_EQ(boxes[0].Text, QStringLiteral("Invalid or corrupt data file!\rThe group's copy was not made; the "
                                            "recorder's own files are in place."));
    EXPECT_TRUE(EventLogText().contains(QStringLiteral("Group copy not made: Invalid or corrupt data file!")))
        << EventLogText().toStdString();
}

} // namespace
} // namespace pelagon::test
