#pragma once

// What one run of the fault soak does, picked from the seed and the run's
// number alone, so that a run that went wrong can be run again by itself;
// and the figures the runs add up to.
#include "core/model/current_logger.h"
#include "core/model/logger_type.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace pelagon::test::soak {

enum class TRoad { Connect, Retrieval, SequenceStart, ProductionTest, Online };
inline constexpr std::array<std::string_view, 5> RoadNames{"connect", "retrieval", "sequence start",
                                                           "production test F9", "online view"};

enum class TFaultKind {
    NoAnswer,
    LateAnswer,
    WrongEcho,
    DropByte,
    CorruptByte,
    BadChecksum,
    RepeatedSequence,
    PortLost,
    StopPressed,
};
inline constexpr int FaultKindCount = 9;
// Later than the shortest read timeout (1000 ms plus 20 ms a byte) for a short answer.
inline constexpr int LateAnswerMs = 1500;
// The simulator's name of each kind; Stop is pressed by the test, not the recorder.
inline constexpr std::array<std::string_view, FaultKindCount> FaultNames{
    "no-answer", "late-answer", "wrong-echo", "drop-byte", "corrupt-byte", "bad-checksum", "repeated-sequence",
    "port-lost", "stop"};

inline bool HitsOnlyPackets(TFaultKind kind)
{
    return kind == TFaultKind::BadChecksum || kind == TFaultKind::RepeatedSequence;
}
inline bool CanHitPackets(TFaultKind kind)
{
    return kind != TFaultKind::WrongEcho;
}

// Where a fault strikes: an exchange, named by its command byte and the
// exchanges of that command before it, or a download packet.
struct TFaultPoint {
    bool Packet = false;
    std::uint8_t Command = 0;
    int Skip = 0;
    int PacketNumber = 1;
    int Position = 0; // the byte of the answer or packet a byte fault spoils
};

struct TPlannedFault {
    TFaultKind Kind = TFaultKind::NoAnswer;
    TFaultPoint At;
    // Placed on a packet when the road downloads.
    bool WantsPacket = false;
    std::uint32_t Draw = 0; // the random number its point is chosen with

    // In the simulator's own words (NAME@WHERE+SKIP), so that it can be given
    // to recorder-sim by hand.
    std::string Text() const
    {
        std::ostringstream out;
        // A late answer to a command is its first answer coming late (the
        // simulator's "slow"): "late-answer" would hold back every byte of
        // a long write, which is a slow recorder rather than a late answer.
        const bool slow = Kind == TFaultKind::LateAnswer && !At.Packet;
        out << (slow ? std::string_view("slow") : FaultNames[static_cast<std::size_t>(Kind)]) << '@';
        if (At.Packet) {
            out << 'p' << At.PacketNumber;
        } else {
            static constexpr char Hex[] = "0123456789ABCDEF";
            out << "0x" << Hex[At.Command >> 4] << Hex[At.Command & 0x0F];
        }
        if (At.Position != 0)
            out << ':' << At.Position;
        if (!At.Packet && At.Skip > 0)
            out << '+' << At.Skip;
        if (slow)
            out << '=' << LateAnswerMs;
        return out.str();
    }
};

struct TRunPlan {
    std::uint64_t Seed = 0;
    int Run = 0;
    TLoggerType Type = TesselSarvoRNr;
    TRoad Road = TRoad::Connect;
    std::vector<TPlannedFault> Faults;

    std::string Describe() const
    {
        std::ostringstream out;
        out << "seed " << Seed << " run " << Run << ": type " << TypeNumber(Type) << ", "
            << RoadNames[static_cast<std::size_t>(Road)] << ", faults";
        for (const TPlannedFault &fault : Faults)
            out << ' ' << fault.Text();
        return out.str();
    }
};

// A small generator of our own: the same seed gives the same runs on every
// standard library.
class TSoakRandom {
public:
    TSoakRandom(std::uint64_t seed, int run) : state_(seed * 0x9E3779B97F4A7C15ULL + static_cast<std::uint64_t>(run) + 1)
    {
        for (int i = 0; i < 4; ++i)
            Next();
    }
    std::uint32_t Next()
    {
        // splitmix64
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return static_cast<std::uint32_t>((z ^ (z >> 31)) >> 16);
    }
    int Below(int n) { return n > 0 ? static_cast<int>(Next() % static_cast<std::uint32_t>(n)) : 0; }

private:
    std::uint64_t state_;
};

