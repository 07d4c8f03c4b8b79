// A line lost in the middle of a session (the cable or adapter pulled out)
// leaves the recorder off line, wherever the program was: the status bar no
// longer says "On-line", the recorder commands that need the recorder are not
// offered, Connect is, and nothing asks to retrieve from it.
#include "acceptance_fixture.h"

#include "charts/widgets/online_frame.h"
#include "core/model/type_families.h"

#include <QPushButton>

namespace pelagon::test {
namespace {

constexpr std::uint8_t ClockCommand = 0x17;
constexpr std::uint8_t RecorderIdCommand = 0x0A;
constexpr int LostLineTimeoutMs = 1000;

enum class TLostWhere {
    ConnectClockRead, // the connect's last steps, after the identity was read
    OnlineView,       // a poll of the online frame
    RetrieveStart,    // the first exchange of a retrieval
};

struct TLostCase {
    const char *Name;
    TLostWhere Where;
};

class LostLineTest : public AcceptanceTest, public ::testing::WithParamInterface<TLostCase> {
protected:
    // The online frame the recorder menu opened, in its chart window.
    TOnlTarnel2Frame *OnlineFrame() const
    {
        for (QMdiSubWindow *child : form->MdiArea()->subWindowList())
            if (auto *frame = child->widget() ? child->widget()->findChild<TOnlTarnel2Frame *>() : nullptr)
                return frame;
        return nullptr;
    }

    bool Offered(const char *name)
    {
        for (const char *menu : {"Recorder1"})
            emit form->Menu(QString::fromLatin1(menu))->aboutToShow();
        const QAction *action = form->MenuAction(QString::fromLatin1(name));
        return action && action->isVisible() && action->isEnabled() && form->Menu(QStringLiteral("Recorder1"))->isEnabled();
    }
};

TEST_P(LostLineTest, LeavesTheRecorderOffLine)
{
    const TLostCase &lost = GetParam();
    const TLoggerType type = TesselZervaNr;
    sim::TRecorderSim recorder(type, Serial);
    recorder.UseRealisticMemory(sim::RealisticProfile(20));
    testing::ServedRecorder served(recorder);
    ASSERT_TRUE(served.Opened());
    {
        ASSERT_TRUE(EnsureFolder(ProgramSettingsFolder()));
        IniFile settings(ProgramSettingsFile(type));
        settings.WriteString("Communication", "CommandTout", QString::number(LostLineTimeoutMs));
        ASSERT_TRUE(settings.Save());
    }
    Start(type, served.Path());
    // The retrieval is offered after the connect as a question.
    Core().AutoDataRetrieve = 2;

    switch (lost.Where) {
    case TLostWhere::ConnectClockRead:
        recorder.InjectFault(sim::TSimFault::PortLost, ClockCommand);
        EXPECT_TRUE(Choose("RecorderConnectAndGetID"));
        break;
    case TLostWhere::OnlineView: {
        ASSERT_TRUE(Choose("RecorderConnectAndGetID"));
        ASSERT_TRUE(Core().RecorderOnLine);
        questions.clear();
        ASSERT_TRUE(Choose("MeasOnline"));
        QPointer<TOnlTarnel2Frame> frame(OnlineFrame());
        ASSERT_TRUE(frame);
        frame->Timer()->setInterval(20);
        // Whatever the poll asks, the line goes with it.
        for (std::uint8_t command : {std::uint8_t(0x01), std::uint8_t(0x02)})
            recorder.InjectFault(sim::TSimFault::PortLost, command);
        ASSERT_TRUE(RunUntil([&] { return recorder.LineLost(); }, "the lost line"));
        // The poll on its way comes back before the user leaves the view.
        EXPECT_TRUE(RunUntil([&] { return !Core().RecorderOnLine; }, "the recorder off line"));
        ASSERT_TRUE(frame);
        frame->ExitButton()->click();
        ASSERT_TRUE(RunUntil([] { return !Shell().OnlineRunning; }, "the online run's end on Exit"));
        Settle();
        break;
    }
    case TLostWhere::RetrieveStart:
        ASSERT_TRUE(Choose("RecorderConnectAndGetID"));
        ASSERT_TRUE(Core().RecorderOnLine);
        questions.clear();
        recorder.InjectFault(sim::TSimFault::PortLost, RecorderIdCommand);
        EXPECT_TRUE(Choose("RecorderRetrieveAndConvertData"));
        break;
    }

    EXPECT_TRUE(recorder.LineLost());
    EXPECT_FALSE(Core().RecorderOnLine);
    EXPECT_NE(form->PanelText(PowerPanel), QStringLiteral("On-line"));
    EXPECT_EQ(form->PanelText(PowerPanel), QString()) << "the port is gone: nothing is powered";
    EXPECT_FALSE(questions.contains(QStringLiteral("Retrieve recorder data?"))) << questions.join(u'|').toStdString();
    for (const char *name : {"RecorderRetrieveAndConvertData", "RecorderStartNewMeasSeq", "RecorderDisconnect1"})
        EXPECT_FALSE(Offered(name)) << name;
    EXPECT_TRUE(Offered("RecorderConnectAndGetID"));
    EXPECT_TRUE(form->MenuAction(QStringLiteral("FileNewRecorderType"))->isEnabled());
    EXPECT_FALSE(Shell().OnlineRunning);
}

const TLostCase LostCases[] = {
    {"ConnectClockRead", TLostWhere::ConnectClockRead},
    {"OnlineView", TLostWhere::OnlineView},
    {"RetrieveStart", TLostWhere::RetrieveStart},
};

INSTANTIATE_TEST_SUITE_P(Where, LostLineTest, ::testing::ValuesIn(LostCases),
                         [](const ::testing::TestParamInfo<TLostCase> &info) { return std::string(info.param.Name); });

} // namespace
} // namespace pelagon::test
