// The whole retrieval of a flash sarvo's memory (1,048,064 bytes) from the
// software recorder: ID, download, reports, the program's own conversion
// and the state written back, timed step by step from the window's lines.
#include "core/services/conversion_services.h"
#include "core/services/gui_posting.h"
#include "core/services/main_window_services.h"
#include "core/services/message_box.h"
#include "core/services/sequence_services.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "link/connect/connect_sequence.h"
#include "link/device/link_object.h"
#include "link/retrieve/retrieve_job.h"
#include "recorder-sim/memory_generator.h"
#include "recorder-sim/pty_server.h"
#include "recorder-sim/recorder_sim.h"
#include "shell/conversion_services.h"
#include "core/model/recorder_type_change.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <future>
#include <map>
#include <mutex>
#include <vector>

namespace {

using namespace pelagon;
using Clock = std::chrono::steady_clock;

// Below firmware 14 the flash sarvo has its 1 MiB memory.
constexpr TLoggerType BenchType = TesselSarvoFNr;
constexpr std::uint8_t BenchFirmware = 13;
// Also used as the link rate when the rig runs unpaced (pace 0).
constexpr int LineBaud = 38400;

// The recorder answers with its own serial number: the ID test passes.
class MatchingId : public TDefaultSequenceServices {
public:
    bool TestRecorderId() override { return true; }
};

// The window's lines, each step timed from its line to its result: a step
// notes its own line and writes its ending there, however many lines (a
// wait's word) came after it.
class StepTimes : public IRetrieveView, public IConnectView {
public:
    // Each new line opens a step that is timed from now; the line's text is the key its time is
    // summed under.
    void AddLine(const QString &text) override
    {
        std::lock_guard guard(lock_);
        lines_.push_back({text, Clock::now(), true});
    }
    // Closing an open line adds its elapsed time to the total for its text, so steps of the same
    // name add up. For example, "Retrieving data" opened at 0 s and replaced at 12 s adds 12 s. A
    // line that is already closed adds nothing. An index outside the lines appends a closed blank
    // line instead, so the count still grows.
    void ReplaceLine(int line, const QString &) override
    {
        std::lock_guard guard(lock_);
        if (line < 0 || static_cast<std::size_t>(line) >= lines_.size()) {
            lines_.push_back({QString(), Clock::now(), false});
            return;
        }
        Line &step = lines_[static_cast<std::size_t>(line)];
        if (step.Open)
            seconds_[step.Text] += std::chrono::duration<double>(Clock::now() - step.Started).count();
        step.Open = false;
    }
    int LineCount() override
    {
        std::lock_guard guard(lock_);
        return static_cast<int>(lines_.size());
    }
    // The connect's log replaces its last line; it is not timed.
    void ReplaceLastLine(const QString &) override
    {
        std::lock_guard guard(lock_);
        // An empty log first gets a closed blank line, so back() always has a line to close.
        if (lines_.empty())
            lines_.push_back({QString(), Clock::now(), false});
        lines_.back().Open = false;
    }
    // A step that never closed, or never ran, reads as 0 seconds.
    double Seconds(const QString &step) const
    {
        std::lock_guard guard(lock_);
        const auto found = seconds_.find(step);
        return found == seconds_.end() ? 0 : found->second;
    }
    // Called before each retrieval, so earlier runs and the connect's lines are not counted.
    void Clear()
    {
        std::lock_guard guard(lock_);
        seconds_.clear();
        lines_.clear();
    }
    void EnableCancel(bool) override {}
    void EnableStatistics(bool) override {}
    void SetStatusText(const QString &, std::int32_t) override {}
    void SetRequestedBytes(const QString &) override {}
    void SetReceivedBytes(const QString &) override {}
    void SetRequestedPacks(const QString &) override {}
    void SetErrors(const QString &) override {}
    void SetResentPacks(const QString &) override {}
    void SetReceivedPacks(const QString &) override {}
    void SetRetrievalTime(const QString &) override {}
    void SetTotalTime(const QString &) override {}
    // Of the progress values, only the maximum is kept, so reading it returns the last value set;
    // the position always reads 0.
    int GetProgressMax() override { return max_; }
    void SetProgressMax(int value) override { max_ = value; }
    void SetProgressPosition(int) override {}
    int GetProgressPosition() override { return 0; }

private:
    struct Line {
        QString Text;
        Clock::time_point Started;
        bool Open = false;
    };
    // It is mutable so that the const Seconds can lock it; it guards the lines and the totals on
    // every call.
    mutable std::mutex lock_;
    std::vector<Line> lines_;
    std::map<QString, double> seconds_;
    int max_ = 0;
};

class RetrievalRig {
public:
    explicit RetrievalRig(int paceBaud) : recorder_(BenchType, 1000, BenchFirmware), server_(recorder_, paceBaud)
    {
        sim::TSimProfile profile;
        // This is integer division, so a capacity of 1,048,064 bytes gives 349,354 measurements.
        profile.Measurements = static_cast<int>(recorder_.MemoryCapacity() / 3);
        profile.KeepExpected = false;
        recorder_.UseRealisticMemory(profile);
        ResetCoreState();
        ResetLinkState();
        ResetConnectState();
        SetMainWindowServices(nullptr);
        SetSequenceServices(std::make_unique<MatchingId>());
        InstallConversionServices();
        // Every message box is answered with OK, so nothing waits for a user.
        SetMessageSink([](const QString &, const QString &, int) { return IDOK; });
        InstallComForm(std::make_unique<TForm2>());
        if (!server_.Open() || !dir_.isValid()) {
            error_ = "cannot open a pseudo-terminal: " + server_.ErrorText();
            return;
        }
        // The server runs on its own thread; its result is collected in the destructor.
        served_ = std::async(std::launch::async, [this] { return server_.Serve(); });
        Core().DataDirectory = dir_.path();
        ChangeRecorderType(BenchType, false);
        Core().CurrentLogger.NotConnected = true;
        Link().ComPortNumber = QString::fromStdString(server_.SlavePath());
        // Unpaced runs (pace 0) still set the link to 38400 baud.
        Link().LinkBaudRate = paceBaud > 0 ? paceBaud : LineBaud;
        // The connect logs into times_ as well; Retrieve clears those lines before timing.
        if (ConnectThreadBody(false, times_) != ModalResultOk)
            error_ = "cannot connect to the software recorder";
    }

