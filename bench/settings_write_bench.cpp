#include "core/model/model_table.h"
#include "core/model/recorder_type_change.h"
#include "core/services/main_window_services.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "link/device/link_object.h"
#include "recorder-sim/pty_server.h"
#include "recorder-sim/recorder_sim.h"
#include "sequences/start/snms_procedure.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>
#include <vector>

namespace {

using namespace pelagon;

constexpr int LineBaud = 4800;
constexpr TLoggerType WrittenType = TesselZervaNr;

// A recorder of the start's commonest write (117 bytes, each echoed,
// accepted and confirmed) on a pseudo-terminal paced at 4800 Bd.
class SettingsRig {
public:
    SettingsRig() : recorder_(WrittenType, 1234), server_(recorder_, LineBaud)
    {
        ResetCoreState();
        ResetLinkState();
        SetMainWindowServices(nullptr);
        InstallComForm(std::make_unique<TForm2>());
        ChangeRecorderType(WrittenType, false);
        Core().CurrentLogger.Model = WrittenType;
        Core().CurrentLogger.FirmwareVersion = recorder_.FirmwareVersion();
        if (!server_.Open()) {
            error_ = "cannot open a pseudo-terminal: " + server_.ErrorText();
            return;
        }
        served_ = std::async(std::launch::async, [this] { return server_.Serve(); });
        LinkState &link = Link();
        link.ComPortNumber = QString::fromStdString(server_.SlavePath());
        link.LinkBaudRate = LineBaud;
        link.PowOn = 0;
        if (!OpenRecorderPort(WrittenType))
            error_ = "cannot open the recorder port";
        Core().NewSettingsImage = recorder_.Rid();
    }

    ~SettingsRig()
    {
        CloseRecorderPort();
        server_.Stop();
        if (served_.valid())
            served_.get();
        InstallComForm(nullptr);
    }

    const std::string &Error() const { return error_; }

private:
    sim::TRecorderSim recorder_;
    sim::TPtyRecorderServer server_;
    std::future<bool> served_;
    std::string error_;
};

// The settings write of a start. wire_ratio: the measured time over the time
// of all its bytes on the line at 10 bits each (command, echo, U, then per
// byte the byte, its echo, U and the confirmation); the pseudo-terminal paces
// only the recorder's side, so paced_ratio counts its bytes alone (the echo
// of the command, each byte's echo and confirmation). jitter_ms: the spread
// of the measured durations, which the start keeps as its allowance.
void BM_PacedSettingsWrite(benchmark::State &state)
{
    SettingsRig rig;
    if (!rig.Error().empty()) {
        state.SkipWithError(rig.Error().c_str());
        return;
    }
    const double length = RecorderTypes[WrittenType].WriteLength;
    const double wireSeconds = (3.0 + 4.0 * length) * 10.0 / LineBaud;
    const double pacedSeconds = (1.0 + 2.0 * length) * 10.0 / LineBaud;
    std::vector<double> durations;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!SendNewSettings()) {
            state.SkipWithError("settings write failed");
            return;
        }
        durations.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    double sum = 0;
    for (const double d : durations)
        sum += d;
    const double mean = sum / static_cast<double>(durations.size());
    double squares = 0;
    for (const double d : durations)
        squares += (d - mean) * (d - mean);
    const auto [low, high] = std::minmax_element(durations.begin(), durations.end());
    state.counters["wire_s"] = wireSeconds;
    state.counters["wire_ratio"] = mean / wireSeconds;
    state.counters["paced_ratio"] = mean / pacedSeconds;
    state.counters["jitter_ms"] = (*high - *low) * 1000.0;
    state.counters["stddev_ms"] = std::sqrt(squares / static_cast<double>(durations.size())) * 1000.0;
}
BENCHMARK(BM_PacedSettingsWrite)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
