// The road of a new measurement sequence for each recorder type of the
// edition: Edit > "New Measurement Seq. Def." filled in as a user fills it,
// then Recorder > "Start New Measurement Sequence" on a recorder whose data
// are not yet retrieved (the start retrieves them first). Afterwards the
// software recorder holds what the dialog set, by its own reading of its
// registers.
#include "acceptance_fixture.h"

#include "core/groups/logger_group.h"
#include "core/model/current_logger.h"
#include "core/model/type_families.h"
#include "core/util/application_title.h"
#include "platform/write_fault.h"
#include "shell/groups/group_listeners.h"
#include "platform/app_paths.h"
#include "sequences/files/sequence_files.h"
#include "sequences/sequence_definition.h"
#include "sequences/sequence_state.h"

#include <QDateEdit>
#include <QDateTimeEdit>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTextEdit>
#include <QTimeZone>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <vector>

namespace pelagon::test {
namespace {

using Reg = RegisterImage::Register;

constexpr int IntervalMinutes = 7;
constexpr std::uint8_t ClearMemoryCommand = 0x0D;
constexpr std::uint8_t InitiateCommand = 0x1C;

// The recorder's firmware has reached a feature's version (255: never).
bool Reaches(std::uint8_t firmware, std::uint8_t threshold)
{
    return threshold != 255 && firmware >= threshold;
}

class SequenceStartRoadTest : public AcceptanceTest, public ::testing::WithParamInterface<TLoggerType> {
protected:
    void TearDown() override
    {
        // The group a start made stays the program's current one; the next
        // test starts without.
        TLoggerGroup::SetCurrent(nullptr);
        AcceptanceTest::TearDown();
    }

    // Starts the program on the served recorder of that type and connects
    // through the menu, its data retrieved when offered.
    void ConnectServed(TLoggerType type, const testing::ServedRecorder &served)
    {
        ASSERT_FALSE(served.Path().isEmpty());
        Start(type, served.Path());
        Core().AutoDataRetrieve = 1;
        ASSERT_TRUE(Choose("RecorderConnectAndGetID"));
        ASSERT_TRUE(Core().RecorderOnLine);
    }

    // The start's window, answered once it offers Close (a failed start
    // waits there, its log kept for the failure), and the radio recorders'
    // group: a new one named by the user, the sequence added under the
    // alias offered.
    void AnswerTheStartWindows()
    {
        WhenWindow(QStringLiteral("Start New Measurement Sequence"), [this](QWidget &window) {
            auto *close = window.findChild<QPushButton *>(QStringLiteral("StopBtn"));
            if (!close || !close->isEnabled())
                return false;
            startLog = window.findChild<QTextEdit *>(QStringLiteral("NMSW"))->toPlainText();
            close->click();
            return true;
        });
        WhenWindow(QStringLiteral("New Group"), [](QWidget &dialog) {
            dialog.findChild<QLineEdit *>(QStringLiteral("GroupNameTxt"))->setText(QStringLiteral("Harbour"));
            dialog.findChild<QPushButton *>(QStringLiteral("OkBtn"))->click();
            return true;
        });
        WhenWindow(QStringLiteral("Add Sequence To Group"), [](QWidget &dialog) {
            dialog.findChild<QPushButton *>(QStringLiteral("OkBtn"))->click();
            return true;
        });
    }

    // Recorder > Start New Measurement Sequence with its windows answered;
    // fails, with the start's log and the boxes shown, unless the recorder
    // was initiated.
    void StartThroughTheMenu(const sim::TRecorderSim &recorder)
    {
        AnswerTheStartWindows();
        const std::size_t boxesBefore = boxes.size();
        ASSERT_TRUE(Choose("RecorderStartNewMeasSeq"));
        QStringList shown;
        for (std::size_t i = boxesBefore; i < boxes.size(); ++i)
            shown.append(boxes[i].Caption + u':' + boxes[i].Text);
        const std::vector<std::uint8_t> commands = recorder.Commands();
        ASSERT_NE(std::find(commands.begin(), commands.end(), InitiateCommand), commands.end())
            << "not started; log: " << startLog.toStdString() << " boxes: " << shown.join(u'|').toStdString();
    }

