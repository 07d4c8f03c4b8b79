/*
 * Checks the recorder simulator's answers to the 0x02 poll for several logger types, and the word
 * list sim::OnlineWindowWords gives for a numeric type and poll byte. For most types the poll is
 * echoed alone and the reading follows on a later 0x55 receive. Its length depends on the type,
 * and it changes from one poll to the next.
 */
#include "core/model/logger_type.h"
#include "recorder-sim/online_windows.h"
#include "recorder-sim/recorder_sim.h"
#include "simulator/sim_exchange.h"

#include <gtest/gtest.h>

#include <vector>

namespace pelagon {
namespace {

using test::Exchange;

using sim::TRecorderSim;
using sim::TSimOutput;
using Bytes = std::vector<std::uint8_t>;

TEST(RecorderSimOnlineWindows, LiveReadingsOfTheWindowTypes)
{
    // Each case pairs a logger type with the byte count its reading must have: six for the CTD
    // type, two for the others.
    const struct {
        TLoggerType Type;
        std::size_t Length;
    } cases[] = {
        {VostrelOrviNr, 2}, {TesselSarvoFNr, 2}, {TesselGeoMagNr, 2}, {TesselHulmaRFNr, 2}, {TesselCTDNr, 6},
    };
    for (const auto &c : cases) {
        TRecorderSim recorder(c.Type, 1234);
        // Here the poll comes back as its echo alone, so the reading can only arrive with the
        // following 0x55 receive.
        EXPECT_EQ(Exchange(recorder, {0x02}), Bytes{0x02}) << int(c.Type);
        const Bytes first = recorder.Receive(0x55).Bytes;
        EXPECT_EQ(first.size(), c.Length) << int(c.Type);
        Exchange(recorder, {0x02});
        const Bytes later = recorder.Receive(0x55).Bytes;
        // Comparing two successive readings makes a simulator that repeats one constant reading
        // fail.
        EXPECT_NE(first, later) << int(c.Type);
    }
}

TEST(RecorderSimOnlineWindows, TheOldestOrviAnswersStraightAfterTheEcho)
{
    TRecorderSim orvi(VostrelOrviNr, 549);
    const Bytes reply = Exchange(orvi, {0x02});
    // With 549 as the second constructor argument, unlike 1234 in the test above, the reading
    // comes in the same reply as the echo: three bytes, the echo first.
    ASSERT_EQ(reply.size(), 3U);
    EXPECT_EQ(reply[0], 0x02);
}

TEST(RecorderSimOnlineWindows, WordsOfEachPoll)
{
    using sim::TLiveWord;
    // Type 6 polled with 0x02 gives three words, type 15 gives one, and type 15 polled with 0x01
    // or type 4 polled with 0x02 gives none.
    EXPECT_EQ(sim::OnlineWindowWords(6, 0x02),
              (std::vector<TLiveWord>{TLiveWord::Temperature, TLiveWord::Pressure, TLiveWord::Conductivity}));
    EXPECT_EQ(sim::OnlineWindowWords(15, 0x02), std::vector<TLiveWord>{TLiveWord::Temperature});
    EXPECT_TRUE(sim::OnlineWindowWords(15, 0x01).empty());
    EXPECT_TRUE(sim::OnlineWindowWords(4, 0x02).empty()) << "the frames' recorders answer as before";
}

} // namespace
} // namespace pelagon
