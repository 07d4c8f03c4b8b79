#pragma once

#include "conversion/out_of_range/oor_tests.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace pelagon {

class FileWriter;

// When and which measurement the lines name.
struct TOorLinePlace {
    std::int32_t MeasNr = 0;
    std::string DateText;
    std::string TimeText;
};

// The detail lines of one out-of-range finding of a channel: a DV line when
// dv is not 0, then a UV line when uv is not 0. tested is the UV value before
// the test as the line shows it, current the value the conversion goes on with.
void WriteOORLines(FileWriter &oor, const TOorLinePlace &place, std::string_view dvLabel, std::string_view uvLabel,
                   std::uint8_t dv, std::uint8_t uv, const QString &dvReplacement, std::int64_t rawCount,
                   int decimals, long double tested, std::string_view currentText);

// The writers of the channels; they read the units, decimals and correction
// methods of the current settings.
void WriteOORLinesT(FileWriter &oor, const TOorLinePlace &place, std::uint8_t dv, std::uint8_t uv, const TOOR &record,
                    std::uint16_t raw, long double current);
void WriteOORLinesTi(FileWriter &oor, const TOorLinePlace &place, std::uint8_t dv, std::uint8_t uv,
                     const TOOR &record, std::uint16_t raw, long double current);
void WriteOORLinesP(FileWriter &oor, const TOorLinePlace &place, std::uint8_t dv, std::uint8_t uv, const TOOR &record,
                    std::int32_t raw, long double current);
void WriteOORLinesC(FileWriter &oor, const TOorLinePlace &place, std::uint8_t dv, std::uint8_t uv, const TOOR &record,
                    std::uint16_t raw, long double current);
void WriteOORLinesS(FileWriter &oor, const TOorLinePlace &place, std::uint8_t dv, std::uint8_t uv, const TOOR &record,
                    std::uint16_t raw, long double current);
void WriteOORLinesLight(FileWriter &oor, const TOorLinePlace &place, std::uint8_t dv, std::uint8_t uv,
                        const TOOR &record, std::uint16_t raw, long double current);
// label: "X-angle", "Pitch", ...; the current value comes as ready text.
void WriteOORLinesAngle(FileWriter &oor, const TOorLinePlace &place, std::string_view label, std::uint8_t dv,
                        std::uint8_t uv, const TOOR &record, std::uint16_t raw, int angleDecimals,
                        std::string_view currentText);

} // namespace pelagon
