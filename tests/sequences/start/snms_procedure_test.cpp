/*
 * Runs the whole start-of-sequence procedure against a scripted recorder on the fake port and
 * checks what the start leaves behind. Prepare puts a recorder of the chosen type on line with
 * sequence number 6 and shapes an answer for every command the start sends. Run calls
 * RunSnmsProcedure with a clock built from the fake port's clock. Each test then reads the lines
 * and status texts in view, the message boxes, the log, the MDT, RDT, RDD and MDD files, and the
 * bytes the recorder was written. Failure cases script a fault before the run, by silencing a
 * command, sending back a wrong echo or altering the read-back; the group tests check the radio
 * slot a member receives.
 */
#include "sequences/start/snms_procedure.h"

#include "core/groups/logger_group.h"
#include "core/images/register_image_crc.h"
#include "core/model/model_table.h"
#include "core/model/type_families.h"
#include "core/model/type_tables.h"
#include "core/services/event_log.h"
#include "core/state/link_state.h"
#include "link/device/link_errors.h"
#include "platform/file_writer.h"
#include "platform/write_fault.h"
#include "sequences/files/sequence_files.h"
#include "sequences/start/transceiver_upload.h"
#include "start_fixture.h"

namespace pelagon {
namespace {

using test::TScriptedRecorder;
using TKind = TScriptedRecorder::TKind;

// The final box's flags: information for most types, a warning for the one case whose BoxType is
// false.
constexpr int InfoFlags = MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND;
constexpr int WarningFlags = MB_OK | MB_ICONWARNING | MB_SETFOREGROUND;

class SnmsProcedure : public StartTest {
protected:
    // A fixed start of time for the clock, so date-dependent output does not drift between runs.
    const TDateTime Base = EncodeDateTime(2026, 12, 13, 10, 0, 0, 0);

    TClockNow Clock()
    {
        // TDateTime counts days, so the fake milliseconds are divided by 86,400,000. One minute of
        // the fake clock adds 1/1440.
        return [this] { return TDateTime(Base.value + static_cast<double>(clock->NowMs()) / 86'400'000.0); };
    }

    // The recorder of type on line as a connection leaves it, its sequence
    // number 6, a start minutes ahead, and a recorder that answers every
    // command of the start.
    void Prepare(TLoggerType type, std::uint8_t firmware, std::int32_t serial = 1234, double minutesAhead = 10)
    {
        // Selects the type and firmware and returns the logger whose serial, ID and sequence
        // number are then set.
        TCurrentLogger &logger = test::UseRecorder(type, firmware);
        logger.SetSerial(serial);
        logger.UpdateRecorderID();
        logger.SetSeqNumber(6);
        Core().RecorderOnLine = true;
        // The image length comes from the type's table row, so every register written below must
        // lie inside it.
        const std::size_t length = RecorderTypes[type].RIDLength;
        Core().RidImage.resize(length);
        // The reference moment of the sequence the recorder ran: 1 January 2026.
        for (const RegisterImage::Register r : {18, 19, 24, 25})
            Core().RidImage[r] = 1;
        Core().RidImage[20] = 26;
        Core().RidImage[26] = 26;
        // The serial is stored low byte first. 1234 is 0x04D2, so register 4 holds 0xD2 and
        // register 5 holds 0x04.
        Core().RidImage[4] = static_cast<std::uint8_t>(serial & 0xFF);
        Core().RidImage[5] = static_cast<std::uint8_t>(serial >> 8);
        Core().RidImage[9] = firmware;
        // Registers 16 and 17 start at 0xFF, so a written fraction can be told from the recorder's
        // own bytes.
        Core().RidImage[16] = 0xFF;
        Core().RidImage[17] = 0xFF;
        // A copy of the image, so any read-back comparison starts from matching data.
        Core().ReadBackImage = Core().RidImage;
        Core().NewSettingsImage.resize(length);
        // Read-back comparison is off by default, and the tests that need it switch it on after
        // Prepare.
        Link().RidComparisonTest = false;
        TSequenceSettings &settings = Sequences().Nms.Settings;
        // The start lies minutesAhead after Base and is split into a whole-day date and a time
        // fraction. Ten minutes adds 10/1440 of a day.
        const double start = Base.value + minutesAhead / 1440.0;
        settings.NmsStartDate = TDateTime(std::floor(start));
        settings.NmsStartTime = TDateTime(start - std::floor(start));

        const TRec &row = RecorderTypes[type];
        // The type table chooses whether the ID read waits for "U" before its data or sends it
        // with the echo.
        const bool ack = IdAcknowledgeTypes[type];
        // The ID answer holds the type code, firmware and serial, so it matches what Prepare put
        // on line.
        recorder->Shape(0x0A, TScriptedRecorder::Reads(ack ? TKind::AckRead : TKind::Read,
                                                       {EpIdTypeCodes[0][type], firmware,
                                                        static_cast<std::uint8_t>(serial & 0xFF),
                                                        static_cast<std::uint8_t>(serial >> 8)}));
        // A 2-byte write of 0x18 is read back through 0x19 unchanged, so the write/read compare of
        // those bytes passes.
        recorder->Shape(0x18, TScriptedRecorder::WriteEchoed(2, 1, true));
        recorder->Shape(0x19, TScriptedRecorder::Reads(TKind::AckRead, {}));
        recorder->ReadsBack(0x19, 0x18);
        // Trim types at firmware 1 or above take the settings in mode 1. The others use mode 2,
        // where each accepted byte is echoed once more.
        const bool trim = TrimTypes[type] && firmware >= 1;
        // Heart firmware below 7 takes a 117-byte settings block, which
        // StartsTheEditionsTypesWithTheirLines asserts.
        const std::size_t writeLength = type == TesselHeartNr && firmware < 7 ? 117 : row.WriteLength;
        recorder->Shape(row.SettingsWriteCommand, TScriptedRecorder::WriteAck(writeLength, trim ? 1 : 2));
        recorder->Shape(0x1A, TScriptedRecorder::WriteEchoed(1, 1, true));
        recorder->Shape(0x16, TScriptedRecorder::WriteEchoed(6, 1, true));
        TScriptedRecorder::TShape readBack = TScriptedRecorder::Answers(TKind::AckRead);
        // Built when each read comes, so it returns the image as the start has made it by then. A
        // readBackDiffersAt of 40 flips the low bit of byte index 39, which is reported as
        // register 40; 0 leaves the bytes alone.
        readBack.Provide = [this] {
            const RegisterImage &image = Core().NewSettingsImage;
            std::vector<std::uint8_t> bytes(image.data(), image.data() + Core().CurrentLogger.GetRIDLength());
            if (readBackDiffersAt > 0)
                bytes[readBackDiffersAt - 1] ^= 0x01;
            return bytes;
        };
        recorder->Shape(0x06, readBack);
        recorder->Shape(0x0D, TScriptedRecorder::Answers(TKind::Acknowledged));
        recorder->Shape(0x1C, TScriptedRecorder::Answers(TKind::Acknowledged));
        recorder->Shape(0x0E, TScriptedRecorder::WriteAck(1, 2));
        recorder->Shape(0x12, TScriptedRecorder::WriteAck(1, 2));
    }

