// One online frame tick with four series, the exchange left out: the reply
// becomes rows and echo lines, then the chart redraws, on a table that
// already holds 100,000 or 600,000 rows (a week at one reading a second).
#include "charts/online/online_frame_logic.h"
#include "charts/widgets/data_chart.h"
#include "core/state/core_state.h"

#include "bench_app.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <array>
#include <memory>

namespace {

using namespace pelagon;

QApplication &OnlineApp()
{
    return bench::BenchApplication();
}

// An exchange with no recorder behind it: set-up always succeeds, writes are dropped and reads
// return fixed replies, so no line time enters a tick.
class NoRecorder final : public IOnlineExchange {
public:
    bool SetUpCommand() override { return true; }
    TOnlineReply AckRead(std::uint8_t, std::size_t) override { return {0}; }
    TOnlineReply ReadStreamed(std::size_t) override { return {}; }
    void WriteByte(std::uint8_t) override {}
};

void BM_OnlineFrameTick(benchmark::State &state)
{
    OnlineApp();
    ResetCoreState();
    Core().CurrentLogger.Model = PTQuorvanNr;
    QTemporaryDir dir;
    TOnlineFrameLogic frame(TOnlineFrameKind::QuorvanPrimary, true, dir.filePath(QStringLiteral("1.RID")),
                            dir.filePath(QStringLiteral("11.DAT")));
    NoRecorder recorder;
    QString error;
    if (!frame.SetUp(recorder, PTQuorvanNr, error)) {
        state.SkipWithError("set-up failed");
        return;
    }
    const auto rows = static_cast<int>(state.range(0));
    TData &table = frame.BinaryTable();
    // Room for the preloaded rows plus 100,000 more, so the 50 timed ticks fit within the reserved
    // capacity.
    table.SetCapacity(rows + 100000);
    const double start = 46000.0;
    // Each row holds four values that cycle with periods of 4000, 3000, 2000 and 1000 rows. The
    // rows are one second (1/86400 day) apart, starting from day 46000.
    for (int row = 0; row < rows; ++row)
        table.AddRow(static_cast<std::uint32_t>(row + 1), TDateTime(start + row / 86400.0),
                     {row % 4000 * 1.0, row % 3000 * 1.0, row % 2000 * 1.0, row % 1000 * 1.0});
    TDataChart chart(frame.TakeShownTable(), false);
    chart.resize(1000, 600);
    chart.show();
    // Running pending events once lets the shown chart lay out and paint before timing starts.
    QApplication::processEvents();
    int n = rows;
    const TOnlineReply reply{1, 2, 3, 4, 5, 6, 7, 8};
    for (auto _ : state) {
        // n carries on from the last preloaded row, so each tick's timestamp is one second after
        // the one before.
        ++n;
        frame.Accept(reply, TDateTime(start + n / 86400.0), error);
        chart.RefreshFromData();
        QApplication::processEvents();
    }
    frame.TearDown();
}
BENCHMARK(BM_OnlineFrameTick)->Arg(100000)->Arg(600000)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace
