#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "core/services/main_window_services.h"
#include "core/model/model_table.h"
#include "core/model/recorder_type_change.h"
#include "link/device/link_object.h"
#include "link/download/memory_download.h"
#include "link/download/packet_plan.h"
#include "recorder-sim/pty_server.h"
#include "recorder-sim/recorder_sim.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdlib>
#include <future>
#include <memory>
#include <string>

namespace {

using namespace pelagon;

// The flash sarvo with its 2 MiB memory, the largest the software recorder
// plays: whole pages with a CRC-16, here on a 38400-baud line.
constexpr TLoggerType BenchType = TesselSarvoFNr;
constexpr std::uint8_t BenchFirmware = 14;
constexpr int LineBaud = 38400;

double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The program's link on a real serial port to the software recorder on a
// pseudo-terminal, served on its own thread.
class DownloadRig {
public:
    DownloadRig(std::size_t memoryBytes, int paceBaud) : recorder_(BenchType, 1000, BenchFirmware), server_(recorder_, paceBaud)
    {
        recorder_.FillMemory(7, memoryBytes);
        ResetCoreState();
        ResetLinkState();
        SetMainWindowServices(nullptr);
        InstallComForm(std::make_unique<TForm2>());
        ChangeRecorderType(BenchType, false);
        Core().CurrentLogger.FirmwareVersion = recorder_.FirmwareVersion();
        if (!server_.Open() || !dir_.isValid()) {
            error_ = "cannot open a pseudo-terminal: " + server_.ErrorText();
            return;
        }
        served_ = std::async(std::launch::async, [this] { return server_.Serve(); });
        LinkState &link = Link();
        link.ComPortNumber = QString::fromStdString(server_.SlavePath());
        link.LinkBaudRate = LineBaud;
        link.PowOn = 0;
        if (!OpenRecorderPort(BenchType))
            error_ = "cannot open the recorder port";
    }

    ~DownloadRig()
    {
        CloseRecorderPort();
        server_.Stop();
        if (served_.valid())
            served_.get();
        InstallComForm(nullptr);
    }

    const std::string &Error() const { return error_; }

    bool Download(std::int32_t n)
    {
        TIgnoreDataStats stats;
        return RetrieveMemoryPackets(n, dir_.filePath(QStringLiteral("1B1000.DAD")), BenchType, ReadMemoryCommand,
                                     stats);
    }

private:
    sim::TRecorderSim recorder_;
    sim::TPtyRecorderServer server_;
    std::future<bool> served_;
    QTemporaryDir dir_;
    std::string error_;
};

// Bytes on the line for n memory bytes: every packet and one reply byte each.
double LineBytes(std::int32_t n)
{
    const TPacketPlan plan = *MakePacketPlan(n, BenchType, Core().CurrentLogger.FirmwareVersion);
    double bytes = 0;
    for (std::int32_t k = 1; k <= plan.PacketCount; ++k)
        bytes += plan.PacketLength(k) + 1;
    return bytes;
}

// A 38400-baud line, paced by the software recorder. The whole 2 MiB takes
// about nine minutes, so by default a 128 KiB memory is downloaded; the ratio
// does not depend on the size. PELAGON_PACED_DOWNLOAD_BYTES sets another
// size (2097152 for the full figure). Reports the share of the protocol's
// payload rate reached: data bytes / (packet bytes + reply bytes) x baud / 10.
void BM_PacedDownload(benchmark::State &state)
{
    std::int32_t n = 128 * 1024;
    if (const char *bytes = std::getenv("PELAGON_PACED_DOWNLOAD_BYTES"))
        n = std::atoi(bytes);
    DownloadRig rig(static_cast<std::size_t>(n), LineBaud);
    if (!rig.Error().empty()) {
        state.SkipWithError(rig.Error().c_str());
        return;
    }
    const double protocolSeconds = LineBytes(n) * 10.0 / LineBaud;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!rig.Download(n)) {
            state.SkipWithError("download failed");
            return;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double perDownload = seconds / static_cast<double>(state.iterations());
    state.counters["bytes"] = n;
    state.counters["protocol_s"] = protocolSeconds;
    state.counters["payload_rate_ratio"] = protocolSeconds / perDownload;
    state.counters["payload_Bps"] = n / perDownload;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * n);
}
BENCHMARK(BM_PacedDownload)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// As fast as the pseudo-terminal carries: the whole memory. Reports MiB/s
// and the CPU time the program's side spends per MiB.
void BM_UnpacedLargestDownload(benchmark::State &state)
{
    const auto n = static_cast<std::int32_t>(sim::TRecorderSim(BenchType, 1, BenchFirmware).MemoryCapacity());
    DownloadRig rig(static_cast<std::size_t>(n), 0);
    if (!rig.Error().empty()) {
        state.SkipWithError(rig.Error().c_str());
        return;
    }
    double cpu = 0;
    for (auto _ : state) {
        const double before = ThreadCpuSeconds();
        if (!rig.Download(n)) {
            state.SkipWithError("download failed");
            return;
        }
        cpu += ThreadCpuSeconds() - before;
    }
    const double mebibytes = static_cast<double>(n) / (1024.0 * 1024.0) * static_cast<double>(state.iterations());
    state.counters["pc_cpu_ms_per_MiB"] = cpu * 1000.0 / mebibytes;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * n);
}
BENCHMARK(BM_UnpacedLargestDownload)->Iterations(2)->UseRealTime()->Unit(benchmark::kSecond);

} // namespace
