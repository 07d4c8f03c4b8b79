// Starting the software recorder over a pseudo-terminal, as
// `recorder-sim --type N` serves it: the program's termios port on one side,
// the recorder's own reading of the start commands on the other.
#include "core/groups/logger_group.h"
#include "core/images/register_image_crc.h"
#include "core/model/model_table.h"
#include "core/state/link_state.h"
#include "link/device/link_object.h"
#include "recorder-sim/recorder_sim.h"
#include "sequences/files/sequence_files.h"
#include "sequences/start/snms_procedure.h"
#include "start_fixture.h"
#include "support/served_recorder.h"

namespace pelagon {
namespace {

using sim::TRecorderSim;
using sim::TSimFault;

// Swaps the fake link for a real port served by a simulated recorder and gives the communication
// form a virtual clock that Run also reads.
class SnmsOverPty : public StartTest {
protected:
    void SetUp() override
    {
        StartTest::SetUp();
        RemoveFakeLink();
        clock_ = std::make_shared<TVirtualClock>();
        // Run reads the same clock_ instance, so any time the form's delays advance also moves the
        // "now" the procedure sees.
        InstallComForm(std::make_unique<TForm2>(TForm2::TParts{{}, {}, {}, clock_}));
    }
    void TearDown() override
    {
        // The port is closed before the form is removed; the loop tests also close it per case,
        // and this catches a case that stopped early on a failed ASSERT.
        CloseRecorderPort();
        InstallComForm(nullptr);
        StartTest::TearDown();
    }

    // The program as a connection to recorder leaves it, a start ten
    // minutes ahead.
    void Connect(TRecorderSim &recorder, TLoggerType type, const QString &port)
    {
        TCurrentLogger &logger = test::UseRecorder(type, recorder.FirmwareVersion());
        logger.SetSerial(recorder.Serial());
        logger.UpdateRecorderID();
        // The sequence number starts at 6; the RDT check in the first test expects 7, one more
        // after a start.
        logger.SetSeqNumber(6);
        Core().RecorderOnLine = true;
        // The read-back image is set equal to the recorder's own image and the comparison test is
        // switched on; the first test then expects the "Making a comparison test..OK" line.
        Core().RidImage = recorder.Rid();
        Core().ReadBackImage = Core().RidImage;
        Link().RidComparisonTest = true;
        TSequenceSettings &settings = Sequences().Nms.Settings;
        // Ten minutes in day units is 10/1440; with Base at 10:00 the start is 10:10, split below
        // into the whole-day date and the fractional time of day.
        const double start = Base.value + 10.0 / 1440.0;
        settings.NmsStartDate = TDateTime(std::floor(start));
        settings.NmsStartTime = TDateTime(start - std::floor(start));
        LinkState &link = Link();
        link.ComPortNumber = port;
        // The baud rate comes from the type table entry for this recorder type.
        link.LinkBaudRate = static_cast<std::int32_t>(RecorderTypes[type].BaudRate);
        link.PowOn = 0;
        ASSERT_TRUE(OpenRecorderPort(type));
    }
    std::uint8_t Run()
    {
        // Now is Base plus the clock's milliseconds divided by 86,400,000 ms per day; e.g. 90,000
        // ms adds 0.0010417 days, which is 1 min 30 s.
        return RunSnmsProcedure(view, [this] {
            return TDateTime(Base.value + static_cast<double>(clock_->NowMs()) / 86'400'000.0);
        });
    }

