#pragma once

#include "core/services/sequence_services.h"

#include <QString>

#include <array>
#include <cstdint>

namespace pelagon {

// One GPS block as stored: B1..B8 at 0..7.
using TGpsBlock = std::array<std::uint8_t, 8>;

// How primary receive codes are read, from the receive-code format block.
enum class TGpsCodeFormat : std::uint8_t { Global = 0, Fps1 = 1, Fps2 = 2, FixedId = 3 };

struct TGpsPositionSettings {
    TGpsCodeFormat Format = TGpsCodeFormat::Global;
    bool North = true;
    bool East = false;
    int LatitudeDegrees = 60;  // BK
    int LongitudeDegrees = 20; // LK
};
TGpsPositionSettings GpsPositionSettings(const TGpsOptionBlock &block);

// One decoding of a block: the coded values (compared when blocks vote),
// the position in minutes and the hemisphere letters.
struct TGpsPosition {
    std::uint16_t LatitudeCode = 0;
    std::uint16_t LongitudeCode = 0;
    long double LatitudeMinutes = 0;
    long double LongitudeMinutes = 0;
    QChar LatitudeHemisphere = u'N';
    QChar LongitudeHemisphere = u'E';
};

TGpsPosition DecodeGpsPosition(const TGpsBlock &b, TGpsCodeFormat format, const TGpsPositionSettings &settings);
// The fixed ID of a block, 0 when none is agreed.
int GpsBlockId(const TGpsBlock &b);
QString GpsIdText(int id);
bool GpsParityHolds(const TGpsBlock &b);
// "0", or "1", "2", "3" joined for each fault found.
QString GpsErrorCode(const TGpsBlock &b, std::uint8_t qualityThreshold);

// Degrees and minutes as ddmm.mmm with zeros to width (8 latitude, 9
// longitude), after the hemisphere letter.
QString GpsCoordinateText(QChar hemisphere, long double minutes, int width);
// Latitude text + separator + longitude text.
QString GpsPositionText(const TGpsPosition &p, const QString &between);

// The blocks of one primary or secondary set of a slot.
struct TGpsBlockSet {
    std::array<TGpsBlock, 3> Blocks{};
    int Count = 0;
};

// The voted result of one set: blocks, blocks with good parity, agreement
// and the position text (or ID).
struct TGpsVote {
    int Total = 0;
    int GoodParity = 0;
    int Agreement = 0;
    QString Position;
};
TGpsVote VoteGpsPosition(const TGpsBlockSet &set, const TGpsPositionSettings &settings);

} // namespace pelagon
