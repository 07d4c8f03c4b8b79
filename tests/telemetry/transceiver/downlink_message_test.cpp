/*
 * Checks how a 27-byte transceiver receive buffer is decoded into a downlink message. Bytes 0-2
 * hold a big-endian bit length, and the bytes it counts, from byte 3 on, carry a 28-bit Id with a
 * low nibble, a kind byte, the payload and a two-byte trailer. The tests start from one beacon
 * message and vary its Id bytes or its stated length. They check the Id-validity and kind
 * predicates, and the cases where the decoder gives no message at all.
 */
#include "telemetry/transceiver/downlink_message.h"

#include <gtest/gtest.h>

#include <array>

namespace pelagon {
namespace {

using TRx = std::array<std::uint8_t, 27>;

// 11 bytes counted (88 bits): the beacon's Id 0x0D1F0A35 with low nibble 7,
// kind 2, payload 01 02 03 04, trailer AB CD.
TRx BeaconMessage()
{
    // The 14 bytes listed fill bytes 0-13 and the remaining 13 of the 27 are zero; 0x000058 = 88
    // bits = 11 bytes counted from byte 3, which end exactly with the trailer in bytes 12-13.
    return {0x00, 0x00, 0x58, 0xD1, 0xF0, 0xA3, 0x57, 0x02, 0x01, 0x02, 0x03, 0x04, 0xAB, 0xCD};
}

TEST(DownlinkMessage, DecodesEveryFieldOfTheBeacon)
{
    const TRx rx = BeaconMessage();
    const std::optional<TDownlinkMessage> message = DecodeDownlinkMessage(rx);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->BitLength, 88u);
    // The Id is bytes 3-6 shifted right by one nibble: 0xD1F0A357 >> 4 = 0x0D1F0A35, leaving 7 as
    // the low nibble.
    EXPECT_EQ(message->Id, 0x0D1F0A35u);
    EXPECT_EQ(message->LowNibble, 7);
    EXPECT_EQ(message->Kind, 2);
    EXPECT_EQ(message->Payload, (std::vector<std::uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(message->Trailer, 0xABCD);
    // The beacon's Id passes the validity check, and its kind byte 2 satisfies the kind-2 test but
    // not the kind-1 one.
    EXPECT_TRUE(DownlinkMessageIdValid(*message));
    EXPECT_TRUE(DownlinkMessageKindIs2(*message));
    EXPECT_FALSE(DownlinkMessageKindIs1(*message));
}

struct TIdCase {
    std::array<std::uint8_t, 4> IdBytes; // p[3..6]
    std::uint32_t Id;
    bool Valid;
};

TEST(DownlinkMessage, OnlyShortIdsAndTheBeaconAreValid)
{
    // In these cases validity holds for Ids up to 255 and for the beacon's Id, while 256, 300, the
    // beacon's Id plus one and the largest 28-bit Id fail; 300 = 0x12C, so its bytes are 00 00 12
    // C0.
    const TIdCase cases[] = {
        {{0x00, 0x00, 0x00, 0x00}, 0, true},
        {{0x00, 0x00, 0x0F, 0xF0}, 255, true},
        {{0x00, 0x00, 0x10, 0x00}, 256, false},
        {{0x00, 0x00, 0x12, 0xC0}, 300, false},
        {{0xD1, 0xF0, 0xA3, 0x50}, 0x0D1F0A35, true},
        {{0xD1, 0xF0, 0xA3, 0x60}, 0x0D1F0A36, false},
        {{0xFF, 0xFF, 0xFF, 0xFF}, 0x0FFFFFFF, false},
    };
    for (const TIdCase &c : cases) {
        TRx rx = BeaconMessage();
        // Only bytes 3-6 are replaced, so the length and kind stay the beacon's and every case
        // still decodes; the low nibble comes from the fourth Id byte.
        std::copy(c.IdBytes.begin(), c.IdBytes.end(), rx.begin() + 3);
        const std::optional<TDownlinkMessage> message = DecodeDownlinkMessage(rx);
        ASSERT_TRUE(message);
        EXPECT_EQ(message->Id, c.Id);
        EXPECT_EQ(DownlinkMessageIdValid(*message), c.Valid) << c.Id;
    }
}

struct TLengthCase {
    std::uint32_t BitLength;
    int Payload; // -1: no message
    std::uint16_t Trailer;
};

TEST(DownlinkMessage, APayloadBeyondTheRxBufferIsNoMessage)
{
    // The payload size is the counted bytes, BitLength / 8, less the 7 bytes of Id, kind and
    // trailer: 192 bits give 24 - 7 = 17 and put the trailer in bytes 25-26, the last two; 200
    // bits would need 3 + 25 = 28 bytes.
    const TLengthCase cases[] = {
        {0, -1, 0},
        {55, -1, 0},           // 6 bytes: less than the header
        {56, 0, 0x0809},       // no payload: trailer right after the kind
        {63, 0, 0x0809},       // the odd bits do not count
        {192, 17, 0x191A},     // 24 bytes: the trailer ends the buffer
        {200, -1, 0},          // 18 bytes of payload cannot fit
        {0xFFFFFF, -1, 0},
    };
    for (const TLengthCase &c : cases) {
        TRx rx{};
        // Filling byte i with i makes the trailer's value show where it was read: 0x0809 means
        // bytes 8-9, right after the kind in byte 7.
        for (std::size_t i = 0; i < rx.size(); ++i)
            rx[i] = static_cast<std::uint8_t>(i);
        // The length goes in big-endian, high byte first, so 0xFFFFFF is the largest length three
        // bytes can state.
        rx[0] = static_cast<std::uint8_t>(c.BitLength >> 16);
        rx[1] = static_cast<std::uint8_t>(c.BitLength >> 8);
        rx[2] = static_cast<std::uint8_t>(c.BitLength);
        const std::optional<TDownlinkMessage> message = DecodeDownlinkMessage(rx);
        if (c.Payload < 0) {
            EXPECT_FALSE(message) << c.BitLength;
            continue;
        }
        ASSERT_TRUE(message) << c.BitLength;
        EXPECT_EQ(message->Payload.size(), std::size_t(c.Payload));
        EXPECT_EQ(message->Trailer, c.Trailer) << c.BitLength;
    }
}

TEST(DownlinkMessage, AShortBufferIsNoMessage)
{
    const TRx rx = BeaconMessage();
    // A 26-byte view is refused even though the beacon's 14 bytes lie inside it, so the decoder
    // checks the buffer's size and not only the bytes the length counts.
    EXPECT_FALSE(DecodeDownlinkMessage(std::span(rx.data(), 26)));
    EXPECT_FALSE(DecodeDownlinkMessage({}));
}

} // namespace
} // namespace pelagon
