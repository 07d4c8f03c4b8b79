// A 50 MB update file over loopback, and a 200 MB ticket packed and sent over
// loopback, each against the local test servers.
#include "shell/ticket/ticket_thread.h"
#include "shell/update/multi_downloader.h"

#include "../tests/support/http_responder.h"
#include "../tests/support/ticket_server.h"
#include "bench_app.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <atomic>
#include <memory>

namespace {

using namespace pelagon;

// Each benchmark calls this first so that a Qt application object exists before any event loop,
// timer or network object is made; the instance comes from bench::BenchApplication.
QCoreApplication &App()
{
    return bench::BenchApplication();
}

// Gives the same bytes for a given size on every call, because the generator restarts from the
// fixed seed 12345 each time.
QByteArray Bytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    std::uint32_t state = 12345;
    for (qsizetype i = 0; i < size; ++i) {
        // The state advances on every byte, including the 'a' ones. Blocks of 4096 alternate: i =
        // 0..4095 take the state's top byte, i = 4096..8191 are all 'a', and so on.
        state = state * 1103515245u + 12345u;
        // Half random, half runs: deflate has work to do but gains too.
        bytes[i] = static_cast<char>((i / 4096) % 2 ? 'a' : static_cast<char>(state >> 24));
    }
    return bytes;
}

void BM_Download50MB(benchmark::State &state)
{
    App();
    test::HttpResponder server;
    // Built once outside the loop, so each iteration downloads the same 50 MB. The job's file name
    // is resolved against BaseUrl to reach the served path.
    const QByteArray body = Bytes(50 * 1024 * 1024);
    server.Serve(QStringLiteral("/updates/Pelagon/Pelagon.4.1.zip"), body);
    for (auto _ : state) {
        TDownloadJob job;
        job.Caption = QStringLiteral("Application - Recommended update");
        job.BaseUrl = server.BaseUrl();
        job.Files = {QStringLiteral("Pelagon.4.1.zip")};
        job.Tags = {0.0};
        job.Sizes = {body.size()};
        qsizetype received = 0;
        // A null data pointer records 0, so a failed transfer shows up as a short download below.
        job.Callback = [&](const QByteArray *data, const QString &, double) { received = data ? data->size() : 0; };
        TMultiDownloader downloader(QStringLiteral("Receiving Updates"), false, {job}, {});
        QEventLoop loop;
        QObject::connect(&downloader, &TMultiDownloader::Finished, &loop, &QEventLoop::quit);
        // The longest time the GUI thread went without running its event loop.
        qint64 worstGapMs = 0;
        QElapsedTimer gap;
        gap.start();
        QTimer probe;
        QObject::connect(&probe, &QTimer::timeout, &loop, [&] {
            // The probe is due every 10 ms. Subtracting that period leaves only the lateness: a
            // tick that arrives 35 ms after the previous one records 25.
            worstGapMs = std::max(worstGapMs, gap.restart() - 10);
        });
        probe.start(10);
        downloader.Start();
        loop.exec();
        // Overwritten on each iteration, so the reported value belongs to the last of the three
        // runs.
        state.counters["gui_gap_ms"] = static_cast<double>(worstGapMs);
        if (received != body.size())
            state.SkipWithError("short download");
    }
    // Counts only the served body, not the HTTP overhead.
    state.SetBytesProcessed(state.iterations() * body.size());
}
BENCHMARK(BM_Download50MB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_Ticket200MB(benchmark::State &state)
{
    App();
    // The file is filled in 20 writes of 10 MB (200 MB in all, with identical chunks). The inner
    // scope closes the QFile, so the data is flushed before the ticket thread reads it.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("big.dat"));
    {
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        for (int i = 0; i < 20; ++i)
            out.write(Bytes(10 * 1024 * 1024));
    }
    test::TicketServer server;
    for (auto _ : state) {
        TTicket ticket;
        ticket.Name = QStringLiteral("Bench");
        ticket.Subject = QStringLiteral("Big");
        // 99 marks "no answer yet". A kind-0 report stores its value, the 5 ms poll quits the loop
        // once the marker changes, and only a value of 1 counts as accepted.
        std::atomic<int> result{99};
        TTicketThread thread(ticket, {{QStringLiteral("Files/big.dat"), file}}, {}, {}, QStringLiteral("127.0.0.1"),
                             server.Port(), [&](int kind, std::int64_t value) {
                                 if (kind == 0)
                                     result = static_cast<int>(value);
                             });
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (result != 99)
                loop.quit();
        });
        poll.start(5);
        thread.Start();
        loop.exec();
        // Waiting for the thread after the loop ends means Archive() is read only once the thread
        // has finished with it.
        thread.Wait();
        state.counters["archive_mb"] = static_cast<double>(thread.Archive().size()) / (1024.0 * 1024.0);
        if (result != 1)
            state.SkipWithError("ticket not accepted");
        // Empties what the server kept, so each iteration starts with nothing received.
        server.Received.clear();
    }
    // On Linux ru_maxrss is in kilobytes, so dividing by 1024 gives megabytes.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Includes the test server's copy of the message in the same process.
    state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_Ticket200MB)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