    // The start window's log when it waited for Close.
    QString startLog;
};

TEST_P(SequenceStartRoadTest, TheDialogsSettingsReachTheRecorder)
{
    const TLoggerType type = GetParam();
    sim::TRecorderSim recorder(type, Serial);
    const sim::TSimRecording recording = recorder.UseRealisticMemory(sim::RealisticProfile(20));
    testing::ServedRecorder served(recorder);
    ASSERT_NO_FATAL_FAILURE(ConnectServed(type, served));
    const RegisterImage before = recorder.Rid();
    // The start takes the recorded data first, as the user asks it to.
    const QString measurement = Link().MeasurementBaseName;
    const QByteArray recorded = ExpectedDad(recorder, static_cast<std::int32_t>(recording.Memory.size()));

    // Ten minutes ahead, in the whole minutes the dialog offers.
    QDateTime start = QDateTime::currentDateTime().addSecs(10 * 60);
    start.setTime(QTime(start.time().hour(), start.time().minute()));
    bool defined = false;
    WhenWindow(QStringLiteral("Interval Definition"), [](QWidget &dialog) {
        // "Single recording interval (default)" as it comes.
        dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        return true;
    });
    WhenWindow(QStringLiteral("Set New Measurement Sequence"), [&](QWidget &dialog) {
        const auto spin = [&dialog](const char *name) { return dialog.findChild<QSpinBox *>(QLatin1String(name)); };
        auto *date = dialog.findChild<QDateEdit *>(QStringLiteral("StartDatePck"));
        EXPECT_TRUE(date && spin("StartTimeHourSpn") && spin("HSpin") && spin("MSpin") && spin("SSpin"));
        if (!date || !spin("StartTimeHourSpn") || !spin("HSpin") || !spin("MSpin") || !spin("SSpin"))
            return false;
        date->setDate(start.date());
        spin("StartTimeHourSpn")->setValue(start.time().hour());
        spin("StartTimeMinSpn")->setValue(start.time().minute());
        spin("HSpin")->setValue(0);
        spin("MSpin")->setValue(IntervalMinutes);
        spin("SSpin")->setValue(0);
        defined = true;
        dialog.findChild<QPushButton *>(QStringLiteral("OKBtn2"))->click();
        return true;
    });

    // Edit > New Measurement Seq. Def.
    ASSERT_TRUE(Choose("SetStartTime1"));
    ASSERT_TRUE(defined) << "the sequence dialog did not open";
    const TSequenceSettings &settings = SequenceSettings();
    EXPECT_FALSE(settings.MultiIntervalMode);
    EXPECT_EQ(settings.SingleInterval, (std::array<std::uint16_t, 3>{0, IntervalMinutes, 0}));
    EXPECT_EQ(ToQDateTime(TDateTime(settings.NmsStartDate.value + settings.NmsStartTime.value))
                  .toString(QStringLiteral("yyyy-MM-dd hh:mm")),
              start.toString(QStringLiteral("yyyy-MM-dd hh:mm")));

    // Recorder > Start New Measurement Sequence, the summary confirmed. A
    // start that fails waits for Close: its log goes into the failure.
    answerBox = [](const QString &text) {
        return text.contains(QStringLiteral("Do you wish to retrieve it now?")) ? IDYES : IDOK;
    };
    const int nextSequence = (Core().CurrentLogger.SeqNumber + 1) % 256;
    StartThroughTheMenu(recorder);
    if (HasFatalFailure())
        return;
    const std::vector<std::uint8_t> commands = recorder.Commands();
    EXPECT_NE(std::find(commands.begin(), commands.end(), ClearMemoryCommand), commands.end());
    EXPECT_FALSE(measurement.isEmpty());
    EXPECT_EQ(Read(measurement + ".DAD"), recorded) << "the data were not retrieved before the memory was cleared";
    EXPECT_EQ(recorder.MemoryUsed(), 0u);
    EXPECT_TRUE(startLog.isEmpty()) << "the start window waited for Close: " << startLog.toStdString();
    EXPECT_TRUE(ChildTitles().contains(ConnectState().RecorderBaseName + ".RDT"))
        << ChildTitles().join(u'|').toStdString();

    // The settings block as the recorder took it is the one the program
    // built, bar the registers the recorder keeps itself (state, run status,
    // memory address).
    const RegisterImage after = recorder.Rid();
    const RegisterImage &sent = Core().NewSettingsImage;
    const int blockEnd = 16 + recorder.TypeRow().WriteLength - 1;
    ASSERT_GE(static_cast<int>(sent.size()), blockEnd);
    for (int r = 16; r <= blockEnd; ++r) {
        if (r < 45 || r > 51) {
            EXPECT_EQ(after[Reg(r)], sent[Reg(r)]) << "register " << r;
        }
    }
    // The images the start saved (the recorder's latest, the sequence's own)
    // are the recorder's.
    for (const QString &file : {RecorderFileBase() + ".RDD", SequenceFileBase() + ".MDD"}) {
        const QByteArray saved = Read(file);
        ASSERT_EQ(static_cast<std::size_t>(saved.size()), after.size()) << file.toStdString();
        for (int r = 16; r <= blockEnd; ++r) {
            if (r < 45 || r > 51) {
                EXPECT_EQ(static_cast<std::uint8_t>(saved[r - 1]), after[Reg(r)])
                    << file.toStdString() << " register " << r;
            }
        }
    }
    // The type's start log has the start, as OK.
    const QString typeLog = QString::fromLatin1(Read(LogFolder() + u'/' + SnmsLogFileName()));
    EXPECT_TRUE(typeLog.contains(QRegularExpression(
        QStringLiteral("%1 +%2 .* OK\\r\\n").arg(Core().CurrentLogger.RecorderID).arg(nextSequence))))
        << typeLog.toStdString();
    const auto firstRow = [](const RegisterImage &image) {
        return std::vector<std::uint8_t>(image.data() + 65, image.data() + 72);
    };
    EXPECT_NE(firstRow(before), firstRow(after)) << "the first interval row is as it was";

    // What the dialog set, read the recorder's way.
    const sim::TSimType &row = recorder.TypeRow();
    const std::uint8_t firmware = recorder.FirmwareVersion();
    if (Reaches(firmware, row.StartDate)) {
        EXPECT_EQ(after[24], start.date().year() % 100);
        EXPECT_EQ(after[25], start.date().month());
        EXPECT_EQ(after[26], start.date().day());
        EXPECT_EQ(after[27], start.time().hour());
        EXPECT_EQ(after[28], start.time().minute());
    }
    if (Reaches(firmware, row.IntervalFlags)) {
        // The interval's unit is in the row's flags; the block's equality
        // above covers it.
    } else if (Reaches(firmware, row.NewFirmware)) {
        EXPECT_EQ(after[67] | after[68] << 8, IntervalMinutes) << "1_M0, 1_M1";
    } else {
        EXPECT_EQ(after[67], 0) << "1_CNTH0";
        EXPECT_EQ(after[69], IntervalMinutes) << "1_CNTM";
        EXPECT_EQ(after[70], 0) << "1_CNTS";
    }
    if (TransmitterTypes[type]) {
        TLoggerGroup *group = TLoggerGroup::Current();
        ASSERT_TRUE(group) << "no group made";
        EXPECT_EQ(group->GetName(), QStringLiteral("Harbour"));
        EXPECT_TRUE(group->FindMember(static_cast<std::uint8_t>(nextSequence), Serial, static_cast<int>(type)));
    }
    if (type == TesselSarvoFNr) {
        EXPECT_FALSE(recorder.ErasedPages().empty()) << "no flash erase inside the start";
        EXPECT_FALSE(recorder.ErasedSectors().empty()) << "no flash erase inside the start";
    }

    // The program answers the next command: connected again, the recorder
    // reports the new sequence, measuring.
    EXPECT_FALSE(Shell().OnlineRunning);
    ASSERT_TRUE(Choose("RecorderConnectAndGetID"));
    ASSERT_TRUE(Core().RecorderOnLine);
    EXPECT_EQ(Core().CurrentLogger.SeqNumber, nextSequence);
    EXPECT_TRUE(ConnectState().Measuring);
}

// "Multiple recording intervals": two intervals, the sequence alternating
// between them. The recorder then holds both rows and the sequence.
TEST_P(SequenceStartRoadTest, MultipleIntervalsReachTheRecorder)
{
    const TLoggerType type = GetParam();
    sim::TRecorderSim recorder(type, Serial);
    testing::ServedRecorder served(recorder);
    ASSERT_NO_FATAL_FAILURE(ConnectServed(type, served));

    QDateTime start = QDateTime::currentDateTime().addSecs(10 * 60);
    start.setTime(QTime(start.time().hour(), start.time().minute()));
    // Row 1 every 5 minutes 12 times, row 2 every 10 minutes 60 times.
    struct TRow {
        int Minutes;
        int Count;
    };
    constexpr std::array<TRow, 2> Rows{{{5, 12}, {10, 60}}};
    bool asked = false;
    bool defined = false;
    WhenWindow(QStringLiteral("Interval Definition"), [&](QWidget &dialog) {
        asked = true;
        for (QRadioButton *choice : dialog.findChildren<QRadioButton *>())
            if (choice->text() == QStringLiteral("Multiple recording intervals"))
                choice->setChecked(true);
        dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        return true;
    });
    WhenWindow(QStringLiteral("Set New Measurement Sequence"), [&](QWidget &dialog) {
        const auto spin = [&dialog](const QString &name) { return dialog.findChild<QSpinBox *>(name); };
        if (!asked || !spin(QStringLiteral("HS1"))) {
            // The single-interval dialog of a type that has no other.
            dialog.findChild<QPushButton *>(QStringLiteral("CancelBtn2"))->click();
            return true;
        }
        dialog.findChild<QDateTimeEdit *>()->setDateTime(QDateTime(start.date(), start.time(), QTimeZone::utc()));
        for (int k = 0; k < 7; ++k) {
            const QString n = QString::number(k + 1);
            const TRow row = k < 2 ? Rows[std::size_t(k)] : TRow{0, 1};
            spin(QStringLiteral("HS") + n)->setValue(0);
            spin(QStringLiteral("MS") + n)->setValue(row.Minutes);
            spin(QStringLiteral("SS") + n)->setValue(0);
            spin(QStringLiteral("NS") + n)->setValue(row.Count);
        }
        for (int i = 0; i < 14; ++i)
            spin(QStringLiteral("Interval%1Spn").arg(i + 1))->setValue(i % 2 + 1);
        defined = true;
        dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        return true;
    });
    ASSERT_TRUE(Choose("SetStartTime1"));
    if (!asked)
        GTEST_SKIP() << "the type takes a single interval only";
    ASSERT_TRUE(defined) << "the multiple-interval dialog did not open";
    const TSequenceSettings &settings = SequenceSettings();
    ASSERT_TRUE(settings.MultiIntervalMode);
    for (std::size_t k = 0; k < Rows.size(); ++k) {
        EXPECT_EQ(settings.IntervalRows[k].Dm, Rows[k].Minutes) << "row " << k + 1;
        EXPECT_EQ(settings.IntervalRows[k].Dn, Rows[k].Count) << "row " << k + 1;
    }

    answerBox = [](const QString &) { return IDOK; };
    StartThroughTheMenu(recorder);
    if (HasFatalFailure())
        return;

    const RegisterImage after = recorder.Rid();
    const RegisterImage &sent = Core().NewSettingsImage;
    const int blockEnd = 16 + recorder.TypeRow().WriteLength - 1;
    for (int r = 16; r <= blockEnd; ++r) {
        if (r < 45 || r > 51) {
            EXPECT_EQ(after[Reg(r)], sent[Reg(r)]) << "register " << r;
        }
    }
    // Each row block of seven registers from 66 ends in its count; the
    // sequence follows the blocks from 115.
    const sim::TSimType &row = recorder.TypeRow();
    const std::uint8_t firmware = recorder.FirmwareVersion();
    for (std::size_t k = 0; k < Rows.size(); ++k) {
        const Reg block = 66 + 7 * Reg(k);
        EXPECT_EQ(after[block + 5] | after[block + 6] << 8, Rows[k].Count) << "row " << k + 1 << " count";
        if (Reaches(firmware, row.IntervalFlags))
            continue;
        if (Reaches(firmware, row.NewFirmware))
            EXPECT_EQ(after[block + 1] | after[block + 2] << 8, Rows[k].Minutes) << "row " << k + 1 << " minutes";
        else
            EXPECT_EQ(after[block + 3], Rows[k].Minutes) << "row " << k + 1 << " minutes";
    }
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(after[115 + i], i % 2 + 1) << "sequence place " << i + 1;
}

// Recorder > "Start New Measurement Sequence" on the start it has: a start
// defined long ago is refused and leaves no file of the sequence it did not
// start (the recorder's .RDT says why); before any sequence is defined the
// start offered is one the start takes.
class StartTimeRoadTest : public SequenceStartRoadTest {};

TEST_F(StartTimeRoadTest, AFailedStartLeavesNoFileOfItsSequenceAndTheStartOfferedIsTaken)
{
    sim::TRecorderSim recorder(TesselZervaNr, Serial);
    testing::ServedRecorder served(recorder);
    ASSERT_NO_FATAL_FAILURE(ConnectServed(TesselZervaNr, served));
    answerBox = RetrieveWhenOffered;
    const auto initiations = [&recorder] {
        const std::vector<std::uint8_t> commands = recorder.Commands();
        return std::count(commands.begin(), commands.end(), InitiateCommand);
    };

    // A start the user defined an hour ago.
    const TDateTime past(Now().value - 1.0 / 24);
    Sequences().Nms.StartDefined = true;
    SequenceSettings().NmsStartDate = TDateTime(std::floor(past.value));
    SequenceSettings().NmsStartTime = TDateTime(past.value - std::floor(past.value));
    const int nextSequence = (Core().CurrentLogger.SeqNumber + 1) % 256;
    const QString sequenceBase = MakeSequenceFileBase(static_cast<std::uint16_t>(nextSequence));
    ASSERT_FALSE(sequenceBase.isEmpty());
    AnswerTheStartWindows();
    const std::size_t boxesBefore = boxes.size();
    ASSERT_TRUE(Choose("RecorderStartNewMeasSeq"));
    QStringList shown;
    for (std::size_t i = boxesBefore; i < boxes.size(); ++i)
        shown.append(boxes[i].Caption + u':' + boxes[i].Text);
    EXPECT_TRUE(shown.filter(QStringLiteral("Start time is invalid!")).size() == 1) << shown.join(u'|').toStdString();
    EXPECT_EQ(initiations(), 0) << "started on a start long past";
    const QFileInfo base(sequenceBase);
    EXPECT_EQ(base.dir().entryList({base.fileName() + QStringLiteral(".*")}, QDir::Files), QStringList())
        << "files of sequence " << nextSequence << ", which did not start";
    const QString report = QString::fromLatin1(Read(RecorderFileBase() + ".RDT"));
    EXPECT_TRUE(report.contains(QStringLiteral("There was an ERROR in the SNMS procedure"))) << report.toStdString();
    EXPECT_TRUE(ChildTitles().contains(ConnectState().RecorderBaseName + ".RDT"))
        << ChildTitles().join(u'|').toStdString();
    EXPECT_FALSE(ChildTitles().contains(sequenceBase + ".MDT"));
    userSteps.clear();

    // Before any sequence is defined: the start offered is at least three
    // minutes ahead, and the recorder starts on it.
    Sequences().Nms.StartDefined = false;
    SequenceSettings().NmsStartDate = TDateTime(std::floor(past.value));
    SequenceSettings().NmsStartTime = TDateTime(past.value - std::floor(past.value));
    if (!Core().RecorderOnLine) {
        ASSERT_TRUE(Choose("RecorderConnectAndGetID"));
    }
    ASSERT_TRUE(Core().RecorderOnLine);
    startLog.clear();
    const TDateTime asked = Now();
    StartThroughTheMenu(recorder);
    if (HasFatalFailure())
        return;
    const TSequenceSettings &settings = SequenceSettings();
    EXPECT_GE(settings.NmsStartDate.value + settings.NmsStartTime.value, asked.value + 3.0 / MinsPerDay - 1e-9);
    EXPECT_TRUE(startLog.isEmpty()) << "the start window waited for Close: " << startLog.toStdString();
    EXPECT_TRUE(QFileInfo::exists(sequenceBase + ".MDT"));
}

// A radio recorder started with no group open: the start makes the group
// the user names, adds the recorder's sequence to it under the alias offered
// and hands the group to Pevo, the radio program. With the group's record
// refused (an input/output error, as a read-only folder refuses even root),
// the start goes on all the same: the new group, its new member and the
// member's start time are each told as what the record does not hold, the
// group open in the program holds them, Pevo is still handed the group, and
// no record is written.
class GroupRecordStartRoadTest : public SequenceStartRoadTest {
protected:
    void TearDown() override
    {
        SetGroupSender({});
        SequenceStartRoadTest::TearDown();
    }
};

TEST_F(GroupRecordStartRoadTest, ARadioStartWhoseGroupRecordIsRefusedGoesOnAndStillHandsTheGroupToPevo)
{
    sim::TRecorderSim recorder(TesselHulmaRFNr, Serial);
    testing::ServedRecorder served(recorder);
    ASSERT_NO_FATAL_FAILURE(ConnectServed(TesselHulmaRFNr, served));
    ASSERT_EQ(TLoggerGroup::Current(), nullptr);
    std::vector<int> handedTo;
    SetGroupSender([&handedTo](TLoggerGroup *, int program) {
        handedTo.push_back(program);
        return 0;
    });
    answerBox = RetrieveWhenOffered;
    Sequences().Nms.StartDefined = false;
    ASSERT_EQ((Core().CurrentLogger.SeqNumber + 1) % 256, 13) << "the alias below is written for it";
    const QString record = GroupsFolder() + QStringLiteral("/Harbour.GRP");
    const std::size_t boxesBefore = boxes.size();
    const qsizetype logStart = EventLogText().size();
    {
        const ScopedWriteFault refused(TWriteFault{QStringLiteral("/Groups/Harbour.GRP"), 1, 0, EIO});
        StartThroughTheMenu(recorder);
    }
    if (HasFatalFailure())
        return;

    // The start went on: its files made, its report shown.
    EXPECT_TRUE(startLog.isEmpty()) << "the start window waited for Close: " << startLog.toStdString();
    for (const char *ext : {".MDD", ".MDT"})
        EXPECT_TRUE(QFileInfo::exists(SequenceFileBase() + ext)) << ext;
    EXPECT_TRUE(QFileInfo::exists(RecorderFileBase() + ".RDT"));
    EXPECT_TRUE(ChildTitles().contains(ConnectState().RecorderBaseName + ".RDT"))
        << ChildTitles().join(u'|').toStdString();

    // Told, in this order, each under "File handle error" with the error icon
    // and logged; nothing under the program's title.
    const QString fault = "Cannot write file \"" + QDir::toNativeSeparators(record) + "\": Input/output error";
    const QString keeps = "The group open in the program keeps what the record lacks and writes it there with its "
                          "next change, or at Group > Close Group, once the record can be written.";
    const QString copy = "13R0057.MDD in \"" + QDir::toNativeSeparators(GroupsFolder() + "/Harbour") + "\"";
    const QString handedOver = "Pevo, the radio program, was handed the group with the record as it is; Group > Send "
                               "Group To > Send To Pevo hands it over again once the record is written.";
    const QStringList expected{
        "The group's record could not be written:\r" + fault + "\rThe record does not hold the new group.\r" + keeps,
        "The group's record could not be written:\r" + fault + "\rThe record does not hold the new member "
                                                                "\"13R0057\".\r" + keeps,
        "The group's copy was made: " + copy + ".\rThe group's record could not be written:\r" + fault +
            "\rThe record does not hold the member's start time and radio schedule.\r" + keeps + "\r" + handedOver,
    };
    QStringList told;
    for (std::size_t i = boxesBefore; i < boxes.size(); ++i) {
        EXPECT_NE(boxes[i].Caption, ApplicationTitle()) << boxes[i].Text.toStdString();
        if (boxes[i].Text.contains(QStringLiteral("The group's record could not be written"))) {
            told.append(boxes[i].Text);
            EXPECT_EQ(boxes[i].Caption.toStdString(), "File handle error");
            EXPECT_EQ(boxes[i].Flags, MB_OK | MB_ICONERROR);
        }
    }
    EXPECT_EQ(told.join(u'\n').toStdString(), expected.join(u'\n').toStdString());
    const QString log = EventLogText().mid(logStart);
    for (const QString &logged :
         {"Group record not saved: The group's record could not be written: " + fault +
              ". The record does not hold the new group. " + keeps,
          "Group record not saved: The group's record could not be written: " + fault +
              ". The record does not hold the new member \"13R0057\". " + keeps,
          "Group record not saved: The group's copy was made: " + copy +
              ". The group's record could not be written: " + fault +
              ". The record does not hold the member's start time and radio schedule. " + keeps + " " + handedOver})
        EXPECT_EQ(log.count("]" + logged + "\r\n"), 1) << logged.toStdString() << "\nlog:\n" << log.toStdString();

    // The group open in the program holds all three; Pevo was handed it once,
    // at the start time; no record was written.
    TLoggerGroup *group = TLoggerGroup::Current();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetName(), QStringLiteral("Harbour"));
    TGroupMember *member = group->FindMember(13, Serial, static_cast<std::int32_t>(TypeNumber(TesselHulmaRFNr)));
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(member->Alias, QStringLiteral("13R0057"));
    EXPECT_GT(member->StartTime.value, 0);
    EXPECT_EQ(handedTo, std::vector<int>{4});
    EXPECT_FALSE(QFileInfo::exists(record));
    EXPECT_EQ(Read(GroupsFolder() + QStringLiteral("/Harbour/13R0057.MDD")), Read(SequenceFileBase() + ".MDD"));
}

INSTANTIATE_TEST_SUITE_P(EditionTypes, SequenceStartRoadTest, ::testing::ValuesIn(Edition3AllowedTypes),
                         [](const ::testing::TestParamInfo<TLoggerType> &info) {
                             return "Type" + std::to_string(TypeNumber(info.param));
                         });

} // namespace
} // namespace pelagon::test
