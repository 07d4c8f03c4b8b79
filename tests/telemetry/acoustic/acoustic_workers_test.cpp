/*
 * Runs the receive and transmit workers on their own threads against links the tests script, and
 * checks the packages, polls, read errors and failures reported through their callbacks.
 * TBlockingLink serves queued replies in order and otherwise blocks until aborted, the way a port
 * waits for bytes. TCollected gathers callback events under a lock so the test thread can wait for
 * a given number of them. The usual order is Start, wait for events, then Pause, which must return
 * only after the worker has left the port. The last test checks the file-line and header helpers
 * the controllers use.
 */
#include "telemetry/acoustic/acoustic_test_files.h"
#include "telemetry/acoustic/rx_worker.h"
#include "telemetry/acoustic/tx_worker.h"

#include "core/test_application.h"
#include "support/hang_deadline.h"
#include "support/hang_watch.h"
#include "support/run_until.h"
#include "support/scoped_title.h"
#include "support/told_once.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace pelagon {
namespace {

// A link whose reads block until Abort, like a port waiting for bytes.
struct TBlockingLink {
    std::mutex lock;
    std::condition_variable changed;
    bool aborted = false;
    bool insideRead = false;
    std::deque<std::vector<std::uint8_t>> reads; // answered in order; empty: block

    // Marks the reader as inside before waiting, so WaitUntilReading can see that a worker is
    // blocked here. An aborted read returns 0 bytes. Otherwise the front reply is copied, cut to
    // the buffer's size, with any extra bytes dropped.
    std::size_t Read(std::span<std::uint8_t> buffer)
    {
        std::unique_lock guard(lock);
        insideRead = true;
        changed.notify_all();
        changed.wait(guard, [this] { return aborted || !reads.empty(); });
        std::size_t n = 0;
        if (!aborted) {
            const std::vector<std::uint8_t> bytes = reads.front();
            reads.pop_front();
            n = std::min(bytes.size(), buffer.size());
            std::copy_n(bytes.begin(), n, buffer.begin());
        }
        insideRead = false;
        changed.notify_all();
        return n;
    }
    // The flag stays set until Allow, so every read started in between returns 0 at once.
    void Abort()
    {
        std::lock_guard guard(lock);
        aborted = true;
        changed.notify_all();
    }
    void Allow()
    {
        std::lock_guard guard(lock);
        aborted = false;
    }
    // Blocks the test thread until some thread has entered Read.
    void WaitUntilReading()
    {
        std::unique_lock guard(lock);
        changed.wait(guard, [this] { return insideRead; });
    }
};

TRxWorkerLink RxLink(TBlockingLink &link)
{
    // The lambdas capture the link by reference, so it must outlive the worker. The clock is fixed
    // at 100.0.
    return {[&link](std::span<std::uint8_t> b) { return link.Read(b); }, [&link] { link.Abort(); },
            [&link] { link.Allow(); }, [] { return TDateTime(100.0); }};
}

struct TCollected {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<TRxPackage> packages;
    std::vector<std::pair<int, int>> errors;
    std::vector<QString> failures;

