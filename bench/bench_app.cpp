#include "bench_app.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

#include <memory>
#include <utility>
#include <vector>

namespace pelagon::bench {

namespace {

struct BenchGui {
    BenchGui() : app((SetPlatform(), argc), argv) {}
    ~BenchGui()
    {
        // Whatever was kept goes first, last kept first, while the
        // application still stands.
        while (!releases.empty()) {
            std::function<void()> release = std::move(releases.back());
            releases.pop_back();
            release();
        }
    }

    static void SetPlatform()
    {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }

    int argc = 1;
    char name[14] = "pelagon_bench";
    char *argv[2] = {name, nullptr};
    QApplication app;
    std::vector<std::function<void()>> releases;
};

std::unique_ptr<BenchGui> &GuiHolder()
{
    static std::unique_ptr<BenchGui> gui;
    return gui;
}

BenchGui &Gui()
{
    std::unique_ptr<BenchGui> &gui = GuiHolder();
    if (!gui)
        gui = std::make_unique<BenchGui>();
    return *gui;
}

} // namespace

QApplication &BenchApplication()
{
    return Gui().app;
}

void BeforeApplicationEnds(std::function<void()> release)
{
    Gui().releases.push_back(std::move(release));
}

void EndApplication()
{
    GuiHolder().reset();
}

} // namespace pelagon::bench

// Qt's own globals are gone once main has returned: what was kept across
// benchmarks, and the application, end while they stand.
int main(int argc, char **argv)
{
    if (const char *order = std::getenv(pelagon::bench::FirstReadVariable))
        return pelagon::bench::FirstReadChild(order);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    pelagon::bench::EndApplication();
    benchmark::Shutdown();
    return 0;
}
