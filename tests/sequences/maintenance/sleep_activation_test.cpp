/*
 * Exercises ActivateSleepMode against the simulated recorder and checks what it leaves behind: the
 * recorder's registers, the commands sent, the log lines, the message boxes and the link status
 * panel. The cases vary the clock-test flag, the value expected in register 45 and the battery
 * fraction expected in registers 16 and 17, plus failures at the type, ID retrieval and ID
 * comparison steps.
 */
#include "core/images/register_image_crc.h"
#include "maintenance/maintenance_fixture.h"
#include "sequences/maintenance/sleep_activation.h"
#include "support/box_recorder.h"

namespace pelagon {
namespace {

using test::BoxRecorder;

class SleepActivation : public MaintenanceTest {};

TEST_F(SleepActivation, UnretrievedRecorderKeepsItsSequenceNumber)
{
    sim::TRecorderSim &sim = Connect(TesselIrvaNr, 1234, 10);
    RegisterImage rid = sim.Rid();
    // The sequence number word in 43 and 44 is stored low byte first, so these two bytes hold
    // 0x1234; the test expects them unchanged.
    rid[43] = 0x34;
    rid[44] = 0x12;
    // Nonzero values in 39 and 57 make their clearing by the operation visible.
    rid[39] = 7;
    rid[57] = 7;
    sim.SetRid(rid);
    Core().RidImage = rid;
    BoxRecorder boxes;
    // With 0xFFFF passed as the fraction and both flags false, the battery registers 16 and 18 are
    // expected to keep the recorder's values.
    ASSERT_TRUE(ActivateSleepMode(false, false, 3, 0xFFFF, false, log));
    const RegisterImage after = sim.Rid();
    EXPECT_EQ(after[45], 3);
    EXPECT_EQ(after[43], 0x34);
    EXPECT_EQ(after[44], 0x12);
    EXPECT_EQ(after[39], 0);
    EXPECT_EQ(after[57], 0);
    EXPECT_EQ(after[16], rid[16]);
    EXPECT_EQ(after[18], rid[18]);
    EXPECT_EQ(Core().NewSettingsImage[45], 3);
    // The expected CRC line is computed from the program's new settings image for this type, so it
    // follows whatever the operation wrote there.
    const QString crc = QString::number(CalcRegisterImageCRC(Core().NewSettingsImage, TesselIrvaNr));
    EXPECT_EQ(log.Lines, (QStringList{"Retrieving recorder ID..\tOK", "Testing ID..\t\tOK",
                                      "The CRC number is = \t" + crc, "Update settings in recorder..\tOK"}));
    // No clock test: no command 0x09 whatever the type.
    EXPECT_FALSE(Sent(0x09));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].Caption, "Sleep mode activation");
    EXPECT_TRUE(boxes.Texts()[0].contains("Please remove the recorder from the communication box"));
    // After success the panel reads PowOff, whereas a link fault on a box type leaves it at PowOn.
    EXPECT_EQ(log.Panel, "PowOff");
    EXPECT_TRUE(log.Closed);
}

TEST_F(SleepActivation, ANewBatteryFractionIsStampedWithThePcTime)
{
    sim::TRecorderSim &sim = Connect(TesselIrvaNr, 1234, 10);
    BoxRecorder boxes;
    // Captured before the call so the month and year expected in registers 19 and 20 come from the
    // PC clock the operation reads.
    const TDateTime before = Now();
    ASSERT_TRUE(ActivateSleepMode(false, true, 1, 0x1234, true, log));
    const RegisterImage after = sim.Rid();
    // 0x1234 lands as 0x34 in 16 and 0x12 in 17, low byte first; the sequence number registers are
    // expected cleared in this case.
    EXPECT_EQ(after[16], 0x34);
    EXPECT_EQ(after[17], 0x12);
    EXPECT_EQ(after[43], 0);
    EXPECT_EQ(after[44], 0);
    EXPECT_EQ(after[45], 1);
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    DecodeDateTime(before, year, month, day, hour, minute, second, msec);
    EXPECT_EQ(after[19], month);
    EXPECT_EQ(after[20], year % 100);
}

TEST_F(SleepActivation, TheClockTestAddsCommand9ForItsTypes)
{
    const struct {
        TLoggerType Type;
        std::uint8_t Firmware;
        bool IndToRam;
    } cases[] = {{TesselIrvaNr, 10, true}, {TesselHulmaRFNr, 7, false}};
    for (const auto &c : cases) {
        Connect(c.Type, 1500, c.Firmware);
        // Connect does not clear the log, so each case starts with an empty one to keep the line
        // index checks valid.
        log = TRecordedLog{};
        BoxRecorder boxes;
        ASSERT_TRUE(ActivateSleepMode(true, false, 1, 0xFFFF, false, log)) << TypeNumber(c.Type);
        EXPECT_EQ(Sent(0x09), c.IndToRam) << TypeNumber(c.Type);
        EXPECT_EQ(log.Lines.value(2), "Testing CLK-Write/Read Compare\tOK");
        EXPECT_EQ(log.Lines.contains("IND -> RAM..\tOK"), c.IndToRam);
        // Closed so the next case's Connect can open the fake port again.
        port->Close();
    }
}

TEST_F(SleepActivation, AnIdMismatchOnABoxTypeClosesThePort)
{
    Connect(TesselIrvaNr, 1234, 10);
    // The program's logger now holds serial 999 while the simulator answers with 1234, so the ID
    // comparison fails.
    Core().CurrentLogger.SetSerial(999);
    Core().CurrentLogger.UpdateRecorderID();
    BoxRecorder boxes;
    EXPECT_FALSE(ActivateSleepMode(false, false, 2, 0xFFFF, false, log));
    EXPECT_FALSE(port->IsOpen());
    ASSERT_FALSE(log.Lines.empty());
    EXPECT_EQ(log.Lines.back(), "Testing ID..\t\tFault");
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].Caption, "Recorder ID Error");
    EXPECT_EQ(boxes.Boxes()[0].Text, "The ID does not match");
    // The operation stops before sending command 0x12.
    EXPECT_FALSE(Sent(0x12));
}

TEST_F(SleepActivation, AnUnansweredIdEndsWithTheLinkFault)
{
    sim::TRecorderSim &sim = Connect(TesselIrvaNr, 1234, 10);
    // The simulator stays silent on command 0x0A, so the very first step, retrieving the ID, fails
    // and nothing else is logged.
    sim.InjectFault(sim::TSimFault::NoAnswer, 0x0A);
    BoxRecorder boxes;
    EXPECT_FALSE(ActivateSleepMode(false, false, 2, 0xFFFF, false, log));
    EXPECT_EQ(log.Lines, QStringList{"Retrieving recorder ID..\tFault"});
    // A box type stays powered.
    EXPECT_EQ(log.Panel, "PowOn");
}

TEST_F(SleepActivation, ThePlaceholderTypeIsRefused)
{
    // No Connect here: the type is refused with one box before any log line is written.
    test::UseRecorder(ltHalvane, 1);
    BoxRecorder boxes;
    EXPECT_FALSE(ActivateSleepMode(false, false, 2, 0xFFFF, false, log));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_TRUE(log.Lines.isEmpty());
}

} // namespace
} // namespace pelagon
