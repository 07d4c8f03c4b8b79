#pragma once

#include "recorder-sim/pty_server.h"
#include "recorder-sim/recorder_sim.h"

#include <QString>

#include <future>

namespace pelagon::testing {

// How long the software recorder waits on a silent program before it drops
// the exchange, in tests. A real recorder gives up after the line's 250 ms,
// but a busy test machine can pause the program that long without anything
// being wrong; the program itself waits at least a second before it tries
// again, so the recorder still gives up first.
inline constexpr int TestAbandonAfterMs = 800;
// For a test whose program never drops an exchange: only a hang is silent
// that long.
inline constexpr int NeverAbandonMs = 60000;

// A software recorder answering on a pseudo-terminal from a thread of its
// own, for as long as this object lives.
class ServedRecorder {
public:
    explicit ServedRecorder(sim::TRecorderSim &recorder, int abandonAfterMs = TestAbandonAfterMs)
        : server_(recorder, 0, abandonAfterMs), opened_(server_.Open())
    {
        if (opened_)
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
    // Whether the pseudo-terminal opened, and so the recorder is answering.
    bool Opened() const { return opened_; }
    QString Path() const { return QString::fromStdString(server_.SlavePath()); }

    // A pause of ms the program made on its virtual clock, heard by the
    // recorder as a silent line (TPtyRecorderServer::HearSilence): an upload
    // without a header ends only so.
    void HearSilence(int ms) { server_.HearSilence(ms); }

private:
    sim::TPtyRecorderServer server_;
    bool opened_;
    std::future<bool> served_;
};

} // namespace pelagon::testing
