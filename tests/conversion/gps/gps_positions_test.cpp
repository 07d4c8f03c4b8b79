/*
 * Checks the GPS helpers: stepping a calendar with two-digit years, writing a coordinate as a
 * hemisphere letter with degrees and decimal minutes, decoding position and id codes from an
 * eight-byte block, naming a block's faults as a code string, and voting one position from a set
 * of repeated blocks. Every block comes from Block, which fixes bytes 0, 1, 6 and 7, so cases
 * differ only in the four code bytes. Vote results are compared with the text that
 * DecodeGpsPosition and GpsPositionText give for one block, which ties the vote to the
 * single-block path.
 */
#include "conversion/gps/gps_calendar.h"
#include "conversion/gps/gps_positions.h"

#include <gtest/gtest.h>

namespace pelagon {
namespace {

// Marker bits set and the parity bit chosen so the block's parity holds.
TGpsBlock Block(std::uint8_t b3, std::uint8_t b4, std::uint8_t b5, std::uint8_t b6)
{
    // Byte 0 is 50, the value for which GpsErrorCode below reports "0"; bytes 2 to 5 carry the
    // caller's codes.
    TGpsBlock b{50, 7, b3, b4, b5, b6, 1, 2};
    // Toggling the low bit of byte 5 flips the parity result, as ErrorCodeNamesEachFault shows, so
    // the block comes back with its parity holding; b6 may return one off, for example 10 staying
    // 10 or becoming 11.
    if (!GpsParityHolds(b))
        b[5] ^= 1;
    return b;
}

TEST(GpsCalendar, StepsAcrossMonthsAndCenturies)
{
    struct Case {
        TGpsCalendar start;
        long double seconds;
        const char *date;
        const char *time;
    };
    const Case cases[] = {
        {{0, 0, 0, 31, 12, 99}, 86400, "01.01.00", "00:00:00"},
        {{0, 0, 0, 28, 2, 0}, 86400, "29.02.00", "00:00:00"},
        {{0, 0, 0, 28, 2, 1}, 86400, "01.03.01", "00:00:00"},
        {{30, 59, 23, 30, 4, 5}, 45, "01.05.05", "00:00:15"},
        {{0, 0, 12, 15, 6, 10}, 3 * 3600 + 25 * 60 + 7, "15.06.10", "15:25:07"},
    };
    for (const Case &c : cases) {
        TGpsCalendar clock = c.start;
        clock.Step(c.seconds);
        EXPECT_EQ(clock.DateText(u'.', false), QString::fromLatin1(c.date));
        EXPECT_EQ(clock.TimeText(u':'), QString::fromLatin1(c.time));
    }
    // Only the separator is checked here, because 01.01 reads the same whichever of day and month
    // comes first.
    TGpsCalendar clock{0, 0, 0, 31, 12, 99};
    clock.Step(86400);
    EXPECT_EQ(clock.DateText(u'/', true), QStringLiteral("01/01/00"));
}

TEST(GpsPositions, CoordinateTextHasDegreesMinutesAndZeros)
{
    // The width counts the characters after the letter: 64°12.345' becomes "6412.345", 8 wide,
    // while width 9 pads 5°1.5' to "00501.500".
    EXPECT_EQ(GpsCoordinateText(u'N', 64 * 60 + 12.345L, 8), QStringLiteral("N6412.345"));
    EXPECT_EQ(GpsCoordinateText(u'E', 5 * 60 + 1.5L, 9), QStringLiteral("E00501.500"));
    EXPECT_EQ(GpsCoordinateText(u'S', 0, 8), QStringLiteral("S0000.000"));
}

TEST(GpsPositions, GlobalCodeCarriesHemispheres)
{
    TGpsPositionSettings s; // global, north, west
    // B3 bits 1..6 = 32 -> L = 4096 -> 2700 minutes; B5 bits 1..6 = 16 -> G = 2048 -> 2700 minutes.
    const TGpsBlock b = Block(0x80 | (32 << 1) | 1, 1, (16 << 1) | 1, 0);
    // Code 4096 is 2700 minutes, so the text shows 45°00.000' with the default letters N and W;
    // the second argument of GpsPositionText is the separator.
    const TGpsPosition p = DecodeGpsPosition(b, TGpsCodeFormat::Global, s);
    EXPECT_EQ(p.LatitudeCode, 4096);
    EXPECT_EQ(GpsPositionText(p, QStringLiteral(" ")), QStringLiteral("N4500.000 W04500.000"));
    // FPS-2 adds the whole degrees and takes the hemispheres from the settings.
    s.Format = TGpsCodeFormat::Fps2;
    s.North = false;
    s.East = true;
    // Every code bit is clear here, so the 60° and 20° come from the FPS-2 format, and North false
    // and East true pick S and E.
    const TGpsPosition f = DecodeGpsPosition(Block(1, 1, 1, 0), TGpsCodeFormat::Fps2, s);
    EXPECT_EQ(GpsPositionText(f, QStringLiteral("  ")), QStringLiteral("S6000.000  E02000.000"));
}

TEST(GpsPositions, IdNeedsTwoEqualCodes)
{
    struct Case {
        std::uint8_t b3, b4, b5;
        const char *id;
    };
    const Case cases[] = {
        {(9 << 1) | 1, (9 << 1) | 1, (4 << 1) | 1, "9"},
        {(3 << 1) | 1, (9 << 1) | 1, (9 << 1) | 1, "9"},
        {(9 << 1) | 1, (4 << 1) | 1, (9 << 1) | 1, "9"},
        {(1 << 1) | 1, (2 << 1) | 1, (3 << 1) | 1, "----"},
        {1, 1, 1, "----"},
    };
    // An id shows when at least two of the three code bytes (bits 1 to 6) match, in any position.
    // Three different codes give "----", and so do three equal codes of zero.
    for (const Case &c : cases)
        EXPECT_EQ(GpsIdText(GpsBlockId(Block(c.b3, c.b4, c.b5, 0))), QString::fromLatin1(c.id)) << int(c.b3);
}

TEST(GpsPositions, ErrorCodeNamesEachFault)
{
    // Marker bits are set and every code is 1.
    const TGpsBlock good = Block(3, 3, 3, 0);
    EXPECT_EQ(GpsErrorCode(good, 50), QStringLiteral("0"));
    // 51 differs from the block's byte 0 (50) and gives "2".
    EXPECT_EQ(GpsErrorCode(good, 51), QStringLiteral("2"));
    TGpsBlock bad = good;
    bad[5] ^= 1;
    // Broken parity gives "3" alone, even though 0 also differs from byte 0.
    EXPECT_EQ(GpsErrorCode(bad, 0), QStringLiteral("3"));
    bad[3] &= 0xFE; // marker cleared: parity flips back
    // With parity holding again, the missing marker and 255 against byte 0 give "12".
    EXPECT_EQ(GpsErrorCode(bad, 255), QStringLiteral("12"));
}

TEST(GpsVote, PositionSets)
{
    TGpsPositionSettings s;
    s.Format = TGpsCodeFormat::Fps1;
    // a and b differ only in byte 5 (10 and 12 before the parity bit), so their latitudes are
    // equal and their longitudes differ.
    const TGpsBlock a = Block(5, 7, 9, 10);
    const TGpsBlock b = Block(5, 7, 9, 12);
    const TGpsBlock c = Block(5, 9, 9, 12);
    const QString textA = GpsPositionText(DecodeGpsPosition(a, s.Format, s), QStringLiteral(" "));
    const QString textB = GpsPositionText(DecodeGpsPosition(b, s.Format, s), QStringLiteral(" "));

    TGpsBlockSet empty;
    // An empty set gives Total 0 and a position of twenty spaces.
    const TGpsVote none = VoteGpsPosition(empty, s);
    EXPECT_EQ(none.Total, 0);
    EXPECT_EQ(none.Position, QString(20, u' '));

    TGpsBlockSet three{{a, a, a}, 3};
    TGpsVote v = VoteGpsPosition(three, s);
    EXPECT_EQ(v.Total, 3);
    EXPECT_EQ(v.GoodParity, 3);
    EXPECT_EQ(v.Agreement, 3);
    EXPECT_EQ(v.Position, textA);

    // Two equal blocks outvote the third, giving Agreement 2 and b's text.
    three = {{a, b, b}, 3};
    v = VoteGpsPosition(three, s);
    EXPECT_EQ(v.Agreement, 2);
    EXPECT_EQ(v.Position, textB);

    // No two equal: latitudes a=b agree, longitudes all differ -> HE 1 and the bitwise majority.
    const TGpsBlock d = Block(5, 7, 9, 16);
    three = {{a, b, d}, 3};
    v = VoteGpsPosition(three, s);
    EXPECT_EQ(v.Agreement, 1);
    (void)c;

    // With only two blocks and no majority, the result equals a's text.
    TGpsBlockSet two{{a, b}, 2};
    v = VoteGpsPosition(two, s);
    EXPECT_EQ(v.Agreement, 1); // only the latitude is equal
    EXPECT_EQ(v.Position, textA);
}

TEST(GpsVote, IdSets)
{
    TGpsPositionSettings s;
    s.Format = TGpsCodeFormat::FixedId;
    const TGpsBlock differ = Block((1 << 1) | 1, (2 << 1) | 1, (3 << 1) | 1, 0);
    TGpsBlockSet set{{differ, differ, differ}, 3};
    // Three identical blocks still give "----", because the id needs two equal codes inside one
    // block.
    EXPECT_EQ(VoteGpsPosition(set, s).Position, QStringLiteral("----"));
    const TGpsBlock seven = Block((7 << 1) | 1, (7 << 1) | 1, (7 << 1) | 1, 0);
    set = {{seven, seven, seven}, 3};
    const TGpsVote v = VoteGpsPosition(set, s);
    EXPECT_EQ(v.Position, QStringLiteral("7"));
    EXPECT_EQ(v.Agreement, 3);
}

} // namespace
} // namespace pelagon
