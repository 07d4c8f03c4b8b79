/*
 * Builds the link objects and tables that the controller tests pass to TTxControler and
 * TRxControler. Each Link() returns lambdas that capture this, so the struct must outlive any
 * controller or worker built from it. Tests read the struct's public fields afterwards to see what
 * was sent.
 */
#pragma once

// The acoustic controllers' links as tests play them: a command link that
// records what is sent, a port with nothing to read, and a fresh table.

#include "core/results/data_table.h"
#include "telemetry/acoustic/rx_controler.h"
#include "telemetry/acoustic/tx_controler.h"

#include <QTemporaryDir>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <utility>
#include <vector>

namespace pelagon::acoustic_test {

// Records every command, write and stop that a controller issues through a TAcousticCommandLink.
struct TRecordedLink {
    std::vector<std::uint8_t> commands;
    std::vector<std::pair<std::uint8_t, std::vector<std::uint8_t>>> writes;
    int stops = 0;
    // This byte is handed back as the answer to every command. Tests change it between calls to
    // turn OK answers into Error answers.
    std::uint8_t reply = 0x55;
    // Sets what every write reports, so a failed write can be forced.
    bool writeOk = true;

    TAcousticCommandLink Link()
    {
        // Command callback: it records the byte, answers with the current reply and always reports
        // that the transfer worked.
        return {[this](std::uint8_t command, std::uint8_t &r) {
                    commands.push_back(command);
                    r = reply;
                    return true;
                },
                [this](std::uint8_t command, std::span<const std::uint8_t> data) {
                    // The data is copied, because the span is only valid during the call.
                    writes.emplace_back(command, std::vector<std::uint8_t>(data.begin(), data.end()));
                    return writeOk;
                },
                [this] { ++stops; }};
    }
};

inline TTxWorkerLink IdleTxLink()
{
    // The poll never gets a reply, abort and allow do nothing, and the clock is fixed at 1.0. A
    // transmit worker built on this link therefore produces no polls.
    return {[](std::array<std::uint8_t, 10> &) { return false; }, [] {}, [] {}, [] { return TDateTime(1.0); }};
}

// Reads wait until aborted, as a port with nothing to read.
struct TSilentPort {
    // The mutex and condition variable guard aborted between the worker thread blocked in a read
    // and the controller's thread calling abort.
    std::mutex lock;
    std::condition_variable changed;
    bool aborted = false;
    TRxWorkerLink Link()
    {
        return {[this](std::span<std::uint8_t>) -> std::size_t {
                    std::unique_lock guard(lock);
                    // The read returns 0 bytes once aborted and never fills the buffer. While the
                    // flag is set, later reads return at once.
                    changed.wait(guard, [this] { return aborted; });
                    return 0;
                },
                [this] {
                    std::lock_guard guard(lock);
                    aborted = true;
                    changed.notify_all();
                },
                [this] {
                    std::lock_guard guard(lock);
                    // Clears the flag so the next read blocks again. No notify is needed, because
                    // no reader waits for false.
                    aborted = false;
                },
                [] { return TDateTime(1.0); }};
    }
};

inline std::unique_ptr<TData> Table(const QTemporaryDir &dir, const char *name)
{
    auto table = std::make_unique<TData>();
    // Three columns and an output file inside the test's temporary directory, so saving never
    // leaves that directory.
    table->SetColumnCount(3);
    table->SetOutputFileName(dir.filePath(QString::fromLatin1(name)));
    return table;
}

} // namespace pelagon::acoustic_test