// The roads each type can take: the production test runs in production mode
// on every type; the flash recorder's erase lies inside its sequence start;
// the online view where the type has one (a frame in a chart window, or a
// window of its own: PickRun).
inline std::vector<TRoad> RoadsOf(bool onlineFrame)
{
    std::vector<TRoad> roads{TRoad::Connect, TRoad::Retrieval, TRoad::SequenceStart, TRoad::ProductionTest};
    if (onlineFrame)
        roads.push_back(TRoad::Online);
    return roads;
}

inline std::vector<TFaultKind> KindsOf(TRoad road)
{
    std::vector<TFaultKind> kinds;
    for (int k = 0; k < FaultKindCount; ++k) {
        const auto kind = static_cast<TFaultKind>(k);
        // The start's window has nothing to press until the start is over;
        // the online view is left by Exit, and its polls have no packets.
        if ((road == TRoad::SequenceStart || road == TRoad::Online) && kind == TFaultKind::StopPressed)
            continue;
        if (road == TRoad::Retrieval || road == TRoad::ProductionTest || !HitsOnlyPackets(kind))
            kinds.push_back(kind);
    }
    return kinds;
}

// The kinds of one or two faults for the plan's road.
inline void PickFaults(TSoakRandom &random, TRunPlan &plan)
{
    plan.Faults.clear();
    const std::vector<TFaultKind> kinds = KindsOf(plan.Road);
    const int count = random.Below(3) == 0 ? 2 : 1;
    for (int i = 0; i < count; ++i) {
        TPlannedFault fault;
        fault.Kind = kinds[static_cast<std::size_t>(random.Below(int(kinds.size())))];
        // One Stop is enough.
        if (i == 1 && fault.Kind == TFaultKind::StopPressed && plan.Faults[0].Kind == TFaultKind::StopPressed)
            fault.Kind = TFaultKind::NoAnswer;
        const bool downloads = plan.Road == TRoad::Retrieval || plan.Road == TRoad::ProductionTest;
        fault.WantsPacket = downloads && (HitsOnlyPackets(fault.Kind) || (CanHitPackets(fault.Kind) && random.Below(2) == 0));
        fault.Draw = random.Next();
        plan.Faults.push_back(fault);
    }
}

inline std::vector<TRoad> KeepWanted(std::vector<TRoad> roads, const std::vector<TRoad> &roadsWanted)
{
    if (!roadsWanted.empty())
        std::erase_if(roads, [&](TRoad road) {
            return std::find(roadsWanted.begin(), roadsWanted.end(), road) == roadsWanted.end();
        });
    return roads;
}

// The type, the road and the kinds of one or two faults; their points are
// placed once the fault-free road has shown its exchanges. The types whose
// online view is a window of its own take that road by a draw of their own,
// after the others: a run that does not take it is the run it always was, so
// that runs reported earlier can still be taken again by seed and number.
inline TRunPlan PickRun(std::uint64_t seed, int run, const std::function<bool(TLoggerType)> &hasOnlineFrame,
                        const std::vector<TRoad> &roadsWanted = {},
                        const std::function<bool(TLoggerType)> &hasOnlineWindow = {})
{
    TSoakRandom random(seed, run);
    TRunPlan plan;
    plan.Seed = seed;
    plan.Run = run;
    plan.Type = Edition3AllowedTypes[static_cast<std::size_t>(random.Below(int(Edition3AllowedTypes.size())))];
    std::vector<TRoad> roads = KeepWanted(RoadsOf(hasOnlineFrame(plan.Type)), roadsWanted);
    if (roads.empty())
        roads = {TRoad::Connect};
    plan.Road = roads[static_cast<std::size_t>(random.Below(int(roads.size())))];
    PickFaults(random, plan);

    if (hasOnlineWindow && hasOnlineWindow(plan.Type)) {
        const std::vector<TRoad> all = KeepWanted(RoadsOf(true), roadsWanted);
        const bool online = std::find(all.begin(), all.end(), TRoad::Online) != all.end();
        TSoakRandom window(seed ^ 0x57A9D0F1E5ULL, run);
        // As often as any other road of the type.
        if (online && (all.size() == 1 || window.Below(int(all.size())) == 0)) {
            plan.Road = TRoad::Online;
            PickFaults(window, plan);
        }
    }
    return plan;
}