    // Returns 1 when the recorder was started and 0 on any failure, as the tests compare.
    std::uint8_t Run() { return RunSnmsProcedure(view, Clock()); }
    QString Id() const { return Core().CurrentLogger.RecorderID; }
    QString Log() const { return ReadText(LogFolder() + u'/' + SnmsLogFileName()); }
    // The sequence's own report is named after the new sequence number 7 followed by the recorder
    // ID.
    QString Mdt() const { return ReadText(DataPath() + QStringLiteral("7") + Id() + QStringLiteral(".MDT")); }
    // A failed start's report: the recorder's, the sequence has no file.
    QString Rdt() const { return ReadText(DataPath() + Id() + QStringLiteral(".RDT")); }
    // Reads NewSettingsImage as it stands, so it matches the start only when called after Run.
    static QString Crc()
    {
        const TLoggerType type = Core().CurrentLogger.Model;
        return QString::number(CalcRegisterImageCRC(Core().NewSettingsImage, type));
    }

    // The 1-based register the read-back alters, with 0 for none, as used by the read-back
    // provider.
    std::size_t readBackDiffersAt = 0;
};

TEST_F(SnmsProcedure, StartsTheEditionsTypesWithTheirLines)
{
    struct Case {
        TLoggerType Type;
        std::uint8_t Firmware;
        QStringList Extra; // lines between the clock test and the CRC
        QStringList Trim;  // lines after the settings
        bool BoxType;
    };
    const QStringList none;
    // Each case gets its own scripted recorder, so shapes, silences and kept writes do not carry
    // over.
    for (const Case &c :
         {Case{TesselZervaNr, 12, {QStringLiteral("Synchronizing delay [sec]:\t0")}, none, true},
          Case{TesselHulmaNr, 17, none, none, true},
          Case{TesselHeartNr, 5, none, {QStringLiteral("Trim settings to CLK..\tOK")}, true},
          Case{TesselSarvoFNr, 14,
               {QStringLiteral("Erasing page:\t255  Finished OK"), QStringLiteral("Erasing sector:\t31  Finished OK")},
               none, true},
          Case{VostrelTDNr, 5, {QStringLiteral("Erasing block:\t1  Finished OK")},
               {QStringLiteral("Trim settings to CLK..\tOK")}, false}}) {
        SCOPED_TRACE(TypeNumber(c.Type));
        recorder = std::make_unique<TScriptedRecorder>(*port);
        port->SetFarEnd(recorder->FarEnd());
        Prepare(c.Type, c.Firmware);
        view = TLineView{};
        const std::size_t boxesBefore = Boxes().size();
        ASSERT_EQ(Run(), 1) << view.lines.join(u'|').toStdString() << " link error " << int(Link().LinkErrorCode);

        QStringList expected{QStringLiteral("Retrieving recorder ID..\tOK"), QStringLiteral("Testing recorder ID..\t\tOK"),
                             QStringLiteral("Testing CLK-Write/Read Compare\tOK")};
        // Only the type-specific lines vary, and they sit between the fixed steps in the order the
        // start runs them.
        expected << c.Extra << QStringLiteral("The CRC number is = \t") + Crc()
                 << QStringLiteral("New settings to recorder..\tOK") << c.Trim
                 << QStringLiteral("PC-clock settings to recorder..\tOK") << QStringLiteral("Clearing RAM in recorder..\tOK")
                 << QStringLiteral("Initiating new meas. seq...\tOK") << QStringLiteral("Saving the MDT,RDT files..\tOK");
        EXPECT_EQ(view.lines, expected);

        const std::vector<TShownBox> boxes = Boxes();
        ASSERT_EQ(boxes.size(), boxesBefore + 1);
        EXPECT_EQ(boxes.back().Caption, QStringLiteral("Start New Measurement Sequence"));
        EXPECT_EQ(boxes.back().Flags, c.BoxType ? InfoFlags : WarningFlags);
        EXPECT_TRUE(boxes.back().Text.startsWith(QStringLiteral("The recorder is now in measurement mode\r")));

        // Prepare set sequence number 6, so a completed start numbers the new one 7.
        EXPECT_EQ(Sequences().NewSequenceNumber, 7);
        EXPECT_TRUE(Mdt().contains(QStringLiteral("\tMeasurement sequence number : 7")));
        // The two reports differ only by their names.
        EXPECT_EQ(ReadText(DataPath() + Id() + QStringLiteral(".RDT")).section(QStringLiteral("\r\n"), 1),
                  Mdt().section(QStringLiteral("\r\n"), 1));
        // The RDD holds exactly the image length, and the MDD copy for sequence 7 matches it byte
        // for byte.
        const QByteArray rdd = ReadBytes(DataPath() + Id() + QStringLiteral(".RDD"));
        ASSERT_EQ(rdd.size(), Core().CurrentLogger.GetRIDLength());
        EXPECT_EQ(ReadBytes(DataPath() + QStringLiteral("7") + Id() + QStringLiteral(".MDD")), rdd);
        // The image CRC is stored little-endian where the type keeps it.
        const std::uint16_t crc = CalcRegisterImageCRC(Core().NewSettingsImage, c.Type);
        const int at = RecorderTypes[c.Type].CRCPosition;
        // The low byte sits at CRCPosition - 1 and the high byte at CRCPosition.
        EXPECT_EQ(std::uint8_t(rdd[at - 1]), crc & 0xFF);
        EXPECT_EQ(std::uint8_t(rdd[at]), crc >> 8);
        // The settings block starts at register 16: the battery fraction, low byte first.
        const auto &written = recorder->Writes(RecorderTypes[c.Type].SettingsWriteCommand);
        ASSERT_EQ(written.size(), 1u);
        // The first two written bytes are registers 16 and 17, the fraction's low and high bytes.
        EXPECT_EQ(written[0][0], Core().BatteryCalcResult.BatteryFractionLow);
        EXPECT_EQ(written[0][1], Core().BatteryCalcResult.BatteryFractionHigh);
        if (c.Type == TesselHeartNr) {
            EXPECT_EQ(written[0].size(), 117u) << "older heart firmware takes the shorter block";
            // For this type, 0x1A is written once, with the single byte of register 56.
            EXPECT_EQ(recorder->Writes(0x1A), (std::vector<std::vector<std::uint8_t>>{{Core().NewSettingsImage[56]}}));
        }
        // Only the first 17 characters are compared, so the rest of the line, built here with an
        // empty date and 0, does not have to match.
        EXPECT_TRUE(Log().contains(u'\t' + SnmsLogLine(Id(), 7, TDateTime(), 0).left(8 + 5 + 4)));
    }
}

// A slow recorder takes its settings for seconds: the hint panel counts the
// write's percent up, once per step, and is emptied after it.
TEST_F(SnmsProcedure, TheSettingsWriteShowsItsProgressInTheStatusBar)
{
    // A slow settings write, with its 117-byte block, gives the status bar several percent steps.
    Prepare(TesselHeartNr, 5);
    ASSERT_EQ(Run(), 1) << view.lines.join(u'|').toStdString();
    QStringList hints;
    // Status texts for panel 0 start with "0:". The prefix is dropped so each hint can be compared
    // alone.
    for (const QString &text : view.status)
        if (text.startsWith(QStringLiteral("0:")))
            hints.append(text.mid(2));
    // At least two percent steps plus the final emptying.
    ASSERT_GE(hints.size(), 3) << hints.join(u'|').toStdString();
    EXPECT_EQ(hints.back(), QString());
    EXPECT_EQ(hints[hints.size() - 2], QStringLiteral("New settings to recorder: 100%"));
    int last = -1;
    for (qsizetype i = 0; i + 1 < hints.size(); ++i) {
        const QString &text = hints[i];
        ASSERT_TRUE(text.startsWith(QStringLiteral("New settings to recorder: ")) && text.endsWith(u'%'))
            << text.toStdString();
        // 26 characters skip "New settings to recorder: ", and chopped(1) drops the '%'. Each
        // percent must be higher than the one before.
        const int percent = text.mid(26).chopped(1).toInt();
        EXPECT_GT(percent, last) << text.toStdString();
        last = percent;
    }
}

TEST_F(SnmsProcedure, FailuresEndWithTheirCodes)
{
    struct Case {
        const char *Name;
        // Fault receives the recorder, the read-back offset and Base, so one callback can shape a
        // command, alter the read-back or move the start time.
        std::function<void(TScriptedRecorder &, std::size_t &, TDateTime)> Fault;
        QString LastLine;
        QString Result; // in the log
        QStringList Captions;
        bool FailureEnding;
    };
    // Log result shared by every step that fails only on communication.
    const QString comm = QStringLiteral("Error   Communication fault");
    const QString commFault = QStringLiteral("Communication Fault!");
    const std::vector<Case> cases{
        {"id silent", [](TScriptedRecorder &r, std::size_t &, TDateTime) { r.Silent(0x0A); }, QStringLiteral("Retrieving recorder ID..\tFault"),
         comm, {}, true},
        {"id of another recorder",
         [](TScriptedRecorder &r, std::size_t &, TDateTime) {
             // The same type and firmware but serial 257 rather than 1234, so the read ID differs
             // and the ID test fails.
             r.Shape(0x0A, TScriptedRecorder::Reads(TKind::AckRead, {EpIdTypeCodes[0][TesselHulmaNr], 17, 1, 1}));
         },
         QStringLiteral("Testing recorder ID..\t\tFault"), QStringLiteral("Error   ID Comparison test failed"),
         {QStringLiteral("Recorder ID Error")}, false},
        {"settings silent", [](TScriptedRecorder &r, std::size_t &, TDateTime) { r.Silent(0x0F); },
         QStringLiteral("New settings to recorder..\tFault"), comm, {}, true},
        {"settings echo wrong at byte 9", [](TScriptedRecorder &r, std::size_t &, TDateTime) { r.WrongEcho(0x0F, 9); },
         QStringLiteral("New settings to recorder..\tFault"), comm, {QStringLiteral("Data echo error")}, false},
        {"clock silent", [](TScriptedRecorder &r, std::size_t &, TDateTime) { r.Silent(0x16); },
         QStringLiteral("PC-clock settings to recorder..\tFault"), comm, {}, true},
        {"clear silent", [](TScriptedRecorder &r, std::size_t &, TDateTime) { r.Silent(0x0D); },
         QStringLiteral("Clearing RAM in recorder..\tFault"), comm, {}, true},
        {"initiation silent", [](TScriptedRecorder &r, std::size_t &, TDateTime) { r.Silent(0x1C); },
         QStringLiteral("Initiating new meas. seq...\tFault"), comm, {QStringLiteral("Initiation Error")}, false},
        {"read-back differs at 40",
         [](TScriptedRecorder &, std::size_t &differsAt, TDateTime) {
             // Turns comparison on and alters register 40, so only the read-back comparison step
             // can fail.
             Link().RidComparisonTest = true;
             differsAt = 40;
         },
         QStringLiteral("  Making a comparison test..\tFault"), QStringLiteral("Error   RID Comparison test failed"),
         {QStringLiteral("Comparison Error")}, false},
        {"start too close",
         [](TScriptedRecorder &, std::size_t &, TDateTime base) {
             TSequenceSettings &s = Sequences().Nms.Settings;
             // A start one minute after Base, which the start refuses after the clock test passed.
             const double start = base.value + 1.0 / 1440;
             s.NmsStartDate = TDateTime(std::floor(start));
             s.NmsStartTime = TDateTime(start - std::floor(start));
         },
         QStringLiteral("Testing CLK-Write/Read Compare\tOK"), QStringLiteral("Error   Invalid start time"),
         {QStringLiteral("Start time error")}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        recorder = std::make_unique<TScriptedRecorder>(*port);
        port->SetFarEnd(recorder->FarEnd());
        // Opens the port when it is not open, so each case runs on an open port.
        ASSERT_TRUE(port->IsOpen() || port->Open(QString::fromLatin1(testing::FakePortPath), 9600));
        Prepare(TesselHulmaNr, 17);
        // Cleared before Fault so one case's offset does not reach the next.
        readBackDiffersAt = 0;
        c.Fault(*recorder, readBackDiffersAt, Base);
        view = TLineView{};
        const std::size_t before = Boxes().size();
        EXPECT_EQ(Run(), 0);
        ASSERT_FALSE(view.lines.empty());
        EXPECT_EQ(view.lines.back(), c.LastLine);
        EXPECT_TRUE(Log().contains(c.Result)) << Log().right(200).toStdString();
        EXPECT_TRUE(Rdt().contains(QStringLiteral("There was an ERROR in the SNMS procedure")))
            << QDir(DataPath()).entryList().join(u' ').toStdString() << " id " << Id().toStdString();
        EXPECT_TRUE(Rdt().contains(QStringLiteral("\tMeasurement sequence number : 7")));
        // A failed start writes its report under the recorder's name only, never under the new
        // sequence number.
        EXPECT_FALSE(QFile::exists(DataPath() + QStringLiteral("7") + Id() + QStringLiteral(".MDT")))
            << "a file of the sequence that did not start";
        QStringList captions;
        for (std::size_t i = before; i < Boxes().size(); ++i)
            captions.append(Boxes()[i].Caption);
        // The link's fault box comes with the failure ending and before "Data echo error".
        QStringList expected = c.Captions;
        // Boxes the table leaves out: a communication-fault box before "Data echo error", and one
        // at the end of each failure ending.
        if (c.Captions == QStringList{QStringLiteral("Data echo error")})
            expected.prepend(commFault);
        if (c.FailureEnding)
            expected.append(commFault);
        if (c.Captions == QStringList{QStringLiteral("Start time error")})
            expected = captions.mid(0, 1); // its text belongs to the start-time coding
        EXPECT_EQ(captions, expected);
        // A failed step's box is kept in the event log in its own words; the
        // start time the user must set again is only told.
        const QString eventLog = ReadText(EventLog::LogPath());
        for (std::size_t i = before; i < Boxes().size(); ++i) {
            const TShownBox box = Boxes()[i];
            const QString line = box.Caption + QStringLiteral(": ") + LogLineText(box.Text) +
                                 QStringLiteral("\r\n");
            // Only boxes of the case's own captions are checked. The start-time box must be absent
            // from the event log and the others present.
            if (c.Captions.contains(box.Caption)) {
                EXPECT_EQ(eventLog.contains(line), box.Caption != QStringLiteral("Start time error"))
                    << box.Text.toStdString();
            }
        }
        // Panel 2 shows "PowOn" only on the failure endings.
        EXPECT_EQ(view.status.contains(QStringLiteral("2:PowOn")), c.FailureEnding);
        if (c.Captions == QStringList{QStringLiteral("Comparison Error")}) {
            // The comparison box names the register altered by readBackDiffersAt = 40.
            EXPECT_TRUE(Boxes().back().Text.contains(QStringLiteral("Register nr: 40  \r")));
        }
    }
}

// The communication settings' comparison box decides whether the start
// reads the image back at all: switched off, a recorder that holds other
// settings is not caught.
TEST_F(SnmsProcedure, TheComparisonFollowsTheCommunicationSetting)
{
    for (const bool compare : {true, false}) {
        SCOPED_TRACE(compare);
        recorder = std::make_unique<TScriptedRecorder>(*port);
        port->SetFarEnd(recorder->FarEnd());
        ASSERT_TRUE(port->IsOpen() || port->Open(QString::fromLatin1(testing::FakePortPath), 9600));
        Prepare(TesselHulmaNr, 17);
        Link().RidComparisonTest = compare;
        readBackDiffersAt = 40;
        view = TLineView{};
        // With comparison on, the altered read-back fails the start. With it off, the same
        // recorder starts and no settings test is listed.
        EXPECT_EQ(Run(), compare ? 0 : 1);
        EXPECT_EQ(view.lines.contains(QStringLiteral("Testing recorder settings:")), compare);
    }
}

TEST_F(SnmsProcedure, StopDuringTheSynchronisedWaitGivesCode14)
{
    Prepare(TesselZervaNr, 12);
    // Stops the delay once the countdown shows a value ending in 5, while the wait is still
    // running.
    view.onLine = [](const QString &text) {
        if (text.startsWith(QStringLiteral("Synchronizing delay [sec]:\t")) && text.endsWith(u'5'))
            ComForm().Delay().Stop();
    };
    EXPECT_EQ(Run(), 0);
    ASSERT_FALSE(view.lines.empty());
    EXPECT_TRUE(view.lines.back().startsWith(QStringLiteral("Synchronizing delay [sec]:\t")));
    EXPECT_TRUE(Rdt().contains(QStringLiteral("\t   Start delay interrupted")));
    // 0x0F never arriving shows that the start ended before writing settings.
    EXPECT_EQ(recorder->Count(0x0F), 0) << "no settings after the stop";
}

// The time of day read while the link's pauses run elsewhere (the wall
// clock beside a virtual link clock, or a wall clock held still): the wait
// still ends once the link's clock has let the delay pass.
TEST_F(SnmsProcedure, TheSynchronisedWaitCountsThePausesOfTheLinkClock)
{
    // Half a minute of the delay is left to the wait.
    Prepare(TesselZervaNr, 12, 1234, 10.5);
    // A clock that never moves, so only the link clock's pauses can end the wait.
    const TDateTime still = Base;
    int readings = 0;
    const TClockNow stillClock = [&] {
        // A wait that never ends is cut short here and shows as a failed start.
        if (++readings > 2000)
            ComForm().Delay().Stop();
        return still;
    };
    const std::int64_t before = clock->NowMs();
    EXPECT_EQ(RunSnmsProcedure(view, stillClock), 1) << view.lines.join(u'|').toStdString();
    EXPECT_TRUE(view.lines.contains(QStringLiteral("Synchronizing delay [sec]:\t0")));
    // About the half minute was waited, not more.
    EXPECT_GE(clock->NowMs() - before, 29'000);
    EXPECT_LT(clock->NowMs() - before, 60'000);
}

TEST_F(SnmsProcedure, UnmodelledTypeIsRefusedBeforeAnyCommand)
{
    // The placeholder type is refused before any byte is sent, with one box and no recorded
    // commands.
    test::UseRecorder(ltHalvane, 1);
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(recorder->Commands().empty());
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].Caption, QStringLiteral("Start New Measurement Sequence"));
}

// The transceiver steps as the program installs them, played by the test:
// what the start does with their answers.
TEST_F(SnmsProcedure, SatelliteRecorderWritesItsTransceiverProgramOrLoaderThroughTheInstalledSteps)
{
    // The six header bytes that a written program returns. In run mode 0, a successful start
    // copies them into NewSettingsImage registers 281 to 286.
    const std::vector<std::uint8_t> header{0xE8, 0x03, 0xC8, 0x00, 0x64, 0x00};
    const QString fileError = QStringLiteral("Cannot open /x/Artic/p1.c.x.PMEM (setting ArticFolder)");
    struct Case {
        const char *What;
        std::uint8_t RunMode;
        bool Installed;
        bool Ok;
        QString Error;
        std::uint8_t Result;
        QString Box; // the first box, empty for the final one
        bool SettingsWritten;
        int Initiations; // 0x1C
        int Loads;       // the loader step
    };
    const QString notStarted = QStringLiteral("\rThe recorder was not started");
    // Run mode 0 writes the program before the settings. Run mode 2 sends the loader in place of
    // the initiation command 0x1C.
    const Case cases[] = {
        {"program written", 0, true, true, {}, 1, {}, true, 1, 0},
        {"chip file missing", 0, true, false, fileError, 0, fileError + notStarted, false, 0, 0},
        {"link failed", 0, true, false, {}, 0, {}, false, 0, 0},
        {"nothing installed", 0, false, false, {}, 0,
         QStringLiteral("No transceiver upload is installed in this program") + notStarted, false, 0, 0},
        {"loader sent", 2, true, true, {}, 1, {}, true, 0, 1},
        {"loader file missing", 2, true, false, QStringLiteral("ArticLoader.bin (setting ArticImageFile)"), 0,
         QStringLiteral("ArticLoader.bin (setting ArticImageFile)"), true, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        recorder = std::make_unique<TScriptedRecorder>(*port);
        port->SetFarEnd(recorder->FarEnd());
        Prepare(PTQuorvanNr, 5);
        view = TLineView{};
        const std::size_t boxesBefore = Boxes().size();
        // 0x21 takes no data bytes, and one 0x55 follows 500 ms after it is accepted.
        TScriptedRecorder::TShape whole = TScriptedRecorder::WriteAck(0, 1);
        whole.After = {{0x55, 500}};
        recorder->Shape(0x21, whole);
        Sequences().QuorvanSettings.RunMode = c.RunMode;
        // An 82-byte orbital file of 0x01 bytes, named in the sequence settings for the start to
        // read.
        QFile orbit(HomePath() + QStringLiteral("/orbit.bin"));
        ASSERT_TRUE(orbit.open(QIODevice::WriteOnly));
        orbit.write(QByteArray(82, '\x01'));
        orbit.close();
        Sequences().ArgosOrbitalFile = orbit.fileName();
        int loads = 0;
        std::size_t commandsAtLoad = 0;
        TTransceiverUpload upload;
        if (c.Installed) {
            // Plays the program step: success with the header, or failure with the case's error
            // text and no header.
            upload.WriteProgram = [&] {
                TTransceiverProgramResult result;
                result.Ok = c.Ok;
                result.Header = c.Ok ? header : std::vector<std::uint8_t>{};
                result.ErrorText = c.Error;
                return result;
            };
            // Counts loader calls and notes how many commands the recorder had seen, so the order
            // can be checked.
            upload.SendLoader = [&](QString &error) {
                ++loads;
                commandsAtLoad = recorder->Commands().size();
                error = c.Error;
                return c.Ok;
            };
        }
        // Installs the test's steps and keeps the previous ones, which are put back right after
        // Run.
        const TTransceiverUpload previous = SetTransceiverUpload(upload);

        EXPECT_EQ(Run(), c.Result) << view.lines.join(u'|').toStdString();
        SetTransceiverUpload(previous);

        const QString programLine = QStringLiteral("Write artic program to recorder..\t\t");
        if (c.RunMode == 0)
            EXPECT_TRUE(view.lines.contains(programLine + (c.Ok ? QStringLiteral("OK") : QStringLiteral("Fault"))));
        else
            EXPECT_FALSE(view.shown.contains(QStringLiteral("Write artic program to recorder")));
        const int settingsWrites = recorder->Count(RecorderTypes[PTQuorvanNr].SettingsWriteCommand);
        EXPECT_EQ(settingsWrites, c.SettingsWritten ? 1 : 0);
        EXPECT_EQ(recorder->Count(0x1C), c.Initiations);
        EXPECT_EQ(loads, c.Loads);
        if (c.Loads > 0) {
            // In place of the initiation, after the memory was cleared.
            ASSERT_GT(commandsAtLoad, 0u);
            // The command just before the loader is 0x0D, so the loader followed the memory
            // clearing.
            EXPECT_EQ(recorder->Commands()[commandsAtLoad - 1], 0x0D);
        }
        if (c.RunMode == 0 && c.Ok) {
            for (std::size_t i = 0; i < header.size(); ++i)
                EXPECT_EQ(Core().NewSettingsImage[static_cast<RegisterImage::Register>(281 + i)], header[i]) << i;
        }
        // The boxes of this start: a file named first, the final or the initiation box last.
        const QStringList captions = Captions().mid(static_cast<qsizetype>(boxesBefore));
        const QString start = QStringLiteral("Start New Measurement Sequence");
        QStringList expected;
        // The start's box when the case names one or the start succeeded. A failed loader in run
        // mode 2 adds an initiation box.
        if (!c.Box.isEmpty() || c.Result == 1)
            expected << start;
        if (c.RunMode == 2 && c.Result == 0)
            expected << QStringLiteral("Initiation Error");
        EXPECT_EQ(captions, expected);
        if (!c.Box.isEmpty() && !captions.isEmpty()) {
            EXPECT_EQ(Boxes()[boxesBefore].Text, c.Box);
        }
    }
}

TEST_F(SnmsProcedure, MeasuredDurationKeepsOrFallsBackToTheTypeDefault)
{
    struct Case {
        TLoggerType Type;
        bool Old;
        std::uint8_t Firmware;
        // Ms is the measured duration in milliseconds. Measured is what is stored, and Seconds is
        // the stored duration in seconds.
        long double Ms;
        std::int32_t Measured;
        std::uint8_t Seconds;
    };
    const auto def = RecorderTypes[TesselHulmaNr].MeasurementDelay;
    // 700 ms stores 1000 and 1 second, and 2600 ms stores 3 seconds. 0 and 50,000 ms store 0 with
    // the type's default. The other type gives 5, 1 or 3 seconds depending on the old flag and
    // firmware.
    for (const Case &c : {Case{TesselHulmaNr, false, 12, 700, 1000, 1}, Case{TesselHulmaNr, false, 12, 2600, 2600, 3},
                          Case{TesselHulmaNr, false, 12, 49'999, 49'999, 50}, Case{TesselHulmaNr, false, 12, 0, 0, def},
                          Case{TesselHulmaNr, false, 12, 50'000, 0, def}, Case{VostrelOrviNr, true, 5, 0, 0, 5},
                          Case{VostrelOrviNr, false, 13, 60'000, 0, 1}, Case{VostrelOrviNr, false, 12, 0, 0, 3}}) {
        test::UseRecorder(c.Type, c.Firmware);
        Link().OldRecorderFlag = c.Old;
        UpdateSnmsDuration(c.Ms);
        EXPECT_EQ(Sequences().Nms.Settings.SnmsMeasuredDuration, c.Measured) << double(c.Ms);
        EXPECT_EQ(Sequences().Nms.Settings.SnmsDuration, c.Seconds) << double(c.Ms);
    }
}

TEST_F(SnmsProcedure, WorkerClosesAfterAStartAndEnablesCloseAfterAFailure)
{
    Prepare(TesselHulmaNr, 17);
    // After a start, the worker closes with OK, and the Close button is only ever disabled.
    EXPECT_EQ(SnmsThreadProc(view, Clock()), 1);
    EXPECT_TRUE(view.closedOk);
    EXPECT_EQ(view.closeStates, std::vector<bool>{false});

    view = TLineView{};
    recorder->Silent(0x1C);
    // After a failure, the Close button is disabled and then enabled again, and the worker does
    // not close with OK.
    EXPECT_EQ(SnmsThreadProc(view, Clock()), 0);
    EXPECT_FALSE(view.closedOk);
    EXPECT_EQ(view.closeStates, (std::vector<bool>{false, true}));

    // An image too short for the type: the start ends in the worker's log,
    // and the reason is told, not only a Close button offered.
    view = TLineView{};
    // An image of 10 bytes, shorter than any the start can use, ends the start inside the worker.
    Core().ReadBackImage.resize(10);
    const std::size_t before = Boxes().size();
    EXPECT_EQ(SnmsThreadProc(view, Clock()), 0);
    EXPECT_EQ(view.closeStates, (std::vector<bool>{false, true}));
    ASSERT_EQ(Boxes().size(), before + 1);
    EXPECT_EQ(Boxes().back().Caption, QStringLiteral("Start New Measurement Sequence"));
    EXPECT_FALSE(Boxes().back().Text.isEmpty());
    // The event log frames the box text between the worker's exception markers.
    EXPECT_TRUE(ReadText(EventLog::LogPath())
                    .contains(QStringLiteral("EXCEPTION NMS thread\r\n") + Boxes().back().Text +
                              QStringLiteral("\r\nEND EXCEPTION")));
}

// A start whose battery report cannot be written, or not even made, still
// starts the recorder and writes its own reports; the user is told, in a box
// naming the report and the reason, and the log keeps it.
TEST_F(SnmsProcedure, ABatteryReportThatCannotBeWrittenIsToldAndLoggedAndTheStartGoesOn)
{
    struct Case {
        const char *Name;
        // A write fault on the .NMS report, either at its first write or at its rename.
        std::optional<TWriteFault> Fault;
        // Leaves the image the estimate reads too short.
        bool ShortBackupImage;
        QString Caption;
        QStringList Words;
    };
    const QString report = QDir::toNativeSeparators(HomePath() + QStringLiteral("/nms/"));
    const std::vector<Case> cases{
        {"a full disk", TWriteFault{QStringLiteral(".NMS"), 1, 0, ENOSPC}, false, QStringLiteral("File handle error"),
         {SystemErrorText(ENOSPC), QStringLiteral("\rTerminating Calculation")}},
        {"a name held busy", TWriteFault{QStringLiteral(".NMS"), 1, 0, EBUSY, TFaultStep::Rename}, false,
         QStringLiteral("File handle error"), {SystemErrorText(EBUSY), QStringLiteral("\rTerminating Calculation")}},
        {"an image too short for the estimate", std::nullopt, true, QStringLiteral("Start New Measurement Sequence"),
         {QStringLiteral("\rThe battery report of this start was not written.")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        recorder = std::make_unique<TScriptedRecorder>(*port);
        port->SetFarEnd(recorder->FarEnd());
        Prepare(TesselHulmaNr, 17);
        Sequences().NmsDirectory = HomePath() + QStringLiteral("/nms");
        // Source 2 with RbdImage emptied is the short-image case. The other cases use source 0.
        Core().CalibrationSource = c.ShortBackupImage ? 2 : 0;
        Core().RbdImage.clear();
        view = TLineView{};
        const std::size_t before = Boxes().size();
        {
            // The fault lasts only for Run, so the checks below read files with normal writing
            // restored.
            std::optional<ScopedWriteFault> failing;
            if (c.Fault)
                failing.emplace(*c.Fault);
            ASSERT_EQ(Run(), 1) << view.lines.join(u'|').toStdString();
        }
        EXPECT_EQ(view.lines.back(), QStringLiteral("Saving the MDT,RDT files..\tOK"));
        EXPECT_TRUE(Mdt().contains(QStringLiteral("\tMeasurement sequence number : 7")));
        // The report's box, then the one that says the recorder measures.
        const std::vector<TShownBox> boxes = Boxes();
        // The report box comes first, then the final box, because the start goes on after the
        // report fails.
        ASSERT_EQ(boxes.size(), before + 2);
        const TShownBox &box = boxes[before];
        EXPECT_EQ(box.Caption, c.Caption);
        EXPECT_EQ(box.Flags & MB_ICONMASK, MB_ICONERROR);
        if (c.Fault) {
            EXPECT_TRUE(box.Text.contains(report + Id() + QStringLiteral(".NMS"))) << box.Text.toStdString();
            // A failed write leaves no .NMS file under its final name.
            EXPECT_FALSE(QFileInfo::exists(HomePath() + QStringLiteral("/nms/") + Id() + QStringLiteral(".NMS")));
        }
        for (const QString &words : c.Words)
            EXPECT_TRUE(box.Text.contains(words)) << box.Text.toStdString();
        EXPECT_TRUE(ReadText(EventLog::LogPath())
                        .contains(box.Caption + QStringLiteral(": ") + LogLineText(box.Text)))
            << box.Text.toStdString();
        EXPECT_TRUE(boxes.back().Text.startsWith(QStringLiteral("The recorder is now in measurement mode\r")));
    }
}

// The estimate's remaining-battery fraction goes to registers 16 (low byte)
// and 17; a type the estimate does not model keeps the recorder's bytes.
TEST_F(SnmsProcedure, BatteryFractionGoesLowByteFirstUnlessTheTypeIsNotModelled)
{
    // Sets a known fraction of 0x1234 in place of the estimate, so the written bytes can be
    // checked.
    class Fraction : public TSequenceServices {
    public:
        void CalcBatteryAndMemoryUsage(std::uint8_t) override
        {
            Core().BatteryCalcResult.BatteryFractionLow = 0x34;
            Core().BatteryCalcResult.BatteryFractionHigh = 0x12;
        }
    };
    struct Case {
        TLoggerType Type;
        std::uint8_t Firmware;
        std::uint8_t R16;
        std::uint8_t R17;
    };
    // The first type takes 0x34 and 0x12. The second keeps the 0xAB and 0xCD put into its image
    // below.
    for (const Case &c : {Case{TesselHulmaNr, 17, 0x34, 0x12}, Case{TarnelRxNr, 5, 0xAB, 0xCD}}) {
        SCOPED_TRACE(TypeNumber(c.Type));
        recorder = std::make_unique<TScriptedRecorder>(*port);
        port->SetFarEnd(recorder->FarEnd());
        Prepare(c.Type, c.Firmware);
        Core().RidImage[16] = 0xAB;
        Core().RidImage[17] = 0xCD;
        Core().ReadBackImage = Core().RidImage;
        // Installed after Prepare, so this start uses the fixed fraction.
        SetSequenceServices(std::make_unique<Fraction>());
        view = TLineView{};
        ASSERT_EQ(Run(), 1) << view.lines.join(u'|').toStdString();
        const auto &written = recorder->Writes(RecorderTypes[c.Type].SettingsWriteCommand);
        ASSERT_EQ(written.size(), 1u);
        EXPECT_EQ(written[0][0], c.R16);
        EXPECT_EQ(written[0][1], c.R17);
    }
}

class SnmsRadioGroup : public SnmsProcedure {
protected:
    void SetUp() override
    {
        SnmsProcedure::SetUp();
        // Each test gets an empty group in the home folder. TearDown clears it, so no group
        // reaches the next test.
        TLoggerGroup::SetCurrent(std::make_unique<TLoggerGroup>(HomePath() + QStringLiteral("/G.GRP"), TGroupListeners{}));
    }
    void TearDown() override
    {
        TLoggerGroup::SetCurrent(nullptr);
        SnmsProcedure::TearDown();
    }
    // Eight members; the recorder is number 7 (from 0).
    void Members(std::int32_t serial)
    {
        TLoggerGroup &group = *TLoggerGroup::Current();
        for (int i = 0; i < 7; ++i)
            group.AddMember(QStringLiteral("m"), QString(), 0, 7, static_cast<std::uint16_t>(2000 + i), 24);
        group.AddMember(QStringLiteral("me"), QString(), 0, 7, static_cast<std::uint16_t>(serial), 24);
    }
    void Radio(bool shift, std::uint16_t cycle)
    {
        Sequences().Nms.Options.RfMinuteShift = shift;
        Sequences().Nms.Options.RfIntervalMinutes = cycle;
    }
};

TEST_F(SnmsRadioGroup, MemberSevenWithShiftAndCycleFiveGetsSlotThirty)
{
    Prepare(TesselHulmaRFNr, 12, 1234);
    Members(1234);
    Radio(true, 5);
    ASSERT_EQ(Run(), 1) << view.lines.join(u'|').toStdString();
    // Register 60 receives 30. The group fixes its schedule, and member 7 gets a shift of 2
    // minutes and 30 seconds with cycle 5.
    EXPECT_EQ(Core().NewSettingsImage[60], 30);
    const TLoggerGroup &group = *TLoggerGroup::Current();
    EXPECT_EQ(group.ScheduleFixed, 1);
    EXPECT_EQ(group.RfInterval, 5);
    const TGroupMember &member = group.GetMember(7);
    EXPECT_EQ(member.MinuteShift, 2);
    EXPECT_EQ(member.SecondShift, 30);
    EXPECT_EQ(member.RfInterval, 5);
    EXPECT_EQ(Sequences().GroupMemberStartOffset, 2);
}

TEST_F(SnmsRadioGroup, AFailedStartLeavesTheGroupUnfixedAndAMismatchIsRefused)
{
    Prepare(TesselHulmaRFNr, 12, 1234);
    Members(1234);
    Radio(true, 5);
    // Only the first initiation stays silent, so the retry that follows can succeed.
    recorder->Silent(0x1C, 1);
    EXPECT_EQ(Run(), 0);
    // After the failure, the schedule is unfixed and the member's cycle is still 0.
    EXPECT_EQ(TLoggerGroup::Current()->ScheduleFixed, 0) << "a retry must not meet its own schedule";
    EXPECT_EQ(TLoggerGroup::Current()->GetMember(7).RfInterval, 0);

    view = TLineView{};
    ASSERT_EQ(Run(), 1);
    EXPECT_EQ(TLoggerGroup::Current()->ScheduleFixed, 1);

    view = TLineView{};
    // A cycle of 6 against a group fixed at 5 is refused, and the start fails before any settings
    // are written.
    Radio(true, 6);
    EXPECT_EQ(Run(), 0);
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back().Caption, QStringLiteral("Group mismatch"));
    EXPECT_TRUE(Rdt().contains(QStringLiteral("transfering new settings to the recorder")));
    // The sequence that did start keeps its own report.
    EXPECT_TRUE(Mdt().contains(QStringLiteral("\tMeasurement sequence number : 7")));
    EXPECT_FALSE(Mdt().contains(QStringLiteral("ERROR")));
}

} // namespace
} // namespace pelagon
