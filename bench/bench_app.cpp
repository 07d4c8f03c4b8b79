#include "bench_app.h"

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

BenchGui &Gui()
{
    static BenchGui gui;
    return gui;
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

} // namespace pelagon::bench
