#pragma once

#include "platform/companion_channel.h"

#include <QMetaObject>
#include <QStringList>
#include <QThread>

#include <memory>
#include <mutex>
#include <vector>

namespace pelagon::testing {

// A sibling program for tests: serves its program name from a thread of its
// own (so a caller may block on it), records every message and answers each
// with Answer. The programs it was started as are recorded by
// RecordingStarter.
class FakeSibling {
public:
    explicit FakeSibling(const QString &programName, std::uint32_t answer = 1) : answer_(answer)
    {
        thread_.start();
        server_ = new CompanionServer;
        server_->moveToThread(&thread_);
        QMetaObject::invokeMethod(
            server_,
            [this, programName] {
                listening_ = server_->Listen(programName);
                for (const std::uint32_t id : {CompanionGroupFileId, CompanionOpenFileId})
                    server_->Handle(id, [this, id](const QByteArray &payload) {
                        const std::lock_guard guard(lock_);
                        messages_.push_back({id, payload});
                        return answer_;
                    });
            },
            Qt::BlockingQueuedConnection);
    }
    ~FakeSibling()
    {
        QMetaObject::invokeMethod(server_, [this] { delete server_; }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }
    FakeSibling(const FakeSibling &) = delete;
    FakeSibling &operator=(const FakeSibling &) = delete;

    bool Listening() const { return listening_; }
    std::vector<TCompanionFrame> Messages() const
    {
        const std::lock_guard guard(lock_);
        return messages_;
    }

private:
    QThread thread_;
    CompanionServer *server_ = nullptr;
    bool listening_ = false;
    std::uint32_t answer_;
    mutable std::mutex lock_;
    std::vector<TCompanionFrame> messages_;
};

// A process start as the hand-off asked for it.
struct StartedProcess {
    QString Program;
    QStringList Arguments;
    QString WorkingDirectory;
};

} // namespace pelagon::testing
