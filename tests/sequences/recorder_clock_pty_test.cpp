// The recorder clock test over a real serial port: the program's termios
// port on one side of a pseudo-terminal, the software recorder of type 23
// (as `recorder-sim --type 23` serves it) on the other.
#include "core/model/model_table.h"
#include "link/device/link_object.h"
#include "recorder-sim/recorder_sim.h"
#include "sequences/recorder_checks.h"
#include "sequences_fixture.h"
#include "support/recorder_setup.h"
#include "support/served_recorder.h"

#include <QStringList>

namespace pelagon {
namespace {

using sim::TRecorderSim;
using sim::TSimFault;

class RecorderClockOverPty : public SequencesTest {
protected:
    void SetUp() override
    {
        SequencesTest::SetUp();
        InstallComForm(std::make_unique<TForm2>(TForm2::TParts{{}, {}, {}, std::make_shared<TVirtualClock>()}));
    }
    void TearDown() override
    {
        CloseRecorderPort();
        InstallComForm(nullptr);
        SequencesTest::TearDown();
    }
};

TEST_F(RecorderClockOverPty, PassesAndFailsOnTheMismatchFault)
{
    struct Case {
        bool Mismatch;
        int Result;
        QString LastLine;
    };
    for (const Case &c : {Case{false, 2, QStringLiteral("Testing CLK-Write/Read Compare\tOK")},
                         Case{true, 0, QStringLiteral("Testing CLK-Write/Read Compare")}}) {
        test::UseRecorder(TesselHeartNr, 15);
        TRecorderSim recorder(TesselHeartNr, 1234, 15);
        if (c.Mismatch)
            recorder.InjectFault(TSimFault::ClockMismatch, 0x19);
        // Stopped also when a check ends the test early.
        testing::ServedRecorder served(recorder);
        ASSERT_TRUE(served.Opened());
        Link().ComPortNumber = served.Path();
        Link().LinkBaudRate = static_cast<std::int32_t>(RecorderTypes[TesselHeartNr].BaudRate);
        ASSERT_TRUE(OpenRecorderPort(TesselHeartNr));

        QStringList lines;
        const int result = TestRecorderClock([&](const QString &text) { lines.append(text); },
                                             [&](const QString &text) { lines.back() = text; });
        EXPECT_EQ(result, c.Result) << c.Mismatch;
        EXPECT_EQ(lines, QStringList{c.LastLine}) << c.Mismatch;
        EXPECT_EQ(recorder.ClockControl(), (std::array<std::uint8_t, 2>{0x20, 0})) << c.Mismatch;

        CloseRecorderPort();
        served.Stop();
    }
}

} // namespace
} // namespace pelagon
