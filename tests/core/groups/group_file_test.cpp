/*
 * Tests the .GRP group file and the TLoggerGroup life cycle. A header is 27 fixed bytes plus a
 * text of N bytes: a 4-byte length, the text, an 8-byte creation time, a program byte, a
 * schedule-fixed byte, an 8-byte schedule start, a minute-shift byte, a 2-byte interval and a
 * 2-byte table size. Fixed 128-byte member records follow the header. Loading is tested from
 * memory buffers, and saving is tested through real files. The tests also check the static current
 * group, the order of listener events and how listener failures are handled, and the rule that
 * places a member in the radio schedule.
 */
#include "core/groups/logger_group.h"
#include "core/groups/rf_schedule.h"
#include "core/log_test_home.h"
#include "core/services/event_log.h"
#include "platform/app_paths.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>

#include <functional>
#include <stdexcept>
#include <vector>

namespace pelagon {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies the raw bytes so that files and encoded records can be compared with EXPECT_EQ as byte
// vectors.
Bytes ToVector(const QByteArray &bytes)
{
    return Bytes(bytes.begin(), bytes.end());
}

QByteArray FromVector(const Bytes &bytes)
{
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// Records the events in the order they arrive.
class EventRecorder : public IGroupListener {
public:
    // Besides the event number, records whether the static current group was already this group at
    // the moment the event was delivered.
    void GroupChanged(TLoggerGroup &group, TGroupEvent event) override
    {
        Events.push_back("group " + std::to_string(static_cast<int>(event)));
        CurrentWasThis.push_back(TLoggerGroup::Current() == &group);
    }
    void MemberChanged(TGroupMember &member, TMemberEvent event) override
    {
        Events.push_back("member " + std::to_string(member.MemberIndex) + " " +
                         std::to_string(static_cast<int>(event)));
    }
    std::vector<std::string> Events;
    std::vector<bool> CurrentWasThis;
};

class GroupFile : public ::testing::Test {
protected:
    // Clears the static current group so that no group, or its listeners, carries over into the
    // next test.
    void TearDown() override { TLoggerGroup::SetCurrent(nullptr); }

    // Parses the bytes from memory through LoadFrom with no listeners; the file name given is only
    // used as the group's name.
    static std::unique_ptr<TLoggerGroup> Loaded(const Bytes &bytes)
    {
        auto group = std::make_unique<TLoggerGroup>(QStringLiteral("x.GRP"), TGroupListeners{});
        QByteArray data = FromVector(bytes);
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        group->LoadFrom(buffer);
        return group;
    }

    test::TemporaryHome home_;
};

// The header of "Trip" created at 2.0 by program 3: N, text, time, program,
// schedule fixed, schedule start, minute shift, interval 1, table size 0.
const Bytes TripHeader = {
    0x04, 0x00, 0x00, 0x00, 'T', 'r', 'i', 'p',           // N = 4, text
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40,       // 2.0
    0x03,                                                 // GroupProgram
    0x00,                                                 // ScheduleFixed
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,       // ScheduleStart
    0x00,                                                 // MinuteShiftOn
    0x01, 0x00,                                           // RfInterval
    0x00, 0x00,                                           // OffsetTableSize
};

TEST_F(GroupFile, NewGroupWrittenAtOnceIsItsHeader)
{
    // The arguments are the file name, description, listeners and program. The file goes under
    // DataFolder()/Groups with a .GRP extension, and room for 256 members is made at once.
    auto group = TLoggerGroup::CreateNew(QStringLiteral("Trip 3"), QStringLiteral("Trip"), {}, 3);
    EXPECT_EQ(group->GetFileName(), DataFolder() + QStringLiteral("/Groups/Trip 3.GRP"));
    EXPECT_EQ(group->Capacity(), 256);
    // The creation time is overwritten so that the saved bytes equal the fixed TripHeader.
    group->CreationTime = TDateTime(2.0);
    group->SaveToFile();
    QFile file(group->GetFileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const Bytes bytes = ToVector(file.readAll());
    // 27 fixed bytes plus the 4 text bytes of "Trip", with no member records.
    EXPECT_EQ(bytes.size(), 27u + 4u);
    EXPECT_EQ(bytes, TripHeader);
}

TEST_F(GroupFile, NewGroupIsStampedNow)
{
    // The stamp must fall between two Now() readings taken around the creation.
    const TDateTime before = Now();
    auto group = TLoggerGroup::CreateNew(QStringLiteral("a"), {}, {}, 3);
    EXPECT_GE(group->CreationTime, before);
    EXPECT_LE(group->CreationTime, Now());
    EXPECT_EQ(group->GroupProgram, 3);
}

// A member record written out by hand.
Bytes HandMadeRecord()
{
    // Alias is a length byte at 4 with 20 characters after it, and description is a length byte at
    // 25 with 50 characters after it. Numbers are little-endian, and the two times are doubles at
    // 88 and 96, of which only the high bytes are nonzero here.
    Bytes r(128, 0);
    r[4] = 2, r[5] = 'A', r[6] = 'B';               // alias "AB"
    r[25] = 1, r[26] = 'x';                         // description "x"
    r[77] = 5;                                      // sequence 5
    r[78] = 0x34, r[79] = 0x12;                     // serial 4660
    r[80] = 24;                                     // type 24
    r[84] = 2;                                      // member index 2
    r[95] = 0x40;                                   // start 2.0
    r[102] = 0xF8, r[103] = 0x3F;                   // retrieval 1.5
    r[112] = 1;                                     // minute shift 1
    r[114] = 10;                                    // second shift 10
    r[116] = 2;                                     // interval 2
    r[118] = 1;                                     // blink
    r[120] = 1, r[122] = 1;                         // schedule words
    return r;
}

TEST(GroupMemberRecord, IsCodedFieldByField)
{
    TGroupMember member;
    member.Alias = QStringLiteral("AB");
    member.Description = QStringLiteral("x");
    member.SequenceNr = 5;
    member.SerialNr = 4660;
    member.LoggerType = 24;
    member.MemberIndex = 2;
    member.StartTime = TDateTime(2.0);
    member.RetrievalTime = TDateTime(1.5);
    member.MinuteShift = 1;
    member.SecondShift = 10;
    member.RfInterval = 2;
    member.BlinkEachTransmission = 1;
    member.ScheduleWords = {1, 1};
    // The encoder must reproduce the hand-made layout byte for byte, padding included.
    const TGroupMemberRecord record = EncodeGroupMember(member);
    EXPECT_EQ(Bytes(record.begin(), record.end()), HandMadeRecord());

    const TGroupMember back = DecodeGroupMember(record);
    EXPECT_EQ(back.Alias, member.Alias);
    EXPECT_EQ(back.SerialNr, 4660);
    EXPECT_EQ(back.StartTime, TDateTime(2.0));
    EXPECT_EQ(back.RetrievalTime, TDateTime(1.5));
    EXPECT_EQ(back.ScheduleWords, member.ScheduleWords);
}

TEST(GroupMemberRecord, TextsAreWindows1252AndLengthBytesStayInTheirFields)
{
    TGroupMember member;
    // The euro sign and ü are single bytes 0x80 and 0xFC in Windows-1252, so the length byte is 2,
    // not a UTF-8 byte count.
    member.Alias = QStringLiteral("\u20ACü");
    TGroupMemberRecord record = EncodeGroupMember(member);
    EXPECT_EQ(record[4], 2);
    EXPECT_EQ(record[5], 0x80);
    EXPECT_EQ(record[6], 0xFC);
    EXPECT_EQ(DecodeGroupMember(record).Alias, member.Alias);

    record[4] = 255;  // a damaged length: the field, not the next fields
    record[25] = 200;
    // The oversized lengths are clipped to the field widths of 20 and 50 characters.
    EXPECT_EQ(DecodeGroupMember(record).Alias.size(), 20);
    EXPECT_EQ(DecodeGroupMember(record).Description.size(), 50);
}

TEST_F(GroupFile, ReadsHeaderAndWholeRecordsOnly)
{
    Bytes bytes = TripHeader;
    const Bytes record = HandMadeRecord();
    bytes.insert(bytes.end(), record.begin(), record.end());
    // The 72 trailing bytes are less than one 128-byte record, so exactly one member should load.
    // That gives 31 + 128 + 72 = 231 bytes.
    bytes.insert(bytes.end(), 72, 0xEE); // 27 + N + 200 bytes
    ASSERT_EQ(bytes.size(), 27u + 4u + 200u);
    const auto loaded = Loaded(bytes);
    TLoggerGroup &group = *loaded;
    EXPECT_EQ(group.Description(), QStringLiteral("Trip"));
    EXPECT_EQ(group.CreationTime, TDateTime(2.0));
    EXPECT_EQ(group.GroupProgram, 3);
    ASSERT_EQ(group.Count(), 1);
    EXPECT_EQ(group.Capacity(), 256);
    // A loaded member must point back to the group that holds it.
    EXPECT_EQ(group.GetMember(0).Group, &group);
    EXPECT_EQ(group.GetMember(0).Alias, QStringLiteral("AB"));
    EXPECT_EQ(group.GetMember(0).SequenceNr, 5);
}

TEST_F(GroupFile, DamagedHeadersKeepTheInitialValues)
{
    struct Case {
        const char *name;
        Bytes bytes;
        QString description;
        TDateTime creation;
        std::uint16_t rfInterval;
    };
    Bytes negative = {0xFF, 0xFF, 0xFF, 0xFF}; // N = -1: no text, the time follows
    negative.insert(negative.end(), TripHeader.begin() + 8, TripHeader.end());
    // Each damaged header keeps whatever was parsed before the break and the initial values after
    // it, with an interval of 1 and no members. A length of 0x40000000 takes only the two bytes
    // present. A cut after 12 bytes keeps "Trip" but not the time.
    const std::vector<Case> cases = {
        {"empty file", {}, {}, TDateTime(), 1},
        {"length cut", {0x04, 0x00}, {}, TDateTime(), 1},
        {"text past the end takes the bytes present", {0x00, 0x00, 0x00, 0x40, 'a', 'b'}, QStringLiteral("ab"),
         TDateTime(), 1},
        {"ends inside the time", Bytes(TripHeader.begin(), TripHeader.begin() + 12), QStringLiteral("Trip"),
         TDateTime(), 1},
        {"negative length", negative, {}, TDateTime(2.0), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto group = Loaded(c.bytes);
        EXPECT_EQ(group->Description(), c.description);
        EXPECT_EQ(group->CreationTime, c.creation);
        EXPECT_EQ(group->RfInterval, c.rfInterval);
        EXPECT_EQ(group->Count(), 0);
    }
}

TEST_F(GroupFile, MoreRecordsThanMemberIndexesIsCorrupt)
{
    Bytes bytes = TripHeader;
    // 65536 zeroed records still load as members, but one record more makes the load throw.
    bytes.resize(bytes.size() + 65536 * 128);
    EXPECT_EQ(Loaded(bytes)->Count(), 65536);
    bytes.resize(bytes.size() + 128);
    try {
        Loaded(bytes);
        FAIL() << "no error";
    } catch (const EGroupFileError &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Invalid or corrupt data file!"));
    }
}

TEST_F(GroupFile, MissingFileOpensEmptyAndUnreadableOneIsCorrupt)
{
    // A missing file is not an error: Open gives an empty group with no description.
    auto missing = TLoggerGroup::Open(GroupsFolder() + QStringLiteral("/none.GRP"), {});
    EXPECT_EQ(missing->Count(), 0);
    EXPECT_EQ(missing->Description(), QString());

    // A folder where the file should be cannot be read as one.
    ASSERT_TRUE(QDir().mkpath(GroupsFolder() + QStringLiteral("/dir.GRP")));
    // A failed OpenCurrent must leave the group that was current before it in place.
    TLoggerGroup &current = TLoggerGroup::CreateNewCurrent(QStringLiteral("kept"), {}, {}, 3);
    EXPECT_THROW(TLoggerGroup::OpenCurrent(GroupsFolder() + QStringLiteral("/dir.GRP"), {}), EGroupFileError);
    EXPECT_EQ(TLoggerGroup::Current(), &current);
}

TEST_F(GroupFile, SavedGroupReadsBackTheSame)
{
    auto group = TLoggerGroup::CreateNew(QStringLiteral("round"), QStringLiteral("line 1\u00ACline 2"), {}, 3);
    group->ScheduleFixed = 1;
    group->ScheduleStart = TDateTime(45000.25);
    group->MinuteShiftOn = 1;
    group->RfInterval = 5;
    group->OffsetTableSize = 30;
    group->AddMember(QStringLiteral("one"), QStringLiteral("first"), 0, 7, 1234, 24);
    group->AddMember(QStringLiteral("two"), {}, 0, 8, 1234, 24);
    group->SaveToFile();

    auto back = TLoggerGroup::Open(group->GetFileName(), {});
    // The saved and reloaded groups must serialise to identical bytes, which covers every header
    // field set above.
    EXPECT_EQ(back->ToBytes(), group->ToBytes());
    EXPECT_EQ(back->Description(), group->Description());
    EXPECT_EQ(back->Count(), 2);
    EXPECT_EQ(back->GetMember(1).Alias, QStringLiteral("two"));
}

TEST_F(GroupFile, MembersAndTexts)
{
    // The name is the file name without its final .GRP, and the folder is the full path without
    // it, so the inner dot in "a.b" is kept.
    TLoggerGroup group(QStringLiteral("/g/a.b.GRP"), {});
    EXPECT_EQ(group.GetName(), QStringLiteral("a.b"));
    EXPECT_EQ(group.GetFolder(), QStringLiteral("/g/a.b"));

    // The 257th member grows the capacity from 256 to 512, clips its alias to 20 and its
    // description to 50, and stores 9 as Reserved.
    for (int i = 0; i < 256; ++i)
        group.AddMember({}, {}, 0, static_cast<std::uint8_t>(i), 1, 2);
    EXPECT_EQ(group.Capacity(), 256);
    TGroupMember *last = group.AddMember(QString(25, u'a'), QString(60, u'd'), 9, 1, 2, 3);
    EXPECT_EQ(group.Capacity(), 512);
    EXPECT_EQ(last->MemberIndex, 256);
    EXPECT_EQ(last->Alias, QString(20, u'a'));
    EXPECT_EQ(last->Description, QString(50, u'd'));
    EXPECT_EQ(last->Reserved, 9);

    // FindMember matches sequence, serial and type together. The earlier members share sequence 1
    // but have serial 1 and type 2, so only the last member matches.
    EXPECT_EQ(group.FindMember(1, 2, 3), last);
    EXPECT_EQ(group.FindMember(2, 2, 3), nullptr);
    EXPECT_EQ(group.PositionOf(*last), 256);

    // A leading "Description: " is stripped. For a member the rest is then clipped to 50
    // characters.
    group.SetDescription(QStringLiteral("Description: abc"));
    EXPECT_EQ(group.Description(), QStringLiteral("abc"));
    group.SetDescription(QStringLiteral("plain"));
    EXPECT_EQ(group.Description(), QStringLiteral("plain"));
    SetMemberDescription(*last, QStringLiteral("Description: ") + QString(60, u'e'));
    EXPECT_EQ(last->Description, QString(50, u'e'));
}

TEST_F(GroupFile, AGroupHoldsNoMoreMembersThanItsIndexCounts)
{
    TLoggerGroup group(QStringLiteral("full.GRP"), {});
    for (int i = 0; i < TLoggerGroup::MaxMembers; ++i)
        ASSERT_NE(group.AddMember({}, {}, 0, 0, 0, 0), nullptr);
    // Once MaxMembers is reached, AddMember refuses with nullptr and the count stays put.
    EXPECT_EQ(group.AddMember({}, {}, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(group.Count(), TLoggerGroup::MaxMembers);
}

TEST_F(GroupFile, EventsArriveInOrder)
{
    EventRecorder first;
    EventRecorder second;
    // Both listeners get every event in the order shown. Group events 1, 2 and 3 are created,
    // description changed and closed; member events 0, 1 and 2 are added, alias changed and
    // description changed.
    TLoggerGroup &group = TLoggerGroup::CreateNewCurrent(QStringLiteral("ev"), {}, {&first, &second}, 3);
    TGroupMember *member = group.AddMember(QStringLiteral("a"), {}, 0, 1, 2, 3);
    RenameMember(*member, QStringLiteral("b"));
    SetMemberDescription(*member, QStringLiteral("c"));
    group.SetDescription(QStringLiteral("d"));
    TLoggerGroup::CloseCurrent();
    EXPECT_EQ(TLoggerGroup::Current(), nullptr);
    const std::vector<std::string> expected = {"group 1", "member 0 0", "member 0 1", "member 0 2", "group 2",
                                               "group 3"};
    EXPECT_EQ(first.Events, expected);
    EXPECT_EQ(second.Events, expected);
    // Created and closed both see the group as the current one.
    ASSERT_FALSE(first.CurrentWasThis.empty());
    EXPECT_TRUE(first.CurrentWasThis.front());
    EXPECT_TRUE(first.CurrentWasThis.back());
}

// Records each event, then fails with what it is given.
class FailingRecorder : public EventRecorder {
public:
    // The failure is run after the event is recorded, so a throwing listener still shows that it
    // was told.
    explicit FailingRecorder(std::function<void()> fail) : fail_(std::move(fail)) {}
    void GroupChanged(TLoggerGroup &group, TGroupEvent event) override
    {
        EventRecorder::GroupChanged(group, event);
        fail_();
    }
    void MemberChanged(TGroupMember &member, TMemberEvent event) override
    {
        EventRecorder::MemberChanged(member, event);
        fail_();
    }

private:
    std::function<void()> fail_;
};

// A listener that throws (the record not written) stops none after it: each
// listener keeps its own things up to date (the recorders' settings, the
// radio hand-off, the viewer). The first error comes out once every listener
// was told; a later one is logged. The change stays made: the member added,
// the group created current, and a close that threw leaves the group current.
TEST_F(GroupFile, EveryListenerIsToldOfAnEventWhateverOneBeforeItThrew)
{
    struct Case {
        const char *Name;
        std::function<void(TLoggerGroup &)> Change;
        std::string Event;
    };
    const std::vector<Case> cases{
        {"member added", [](TLoggerGroup &group) { group.AddMember(QStringLiteral("b"), {}, 0, 2, 2, 3); },
         "member 1 0"},
        {"alias changed", [](TLoggerGroup &group) { RenameMember(group.GetMember(0), QStringLiteral("x")); },
         "member 0 1"},
        {"member description changed",
         [](TLoggerGroup &group) { SetMemberDescription(group.GetMember(0), QStringLiteral("x")); }, "member 0 2"},
        {"start time set",
         [](TLoggerGroup &group) { group.NotifyMemberChanged(group.GetMember(0), TMemberEvent::StartTimeSet); },
         "member 0 3"},
        {"group description changed", [](TLoggerGroup &group) { group.SetDescription(QStringLiteral("x")); },
         "group 2"},
        {"closed", [](TLoggerGroup &) { TLoggerGroup::CloseCurrent(); }, "group 3"},
    };
    // While failing, the second listener cannot write the record and the
    // third fails too.
    bool failing = true;
    EventRecorder before;
    // The refusing listener throws the save error that the test expects to escape, while the later
    // listener's plain error is expected only in the event log.
    FailingRecorder refusing([&failing] {
        if (failing)
            throw EGroupSaveError(QStringLiteral("Cannot write file \"ev.GRP\": Input/output error"));
    });
    FailingRecorder later([&failing] {
        if (failing)
            throw std::runtime_error("a later listener's own error");
    });
    EventRecorder after;
    const TGroupListeners listeners{&before, &refusing, &later, &after};
    const std::vector<EventRecorder *> recorders{&before, &refusing, &later, &after};
    // Returns the message of an escaping EGroupSaveError, or "nothing". Any other exception would
    // escape and fail the test.
    const auto thrown = [](const std::function<void()> &change) {
        try {
            change();
        } catch (const EGroupSaveError &error) {
            return error.Message().toStdString();
        }
        return std::string("nothing");
    };

    // Created: the group is the current one all the same.
    EXPECT_EQ(thrown([&] { TLoggerGroup::CreateNewCurrent(QStringLiteral("ev"), {}, listeners, 3); }),
              "Cannot write file \"ev.GRP\": Input/output error");
    ASSERT_NE(TLoggerGroup::Current(), nullptr);
    for (const EventRecorder *listener : recorders)
        EXPECT_EQ(listener->Events, std::vector<std::string>{"group 1"});

    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // Drops the previous case's group silently and builds the next one with failing off, so
        // the setup itself raises nothing; only the change under test then fails.
        TLoggerGroup::SetCurrent(nullptr);
        failing = false;
        TLoggerGroup &group = TLoggerGroup::CreateNewCurrent(QStringLiteral("ev"), {}, listeners, 3);
        group.AddMember(QStringLiteral("a"), {}, 0, 1, 2, 3);
        for (EventRecorder *listener : recorders)
            listener->Events.clear();
        failing = true;
        EXPECT_EQ(thrown([&] { c.Change(group); }), "Cannot write file \"ev.GRP\": Input/output error");
        for (const EventRecorder *listener : recorders)
            EXPECT_EQ(listener->Events, std::vector<std::string>{c.Event});
        EXPECT_EQ(TLoggerGroup::Current(), &group);
        // Only the member-added case leaves a second member.
        EXPECT_EQ(group.Count(), c.Event == "member 1 0" ? 2 : 1);
    }
    QFile log(EventLog::LogPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromLatin1(log.readAll());
    // The later listener's error is logged once per case plus once for the first creation, so 6 +
    // 1 = 7 lines.
    EXPECT_EQ(logged.count(QStringLiteral("]Group listener failed: a later listener's own error\r\n")),
              static_cast<qsizetype>(cases.size()) + 1)
        << logged.toStdString();
}

TEST_F(GroupFile, SettingACurrentGroupFreesTheOldOneSilently)
{
    EventRecorder listener;
    TLoggerGroup::CreateNewCurrent(QStringLiteral("one"), {}, {&listener}, 3);
    TLoggerGroup &two = TLoggerGroup::CreateNewCurrent(QStringLiteral("two"), {}, {}, 3);
    EXPECT_EQ(TLoggerGroup::Current(), &two);
    // Replacing the current group sends no close event to the old group's listener, which sees
    // only its creation.
    EXPECT_EQ(listener.Events, std::vector<std::string>{"group 1"});
}

struct ScheduleCase {
    const char *name;
    bool minuteShift;
    std::uint16_t interval;
    std::uint16_t index;
    std::uint16_t minuteShiftExpected;
    std::uint8_t slot;
    std::uint16_t secondShift;
};

TEST(RfSchedule, MemberScheduleRule)
{
    // The cases fit this rule: with the shift on, minute shift = index mod interval and slot =
    // (index / interval) mod 30; with it off, the minute shift is 0 and slot = index mod 30. For
    // example, interval 5 and index 7 give minute 2 and slot 1. The second shift is set per slot,
    // with an interval of 0 treated as 1.
    const ScheduleCase cases[] = {
        {"shift on, interval 2, index 5", true, 2, 5, 1, 2, 10},
        {"shift off, index 31", false, 2, 31, 0, 1, 30},
        {"shift on, interval 5, member 7", true, 5, 7, 2, 1, 30},
        {"shift on, 30 slots wrap", true, 1, 30, 0, 0, 0},
        {"shift off, last slot", false, 1, 29, 0, 29, 54},
        {"interval 0 counts as 1", true, 0, 3, 0, 3, 40},
    };
    for (const ScheduleCase &c : cases) {
        SCOPED_TRACE(c.name);
        const TRfMemberSchedule s = MemberSchedule(c.minuteShift, c.interval, c.index);
        EXPECT_EQ(s.MinuteShift, c.minuteShiftExpected);
        EXPECT_EQ(s.SlotIndex, c.slot);
        EXPECT_EQ(s.SecondShift, c.secondShift);
    }
}

TEST_F(GroupFile, RadioStartFixesTheScheduleAndPlacesTheMemberByPosition)
{
    TLoggerGroup group(QStringLiteral("rf.GRP"), {});
    for (int i = 0; i < 8; ++i)
        group.AddMember({}, {}, 0, static_cast<std::uint8_t>(i), 1, 24);
    const TDateTime start(45000.5);
    // Fixing the schedule sets the fixed flag and a 30-entry table. A match then needs the same
    // start, shift flag and interval.
    FixGroupSchedule(group, start, true, 5);
    EXPECT_EQ(group.ScheduleFixed, 1);
    EXPECT_EQ(group.OffsetTableSize, 30);
    EXPECT_TRUE(MatchesGroupSchedule(group, start, true, 5));
    EXPECT_FALSE(MatchesGroupSchedule(group, start, false, 5));
    EXPECT_FALSE(MatchesGroupSchedule(group, start, true, 4));
    EXPECT_FALSE(MatchesGroupSchedule(group, TDateTime(45000.6), true, 5));

    TGroupMember &member = group.GetMember(7);
    member.MemberIndex = 99; // written elsewhere: the position counts
    // Position 7 with interval 5 gives minute shift 2, slot 1 and second shift 30. The transmit
    // start is the start plus 2 minutes, that is 2/1440 of a day.
    const TRfMemberSchedule s = ApplyMemberSchedule(group, member, true);
    EXPECT_EQ(s.SecondShift, 30);
    EXPECT_EQ(member.MinuteShift, 2);
    EXPECT_EQ(member.SecondShift, 30);
    EXPECT_EQ(member.RfInterval, 5);
    EXPECT_EQ(member.BlinkEachTransmission, 1);
    EXPECT_EQ(member.ScheduleWords, (std::array<std::uint16_t, 2>{1, 1}));
    EXPECT_DOUBLE_EQ(member.TransmitStart.value, 45000.5 + 2.0 / 1440);
}

} // namespace
} // namespace pelagon
