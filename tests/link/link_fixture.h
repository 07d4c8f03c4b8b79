#pragma once

#include "core/core_state.h"
#include "core/link_state.h"
#include "core/main_window_services.h"
#include "core/recorder_type_change.h"
#include "link/fake_recorder_port.h"
#include "link/link_clock.h"
#include "link/link_messages.h"
#include "link/link_object.h"
#include "recorder-sim/recorder_sim.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <ostream>
#include <vector>

inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList &list, std::ostream *out)
{
    *out << '[';
    for (const QString &item : list)
        *out << '"' << item.toStdString() << "\" ";
    *out << ']';
}

namespace pelagon {

inline void PrintTo(const TLinkMessage &message, std::ostream *out)
{
    *out << '{' << message.Text.toStdString() << " | " << message.Caption.toStdString() << " | "
         << static_cast<int>(message.Icon) << '}';
}

// A fresh program state with a link object on in-memory ports and a virtual
// clock: every pause is recorded and takes no real time.
class LinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetCoreState();
        ResetLinkState();
        mainWindow = &ResetMainWindowServices();
        SetLinkMessageSink({});
        ClearRecordedLinkMessages();

        clock = std::make_shared<TVirtualClock>();
        auto recorderPort = std::make_unique<TFakeRecorderPort>(clock);
        auto txPort = std::make_unique<TFakeRecorderPort>(clock);
        port = recorderPort.get();
        probe = txPort.get();
        InstallComForm(std::make_unique<TForm2>(
            TForm2::TParts{std::move(recorderPort), std::move(txPort), [this] { return systemPorts; }, clock}));
        ComForm().Delay().SetWaitObserver([this](int ms, bool) { waits.push_back(ms); });
        Link().ComPortNumber = QStringLiteral("/dev/fake0");
    }

    void TearDown() override
    {
        InstallComForm(nullptr);
        ResetCoreState();
        ResetLinkState();
        ResetMainWindowServices();
        ClearRecordedLinkMessages();
    }

    // The current recorder type, with its images and receive buffer sized;
    // also types the edition does not offer.
    static void UseType(TLoggerType type)
    {
        ChangeRecorderType(type, false);
        Core().CurrentLogger.Model = type;
        SizeRecorderImages(type);
    }

    // The port as an opened, powered link to the far end.
    void OpenPort(int baud = 9600)
    {
        ASSERT_TRUE(port->Open(QStringLiteral("/dev/fake0"), baud));
        Link().LinkBaudRate = baud;
        port->ClearEvents();
    }

    void Answer(TFakeRecorderPort::TFarEnd farEnd) { port->SetFarEnd(std::move(farEnd)); }

    // The far end answers the n-th byte written with the n-th reply; nothing
    // once the replies run out.
    static TFakeRecorderPort::TFarEnd Replies(std::vector<std::vector<std::uint8_t>> replies)
    {
        auto queue = std::make_shared<std::deque<std::vector<std::uint8_t>>>(replies.begin(), replies.end());
        return [queue](std::uint8_t) {
            TFakeRecorderPort::TReply reply;
            if (!queue->empty()) {
                reply.Bytes = queue->front();
                queue->pop_front();
            }
            return reply;
        };
    }

    void ConnectSim(sim::TRecorderSim &recorder)
    {
        port->SetFarEnd([&recorder](std::uint8_t byte) {
            const sim::TSimOutput out = recorder.Receive(byte);
            return TFakeRecorderPort::TReply{out.Bytes, out.DelayMs};
        });
    }

    std::vector<std::uint8_t> Written() const { return port->Written(); }
    std::int64_t Now() const { return clock->NowMs(); }

    std::shared_ptr<TVirtualClock> clock;
    TFakeRecorderPort *port = nullptr;
    TFakeRecorderPort *probe = nullptr;
    THeadlessMainWindow *mainWindow = nullptr;
    QStringList systemPorts;
    std::vector<int> waits;
};

using Bytes = std::vector<std::uint8_t>;

} // namespace pelagon
