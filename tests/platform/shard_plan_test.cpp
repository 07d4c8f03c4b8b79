// The split of a suite's tests between its ctest processes: longest first,
// each to the shard with the least time so far.
#include "support/shard_plan.h"

#include <gtest/gtest.h>

#include <sstream>

namespace pelagon::test {
namespace {

TEST(ShardPlan, EachTestGoesLongestFirstToTheShardWithTheLeastTime)
{
    const std::vector<std::string> names{"S.a", "S.b", "S.c", "S.d", "S.e"};
    // S.e is not in the table: it counts as the median test, 7 s.
    const std::map<std::string, double> seconds{{"S.a", 10}, {"S.b", 7}, {"S.c", 5}, {"S.d", 4}};
    const std::vector<int> shards = PlanShards(names, seconds, 2);
    // Traced with S.e at 7 s: S.a (10) opens shard 0, S.b and S.e (7 each) both go to shard 1
    // since 0 and then 7 are below 10, S.c (5) joins shard 0 at 15 against 14, and S.d (4) joins
    // shard 1, which ends at 18.
    EXPECT_EQ(shards, (std::vector<int>{0, 1, 0, 1, 1}));
    // The filter joins a shard's names with colons in the order of the input list, not in the
    // order they were placed.
    EXPECT_EQ(ShardFilter(names, shards, 0), "S.a:S.c");
    EXPECT_EQ(ShardFilter(names, shards, 1), "S.b:S.d:S.e");
}

TEST(ShardPlan, TheLongTestsEachHaveAShardOfTheirOwn)
{
    // Dealt out in turn, both long tests fell to shard 0.
    const std::vector<std::string> names{"L.one", "S.a", "L.two", "S.b", "S.c", "S.d"};
    const std::map<std::string, double> seconds{{"L.one", 30}, {"L.two", 20}, {"S.a", 1},
                                                {"S.b", 1},    {"S.c", 1},    {"S.d", 1}};
    const std::vector<int> shards = PlanShards(names, seconds, 3);
    // Traced: L.one (30) takes shard 0, L.two (20) the empty shard 1, and each 1 s test then lands
    // on shard 2, whose total of at most 4 s stays below 20.
    EXPECT_EQ(shards, (std::vector<int>{0, 2, 1, 2, 2, 2}));
}

TEST(ShardPlan, AShardWithNoTestRunsNone)
{
    const std::vector<std::string> names{"S.a", "S.b"};
    const std::vector<int> shards = PlanShards(names, {}, 3);
    // With no timings the two tests weigh the same, so the tie between shards 1 and 2 goes to the
    // lower one and shard 2 gets nothing.
    EXPECT_EQ(shards, (std::vector<int>{0, 1}));
    // In the gtest filter syntax -* excludes every test, so a process given the empty shard
    // selects none.
    EXPECT_EQ(ShardFilter(names, shards, 2), "-*");
}

TEST(ShardPlan, ReadsSecondsAndNamesAndSkipsNotes)
{
    // Blank lines and lines starting with # are skipped; a name may contain slashes, as
    // parameterised test names do.
    std::istringstream in("# measured\n\n12.5 Suite.First\n0.25 Cases/Suite.Second/3\n");
    const TTestTimes times = ReadTestTimes(in);
    EXPECT_EQ(times.Error, "");
    EXPECT_EQ(times.Seconds, (std::map<std::string, double>{{"Suite.First", 12.5}, {"Cases/Suite.Second/3", 0.25}}));
}

TEST(ShardPlan, ALineThatIsNotSecondsAndANameIsNamed)
{
    struct Case {
        const char *Text;
        const char *Error;
    };
    for (const Case &c : {Case{"1 A.b\nA.c 2\n", "line 2 is not \"seconds name\": A.c 2"},
                          Case{"1 A.b extra\n", "line 1 is not \"seconds name\": 1 A.b extra"},
                          Case{"-1 A.b\n", "line 1 is not \"seconds name\": -1 A.b"},
                          Case{"nan A.b\n", "line 1 is not \"seconds name\": nan A.b"},
                          Case{"3\n", "line 1 is not \"seconds name\": 3"}}) {
        std::istringstream in(c.Text);
        const TTestTimes times = ReadTestTimes(in);
        EXPECT_EQ(times.Error, c.Error) << c.Text;
        // Any bad line voids the whole table: even the valid first line of the first case is not
        // kept.
        EXPECT_TRUE(times.Seconds.empty()) << c.Text;
    }
}

} // namespace
} // namespace pelagon::test
