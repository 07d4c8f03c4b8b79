// The recorder clock test and the backup generation check, against the
// software recorder on an in-memory port.
#include "core/model/model_table.h"
#include "core/model/type_families.h"
#include "sequences/recorder_checks.h"
#include "sequences_fixture.h"
#include "support/fake_link.h"
#include "support/recorder_setup.h"
#include "recorder-sim/recorder_sim.h"

#include <QStringList>

namespace pelagon {
namespace {

using sim::TRecorderSim;
using sim::TSimFault;
using test::UseRecorder;

// Runs the clock test against an in-memory port. FakeLink supplies the port and the waits list; it
// is installed in SetUp and removed in TearDown.
class RecorderClock : public SequencesTest, protected testing::FakeLink {
protected:
    void SetUp() override
    {
        SequencesTest::SetUp();
        InstallFakeLink();
    }
    void TearDown() override
    {
        RemoveFakeLink();
        SequencesTest::TearDown();
    }

    // Opens the fake port and passes each byte the program writes to the software recorder. The
    // recorder's reply bytes come back after the delay it asks for. The recorder is captured by
    // reference, so it must outlive the exchange.
    void Serve(TRecorderSim &recorder)
    {
        ASSERT_TRUE(port->Open(QString::fromLatin1(testing::FakePortPath), 38400));
        port->SetFarEnd([&recorder](std::uint8_t byte) {
            const sim::TSimOutput out = recorder.Receive(byte);
            return TFakeRecorderPort::TReply{out.Bytes, out.DelayMs};
        });
    }

    int Run()
    {
        // The first callback adds a line. The second rewrites the last line, or adds one if none
        // exists yet, so lines holds each status line in its final form.
        return TestRecorderClock([this](const QString &text) { lines.append(text); },
                                 [this](const QString &text) {
                                     if (lines.isEmpty())
                                         lines.append(text);
                                     else
                                         lines.back() = text;
                                 });
    }

