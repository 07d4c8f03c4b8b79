// A recorder that is a member of the current group, and a copy into the
// group's folder that is not made: another copy of the program holds the
// folder and the user cancels the wait, or it holds it past the deadline, or
// the folder is full. Each road (a retrieval, a reconversion, a sequence
// start) tells the copy not made in a box and the log, naming the group's
// folder, the copy, the recorder's own file in place and how to make the
// copy later where the program has a way; then goes on to its end as if the
// copy had been made. The retrieval's window shows each wait on a line that
// names the file it waits to place and ends as the wait ended. A group made
// as the user makes one, whose record refuses its write once the copy is
// made, is told as that: the copy made, the record's file and reason, and
// what the record lacks. A start that adds its sequence to such a group goes
// on, the new member told as one the record does not hold; Group > Close
// Group then keeps the group open, told, until the record can be written,
// and then writes what the group kept.
#include "acceptance_fixture.h"

#include "core/groups/logger_group.h"
#include "core/services/event_log.h"
#include "core/services/message_box.h"
#include "core/util/application_title.h"
#include "link/device/link_errors.h"
#include "link/widgets/retrieve_form.h"
#include "platform/file_writer.h"
#include "platform/folder_lock.h"
#include "platform/write_fault.h"
#include "sequences/files/sequence_files.h"
#include "sequences/sequence_state.h"
#include "shell/folder_wait_window.h"
#include "shell/groups/new_group_input.h"
#include "shell/shell_state.h"
#include "support/full_disk.h"
#include "support/held_folder.h"

#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QTreeWidget>

#include <cerrno>
#include <optional>

// A namespace of its own: the acceptance files are built together.
namespace pelagon::test::held_group {
namespace {

using namespace std::chrono_literals;

constexpr std::uint8_t InitiateCommand = 0x1C;

// StartNewMember: a start whose recorder's sequence is no member yet; the
// start adds it to the group under the alias it offers.
enum class TRoad { Retrieval, Reconversion, Start, StartNewMember };
// How the copy's road goes: its wait cancelled, past its deadline, or let
// go (the copy made); its folder full; or the copy made and the group's
// record refused.
enum class TEnd { Cancelled, Deadline, Released, Full, RecordRefused };

struct TCase {
    const char *Name;
    TRoad Road;
    TEnd End;
};

class HeldGroupFolderRoadTest : public ConnectedZervaTest, public ::testing::WithParamInterface<TCase> {
protected:
    void SetUp() override
    {
        AcceptanceTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(ConnectZerva(60));
        ASSERT_NE(recorder->Rid()[StateRegister], Retrieved);
        if (GetParam().End == TEnd::RecordRefused) {
            // As the user makes it (Group > New Group): its record is kept
            // up to date.
            // A new member keeps the alias offered.
            SetNewGroupInputRunner([](TNewGroupInputState &state) {
                if (state.Caption == QStringLiteral("New Group"))
                    state.Name = QStringLiteral("G1");
                return state.OkPressed();
            });
            ASSERT_TRUE(NewGroup());
            group = TLoggerGroup::Current();
        } else {
            group = &TLoggerGroup::CreateNewCurrent(QStringLiteral("G1"), {}, {}, 3);
        }
        groupFolder = QDir::cleanPath(group->GetFolder());
        ASSERT_TRUE(QDir().mkpath(groupFolder));
    }

    void TearDown() override
    {
        SetNewGroupInputRunner({});
        TLoggerGroup::SetCurrent(nullptr);
        ConnectedZervaTest::TearDown();
    }

    TGroupMember &AddMember(int sequence)
    {
        return *group->AddMember(QStringLiteral("m"), {}, 0, static_cast<std::uint8_t>(sequence), Serial,
                                 static_cast<std::int32_t>(TypeNumber(TesselZervaNr)));
    }