    // Waits until packages, read errors and failures together reach the given count.
    void WaitFor(std::size_t events)
    {
        std::unique_lock guard(lock);
        changed.wait(guard, [&] { return packages.size() + errors.size() + failures.size() >= events; });
    }
};

// The callbacks run on the worker's thread. Each appends under the lock and wakes any WaitFor.
void Attach(TRxWorker &worker, TCollected &collected)
{
    worker.Received = [&collected](const TRxPackage &p) {
        std::lock_guard guard(collected.lock);
        collected.packages.push_back(p);
        collected.changed.notify_all();
    };
    worker.ReadError = [&collected](int read, int wanted) {
        std::lock_guard guard(collected.lock);
        collected.errors.emplace_back(read, wanted);
        collected.changed.notify_all();
    };
    worker.Failed = [&collected](const QString &text) {
        std::lock_guard guard(collected.lock);
        collected.failures.push_back(text);
        collected.changed.notify_all();
    };
}

TEST(TRxWorker, SingleBytePackagesLeaveNoStaleBytesAndShortReadsAreReported)
{
    TBlockingLink link;
    link.reads = {{0xFA, 0xE3, 0xE9, 0xDD, 0xB8, 0x37}};
    TStatistics statistics;
    statistics.SetExpectedInterval(1.0);
    TCollected collected;
    {
        // The worker lives in this block, so its thread has ended before the collected vectors are
        // read without the lock.
        TRxWorker worker(RxLink(link), statistics);
        Attach(worker, collected);
        // The first run reads a six-byte package, which is one event.
        worker.Start(6);
        collected.WaitFor(1);
        worker.Pause();
        statistics.Reset(SingleBytePackage);
        {
            std::lock_guard guard(link.lock);
            // The queue is changed under the link's lock, because the worker thread reads it.
            link.reads = {{0xE2, 0x01}, {0xE2}};
        }
        // Two-byte packages: the first read returns both bytes, and the second returns one, which
        // becomes ReadError(1, 2). Two packages plus that error make the three events.
        worker.Start(2);
        collected.WaitFor(3);
        worker.Pause();
    }
    ASSERT_EQ(collected.packages.size(), 2u);
    EXPECT_EQ(collected.packages[0].HexText, QStringLiteral("37 B8 DD E9 E3 FA"));
    EXPECT_EQ(collected.packages[1].Size, 2);
    // Bytes 2 to 5 are zero, not left over from the six-byte package of the first run.
    EXPECT_EQ(collected.packages[1].Buffer, (std::array<std::uint8_t, 6>{0xE2, 0x01, 0, 0, 0, 0}));
    EXPECT_EQ(collected.packages[1].HexText, QStringLiteral("01 E2"));
    EXPECT_EQ(collected.packages[1].Counts.GoodPacks, 1);
    ASSERT_EQ(collected.errors.size(), 1u);
    EXPECT_EQ(collected.errors[0], std::make_pair(1, 2));
}

TEST(TRxWorker, PauseReturnsOnlyAfterTheWorkerLeftThePort)
{
    // The read has nothing queued, so it blocks until Pause aborts it.
    TBlockingLink link; // no bytes: the read blocks
    TStatistics statistics;
    TCollected collected;
    TRxWorker worker(RxLink(link), statistics);
    Attach(worker, collected);
    worker.Start(6);
    link.WaitUntilReading();
    worker.Pause();
    {
        std::lock_guard guard(link.lock);
        EXPECT_FALSE(link.insideRead);
        // Pause aborts the read and then allows transfers again before returning.
        EXPECT_FALSE(link.aborted); // the link runs again for the window's commands
    }
    EXPECT_TRUE(collected.packages.empty());
    // The aborted read returned 0 bytes, which counts neither as a package nor as a short read.
    EXPECT_TRUE(collected.errors.empty()); // the cut-off read is no error
}

TEST(TRxWorker, AnExceptionIsReportedAndTheReadingGoesOn)
{
    std::atomic<int> calls = 0;
    TStatistics statistics;
    TCollected collected;
    TRxWorkerLink rxLink;
    // Only the first call throws. Every later call fills the whole buffer with 0x80, so one
    // failure is followed by packages.
    rxLink.Read = [&calls](std::span<std::uint8_t> buffer) -> std::size_t {
        if (++calls == 1)
            throw std::runtime_error("port gone");
        std::fill(buffer.begin(), buffer.end(), 0x80);
        return buffer.size();
    };
    rxLink.AbortTransfer = [] {};
    rxLink.AllowTransfers = [] {};
    rxLink.Now = [] { return TDateTime(1.0); };
    TRxWorker worker(rxLink, statistics);
    Attach(worker, collected);
    worker.Start(6);
    // Waits for two events: the failure, and at least one package read after it.
    collected.WaitFor(2);
    worker.Pause();
    ASSERT_FALSE(collected.failures.empty());
    EXPECT_EQ(collected.failures[0], QStringLiteral("port gone"));
    EXPECT_FALSE(collected.packages.empty());
}

// What a round lets through (an error not of the program's kinds) ends the
// reading, told once in a box and the log; the round has left the port all
// the same, so that Pause and the worker's end return.
TEST(TRxWorker, WhatARoundLetsThroughIsToldAndPauseAndTheEndReturn)
{
    test::ScopedCoreApplication application;
    const test::ScopedApplicationTitle title(QStringLiteral("Pelagon 4.00"));
    test::LoggedBoxes logged;
    TStatistics statistics;
    TCollected collected;
    TRxWorkerLink rxLink;
    // Every read throws an int, which is not an exception of the program's kinds.
    rxLink.Read = [](std::span<std::uint8_t>) -> std::size_t { throw 7; };
    rxLink.AbortTransfer = [] {};
    rxLink.AllowTransfers = [] {};
    rxLink.Now = [] { return TDateTime(1.0); };
    auto worker = std::make_unique<TRxWorker>(rxLink, statistics);
    Attach(*worker, collected);
    worker->Start(6);
    // Waits until the error box has been logged, which shows the round has ended.
    ASSERT_TRUE(pelagon::testing::RunUntil([&logged] { return !logged.Boxes().empty(); },
                                           "the box telling what the round let through"));
    {
        // If Pause or the destructor waited for the round that threw, the watch reports a hang
        // instead of the test blocking.
        const test::THangWatch watch(test::HangDeadline, "Pause or the worker's end waited for a round that threw");
        worker->Pause();
        worker.reset();
    }
    EXPECT_TRUE(test::ToldOnceAsError(
        logged, QStringLiteral("The operation was stopped by an error of unknown kind."), QStringLiteral("Pelagon 4.00"),
        QStringLiteral("Acoustic telemetry: The operation was stopped by an error of unknown kind.")));
    // The int never reaches the Failed callback. Only errors of the program's own kinds are
    // reported there.
    EXPECT_TRUE(collected.failures.empty()) << "only the program's own errors go to the window's log";
}

TEST(TRxWorker, EachPackageGoesToTheCompanionAsFrame25)
{
    QLocalServer server;
    // A unique server name keeps runs that happen at the same time from connecting to each other's
    // servers.
    const QString name = QStringLiteral("rx-companion-") + QUuid::createUuid().toString(QUuid::Id128);
    ASSERT_TRUE(server.listen(name));
    TBlockingLink link;
    link.reads = {{0xFA, 0xE3, 0xE9, 0xDD, 0xB8, 0x37}, {0xC1, 0x97, 0xF1, 0xD4, 0xF4, 0x3F}};
    TStatistics statistics;
    TCollected collected;
    TRxWorkerLink rxLink = RxLink(link);
    // Setting CompanionServer makes the worker connect and forward each package.
    rxLink.CompanionServer = name;
    TRxWorker worker(rxLink, statistics);
    Attach(worker, collected);
    worker.Start(6);
    ASSERT_TRUE(server.waitForNewConnection(test::HangDeadlineMs)) << "no connection came";
    QLocalSocket *peer = server.nextPendingConnection();
    QByteArray received;
    // Two frames of fourteen bytes each, at most until the deadline. Each frame is 25 and then 6
    // as four-byte little-endian numbers, followed by the six bytes in the order they were read.
    while (received.size() < 28 && peer->waitForReadyRead(test::HangDeadlineMs))
        received += peer->readAll();
    worker.Pause();
    EXPECT_EQ(received, QByteArray::fromHex("1900000006000000fae3e9ddb837"
                                            "1900000006000000c197f1d4f43f"));
}

TEST(TTxWorker, PollsCountFromOneEachRunAndPauseLeavesThePort)
{
    std::mutex lock;
    std::condition_variable changed;
    std::vector<TTxPoll> polls;
    std::atomic<bool> aborted = false;
    TTxWorkerLink txLink;
    // The first two bytes of the reply are the raw temperature, low byte first, and the next two
    // are the raw pressure. The last six are the package.
    txLink.Poll = [](std::array<std::uint8_t, 10> &reply) {
        reply = {0x34, 0x12, 0x78, 0x56, 0xC1, 0x97, 0xF1, 0xD4, 0xF4, 0x3F};
        return true;
    };
    txLink.AbortTransfer = [&aborted] { aborted = true; };
    txLink.AllowTransfers = [&aborted] { aborted = false; };
    txLink.Now = [] { return TDateTime(2.0); };
    TTxWorker worker(txLink);
    worker.Received = [&](const TTxPoll &poll) {
        std::lock_guard guard(lock);
        polls.push_back(poll);
        changed.notify_all();
    };
    // Two runs show that the packet counter starts again at 1 on each Start.
    for (int run = 0; run < 2; ++run) {
        {
            std::lock_guard guard(lock);
            polls.clear();
        }
        worker.Start(0);
        {
            std::unique_lock guard(lock);
            changed.wait(guard, [&] { return polls.size() >= 3; });
        }
        worker.Pause();
        EXPECT_TRUE(worker.Paused());
        // Pause leaves transfers allowed again, just as the receive worker does.
        EXPECT_FALSE(aborted);
        std::lock_guard guard(lock);
        EXPECT_EQ(polls[0].PacketCounter, 1);
        EXPECT_EQ(polls[1].PacketCounter, 2);
        EXPECT_EQ(polls[0].RawTemperature, 0x1234);
        EXPECT_EQ(polls[0].RawPressure, 0x5678);
        EXPECT_EQ(polls[0].Package, (std::array<std::uint8_t, 6>{0xC1, 0x97, 0xF1, 0xD4, 0xF4, 0x3F}));
    }
}

TEST(AcousticTestFiles, LinesAndHeaders)
{
    const std::array<std::uint8_t, 6> package{0xC1, 0x97, 0xF1, 0xD4, 0xF4, 0x3F};
    // A line starts with the counter and a tab, and the package bytes follow in hex, first byte
    // first, with fields after them.
    const QString line = PackageFileLine(7, TDateTime(0.5), package);
    EXPECT_TRUE(line.startsWith(QStringLiteral("7\t")));
    EXPECT_TRUE(line.endsWith(QStringLiteral("\tC197F1D4F43F\t1\t1212\t1358\t4084"))) << line.toStdString();
    EXPECT_EQ(HexLastByteFirst(package), QStringLiteral("3F F4 D4 F1 97 C1"));
    // An empty package gives an empty string.
    EXPECT_EQ(HexLastByteFirst({}), QString());
    EXPECT_EQ(TestLogHeader(),
              QStringLiteral("#\tDate Time\tData\tRec ID\tMeas ID\tTemp\tPress\tError\tLost Windows\tLost Packs"));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("test.TXD"));
    // The header is written only when the file is new. The second append adds just its line, and
    // every line ends in CRLF.
    ASSERT_TRUE(AppendTextLines(path, {QStringLiteral("a")}, PackageFileHeader()));
    ASSERT_TRUE(AppendTextLines(path, {QStringLiteral("b")}, PackageFileHeader()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), PackageFileHeader().toLatin1() + "\r\na\r\nb\r\n");
}

} // namespace
} // namespace pelagon
