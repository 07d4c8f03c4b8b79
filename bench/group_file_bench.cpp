/*
 * Times saving and loading a group file of 1,000 members in the groups folder. The load benchmark
 * first saves the same group, so the file it opens exists and only Open is timed.
 */
#include "core/groups/logger_group.h"
#include "platform/app_paths.h"

#include <benchmark/benchmark.h>

namespace {

using namespace pelagon;

// A group of 1,000 radio recorders, as large as a study gets.
std::unique_ptr<TLoggerGroup> ThousandMembers()
{
    auto group = std::make_unique<TLoggerGroup>(GroupsFolder() + QStringLiteral("/bench.GRP"), TGroupListeners{});
    group->SetDescription(QStringLiteral("A group of one thousand members"));
    // The fourth argument takes i % 256, so it wraps every 256 members (member 300 gets 44); the
    // fifth runs from 1000 to 1999.
    for (int i = 0; i < 1000; ++i)
        group->AddMember(QStringLiteral("Buoy %1").arg(i), QStringLiteral("Station %1, north line").arg(i), 0,
                         static_cast<std::uint8_t>(i % 256), static_cast<std::uint16_t>(1000 + i), 24);
    return group;
}

void BM_GroupFileSave1000(benchmark::State &state)
{
    // The group is built once, outside the timed loop, so only SaveToFile is measured.
    const auto group = ThousandMembers();
    for (auto _ : state)
        group->SaveToFile();
}
BENCHMARK(BM_GroupFileSave1000)->Unit(benchmark::kMillisecond);

void BM_GroupFileLoad1000(benchmark::State &state)
{
    ThousandMembers()->SaveToFile();
    const QString fileName = GroupsFolder() + QStringLiteral("/bench.GRP");
    for (auto _ : state)
        benchmark::DoNotOptimize(TLoggerGroup::Open(fileName, {}));
}
BENCHMARK(BM_GroupFileLoad1000)->Unit(benchmark::kMillisecond);

} // namespace