    QStringList lines;
};

TEST_F(RecorderClock, ControlBytesPerType)
{
    struct Case {
        TLoggerType Type;
        std::uint8_t Firmware;
        std::uint8_t A;
        std::uint8_t B;
    };
    // Control bytes depend on both type and firmware: the Bird changes between firmware 5 and 6,
    // and the Hulma between 10 and 12.
    const Case cases[] = {
        {TesselBirdNr, 5, 0x30, 0x08},     {TesselBirdNr, 6, 0x20, 0},     {TesselBirdNr, 7, 0x20, 0},
        {TesselHeartNr, 15, 0x20, 0},      {VostrelTDNr, 3, 0x30, 0x28},      {VostrelCTDnr, 6, 0x30, 0x28},
        {PTQuorvanNr, 1, 0x30, 0},         {TesselSarvoFNr, 14, 0x06, 0x28},  {VostrelOrviNr, 23, 0x06, 0x28},
        {TesselZervaNr, 14, 0x06, 0x20},   {TesselHulmaNr, 12, 0x20, 0},      {TesselHulmaNr, 10, 0x06, 0x20},
    };
    for (const Case &c : cases) {
        UseRecorder(c.Type, c.Firmware);
        EXPECT_EQ(ClockTestControlBytes(), (std::array<std::uint8_t, 2>{c.A, c.B}))
            << TypeNumber(c.Type) << " " << int(c.Firmware);
    }
}

TEST_F(RecorderClock, AgainstTheSoftwareRecorder)
{
    struct Case {
        const char *Name;
        std::function<void(TRecorderSim &)> Fault;
        int Result;
        QString LastLine;
    };
    // Result 2 is a pass, 0 a read-back that differs and 1 an unanswered exchange. 0x18 is the
    // write command and 0x19 the read, as the old orvi script below shows by the order of bytes
    // written.
    const Case cases[] = {
        {"passes", [](TRecorderSim &) {}, 2, QStringLiteral("Testing CLK-Write/Read Compare\tOK")},
        {"read back differs", [](TRecorderSim &r) { r.InjectFault(TSimFault::ClockMismatch, 0x19); }, 0,
         QStringLiteral("Testing CLK-Write/Read Compare")},
        {"write unanswered", [](TRecorderSim &r) { r.InjectFault(TSimFault::NoAnswer, 0x18); }, 1,
         QStringLiteral("Testing CLK-Write \tFault")},
        {"read unanswered", [](TRecorderSim &r) { r.InjectFault(TSimFault::NoAnswer, 0x19); }, 1,
         QStringLiteral("Testing CLK-Write/Read \tFault")},
    };
    for (const Case &c : cases) {
        UseRecorder(TesselHeartNr, 15);
        TRecorderSim recorder(TesselHeartNr, 1234, 15);
        c.Fault(recorder);
        Serve(recorder);
        lines.clear();
        waits.clear();
        EXPECT_EQ(Run(), c.Result) << c.Name;
        EXPECT_EQ(lines, QStringList{c.LastLine}) << c.Name;
        // When an exchange goes unanswered, the control bytes the recorder holds are not checked.
        if (c.Result != 1) {
            EXPECT_EQ(recorder.ClockControl(), (std::array<std::uint8_t, 2>{0x20, 0})) << c.Name;
        }
        // Half a second before each exchange.
        EXPECT_EQ(std::count(waits.begin(), waits.end(), 500), c.Name == std::string("write unanswered") ? 1 : 2)
            << c.Name;
        // Closed so that the next case can open the port again.
        port->Close();
    }
}

TEST_F(RecorderClock, OldOrviTestsWithoutAcknowledge)
{
    // The software recorder plays no type 0: the old orvi is scripted here.
    UseRecorder(VostrelOrviNr, 23);
    // With the old recorder flag set, the program sends the write command, the two control bytes
    // and the read command without waiting for an acknowledge. The script echoes every byte and
    // answers the read with 0x06 0x28, the pair the orvi case above expects.
    Link().OldRecorderFlag = true;
    ASSERT_TRUE(port->Open(QString::fromLatin1(testing::FakePortPath), 19200));
    port->SetFarEnd([](std::uint8_t byte) {
        TFakeRecorderPort::TReply reply{{byte}, 0};
        if (byte == 0x19)
            reply.Bytes = {0x19, 0x06, 0x28};
        return reply;
    });
    EXPECT_EQ(Run(), 2);
    EXPECT_EQ(port->Written(), (std::vector<std::uint8_t>{0x18, 0x06, 0x28, 0x19}));
}

TEST_F(RecorderClock, BackupGeneration)
{
    struct Case {
        int Backup;
        int Recorder;
        bool FlagBefore;
        bool Same;
        QString Text;
        bool FlagAfter;
    };
    // IDs of 549 and below count as one generation and 550 and above as the other, so 549/549 and
    // 600/700 match. When they differ, oldForms follows the backup alone: true for 549, false for
    // 550.
    const Case cases[] = {
        {549, 549, true, true, QStringLiteral("----------------------"), true},
        {600, 700, false, true, QStringLiteral("----------------------"), false},
        {550, 549, true, false, QStringLiteral("The RBD-ID/Recorder-ID are New/Old types"), false},
        {549, 550, false, false, QStringLiteral("The RBD-ID/Recorder-ID are Old/New types"), true},
    };
    for (const Case &c : cases) {
        UseRecorder(VostrelOrviNr, 23);
        Core().NewSettingsImage.SetWord(4, static_cast<std::uint16_t>(c.Backup));
        RegisterImage &reply = Link().ReceiveBuffer;
        reply[3] = static_cast<std::uint8_t>(c.Recorder & 0xFF);
        reply[4] = static_cast<std::uint8_t>(c.Recorder >> 8);
        // The program's flags stay as the connect left them: the restore
        // may still be cancelled.
        Core().OldOrviRecorder = !c.FlagBefore;
        // Both program flags start opposite to oldForms, so any write to them by the helper would
        // show.
        Link().OldRecorderFlag = !c.FlagBefore;
        bool oldForms = c.FlagBefore;
        QString text;
        EXPECT_EQ(CompareBackupIdGeneration(text, oldForms), c.Same) << c.Backup << "/" << c.Recorder;
        EXPECT_EQ(text, c.Text);
        EXPECT_EQ(oldForms, c.FlagAfter);
        EXPECT_EQ(Core().OldOrviRecorder, !c.FlagBefore);
        EXPECT_EQ(Link().OldRecorderFlag, !c.FlagBefore);
    }
}

TEST_F(RecorderClock, QuorvanLimitsOnlyFromAQuorvanImage)
{
    UseRecorder(TesselZervaNr, 14);
    RegisterImage image(300);
    image.fill(7);
    LoadQuorvanLimitsFromImage(image);
    // For a type other than Quorvan nothing is loaded, and the limits stay zero.
    EXPECT_EQ(Sequences().QuorvanSettings.ReleaseLimits, (std::array<std::uint16_t, 6>{}));
    UseRecorder(PTQuorvanNr, 1);
    SequenceServices().LoadQuorvanLimitsFromImage(image);
    // For the Quorvan type each limit is read as a 16-bit word from two bytes of 7.
    EXPECT_EQ(Sequences().QuorvanSettings.ReleaseLimits[5], 0x0707);
}

} // namespace
} // namespace pelagon
