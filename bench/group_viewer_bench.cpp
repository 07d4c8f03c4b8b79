/*
 * Times two things for a current group of 1,000 members: the group viewer rebuilding its whole
 * tree, and the tree builder called on its own. Each benchmark makes the group current before it
 * starts and clears the current group at its end, so the next benchmark starts with none.
 */
#include "core/groups/logger_group.h"
#include "shell/groups/group_tree.h"
#include "shell/groups/group_viewer_form.h"

#include "bench_app.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMainWindow>

namespace {

using namespace pelagon;

QApplication &Application()
{
    return bench::BenchApplication();
}

// The current group: 1,000 radio recorders, as large as a study gets.
void MakeThousandMemberGroup()
{
    TLoggerGroup &group = TLoggerGroup::CreateNewCurrent(QStringLiteral("bench-viewer"),
                                                         QStringLiteral("One thousand members"), {}, 3);
    // The fourth argument wraps every 256 members (member 300 gets 44); the fifth runs from 1000
    // to 1999.
    for (int i = 0; i < 1000; ++i)
        group.AddMember(QStringLiteral("Buoy %1").arg(i), QStringLiteral("Station %1, north line").arg(i), 0,
                        static_cast<std::uint8_t>(i % 256), static_cast<std::uint16_t>(1000 + i), 24);
}

// The viewer's whole tree rebuilt, as a group event does it.
void BM_GroupViewerRebuild1000(benchmark::State &state)
{
    // The application object has to exist before the main window and the viewer widgets are
    // created.
    Application();
    MakeThousandMemberGroup();
    QMainWindow window;
    TGroupViewerForm *viewer = CreateGroupViewer(window);
    for (auto _ : state)
        viewer->ShowGroup();
    TLoggerGroup::SetCurrent(nullptr);
}
BENCHMARK(BM_GroupViewerRebuild1000)->Unit(benchmark::kMillisecond);

void BM_GroupTreeLines1000(benchmark::State &state)
{
    MakeThousandMemberGroup();
    for (auto _ : state)
        benchmark::DoNotOptimize(GroupTree(*TLoggerGroup::Current()));
    TLoggerGroup::SetCurrent(nullptr);
}
BENCHMARK(BM_GroupTreeLines1000)->Unit(benchmark::kMillisecond);

} // namespace