    // Chooses item with the group's folder held, past a short deadline,
    // or full, as end says: every wait for it shown (in the retrieval's
    // window, or in the waiting window) is cancelled when end says so.
    // Fills windowLines (the retrieval window's lines as it closed), the
    // boxes and the new log lines.
    void ChooseWithTheGroupFolder(const char *item, TEnd end)
    {
        std::optional<ScopedTmpfs> full;
        std::optional<THeldFolder> other;
        std::optional<ScopedWriteFault> refused;
        if (end == TEnd::Full) {
            full.emplace(groupFolder, 64 * 1024);
            if (!full->Mounted())
                GTEST_SKIP() << full->SkipReason();
            ASSERT_TRUE(full->Fill());
        } else if (end == TEnd::RecordRefused) {
            // The record's folder refuses every write of it, as a read-only
            // folder refuses a user (and an input/output error even root).
            record = Read(group->GetFileName());
            ASSERT_FALSE(record.isEmpty());
            refused.emplace(TWriteFault{QStringLiteral("/Groups/G1.GRP"), 1, 0, EIO});
        } else {
            other.emplace(groupFolder);
            ASSERT_TRUE(other->Held());
        }
        const TFolderWaitDeadline deadline(end == TEnd::Deadline ? RoadDeadline : PatientDeadline);
        int waits = 0;
        WhenWindow(QStringLiteral("Retrieve Data from Recorder"), [&, end](QWidget &window) {
            auto *form = qobject_cast<TRDform *>(&window);
            if (!watched) {
                watched = true;
                QObject::connect(form, &QDialog::finished,
                                 [form, this] { windowLines = form->LogText().split(u'\n'); });
            }
            // Each wait of the retrieval says so on a line of its own.
            if (form->LogText().count(QStringLiteral("Another copy of the program")) > waits) {
                ++waits;
                if (end == TEnd::Cancelled)
                    form->CancelButton()->click();
                else if (end == TEnd::Released)
                    other->End();
            }
            return false;
        });
        WhenWindow(QString::fromLatin1(FolderWaitCaption), [&other, end](QWidget &window) {
            if (end == TEnd::Cancelled)
                window.findChild<QPushButton *>()->click();
            else if (end == TEnd::Released)
                other->End();
            return true;
        });
        boxes.clear();
        const qsizetype logStart = EventLogText().size();
        EXPECT_TRUE(Choose(item)) << item;
        shown = boxes;
        for (const QString &line : EventLogText().mid(logStart).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            logLines.append(line.mid(line.indexOf(u']') + 1));
        userSteps.clear();
    }

    // Recorder > Start New Measurement Sequence on the start offered, with
    // the group's folder as end says (ChooseWithTheGroupFolder), its window
    // closed once it offers Close; fails unless the recorder was initiated.
    void StartWithTheGroupFolder(TEnd end)
    {
        Sequences().Nms.StartDefined = false;
        answerBox = RetrieveWhenOffered;
        PressWhenEnabled(QStringLiteral("Start New Measurement Sequence"), "StopBtn");
        ChooseWithTheGroupFolder("RecorderStartNewMeasSeq", end);
        if (IsSkipped() || HasFatalFailure())
            return;
        const std::vector<std::uint8_t> commands = recorder->Commands();
        ASSERT_NE(std::find(commands.begin(), commands.end(), InitiateCommand), commands.end()) << Shown();
    }

    // What the box of a copy not made says: the reason, the copy, the
    // recorder's own file and, for a .DAT, how to make it later.
    QString Told(TEnd end, const QString &source, const QString &target) const
    {
        const TFolderWait wait{groupFolder, false, end == TEnd::Deadline ? RoadDeadline : PatientDeadline,
                               HeldFolderHolder};
        QString reason;
        if (end == TEnd::Cancelled) {
            const QString cancelled = FolderWaitCancelledText(wait);
            reason = cancelled.left(1).toUpper() + cancelled.mid(1) + u'.';
        } else {
            // The wait gives up before anything is written; a full folder
            // fails the copy's write.
            reason = (end == TEnd::Deadline ? QStringLiteral("Cannot save file \"") : QStringLiteral("Cannot write file \"")) +
                     QDir::toNativeSeparators(target) + "\": " +
                     (end == TEnd::Deadline ? FolderWaitDeadlineText(wait) + u'.' : SystemErrorText(ENOSPC));
        }
        QString text = reason + "\rThe group's copy was not made: " + FileListText({target}) +
                       ".\rThe recorder's own file is in place: " + FileListText({source}) + u'.';
        if (target.endsWith(".DAT"))
            text += "\rOnce the group's folder is free and can be written, File > Reconvert Data > Current makes "
                    "the copy.";
        return text;
    }

    // The retrieval window's line of the wait for the group's folder to
    // place copy, as it ended.
    QString WaitLine(TEnd end, const QString &copy) const
    {
        const QString ending = end == TEnd::Cancelled ? "Cancelled" : end == TEnd::Deadline ? "Given up" : "Placed";
        return "Placing " + QFileInfo(copy).fileName() + ": Another copy of the program holds the folder \"" +
               QDir::toNativeSeparators(groupFolder) + "\". The program waits for it to let the folder go, for " +
               (end == TEnd::Deadline ? "2" : "180") +
               " s at most; Cancel data retrieval stops waiting and replaces nothing.\t" + ending;
    }

    // The box of a copy made whose group record refused its write: the
    // copy, the record's file and reason, what the record lacks (the time
    // the road stamped, where it stamps one) and how the group open in the
    // program, which keeps it, writes it; with its line in the log.
    // The copy holds the recorder's own file's bytes, the record its
    // older ones.
    void ExpectRecordNotSaved(const QString &source, const QString &target, const char *stamped)
    {
        const QString file = QDir::toNativeSeparators(group->GetFileName());
        const QString copy = FileListText({target});
        QString text = "The group's copy was made: " + copy + ".\rThe group's record could not be written:\rCannot "
                       "write file \"" + file + "\": Input/output error\r";
        QString logged = "Group record not saved: The group's copy was made: " + copy + ". The group's record could "
                         "not be written: Cannot write file \"" + file + "\": Input/output error. ";
        if (stamped) {
            const QString lacks = QStringLiteral("The record does not hold the member's %1 time.").arg(stamped);
            const QString holds = "The group open in the program keeps what the record lacks and writes it there "
                                  "with its next change, or at Group > Close Group, once the record can be written.";
            text += lacks + '\r' + holds;
            logged += lacks + ' ' + holds;
        } else {
            text += "The record is as it was; this copy needs no change in it.";
            logged += "The record is as it was; this copy needs no change in it.";
        }
        const AskedBox *box = nullptr;
        for (const AskedBox &each : shown)
            if (each.Text.contains(copy))
                box = &each;
        ASSERT_NE(box, nullptr) << "no box named " << target.toStdString() << "; boxes: " << Shown();
        EXPECT_EQ(box->Text.toStdString(), text.toStdString());
        EXPECT_EQ(box->Caption.toStdString(), "File handle error");
        EXPECT_EQ(box->Flags, MB_OK | MB_ICONERROR);
        EXPECT_TRUE(logLines.contains(logged)) << logged.toStdString() << "\nlog:\n"
                                               << logLines.join(u'\n').toStdString();
        EXPECT_FALSE(Read(source).isEmpty()) << source.toStdString();
        EXPECT_EQ(Read(target), Read(source)) << target.toStdString();
        EXPECT_EQ(Read(group->GetFileName()), record);
    }

    // The boxes of records not saved.
    std::size_t RecordsNotSavedTold() const
    {
        return static_cast<std::size_t>(std::count_if(shown.begin(), shown.end(), [](const AskedBox &box) {
            return box.Text.contains(QStringLiteral("The group's record could not be written"));
        }));
    }

    // The box that tells the copy of target not made: a warning under
    // "Wait cancelled" for the user's Cancel, an error under "File handle
    // error" otherwise; with its line in the log.
    void ExpectTold(TEnd end, const QString &source, const QString &target)
    {
        const QString text = Told(end, source, target);
        const AskedBox *box = nullptr;
        for (const AskedBox &each : shown)
            if (each.Text.contains(FileListText({target})))
                box = &each;
        ASSERT_NE(box, nullptr) << "no box named " << target.toStdString() << "; boxes: " << Shown();
        EXPECT_EQ(box->Text.toStdString(), text.toStdString());
        const bool cancelled = end == TEnd::Cancelled;
        EXPECT_EQ(box->Caption.toStdString(), cancelled ? "Wait cancelled" : "File handle error");
        EXPECT_EQ(box->Flags & MB_ICONMASK, cancelled ? MB_ICONWARNING : MB_ICONERROR);
        const QString logged = (cancelled ? "Wait cancelled: " : "Group copy not made: ") + LogLineText(text);
        EXPECT_TRUE(logLines.contains(logged)) << logged.toStdString() << "\nlog:\n"
                                               << logLines.join(u'\n').toStdString();
        EXPECT_FALSE(QFileInfo::exists(target)) << target.toStdString();
        EXPECT_TRUE(QFileInfo::exists(source)) << source.toStdString();
    }

    std::string Shown() const
    {
        QStringList texts{QStringLiteral("window: ") + windowLines.join(u'|')};
        for (const AskedBox &box : shown)
            texts.append(QStringLiteral("box ") + box.Caption + QStringLiteral(": ") + box.Text);
        return texts.join(u'\n').toStdString();
    }

    // The boxes of copies not made.
    std::size_t CopiesNotMadeTold() const
    {
        return static_cast<std::size_t>(std::count_if(shown.begin(), shown.end(), [](const AskedBox &box) {
            return box.Text.contains(QStringLiteral("The group's copy was not made"));
        }));
    }

    TLoggerGroup *group = nullptr;
    QString groupFolder;
    // The group's record as it was before the road.
    QByteArray record;
    bool watched = false;
    QStringList windowLines;
    std::vector<AskedBox> shown;
    QStringList logLines;
};

TEST_P(HeldGroupFolderRoadTest, TheCopyNotMadeIsToldAndTheRoadGoesOn)
{
    const TCase c = GetParam();
    const int sequence = Core().CurrentLogger.SeqNumber;
    switch (c.Road) {
    case TRoad::Retrieval: {
        TGroupMember &member = AddMember(sequence);
        ChooseWithTheGroupFolder("RecorderRetrieveAndConvertData", c.End);
        if (IsSkipped() || HasFatalFailure())
            return;
        const QString base = Link().MeasurementBaseName;
        const QString name = QFileInfo(base).fileName();
        const QString dat = MemberFilePath(member, ".DAT");
        const QString dab = MemberFilePath(member, ".DAB");
        const QStringList waitLines = windowLines.filter(QStringLiteral("Placing "));
        if (c.End == TEnd::Released) {
            // The .DAT's wait ended as the folder was let go; the .DAB found
            // it free.
            EXPECT_EQ(waitLines, QStringList{WaitLine(c.End, dat)}) << Shown();
            EXPECT_EQ(CopiesNotMadeTold(), 0U) << Shown();
            EXPECT_EQ(Read(dat), Read(base + ".DAT"));
            EXPECT_EQ(Read(dab), Read(base + ".DAB"));
            EXPECT_GT(member.RetrievalTime.value, 0);
        } else if (c.End == TEnd::RecordRefused) {
            EXPECT_TRUE(waitLines.isEmpty()) << Shown();
            ExpectRecordNotSaved(base + ".DAT", dat, nullptr);
            ExpectRecordNotSaved(base + ".DAB", dab, "retrieval");
            EXPECT_EQ(RecordsNotSavedTold(), 2U) << Shown();
            EXPECT_EQ(CopiesNotMadeTold(), 0U) << Shown();
            // The group open in the program keeps the time.
            EXPECT_GT(member.RetrievalTime.value, 0);
        } else {
            // The .DAT after the conversion, then the retrieval's .DAB; each
            // wait on its line, naming its file.
            ExpectTold(c.End, base + ".DAT", dat);
            ExpectTold(c.End, base + ".DAB", dab);
            EXPECT_EQ(CopiesNotMadeTold(), 2U) << Shown();
            EXPECT_EQ(member.RetrievalTime, TDateTime());
            if (c.End != TEnd::Full)
                EXPECT_EQ(waitLines.join(u'\n').toStdString(),
                          (WaitLine(c.End, dat) + '\n' + WaitLine(c.End, dab)).toStdString());
        }
        // The retrieval's later steps ran, and the recorder is marked
        // retrieved: no link fault, no failure of the retrieval.
        for (const char *line : {"Converting the data..\tOK", "Making the MIT file..\tOK", "Making the CIT file..\tOK",
                                 "Updating settings to recorder  \tOK"})
            EXPECT_TRUE(windowLines.contains(line)) << line << '\n' << Shown();
        EXPECT_TRUE(RunUntil([this] { return recorder->Rid()[StateRegister] == Retrieved; },
                             "the recorder's state: retrieved"))
            << Shown();
        for (const AskedBox &box : shown) {
            EXPECT_NE(box.Caption, QString::fromUtf8(CommFaultCaption)) << box.Text.toStdString();
            EXPECT_NE(box.Caption, QStringLiteral("Unhandled error occured")) << box.Text.toStdString();
        }
        EXPECT_FALSE(logLines.contains(QStringLiteral("Failed to retrieve recorder data.")))
            << logLines.join(u'\n').toStdString();
        const QString sequenceFolder = QDir::cleanPath(MainWindow().GetDataPath() + QString::number(sequence));
        for (const char *ext : {".DAT", ".DAB", ".CIT", ".MIT"})
            EXPECT_TRUE(QFileInfo::exists(base + ext)) << ext;
        for (const char *ext : {".DAT", ".DAB", ".CIT"})
            EXPECT_TRUE(QFileInfo::exists(sequenceFolder + "/0-" + name + ext)) << ext;
        break;
    }
    case TRoad::Reconversion: {
        ASSERT_TRUE(Choose("RecorderRetrieveAndConvertData"));
        TGroupMember &member = AddMember(sequence);
        const QString base = Link().MeasurementBaseName;
        ChooseWithTheGroupFolder("Current16", c.End);
        if (IsSkipped() || HasFatalFailure())
            return;
        if (c.End == TEnd::RecordRefused) {
            ExpectRecordNotSaved(base + ".DAT", MemberFilePath(member, ".DAT"), nullptr);
            EXPECT_EQ(RecordsNotSavedTold(), 1U) << Shown();
            EXPECT_EQ(CopiesNotMadeTold(), 0U) << Shown();
        } else {
            ExpectTold(c.End, base + ".DAT", MemberFilePath(member, ".DAT"));
            EXPECT_EQ(CopiesNotMadeTold(), 1U) << Shown();
        }
        // The numbered copy was made, and the summary told after it.
        EXPECT_TRUE(Shell().NumberedCopyMade) << Shown();
        EXPECT_TRUE(QFileInfo::exists(Shell().NumberedCopyFile)) << Shell().NumberedCopyFile.toStdString();
        EXPECT_TRUE(std::any_of(shown.begin(), shown.end(),
                                [](const AskedBox &box) { return box.Text.startsWith(QStringLiteral("There are ")); }))
            << Shown();
        break;
    }
    case TRoad::Start: {
        const int nextSequence = (sequence + 1) % 256;
        TGroupMember &member = AddMember(nextSequence);
        StartWithTheGroupFolder(c.End);
        if (IsSkipped() || HasFatalFailure())
            return;
        if (c.End == TEnd::RecordRefused) {
            ExpectRecordNotSaved(SequenceFileBase() + ".MDD", MemberFilePath(member, ".MDD"), "start");
            EXPECT_EQ(RecordsNotSavedTold(), 1U) << Shown();
            EXPECT_EQ(CopiesNotMadeTold(), 0U) << Shown();
            EXPECT_GT(member.StartTime.value, 0);
        } else {
            ExpectTold(c.End, SequenceFileBase() + ".MDD", MemberFilePath(member, ".MDD"));
            EXPECT_EQ(CopiesNotMadeTold(), 1U) << Shown();
            EXPECT_EQ(member.StartTime, TDateTime());
        }
        // The start's own steps: the recorder's report shown, the program
        // answers the next command.
        EXPECT_TRUE(ChildTitles().contains(ConnectState().RecorderBaseName + ".RDT"))
            << ChildTitles().join(u'|').toStdString();
        ASSERT_TRUE(Choose("RecorderConnectAndGetID"));
        EXPECT_EQ(Core().CurrentLogger.SeqNumber, nextSequence);
        break;
    }
    case TRoad::StartNewMember: {
        // Only a group made as the user makes one has a record to refuse.
        ASSERT_EQ(c.End, TEnd::RecordRefused);
        const int nextSequence = (sequence + 1) % 256;
        ASSERT_EQ(nextSequence, 13) << "the alias below is written for it";
        ASSERT_EQ(group->Count(), 0);
        StartWithTheGroupFolder(c.End);
        if (IsSkipped() || HasFatalFailure())
            return;
        // The start went on: its files made, its report shown.
        for (const char *ext : {".MDD", ".MDT"})
            EXPECT_TRUE(QFileInfo::exists(SequenceFileBase() + ext)) << ext;
        EXPECT_TRUE(QFileInfo::exists(RecorderFileBase() + ".RDT"));
        EXPECT_TRUE(ChildTitles().contains(ConnectState().RecorderBaseName + ".RDT"))
            << ChildTitles().join(u'|').toStdString();
        // The member the start added: told first, as the record does not
        // hold it; then its start's copy, as the record does not hold its
        // start time. The group open in the program holds both.
        TGroupMember *member = group->FindMember(13, Serial, static_cast<std::int32_t>(TypeNumber(TesselZervaNr)));
        ASSERT_NE(member, nullptr) << Shown();
        EXPECT_EQ(member->Alias, QStringLiteral("13C0057"));
        const QString fault = "Cannot write file \"" + QDir::toNativeSeparators(group->GetFileName()) +
                              "\": Input/output error";
        const QString keeps = "The group open in the program keeps what the record lacks and writes it there with "
                              "its next change, or at Group > Close Group, once the record can be written.";
        ASSERT_GE(shown.size(), 1U) << Shown();
        const auto added = std::find_if(shown.begin(), shown.end(), [](const AskedBox &box) {
            return box.Text.contains(QStringLiteral("the new member"));
        });
        ASSERT_NE(added, shown.end()) << Shown();
        EXPECT_EQ(added->Text.toStdString(), ("The group's record could not be written:\r" + fault +
                                              "\rThe record does not hold the new member \"13C0057\".\r" + keeps)
                                                 .toStdString());
        EXPECT_EQ(added->Caption.toStdString(), "File handle error");
        EXPECT_EQ(added->Flags, MB_OK | MB_ICONERROR);
        const QString logged = "Group record not saved: The group's record could not be written: " + fault +
                               ". The record does not hold the new member \"13C0057\". " + keeps;
        EXPECT_TRUE(logLines.contains(logged)) << logged.toStdString() << "\nlog:\n"
                                               << logLines.join(u'\n').toStdString();
        ExpectRecordNotSaved(SequenceFileBase() + ".MDD", MemberFilePath(*member, ".MDD"), "start");
        EXPECT_EQ(RecordsNotSavedTold(), 2U) << Shown();
        EXPECT_LT(added - shown.begin(),
                  std::find_if(shown.begin(), shown.end(),
                               [](const AskedBox &box) { return box.Text.contains(QStringLiteral(".MDD")); }) -
                      shown.begin())
            << Shown();
        EXPECT_EQ(CopiesNotMadeTold(), 0U) << Shown();
        EXPECT_GT(member->StartTime.value, 0);
        for (const AskedBox &box : shown)
            EXPECT_NE(box.Caption, ApplicationTitle()) << box.Text.toStdString();

        // Group > Close Group while the record still refuses its write: the
        // group stays open and shown, told.
        auto *panel = form->findChild<QDockWidget *>(QStringLiteral("GroupPnl"));
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE(panel->isVisible());
        boxes.clear();
        const qsizetype logStart = EventLogText().size();
        {
            const ScopedWriteFault refused(TWriteFault{QStringLiteral("/Groups/G1.GRP"), 1, 0, EIO});
            ASSERT_TRUE(Choose("CloseGrp"));
        }
        ASSERT_EQ(boxes.size(), 1U);
        EXPECT_EQ(boxes[0].Text.toStdString(),
                  ("The group's record could not be written:\r" + fault +
                   "\rThe group was not closed: it stays open in the program with all it holds.\rGroup > Close "
                   "Group writes the record and closes the group once the record can be written.")
                      .toStdString());
        EXPECT_EQ(boxes[0].Caption.toStdString(), "File handle error");
        EXPECT_EQ(boxes[0].Flags, MB_OK | MB_ICONERROR);
        const QString notClosed = "]Group record not saved: The group's record could not be written: " + fault +
                                  ". The group was not closed: it stays open in the program with all it holds. "
                                  "Group > Close Group writes the record and closes the group once the record can "
                                  "be written.\r\n";
        EXPECT_EQ(EventLogText().mid(logStart).count(notClosed), 1)
            << notClosed.toStdString() << "\nlog:\n"
            << EventLogText().mid(logStart).toStdString();
        EXPECT_EQ(TLoggerGroup::Current(), group);
        EXPECT_TRUE(panel->isVisible());
        auto *tree = panel->findChild<QTreeWidget *>(QStringLiteral("TreeView1"));
        ASSERT_NE(tree, nullptr);
        ASSERT_EQ(tree->topLevelItemCount(), 4);
        ASSERT_EQ(tree->topLevelItem(3)->childCount(), 1);
        EXPECT_EQ(tree->topLevelItem(3)->child(0)->text(0), QStringLiteral("13C0057"));
        EXPECT_EQ(Read(group->GetFileName()), record);

        // Once the record can be written, Close Group writes what the group
        // kept: the member with its start time.
        const QString file = group->GetFileName();
        const TDateTime started = member->StartTime;
        boxes.clear();
        ASSERT_TRUE(Choose("CloseGrp"));
        EXPECT_TRUE(boxes.empty()) << boxes.front().Text.toStdString();
        EXPECT_EQ(TLoggerGroup::Current(), nullptr);
        group = nullptr;
        EXPECT_FALSE(panel->isVisible());
        EXPECT_EQ(tree->topLevelItemCount(), 0);
        const std::unique_ptr<TLoggerGroup> written = TLoggerGroup::Open(file, {});
        ASSERT_EQ(written->Count(), 1);
        EXPECT_EQ(written->GetMember(0).Alias, QStringLiteral("13C0057"));
        EXPECT_EQ(written->GetMember(0).StartTime, started);
        ASSERT_TRUE(Choose("RecorderConnectAndGetID"));
        EXPECT_EQ(Core().CurrentLogger.SeqNumber, nextSequence);
        break;
    }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Roads, HeldGroupFolderRoadTest,
    ::testing::Values(TCase{"RetrievalCancelled", TRoad::Retrieval, TEnd::Cancelled},
                      TCase{"RetrievalDeadline", TRoad::Retrieval, TEnd::Deadline},
                      TCase{"RetrievalReleased", TRoad::Retrieval, TEnd::Released},
                      TCase{"RetrievalFull", TRoad::Retrieval, TEnd::Full},
                      TCase{"RetrievalRecordRefused", TRoad::Retrieval, TEnd::RecordRefused},
                      TCase{"ReconversionCancelled", TRoad::Reconversion, TEnd::Cancelled},
                      TCase{"ReconversionDeadline", TRoad::Reconversion, TEnd::Deadline},
                      TCase{"ReconversionFull", TRoad::Reconversion, TEnd::Full},
                      TCase{"ReconversionRecordRefused", TRoad::Reconversion, TEnd::RecordRefused},
                      TCase{"StartCancelled", TRoad::Start, TEnd::Cancelled},
                      TCase{"StartDeadline", TRoad::Start, TEnd::Deadline},
                      TCase{"StartFull", TRoad::Start, TEnd::Full},
                      TCase{"StartRecordRefused", TRoad::Start, TEnd::RecordRefused},
                      TCase{"StartNewMemberRecordRefused", TRoad::StartNewMember, TEnd::RecordRefused}),
    [](const ::testing::TestParamInfo<TCase> &info) { return info.param.Name; });

} // namespace
} // namespace pelagon::test::held_group