    ~RetrievalRig()
    {
        // The port is closed before the server stops, and get() waits for the serve thread to end
        // before the members it uses are destroyed.
        CloseRecorderPort();
        server_.Stop();
        if (served_.valid())
            served_.get();
        InstallComForm(nullptr);
        // The global services installed in the constructor are removed, so later benchmarks do not
        // inherit them.
        SetConversionServices(nullptr);
        SetSequenceServices(nullptr);
        SetMessageSink({});
    }

    const std::string &Error() const { return error_; }

    // One retrieval; false unless every byte came and converted.
    bool Retrieve(benchmark::State &state)
    {
        times_.Clear();
        TRetrieveParams params;
        const auto start = Clock::now();
        // Step times are read by the exact text of their lines, so a step whose line text differs
        // reads as 0 seconds.
        RetrieveThreadBody(params, times_);
        const double total = std::chrono::duration<double>(Clock::now() - start).count();
        const double download = times_.Seconds(QStringLiteral("Retrieving data"));
        const double conversion = times_.Seconds(QStringLiteral("Converting the data"));
        // The report time sums three report steps; any step that did not run adds 0.
        const double reports = times_.Seconds(QStringLiteral("Making the 1. MIT file")) +
                               times_.Seconds(QStringLiteral("Making the MIT file")) +
                               times_.Seconds(QStringLiteral("Making the CIT file"));
        state.counters["bytes"] = params.BytesReceived;
        state.counters["total_s"] = total;
        state.counters["download_s"] = download;
        state.counters["conversion_s"] = conversion;
        state.counters["reports_s"] = reports;
        // The share of the total spent outside the download: for example, 300 s in total with 240
        // s of download gives 0.2. It is 0 when no time was measured.
        state.counters["not_download_share"] = total > 0 ? (total - download) / total : 0;
        // Success needs every requested byte to arrive, at least one byte received, and a
        // conversion step that was timed above zero.
        return params.BytesReceived == params.BytesRequested && params.BytesReceived > 0 && conversion > 0;
    }

private:
    sim::TRecorderSim recorder_;
    sim::TPtyRecorderServer server_;
    std::future<bool> served_;
    QTemporaryDir dir_;
    StepTimes times_;
    std::string error_;
};

// The rig, including its connect, is built before the timed loop, so set-up time is not measured.
// A failed set-up or a failed retrieval skips the benchmark with its reason.
void RunRetrieval(benchmark::State &state, int paceBaud)
{
    RetrievalRig rig(paceBaud);
    if (!rig.Error().empty()) {
        state.SkipWithError(rig.Error().c_str());
        return;
    }
    for (auto _ : state)
        if (!rig.Retrieve(state)) {
            state.SkipWithError("the retrieval did not bring and convert the whole memory");
            return;
        }
}

// A 38400-baud line paced by the software recorder: about five minutes.
void BM_PacedFullRetrieval(benchmark::State &state)
{
    RunRetrieval(state, LineBaud);
}
BENCHMARK(BM_PacedFullRetrieval)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// As fast as the pseudo-terminal carries.
void BM_UnpacedFullRetrieval(benchmark::State &state)
{
    RunRetrieval(state, 0);
}
BENCHMARK(BM_UnpacedFullRetrieval)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

} // namespace
