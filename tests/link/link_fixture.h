#pragma once

#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "core/services/main_window_services.h"
#include "core/services/message_box.h"
#include "core/model/recorder_type_change.h"
#include "support/fake_recorder_port.h"
#include "link/device/link_object.h"
#include "recorder-sim/recorder_sim.h"
#include "support/fake_link.h"
#include "support/recording_services.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <mutex>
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

// One message box shown.
struct Box {
    QString Text;
    QString Caption;
    int Flags = 0;

    bool operator==(const Box &) const = default;
};

inline void PrintTo(const Box &box, std::ostream *out)
{
    *out << '{' << box.Text.toStdString() << " | " << box.Caption.toStdString() << " | " << box.Flags << '}';
}

inline constexpr int ErrorBox = MB_OK | MB_ICONERROR | MB_SETFOREGROUND;
inline constexpr int InfoBox = MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND;

// A fresh program state with a link object on in-memory ports and a virtual
// clock: every pause is recorded and takes no real time.
class LinkTest : public ::testing::Test, protected testing::FakeLink {
protected:
    void SetUp() override
    {
        ResetCoreState();
        ResetLinkState();
        mainWindow = &InstallRecordingMainWindow();
        previousSink_ = SetMessageSink([this](const QString &text, const QString &caption, int flags) {
            std::lock_guard guard(boxLock_);
            boxes_.push_back({text, caption, flags});
            return IDOK;
        });
        InstallFakeLink();
    }

    void TearDown() override
    {
        RemoveFakeLink();
        ResetCoreState();
        ResetLinkState();
        InstallRecordingMainWindow();
        SetMessageSink(previousSink_);
    }

    // The message boxes shown so far, oldest first.
    std::vector<Box> Boxes() const
    {
        std::lock_guard guard(boxLock_);
        return boxes_;
    }
    void ClearBoxes()
    {
        std::lock_guard guard(boxLock_);
        boxes_.clear();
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
        ASSERT_TRUE(port->Open(QString::fromLatin1(testing::FakePortPath), baud));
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
        // Queued here rather than returned, so that the unasked chunks that
        // follow an answer (erase progress) come after it, each on its delay.
        TFakeRecorderPort *far = port;
        port->SetFarEnd([&recorder, far](std::uint8_t byte) {
            const sim::TSimOutput out = recorder.Receive(byte);
            far->QueueInbound(out.Bytes, out.DelayMs);
            int after = out.DelayMs;
            for (const sim::TSimOutput::TLater &later : out.Later) {
                after += later.DelayMs;
                far->QueueInbound(later.Bytes, after);
            }
            return TFakeRecorderPort::TReply{};
        });
    }

    std::vector<std::uint8_t> Written() const { return port->Written(); }
    std::int64_t Now() const { return clock->NowMs(); }

    TRecordingMainWindow *mainWindow = nullptr;

private:
    mutable std::mutex boxLock_;
    std::vector<Box> boxes_;
    TMessageSink previousSink_;
};

using Bytes = std::vector<std::uint8_t>;

} // namespace pelagon
