/*
 * Decodes the position or fixed-ID fields of the GPS recorder's 8-byte blocks and votes up to
 * three copies of one set into a single result. GpsPositionSettings turns the option block into
 * the code format, hemispheres and base degrees. DecodeGpsPosition reads 13- or 14-bit codes out
 * of bytes 2..5, and FromCodes scales them to minutes. VoteGpsPosition checks each block's parity,
 * then passes the set to VoteId for fixed IDs or to VotePositionFormat otherwise. Those pick a
 * block or build a bitwise majority and record how many copies agreed, and GpsPositionText renders
 * the result as ddmm.mmm.
 */
#include "conversion/gps/gps_positions.h"

#include "core/util/text_format.h"

#include <bit>
#include <cmath>

namespace pelagon {

namespace {

// Each format spreads its code range over a fixed arc. Global codes 0..8191 cover 5400 latitude
// minutes (90°) and 10800 longitude minutes, so latitude code 4096 gives 2700 minutes, 45°. Fps1
// uses the same arcs over 0..16383. Fps2 spreads 0..16383 over 600 minutes and adds the base
// degrees, so code 8192 with LatitudeDegrees 60 gives 300 + 3600 = 3900 minutes.
TGpsPosition FromCodes(std::uint16_t lat, std::uint16_t lon, TGpsCodeFormat format,
                       const TGpsPositionSettings &s, bool north, bool east)
{
    TGpsPosition p;
    p.LatitudeCode = lat;
    p.LongitudeCode = lon;
    switch (format) {
    case TGpsCodeFormat::Fps1:
        p.LatitudeMinutes = lat * 5400.0L / 16384.0L;
        p.LongitudeMinutes = lon * 10800.0L / 16384.0L;
        break;
    case TGpsCodeFormat::Fps2:
        p.LatitudeMinutes = lat * 600.0L / 16384.0L + s.LatitudeDegrees * 60.0L;
        p.LongitudeMinutes = lon * 600.0L / 16384.0L + s.LongitudeDegrees * 60.0L;
        break;
    default:
        p.LatitudeMinutes = lat * 5400.0L / 8192.0L;
        p.LongitudeMinutes = lon * 10800.0L / 8192.0L;
        break;
    }
    // Only the global code carries its hemispheres; the others take the
    // user's setting.
    if (format != TGpsCodeFormat::Global) {
        north = s.North;
        east = s.East;
    }
    p.LatitudeHemisphere = north ? u'N' : u'S';
    p.LongitudeHemisphere = east ? u'E' : u'W';
    return p;
}

// Bit 7 of bytes 2 and 4 is the global code's hemisphere flag; DecodeGpsPosition masks it out of
// the code values.
bool BlockNorth(const TGpsBlock &b) { return (b[2] & 0x80) != 0; }
bool BlockEast(const TGpsBlock &b) { return (b[4] & 0x80) != 0; }

bool SamePosition(const TGpsPosition &a, const TGpsPosition &b)
{
    return a.LatitudeCode == b.LatitudeCode && a.LongitudeCode == b.LongitudeCode
           && a.LatitudeHemisphere == b.LatitudeHemisphere && a.LongitudeHemisphere == b.LongitudeHemisphere;
}

// Bitwise two-of-three: each result bit is the one at least two inputs share, so the result can be
// a value none of them holds, as codes 5, 3 and 6 give 7.
template <typename T>
T Majority(T a, T b, T c)
{
    return static_cast<T>((a & b) | (a & c) | (b & c));
}

// With two blocks, a single good-parity block wins outright. Otherwise the first is shown, with
// Agreement 2 when both match, or 1 when both parities are good and exactly one of the two codes
// matches. With three blocks, one good block wins, two good blocks are compared, and three good
// blocks vote.
void VotePositionFormat(const TGpsBlockSet &set, const std::array<bool, 3> &good, const TGpsPositionSettings &s,
                        TGpsVote &vote)
{
    std::array<TGpsPosition, 3> pos;
    // Only the first Count entries are decoded; the rest of pos keeps its default and is not read
    // for smaller sets.
    for (int i = 0; i < set.Count; ++i)
        pos[i] = DecodeGpsPosition(set.Blocks[i], s.Format, s);
    const auto text = [](const TGpsPosition &p) { return GpsPositionText(p, QStringLiteral(" ")); };
    const int n = set.Count;
    const int p = vote.GoodParity;
    if (n == 1) {
        vote.Position = text(pos[0]);
    } else if (n == 2) {
        if (p == 1) {
            vote.Position = text(good[0] ? pos[0] : pos[1]);
            return;
        }
        vote.Position = text(pos[0]);
        const bool latEqual = pos[0].LatitudeCode == pos[1].LatitudeCode;
        const bool lonEqual = pos[0].LongitudeCode == pos[1].LongitudeCode;
        if (SamePosition(pos[0], pos[1]))
            vote.Agreement = 2;
        else if (p == 2 && (latEqual != lonEqual))
            vote.Agreement = 1;
    } else if (p == 1) {
        for (int i = 0; i < 3; ++i)
            if (good[i]) {
                vote.Position = text(pos[i]);
                break;
            }
    } else if (p == 2) {
        // Picks the two good blocks among three: good[0] gives 0 else 1, good[2] gives 2 else 1,
        // so the pair is (0,1), (0,2) or (1,2).
        const int first = good[0] ? 0 : 1;
        const int second = good[2] ? 2 : 1;
        vote.Position = text(pos[first]);
        if (SamePosition(pos[first], pos[second]))
            vote.Agreement = 2;
    } else if (p == 3) {
        const bool e12 = SamePosition(pos[0], pos[1]);
        const bool e13 = SamePosition(pos[0], pos[2]);
        const bool e23 = SamePosition(pos[1], pos[2]);
        if (e12 && e13) {
            vote.Position = text(pos[0]);
            vote.Agreement = 3;
        } else if (e12 || e13) {
            vote.Position = text(pos[0]);
            vote.Agreement = 2;
        } else if (e23) {
            vote.Position = text(pos[1]);
            vote.Agreement = 2;
        } else {
            // No whole position is shared. Agreement counts the coordinates whose code appears in
            // at least two blocks, reporting both as 4 rather than 2. The shown position is built
            // from the bitwise majority codes.
            const auto anyTwo = [](auto a, auto b, auto c) { return a == b || a == c || b == c; };
            const int lon = anyTwo(pos[0].LongitudeCode, pos[1].LongitudeCode, pos[2].LongitudeCode) ? 1 : 0;
            const int lat = anyTwo(pos[0].LatitudeCode, pos[1].LatitudeCode, pos[2].LatitudeCode) ? 1 : 0;
            vote.Agreement = lon + lat == 2 ? 4 : lon + lat;
            // The hemisphere bits of the global code vote like the others.
            const auto &b = set.Blocks;
            const bool north = Majority(BlockNorth(b[0]), BlockNorth(b[1]), BlockNorth(b[2]));
            const bool east = Majority(BlockEast(b[0]), BlockEast(b[1]), BlockEast(b[2]));
            vote.Position = text(FromCodes(
                Majority(pos[0].LatitudeCode, pos[1].LatitudeCode, pos[2].LatitudeCode),
                Majority(pos[0].LongitudeCode, pos[1].LongitudeCode, pos[2].LongitudeCode), s.Format, s, north, east));
        }
    }
    // Three blocks, none with good parity: nothing is chosen.
}

// Votes like the positions, but a zero ID never counts as a match, and the fallback is the first
// nonzero ID. Agreement is written only for a match, or as 1 for a two-block set with both
// parities good. Otherwise the caller's value stays, and three blocks without good parity give 0.
int VoteId(const TGpsBlockSet &set, const std::array<bool, 3> &good, int p, int &agreement)
{
    std::array<int, 3> id{};
    for (int i = 0; i < set.Count; ++i)
        id[i] = GpsBlockId(set.Blocks[i]);
    const auto firstNonZero = [](std::initializer_list<int> ids) {
        for (int v : ids)
            if (v != 0)
                return v;
        return 0;
    };
    const int n = set.Count;
    if (n == 1)
        return id[0];
    if (n == 2) {
        if (p == 1)
            return good[0] ? id[0] : id[1];
        if (id[0] == id[1] && id[0] != 0) {
            agreement = 2;
            return id[0];
        }
        const int chosen = firstNonZero({id[0], id[1]});
        if (p == 2 && chosen != 0)
            agreement = 1;
        return chosen;
    }
    if (p == 1) {
        for (int i = 0; i < 3; ++i)
            if (good[i] && id[i] != 0)
                return id[i];
        return 0;
    }
    if (p == 2) {
        const int a = good[0] ? 0 : 1;
        const int b = good[2] ? 2 : 1;
        if (id[a] == id[b] && id[a] != 0) {
            agreement = 2;
            return id[a];
        }
        return firstNonZero({id[a], id[b]});
    }
    if (p == 3) {
        if (id[0] == id[1] && id[1] == id[2] && id[0] != 0) {
            agreement = 3;
            return id[0];
        }
        for (const auto &[x, y] : {std::pair{0, 1}, std::pair{0, 2}, std::pair{1, 2}})
            if (id[x] == id[y] && id[x] != 0) {
                agreement = 2;
                return id[x];
            }
        return firstNonZero({id[0], id[1], id[2]});
    }
    return 0;
}

} // namespace

// Hemisphere bytes other than 1 give south and west; a format byte above 3 falls back to Global.
TGpsPositionSettings GpsPositionSettings(const TGpsOptionBlock &block)
{
    TGpsPositionSettings s;
    s.North = block[0] == 1;
    s.East = block[1] == 1;
    s.LatitudeDegrees = block[2];
    s.LongitudeDegrees = block[3];
    s.Format = block[4] <= 3 ? static_cast<TGpsCodeFormat>(block[4]) : TGpsCodeFormat::Global;
    return s;
}

// Bit 0 of bytes 2..5 is left out of the codes; GpsErrorCode and GpsParityHolds test it. The
// global code is six bits of byte 2 times 128 plus seven of byte 3. Other formats use all seven
// upper bits of byte 2, take their hemispheres from the settings, and FixedId blocks decode as
// Fps1.
TGpsPosition DecodeGpsPosition(const TGpsBlock &b, TGpsCodeFormat format, const TGpsPositionSettings &settings)
{
    if (format == TGpsCodeFormat::Global) {
        const auto lat = static_cast<std::uint16_t>(((b[2] & 0x7E) >> 1) * 128 + (b[3] >> 1));
        const auto lon = static_cast<std::uint16_t>(((b[4] & 0x7E) >> 1) * 128 + (b[5] >> 1));
        return FromCodes(lat, lon, format, settings, BlockNorth(b), BlockEast(b));
    }
    const auto lat = static_cast<std::uint16_t>((b[2] >> 1) * 128 + (b[3] >> 1));
    const auto lon = static_cast<std::uint16_t>((b[4] >> 1) * 128 + (b[5] >> 1));
    return FromCodes(lat, lon, format == TGpsCodeFormat::FixedId ? TGpsCodeFormat::Fps1 : format, settings, true,
                     true);
}

// The ID is the upper seven bits of bytes 2, 3 and 4, kept when two of the three agree and are
// nonzero: 5, 9, 5 gives 5; 5, 9, 7 gives 0.
int GpsBlockId(const TGpsBlock &b)
{
    const int x = b[2] >> 1;
    const int y = b[3] >> 1;
    const int z = b[4] >> 1;
    if (x == y && x != 0)
        return x;
    if (y == z && y != 0)
        return z;
    if (x == z && x != 0)
        return x;
    return 0;
}

QString GpsIdText(int id)
{
    return id == 0 ? QStringLiteral("----") : QString::number(id);
}

// Parity over the upper seven bits of bytes 2..5 plus bit 0 of bytes 2..4, seeded with 1, must
// equal bit 0 of byte 5, so a block whose counted bits are all zero needs that bit set.
bool GpsParityHolds(const TGpsBlock &b)
{
    int count = 1;
    for (int i = 2; i <= 4; ++i)
        count += b[i] & 1;
    for (int i = 2; i <= 5; ++i)
        count += std::popcount(static_cast<unsigned>(b[i] >> 1));
    return count % 2 == (b[5] & 1);
}

// Faults are appended in order: a clear low bit in bytes 2..4 plus failed parity, with byte 0 at
// or above the threshold, gives "13".
QString GpsErrorCode(const TGpsBlock &b, std::uint8_t qualityThreshold)
{
    QString code;
    if ((b[2] & 1) == 0 || (b[3] & 1) == 0 || (b[4] & 1) == 0)
        code += u'1';
    if (b[0] < qualityThreshold)
        code += u'2';
    if (!GpsParityHolds(b))
        code += u'3';
    return code.isEmpty() ? QStringLiteral("0") : code;
}

// Whole degrees are written as hundreds: 125.25 minutes is 2° 5.25', value 205.25, text "205.250",
// which pads to "0205.250" for latitude.
QString GpsCoordinateText(QChar hemisphere, long double minutes, int width)
{
    const long double degrees = std::trunc(minutes / 60.0L);
    const long double value = degrees * 100.0L + (minutes - 60.0L * degrees);
    return hemisphere + PadLeftZeros(width, QString::number(static_cast<double>(value), 'f', 3).trimmed());
}

QString GpsPositionText(const TGpsPosition &p, const QString &between)
{
    return GpsCoordinateText(p.LatitudeHemisphere, p.LatitudeMinutes, 8) + between
           + GpsCoordinateText(p.LongitudeHemisphere, p.LongitudeMinutes, 9);
}

// An empty set gives "----" for fixed IDs, and otherwise 20 spaces, the width of a latitude, one
// space and a longitude.
TGpsVote VoteGpsPosition(const TGpsBlockSet &set, const TGpsPositionSettings &settings)
{
    TGpsVote vote;
    vote.Total = set.Count;
    std::array<bool, 3> good{};
    for (int i = 0; i < set.Count; ++i) {
        good[i] = GpsParityHolds(set.Blocks[i]);
        vote.GoodParity += good[i] ? 1 : 0;
    }
    if (settings.Format == TGpsCodeFormat::FixedId) {
        vote.Position = GpsIdText(set.Count == 0 ? 0 : VoteId(set, good, vote.GoodParity, vote.Agreement));
        return vote;
    }
    if (set.Count == 0) {
        vote.Position = Spaces(20);
        return vote;
    }
    VotePositionFormat(set, good, settings, vote);
    return vote;
}

} // namespace pelagon
