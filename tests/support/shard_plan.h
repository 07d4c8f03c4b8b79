#pragma once

// How a suite's tests are split between the processes ctest runs side by
// side. gtest's own sharding deals the tests out in turn, so a shard that
// drew the few long ones took twice its sisters' time; here each test goes,
// longest first, to the shard with the least time so far, by the times
// measured for the suite (tests/shard_times/, scripts/measure_test_times.sh).
// A test the table does not know counts as the table's median test.
//
// Every process of a suite plans the same split from the same names and
// table, and runs only its own share.
#include <algorithm>
#include <cstdlib>
#include <istream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace pelagon::test {

// The measured seconds of each test, by its full name ("Suite.Test"), or an
// error naming the line that could not be read.
struct TTestTimes {
    std::map<std::string, double> Seconds;
    std::string Error;
};

// Lines "seconds name"; blank lines and lines starting with '#' are notes.
inline TTestTimes ReadTestTimes(std::istream &in)
{
    TTestTimes times;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        double seconds = 0;
        std::string name, rest;
        if (!(fields >> seconds >> name) || (fields >> rest) || !(seconds >= 0)) {
            times.Error = "line " + std::to_string(number) + " is not \"seconds name\": " + line;
            times.Seconds.clear();
            return times;
        }
        times.Seconds[name] = seconds;
    }
    return times;
}

inline double MedianSeconds(const std::map<std::string, double> &seconds)
{
    if (seconds.empty())
        return 1.0;
    std::vector<double> values;
    values.reserve(seconds.size());
    for (const auto &[name, value] : seconds)
        values.push_back(value);
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// The shard (0 .. count-1) of each name, in the order of names.
inline std::vector<int> PlanShards(const std::vector<std::string> &names, const std::map<std::string, double> &seconds,
                                   int count)
{
    const double unknown = MedianSeconds(seconds);
    std::vector<std::size_t> order(names.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    const auto weight = [&](std::size_t i) {
        const auto found = seconds.find(names[i]);
        return found == seconds.end() ? unknown : found->second;
    };
    // Ties go by name, so that every process of the suite plans alike.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const double wa = weight(a), wb = weight(b);
        return wa != wb ? wa > wb : names[a] < names[b];
    });
    std::vector<double> load(static_cast<std::size_t>(std::max(count, 1)), 0.0);
    std::vector<int> shard(names.size(), 0);
    for (const std::size_t i : order) {
        const auto least = std::min_element(load.begin(), load.end());
        shard[i] = static_cast<int>(least - load.begin());
        *least += weight(i);
    }
    return shard;
}

// The gtest filter that runs the names planned for shard index.
inline std::string ShardFilter(const std::vector<std::string> &names, const std::vector<int> &shards, int index)
{
    std::string filter;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (shards[i] != index)
            continue;
        if (!filter.empty())
            filter += ':';
        filter += names[i];
    }
    // A shard with no test runs none, rather than all of them.
    return filter.empty() ? std::string("-*") : filter;
}

} // namespace pelagon::test
