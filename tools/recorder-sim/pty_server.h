#pragma once

#include "recorder-sim/recorder_sim.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace pelagon::sim {

// Serves a TRecorderSim on a pseudo-terminal: the program under test opens
// the slave side like a serial port. Paces its answers at the baud rate when
// asked, as a real line would. A silence of abandonAfterMs in the middle of an
// exchange abandons it (TRecorderSim::AbandonExchange).
class TPtyRecorderServer {
public:
    // paceBaudRate 0: answer at once. abandonAfterMs below 1: AbandonAfterMs of
    // the pacing speed, or else of the type's speed.
    explicit TPtyRecorderServer(TRecorderSim &sim, int paceBaudRate = 0, int abandonAfterMs = 0);
    int AbandonAfterMilliseconds() const { return abandonAfterMs_; }
    ~TPtyRecorderServer();
    TPtyRecorderServer(const TPtyRecorderServer &) = delete;
    TPtyRecorderServer &operator=(const TPtyRecorderServer &) = delete;

    // Creates the pair; false with ErrorText when that fails.
    bool Open();
    const std::string &SlavePath() const { return slavePath_; }
    const std::string &ErrorText() const { return errorText_; }

    // Answers until Stop; false when the pseudo-terminal failed. When the
    // recorder's line is lost (TSimFault::PortLost) the pair is closed and it
    // only waits for Stop: serving again takes a new server.
    bool Serve();
    // From any thread, or from a signal handler.
    void Stop();
    // Called on the serving thread after each batch of bytes was answered.
    void SetAfterInput(std::function<void()> hook) { afterInput_ = std::move(hook); }
    // The speed the program last set on its side of the line; 0 when unknown.
    int LineBaudRate() const;

    // For a program whose pauses run on a virtual clock, from its thread: it
    // kept silent for ms. A pause as long as the recorder's patience at its
    // line speed (AbandonAfterMs, without the slack of abandonAfterMs: a
    // virtual pause is exact) ends the exchange the recorder is in the middle
    // of, once everything the program sent before it has been answered, as
    // on a real line. Returns when done, or at once for a shorter pause or
    // when nothing is being served.
    void HearSilence(int ms);

private:
    // Answers bytes the program sent; a value when Serve must return it.
    std::optional<bool> Answer(const std::uint8_t *bytes, std::size_t count);
    // Reads and answers all that has arrived, then serves the silences asked.
    std::optional<bool> ServeSilences();
    void SetServing(bool serving);
    // Waits that long; false when stopped meanwhile.
    bool Sleep(std::chrono::microseconds duration);
    bool WriteAll(const std::vector<std::uint8_t> &bytes);
    bool HangUp();

    TRecorderSim &sim_;
    std::function<void()> afterInput_;
    int paceBaudRate_;
    int abandonAfterMs_;
    int patienceMs_;
    int master_ = -1;
    int slave_ = -1;
    int stop_ = -1;
    int silence_ = -1; // woken by HearSilence
    std::mutex silenceLock_;
    std::condition_variable silenceServed_;
    bool serving_ = false;
    std::uint64_t silencesAsked_ = 0;
    std::uint64_t silencesServed_ = 0;
    std::string slavePath_;
    std::string errorText_;
};

} // namespace pelagon::sim