// Places each fault among the exchanges the fault-free road went through
// (their command bytes in order) or among its download packets.
inline void PlaceFaults(TRunPlan &plan, const std::vector<std::uint8_t> &commands, int packets,
                        const std::function<int(int packet)> &packetLength)
{
    for (TPlannedFault &fault : plan.Faults) {
        TSoakRandom random(fault.Draw, 0);
        TFaultPoint &at = fault.At;
        at = {};
        if (fault.WantsPacket && packets > 0) {
            at.Packet = true;
            at.PacketNumber = 1 + random.Below(packets);
            if (fault.Kind == TFaultKind::DropByte || fault.Kind == TFaultKind::CorruptByte)
                at.Position = random.Below(packetLength(at.PacketNumber) + 2);
            continue;
        }
        if (commands.empty())
            continue;
        const int index = random.Below(int(commands.size()));
        at.Command = commands[static_cast<std::size_t>(index)];
        for (int i = 0; i < index; ++i)
            if (commands[static_cast<std::size_t>(i)] == at.Command)
                ++at.Skip;
        if (fault.Kind == TFaultKind::DropByte || fault.Kind == TFaultKind::CorruptByte)
            at.Position = random.Below(4);
    }
}

// How a run's road ended, the first time and after the faults were gone.
enum class TOutcome { Succeeded, Stopped, Failed };

struct TFigures {
    int Runs = 0;
    std::map<std::string, int> RunsByRoad;
    std::array<int, FaultKindCount> Injected{};
    int FirstTimeSucceeded = 0; // the link's own retries got past the fault
    int FirstTimeStopped = 0;
    int FirstTimeFailed = 0;
    int FailedWithLinkText = 0; // of those failed, the box named the link's error
    int RetrySucceeded = 0;     // of those stopped or failed, the road succeeded when taken again
    int ResultsReplacedByPartial = 0; // failed retrievals whose partial results replaced the earlier ones
    int Failures = 0;           // runs where a check failed
    std::vector<std::string> FailedRuns;

    std::string Text(std::uint64_t seed) const
    {
        std::ostringstream out;
        out << "Soak figures (seed " << seed << "): " << Runs << " runs";
        for (const auto &[road, count] : RunsByRoad)
            out << ", " << road << ' ' << count;
        out << "\n  faults injected by kind:";
        for (int k = 0; k < FaultKindCount; ++k)
            out << ' ' << FaultNames[static_cast<std::size_t>(k)] << '=' << Injected[static_cast<std::size_t>(k)];
        const int notFirst = FirstTimeStopped + FirstTimeFailed;
        out << "\n  road succeeded despite the fault: " << FirstTimeSucceeded << ", stopped: " << FirstTimeStopped
            << ", failed: " << FirstTimeFailed << " (" << FailedWithLinkText
            << " with the link's error text); succeeded after a retry: " << RetrySucceeded << " of "
            << notFirst;
        if (Runs > 0)
            out << " (road succeeded in the end in " << (100 * (FirstTimeSucceeded + RetrySucceeded) / Runs)
                << "% of runs)";
        out << "\n  failed retrievals whose partial conversion replaced the earlier results (earlier .DAD kept): "
            << ResultsReplacedByPartial;
        out << "\n  runs with a failed check: " << Failures;
        for (const std::string &run : FailedRuns)
            out << "\n    " << run;
        return out.str();
    }

    // One line of name=count pairs, for adding up the figures of several
    // processes (scripts/soak.sh runs the soak in shards).
    std::string Line() const
    {
        std::ostringstream out;
        out << "soak-figures: runs=" << Runs;
        for (const auto &[road, count] : RunsByRoad) {
            std::string key = road;
            std::replace(key.begin(), key.end(), ' ', '-');
            out << " road." << key << '=' << count;
        }
        for (int k = 0; k < FaultKindCount; ++k)
            out << " injected." << FaultNames[static_cast<std::size_t>(k)] << '=' << Injected[static_cast<std::size_t>(k)];
        out << " succeeded=" << FirstTimeSucceeded << " stopped=" << FirstTimeStopped << " failed=" << FirstTimeFailed
            << " failed-with-link-text=" << FailedWithLinkText
            << " partial-results-replaced-earlier=" << ResultsReplacedByPartial << " retry-succeeded=" << RetrySucceeded << " check-failures=" << Failures;
        return out.str();
    }
};

} // namespace pelagon::test::soak
