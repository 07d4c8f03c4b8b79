// The acoustic transmitter's MES memory: a full transfer of 341 pages from
// the paced software recorder, against the payload rate the line allows,
// and the files and table of 14,549 packages.
#include "core/model/recorder_type_change.h"
#include "core/results/data_table.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "link/device/link_object.h"
#include "recorder-sim/pty_server.h"
#include "recorder-sim/recorder_sim.h"
#include "telemetry/acoustic/mes_retrieval.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <future>

namespace {

using namespace pelagon;
using Clock = std::chrono::steady_clock;

// The line speed is used for the simulator's pacing, for the program's link and for the ideal
// payload rate, so all three agree.
constexpr int LineBaud = 38400;
// Ten bits a byte on the line; of each 259-byte page 256 are payload.
constexpr double PayloadRate = LineBaud / 10.0 * 256 / 259;

// A simulated recorder is served on a pseudo-terminal at the line speed, and the program's own
// link reads every page through the slave side. Only the read is timed.
void BM_MesRetrievalPaced(benchmark::State &state)
{
    sim::TRecorderSim recorder(TarnelTxNr, 77);
    RegisterImage ram = recorder.Ram();
    // The changed image is set back before the server opens, so the simulator answers with it.
    ram.SetWord(108, static_cast<std::uint16_t>(MesMaxPackages()));
    recorder.SetRam(ram);
    sim::TPtyRecorderServer server(recorder, LineBaud, sim::AbandonAfterMs(LineBaud));
    if (!server.Open()) {
        state.SkipWithError("cannot open a pseudo-terminal");
        return;
    }
    // Serve runs on its own thread, so the link's requests on the slave side get answers while
    // this thread reads. The future is joined after Stop.
    auto served = std::async(std::launch::async, [&server] { return server.Serve(); });
    ResetCoreState();
    ResetLinkState();
    InstallComForm(std::make_unique<TForm2>());
    ChangeRecorderType(TarnelTxNr, false);
    // The port and baud rate must be set in the link state before OpenRecorderPort reads them.
    Link().ComPortNumber = QString::fromStdString(server.SlavePath());
    Link().LinkBaudRate = LineBaud;
    // On failure the benchmark is only marked skipped and falls through to the cleanup below, so
    // the server still stops and its thread is joined.
    if (!OpenRecorderPort(TarnelTxNr)) {
        state.SkipWithError("cannot open the port");
    } else {
        for (auto _ : state) {
            // A fresh retrieval is made for each iteration. Its construction is not timed, because
            // the clock starts after it.
            TRetrieveMESData retrieval(ComForm().ActiveDevice(), 0, static_cast<std::uint16_t>(MesMaxPackages()));
            const auto start = Clock::now();
            retrieval.ReadAllPages();
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            // A short transfer is flagged, but its counters are still reported.
            if (retrieval.PageCount() != MesMaxPages)
                state.SkipWithError("not every page came");
            const double payload = static_cast<double>(retrieval.PageCount()) * MesPageDataSize;
            state.counters["pages"] = retrieval.PageCount();
            state.counters["seconds"] = seconds;
            // For example, 87,296 payload bytes in 25 s give about 3,492 bytes per second, a share
            // of about 0.92.
            state.counters["share_of_payload_rate"] = payload / seconds / PayloadRate;
        }
    }
    // The order matters: the port closes first, Stop lets Serve return, and get() joins the thread
    // and rethrows anything Serve threw. Only then is the form removed.
    CloseRecorderPort();
    server.Stop();
    served.get();
    InstallComForm(nullptr);
}
// One iteration in seconds, because a full paced transfer takes tens of seconds.
BENCHMARK(BM_MesRetrievalPaced)->Iterations(1)->Unit(benchmark::kSecond);

// Answers the start and then the pages of a full memory, without a line.
class FullMemory final : public ICommunicationDevice {
public:
    // Each page's data follows k·31 + i·7, cut to a byte. For example, page 1 byte 2 holds 45, so
    // the pages differ from one another.
    FullMemory()
    {
        std::array<std::uint8_t, MesPageDataSize> data{};
        for (std::size_t k = 0; k < MesMaxPages; ++k) {
            for (std::size_t i = 0; i < data.size(); ++i)
                data[i] = static_cast<std::uint8_t>(k * 31 + i * 7);
            pages_.push_back(MakeMesPage(k, data));
        }
    }
    std::size_t WriteSmall(std::span<const std::uint8_t> bytes) override { return bytes.size(); }
    // The first read returns the start byte alone. Every later read copies one whole page into
    // buffer, which must hold a page because its size is not checked.
    std::size_t ReadSmall(std::span<std::uint8_t> buffer) override
    {
        if (!started_) {
            started_ = true;
            buffer[0] = MesStartByte;
            return 1;
        }
        // The index wraps with the modulo, so reads beyond the last page start again at page 0.
        const TMesPage &page = pages_[next_++ % pages_.size()];
        std::copy(page.begin(), page.end(), buffer.begin());
        return page.size();
    }
    std::size_t WriteLarge(std::span<const std::uint8_t> bytes) override { return bytes.size(); }
    std::size_t ReadLarge(std::span<std::uint8_t> buffer) override { return ReadSmall(buffer); }
    void Reset() override {}
    std::size_t Purge() override { return 0; }

private:
    std::vector<TMesPage> pages_;
    bool started_ = false;
    std::size_t next_ = 0;
};

// The memory is read once, before the loop, through FullMemory with no line. The loop therefore
// times only SaveAndShow writing the file and building its text.
void BM_MesSaveAndShow(benchmark::State &state)
{
    ResetCoreState();
    ChangeRecorderType(TarnelTxNr, false);
    QTemporaryDir dir;
    FullMemory port;
    TRetrieveMESData retrieval(port, 0, static_cast<std::uint16_t>(MesMaxPackages()));
    retrieval.ReadAllPages();
    const QString file = dir.filePath(QStringLiteral("1CTX77.MID"));
    for (auto _ : state) {
        // Every iteration writes to the same path, and the callback drops the table it receives.
        const QString text = retrieval.SaveAndShow(file, Core().CurrentLogger, {}, [](std::unique_ptr<TData>) {});
        benchmark::DoNotOptimize(text);
    }
    state.counters["packages"] = static_cast<double>(retrieval.Packages().size());
}
BENCHMARK(BM_MesSaveAndShow)->Unit(benchmark::kMillisecond);

} // namespace
