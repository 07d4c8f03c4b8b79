#pragma once

#include "recorder-sim/pty_server.h"
#include "recorder-sim/recorder_sim.h"

#include <QString>

#include <future>

namespace pelagon::testing {

// A software recorder answering on a pseudo-terminal from a thread of its
// own, for as long as this object lives.
class ServedRecorder {
public:
    explicit ServedRecorder(sim::TRecorderSim &recorder) : server_(recorder)
    {
        if (server_.Open())
            served_ = std::async(std::launch::async, [this] { return server_.Serve(); });
    }
    ServedRecorder(const ServedRecorder &) = delete;
    ServedRecorder &operator=(const ServedRecorder &) = delete;
    ~ServedRecorder() { Stop(); }

    void Stop()
    {
        server_.Stop();
        if (served_.valid())
            served_.get();
    }
    QString Path() const { return QString::fromStdString(server_.SlavePath()); }

private:
    sim::TPtyRecorderServer server_;
    std::future<bool> served_;
};

} // namespace pelagon::testing
