// The connection wizard's timer over many scanning tiles, the directory
// conversion's scan of a large folder, and how long a real box at 4800 baud
// on a pseudo-terminal takes to turn its tile green.
#include "core/state/core_state.h"
#include "shell/wizards/connection/connection_wizard_form.h"
#include "shell/wizards/convert_directory.h"

#include "bench_app.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>

namespace {

using namespace pelagon;

// The shared application is needed before the wizard form can be created and shown.
void EnsureApplication()
{
    bench::BenchApplication();
}

// A port that never answers: every tile keeps scanning.
class SilentPort final : public IScanPort {
public:
    bool IsOpen() const override { return open_; }
    bool Open() override { return open_ = true; }
    void Close() override { open_ = false; }
    int BaudRate() const override { return rate_; }
    bool SetBaudRate(int rate) override
    {
        rate_ = rate;
        return true;
    }
    bool SetPowerLines() override { return true; }
    bool Purge() override { return true; }
    // Every echo times out and leaves the reply byte untouched, so a scanner over this port never
    // reaches a found state.
    SerialResult Echo(std::uint8_t, std::uint8_t &, const WakeEvent &) override { return SerialResult::Timeout; }

private:
    bool open_ = false;
    // Reported until SetBaudRate stores another rate; SetBaudRate always succeeds.
    int rate_ = 9600;
};

void BM_ConnectionTimerTickWith32ScanningTiles(benchmark::State &state)
{
    EnsureApplication();
    TConnectionWizardProviders providers;
    providers.UsbAllowed = false;
    // Lists 32 ports, /dev/ttyS0 to /dev/ttyS31, with the second field true for even numbers and
    // false for odd ones.
    providers.Ports = [] {
        std::vector<TSerialPortEntry> ports;
        for (int i = 0; i < 32; ++i)
            ports.push_back({QStringLiteral("/dev/ttyS%1").arg(i), i % 2 == 0});
        return ports;
    };
    // Each port gets its own scanner over a fresh SilentPort. The scanner is started before it is
    // handed back, and its 5 ms settle keeps scanning cycles short.
    providers.Scanners = [](const QString &) {
        auto scanner = std::make_unique<TComScanner>(std::make_unique<SilentPort>());
        scanner->SettleMs = 5;
        scanner->Start();
        return scanner;
    };
    TForm1 form(nullptr, providers);
    form.show();
    // Each iteration is one call of the form's timer handler plus whatever events it queued, with
    // every scanner still busy.
    for (auto _ : state) {
        form.Timer1Timer();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_ConnectionTimerTickWith32ScanningTiles)->Unit(benchmark::kMicrosecond);

void BM_ConvertDirectoryScan500RecordersOf20Measurements(benchmark::State &state)
{
    QTemporaryDir dir;
    const auto touch = [&dir](const QString &name) {
        QFile file(dir.filePath(name));
        (void)file.open(QIODevice::WriteOnly);
    };
    // Ids run from 5-10000 to 5-10499. Each has one .RID file and 20 .MID/.DAD pairs, the
    // measurement number in front: r = 0, m = 3 gives 35-10000.MID. Every file is created empty.
    for (int r = 0; r < 500; ++r) {
        const QString id = QStringLiteral("5-%1").arg(10000 + r);
        touch(id + QStringLiteral(".RID"));
        for (int m = 1; m <= 20; ++m) {
            const QString stem = QString::number(m) + id;
            touch(stem + QStringLiteral(".MID"));
            touch(stem + QStringLiteral(".DAD"));
        }
        // Half of them converted already.
        if (r % 2 == 0)
            touch(QStringLiteral("20") + id + QStringLiteral(".DAB"));
    }
    std::size_t found = 0;
    for (auto _ : state) {
        found = ScanConvertDirectory(dir.path(), false).size();
        // Keeps the scan's result from being optimised away; the last count is reported
        // afterwards.
        benchmark::DoNotOptimize(found);
    }
    state.counters["recorders"] = double(found);
}
BENCHMARK(BM_ConvertDirectoryScan500RecordersOf20Measurements)->Unit(benchmark::kMillisecond);

// The far side of a pseudo-terminal playing a box that echoes only at 4800 baud.
class Box4800 {
public:
    Box4800()
    {
        // Any failure to create, grant, unlock or name the pseudo-terminal aborts, since the
        // benchmark has no port to probe without it.
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        char name[256] = {};
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0 || ptsname_r(master_, name, sizeof name) != 0)
            std::abort();
        path_ = QString::fromLocal8Bit(name);
        thread_ = std::thread([this] {
            while (!stop_) {
                pollfd entry{master_, POLLIN, 0};
                // The 10 ms timeout lets the loop see stop_ soon after the destructor sets it.
                if (poll(&entry, 1, 10) <= 0)
                    continue;
                char byte = 1;
                if (read(master_, &byte, 1) != 1)
                    continue;
                termios line{};
                // The speed read here is the one the scanner set on the slave side. Only a zero
                // byte at 4800 is echoed; every other byte or speed stays silent, so those probes
                // time out.
                if (tcgetattr(master_, &line) == 0 && cfgetospeed(&line) == B4800 && byte == 0)
                    (void)!write(master_, &byte, 1);
            }
        });
    }
    ~Box4800()
    {
        // The thread is stopped and joined before the descriptor is closed, so it never polls or
        // reads a closed file.
        stop_ = true;
        thread_.join();
        close(master_);
    }
    const QString &Path() const { return path_; }

private:
    int master_ = -1;
    QString path_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// With the real pauses and timeouts: 38400, 19200 and 9600 go unanswered first.
void BM_BoxAt4800TurnsGreen(benchmark::State &state)
{
    Box4800 box;
    for (auto _ : state) {
        // A new scanner and real serial port are made each iteration, while the same box thread
        // keeps serving the slave path.
        TComScanner scanner(std::make_unique<TSerialScanPort>(box.Path()));
        if (scanner.ProbePort() != TScanState::Found)
            state.SkipWithError("the box was not found");
    }
}
BENCHMARK(BM_BoxAt4800TurnsGreen)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace
