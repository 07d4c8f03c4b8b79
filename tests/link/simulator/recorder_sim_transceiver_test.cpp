/*
 * Drives the software recorder's transceiver byte by byte through Exchange and checks the exact
 * bytes it returns. The tests cover a scripted run of single commands, an upload block answered
 * with its CRC, the same upload with checksum and acknowledge faults injected, and the loader
 * image written byte by byte. Each test builds its own TRecorderSim, so state carries over only
 * between exchanges inside one test. Inside the first test the order of the cases matters. The
 * last test expects a logic_error when a transceiver scenario is asked of a type other than PopUp.
 */
#include "recorder-sim/recorder_sim.h"
#include "simulator/sim_exchange.h"

#include <gtest/gtest.h>

#include <vector>

namespace pelagon {
namespace {

using test::Exchange;
using test::U;

using sim::TRecorderSim;
using Bytes = std::vector<std::uint8_t>;

// Type number given to every recorder here that is expected to answer transceiver commands; the
// last test uses 4 to show that another type throws.
constexpr int PopUp = 32;

// One step of a scripted exchange: the bytes fed in, and the replies to all of them joined into
// one expected sequence.
struct TExchangeCase {
    Bytes Sent;
    Bytes Answer;
};

TEST(RecorderSimTransceiver, AnswersTheChipCommandsByteForByte)
{
    // One recorder answers all cases in order, so an answer may depend on earlier commands: 0x5C,
    // for one, answers 0x00, 0x00 before 0x2D and 0x01, 0x00 after it.
    const TExchangeCase cases[] = {
        {{0x2F, U}, {0x2F, 0x79, 0x59, 0x28, 0x76, 0x5D, 0xD6, 0x02, 0x4E, 0xFA}},
        {{0x30, U}, {0x30, U}},
        {{0x5B, U}, {0x5B, 0x00, 0x02, 0x00}},
        {{0x3D, U}, {0x3D, 0x00, 0x01, 0x00}},
        {{0x61, U}, {0x61, 0x01}},  // the reset raised line 1
        {{0x60, U}, {0x60, U}},
        {{0x61, U}, {0x61, 0x00}},
        {{0x5C, U}, {0x5C, 0x00, 0x00}},
        {{0x2D, U}, {0x2D, U}},
        {{0x5C, U}, {0x5C, 0x01, 0x00}},
        {{0x5D, U}, {0x5D, 0x01, 0x00, 0x03}},
        {{0x48, U}, {0x48, U}},
        {{0x61, U}, {0x61, 0x01}},  // a satellite is there
        // Erasing a flash block: the block number is confirmed after the stop byte.
        {{0x12, U, 0x01, 0xCC}, {0x12, 0x01, 0x01}},
        // The header: six bytes each echoed, no confirmation after the U.
        {{0x65, U, 0x00, U, 0x01, U, 0x00, U, 0x00, U, 0x00, U, 0x00, U}, {0x65, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00}},
        {{0x66, U}, {0x66, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00}},
        {{0x56, U}, {0x56, U}},
    };
    TRecorderSim recorder(PopUp, 77);
    // The first sent byte is streamed on a mismatch so the failure names the command.
    for (const TExchangeCase &c : cases)
        EXPECT_EQ(Exchange(recorder, c.Sent), c.Answer) << int(c.Sent[0]);
}

TEST(RecorderSimTransceiver, AnUploadBlockIsAnsweredWithItsCrcLowByteFirst)
{
    TRecorderSim recorder(PopUp, 77);
    // An empty program and this six-byte header, so the single 256-byte block below is the whole
    // upload and no exchange is left open after it.
    recorder.SetArticProgram({}, {0x00, 0x01, 0x00, 0x00, 0x00, 0x00}); // one block
    // 255 zeros and a 1: with a zero start the CRC is x^16 mod 0x18005 = 0x8005.
    Bytes block(256, 0x00);
    block.back() = 0x01;
    // The U after 0x31 gets no reply of its own, unlike most commands in the first test.
    EXPECT_EQ(Exchange(recorder, {0x31, U}), Bytes{0x31});
    // Nothing comes back until the last of the 256 bytes, then the two CRC bytes low first: 0x8005
    // arrives as 0x05, 0x80.
    EXPECT_EQ(Exchange(recorder, block), (Bytes{0x05, 0x80}));
    // The closing U is echoed, after which the stored program equals the block.
    EXPECT_EQ(Exchange(recorder, {U}), Bytes{U});
    EXPECT_EQ(recorder.ArticProgram(), block);
    EXPECT_FALSE(recorder.MidExchange());
}

TEST(RecorderSimTransceiver, UploadFaultsSpoilTheChecksumOrTheAcknowledge)
{
    TRecorderSim recorder(PopUp, 77);
    recorder.SetArticProgram({}, {0x00, 0x01, 0x00, 0x00, 0x00, 0x00});
    // With a count of 1 each, the faults hit only the first block's CRC and only the acknowledge
    // after the block that is sent again.
    recorder.FailUploadBlockCrc(1);
    recorder.SkipUploadAcknowledge(1);
    Bytes block(256, 0x00);
    block.back() = 0x01;
    Exchange(recorder, {0x31, U});
    // The spoiled CRC is the complement of the right one: 0x05 ^ 0xFF = 0xFA and 0x80 ^ 0xFF =
    // 0x7F.
    EXPECT_EQ(Exchange(recorder, block), (Bytes{0xFA, 0x7F}));
    // 0x33 is met with silence, and the recorder then takes all 256 bytes afresh and gives the
    // right CRC.
    EXPECT_EQ(Exchange(recorder, {0x33}), Bytes{}); // send it again
    EXPECT_EQ(Exchange(recorder, block), (Bytes{0x05, 0x80}));
    EXPECT_EQ(Exchange(recorder, {U}), Bytes{}); // the acknowledge left out
    // The retried block is stored even though its acknowledge was left out.
    EXPECT_EQ(recorder.ArticProgram(), block);
}

TEST(RecorderSimTransceiver, TheLoaderImageIsOneWriteOfAllItsBytes)
{
    TRecorderSim recorder(PopUp, 77);
    // As with 0x31, the command is echoed but its U is not.
    EXPECT_EQ(Exchange(recorder, {0x5F, U}), Bytes{0x5F});
    // Each loader byte goes with a U and is answered by its own echo alone; the cast keeps only
    // the low eight bits of i.
    for (std::size_t i = 0; i < TRecorderSim::ArticLoaderLength; ++i) {
        const auto byte = static_cast<std::uint8_t>(i);
        ASSERT_EQ(Exchange(recorder, {byte, U}), Bytes{byte}) << i;
    }
    // After exactly ArticLoaderLength bytes the write is closed and the image has that size.
    EXPECT_FALSE(recorder.MidExchange());
    EXPECT_EQ(recorder.ArticLoaderImage().size(), TRecorderSim::ArticLoaderLength);
    // The recorder reports the loader installed only after 0x56, which answers itself and U.
    EXPECT_EQ(Exchange(recorder, {0x56, U}), (Bytes{0x56, U}));
    EXPECT_TRUE(recorder.ArticLoaderInstalled());
}

TEST(RecorderSimTransceiver, OnlyThePopUpRecorderHasATransceiver)
{
    // Type 4 instead of PopUp; SetArticScenario on it must throw logic_error.
    TRecorderSim recorder(4, 57);
    EXPECT_THROW(recorder.SetArticScenario(sim::TSimArtic::TScenario::Quiet), std::logic_error);
}

} // namespace
} // namespace pelagon