    const TDateTime Base = EncodeDateTime(2026, 12, 13, 10, 0, 0, 0);
    std::shared_ptr<TVirtualClock> clock_;
};

TEST_F(SnmsOverPty, TheRecorderHoldsTheNewSettingsAfterAStart)
{
    struct Case {
        TLoggerType Type;
        std::uint16_t Serial;
        std::uint8_t Firmware;
    };
    // Each case builds a fresh simulator and served port and closes the port at the end of the
    // body, so the next Connect can open it again.
    for (const Case &c : {Case{TesselHulmaNr, 2100, 17}, Case{TesselZervaNr, 700, 14}, Case{TesselSarvoFNr, 812, 14},
                          Case{TesselHeartNr, 1234, 15}, Case{TesselSarvoNr, 1500, 9}, Case{VostrelTDNr, 310, 5}}) {
        SCOPED_TRACE(TypeNumber(c.Type));
        TRecorderSim recorder(c.Type, c.Serial, c.Firmware);
        testing::ServedRecorder served(recorder);
        Connect(recorder, c.Type, served.Path());
        // Only the line view is reset per case; Boxes() keeps growing, so the check reads its last
        // entry.
        view = TLineView{};
        ASSERT_EQ(Run(), 1) << view.lines.join(u'|').toStdString();
        ASSERT_FALSE(view.lines.empty());
        EXPECT_EQ(view.lines.back(), QStringLiteral("Saving the MDT,RDT files..\tOK"));
        EXPECT_TRUE(view.lines.contains(QStringLiteral("  Making a comparison test..\tOK")));
        ASSERT_FALSE(Boxes().empty());
        EXPECT_EQ(Boxes().back().Caption, QStringLiteral("Start New Measurement Sequence"));

        const RegisterImage held = recorder.Rid();
        const RegisterImage &sent = Core().NewSettingsImage;
        // What the recorder holds after the start must equal what was sent, both in registers
        // 16–23 and in the two CRC bytes at this type's CRC position.
        for (const RegisterImage::Register r : {16, 17, 18, 19, 20, 21, 22, 23})
            EXPECT_EQ(held[r], sent[r]) << "register " << r;
        const int crcAt = RecorderTypes[c.Type].CRCPosition;
        EXPECT_EQ(held[crcAt], sent[crcAt]);
        EXPECT_EQ(held[crcAt + 1], sent[crcAt + 1]);
        const std::vector<std::uint8_t> commands = recorder.Commands();
        // 0x1C is the command byte that the echo-fault test expects never to appear.
        EXPECT_NE(std::find(commands.begin(), commands.end(), 0x1C), commands.end());
        if (c.Type == TesselSarvoFNr) {
            EXPECT_EQ(recorder.ErasedPages().size(), 254u);
            EXPECT_EQ(recorder.ErasedSectors().size(), 31u);
        }
        if (c.Type == VostrelTDNr) {
            // Blocks 0 to the count of the image read at the connection.
            const RegisterImage &rid = Core().RidImage;
            // With register 51 zero and register 50 below 255, ErasedBlocks(1) must hold rid[50] +
            // 2 entries, e.g. 12 for rid[50] = 10; otherwise chip 1 must be erased as a whole.
            if (rid[51] == 0 && rid[50] < 255)
                EXPECT_EQ(recorder.ErasedBlocks(1).size(), std::size_t(rid[50] + 2));
            else
                EXPECT_EQ(recorder.ErasedChips(), std::vector<int>{1});
        }
        const QString rdt = ReadText(RecorderFileBase() + QStringLiteral(".RDT"));
        EXPECT_TRUE(rdt.contains(QStringLiteral("\tMeasurement sequence number : 7")));
        // The MDD file written for the sequence is exactly one register image long.
        EXPECT_EQ(ReadBytes(SequenceFileBase() + QStringLiteral(".MDD")).size(), Core().CurrentLogger.GetRIDLength());
        CloseRecorderPort();
    }
}

TEST_F(SnmsOverPty, AWrongEchoOfTheSettingsEndsWithTheEchoBoxAndClose)
{
    TRecorderSim recorder(TesselHulmaNr, 2100, 17);
    // The fault makes the simulator echo the settings-write command's data wrongly; the procedure
    // must then stop before 0x1C is ever sent.
    recorder.InjectFault(TSimFault::WrongDataEcho, RecorderTypes[TesselHulmaNr].SettingsWriteCommand, 9);
    testing::ServedRecorder served(recorder);
    Connect(recorder, TesselHulmaNr, served.Path());
    EXPECT_EQ(SnmsThreadProc(view, [this] {
                  return TDateTime(Base.value + static_cast<double>(clock_->NowMs()) / 86'400'000.0);
              }),
              0);
    ASSERT_FALSE(view.lines.empty());
    EXPECT_EQ(view.lines.back(), QStringLiteral("New settings to recorder..\tFault"));
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back().Caption, QStringLiteral("Data echo error"));
    // The close state is first false and then true, so the procedure ends with a close.
    EXPECT_EQ(view.closeStates, (std::vector<bool>{false, true}));
    const std::vector<std::uint8_t> commands = recorder.Commands();
    EXPECT_EQ(std::find(commands.begin(), commands.end(), 0x1C), commands.end()) << "never initiated";
    EXPECT_TRUE(ReadText(RecorderFileBase() + QStringLiteral(".RDT"))
                    .contains(QStringLiteral("\t   transfering new settings to the recorder")));
}

TEST_F(SnmsOverPty, TwoRadioRecordersOfOneGroupTakeTheirOwnSlots)
{
    // The group file lives under the home path and lists serials 3001 and 3002; each case below
    // starts one of them as a radio recorder.
    TLoggerGroup::SetCurrent(std::make_unique<TLoggerGroup>(HomePath() + QStringLiteral("/G.GRP"), TGroupListeners{}));
    TLoggerGroup &group = *TLoggerGroup::Current();
    group.AddMember(QStringLiteral("first"), QString(), 0, 7, 3001, 24);
    group.AddMember(QStringLiteral("second"), QString(), 0, 7, 3002, 24);
    Sequences().Nms.Options.RfMinuteShift = false;
    Sequences().Nms.Options.RfIntervalMinutes = 2;
    struct Case {
        std::uint16_t Serial;
        std::uint8_t Slot;
    };
    for (const Case &c : {Case{3001, 0}, Case{3002, 30}}) {
        SCOPED_TRACE(c.Serial);
        TRecorderSim recorder(TesselHulmaRFNr, c.Serial);
        testing::ServedRecorder served(recorder);
        Connect(recorder, TesselHulmaRFNr, served.Path());
        view = TLineView{};
        ASSERT_EQ(Run(), 1) << view.lines.join(u'|').toStdString();
        // Register 60 of what the recorder holds is the member's slot: 0 for the first member and
        // 30 for the second, matching member 1's SecondShift.
        EXPECT_EQ(recorder.Rid()[60], c.Slot);
        CloseRecorderPort();
    }
    EXPECT_EQ(group.ScheduleFixed, 1);
    EXPECT_EQ(group.RfInterval, 2);
    EXPECT_EQ(group.GetMember(1).SecondShift, 30);
    // The current group is cleared so that no later test finds it.
    TLoggerGroup::SetCurrent(nullptr);
}

} // namespace
} // namespace pelagon
