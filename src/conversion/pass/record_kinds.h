#pragma once

#include "core/model/logger_type.h"

#include "conversion/reconversion/reconversion_settings.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace pelagon {

// How the records of a recorder lie in its download and which routine
// converts them; chosen once per pass from the type and firmware.
enum class TConversionKind : std::uint8_t {
    TemperaturePair = 1,     // two temperature samples per triple
    PressurePair = 2,        // "-P" variants: two pressure samples per triple
    TemperatureConductivity = 3,
    CTD = 4,
    ThreeAxisTilt = 5,       // type 8
    PitchRoll = 6,           // types 11, 14
    Compass2D = 7,           // type 12
    Sound = 8,               // types 13, 21
    TiltCompass = 9,         // types 17 to 20
    Light = 10,              // type 22
    OldVostrel = 11,         // type 1 with firmware 1
    VostrelCTD = 12,         // type 25
    HeartOld = 13,           // type 23 below firmware 5
    Heart = 14,              // types 23, 26, 29
    OrviWord = 15,           // type 0 from firmware 22
    Paine = 16,              // type 1 from firmware 2, type 30
    VostrelTD = 17,          // type 31
    EightWord = 18,          // type 32
    LoadCell = 19,           // type 35
    TemperaturePressure = 20 // every other type
};

// suffixIndex: the model name suffix (1 "-T", 2 "-P"); tVariant: the
// recorder is its -T variant.
TConversionKind ChooseConversionKind(TLoggerType type, std::uint8_t firmware, std::uint8_t suffixIndex,
                                     bool tVariant);

// The tilt family's kinds, converted by the tilt routines.
bool IsTiltFamilyKind(TConversionKind kind);

// The kind reads its records itself: the pass pre-reads nothing.
bool ReadsOwnRecords(TLoggerType type, std::uint8_t firmware);
// The pass converts the pre-read temperature word before the kind runs.
// Type 32 reads its own byte blocks and carries no such word, so it is left
// out as well.
bool TakesCommonTemperatureStep(TConversionKind kind, TLoggerType type, std::uint8_t firmware);
// The kinds that write their own .DAC lines.
bool WritesOwnDacLines(TLoggerType type);

// The two 12-bit words of a triple: A = B1 + 256 (B3 and 15),
// B = B2 + 256 (B3 shr 4).
struct TTripleWords {
    std::uint16_t A = 0;
    std::uint16_t B = 0;
};
TTripleWords TripleWords(std::uint16_t b1, std::uint16_t b2, std::uint16_t b3);
// The conductivity triple of the Tessel CTD, nibbles the other way round.
TTripleWords ConductivityTripleWords(std::uint16_t b1, std::uint16_t b2, std::uint16_t b3);
// The 16-bit temperature word of an Orvi pair.
std::uint16_t PairWord(std::uint16_t b1, std::uint16_t b2);

// The heart-rate text of one sample; lastGood is the last good rate of the
// pass (none yet at the start) and is updated.
QString FilterHeartRate(const THeartRateFilter &filter, int rate, int qi, std::optional<int> &lastGood);

} // namespace pelagon
