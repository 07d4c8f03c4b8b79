/*
 * Checks the TLoggerType enumeration and the helpers built on it: each enumerator's stored number
 * and place in AllLoggerTypes, the conversion back from a stored number, the TypeTable container
 * indexed by type, and the TypeSet parser that turns a text list of type numbers into a per-type
 * flag table at compile time.
 */
#include "core/model/logger_type.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <utility>

namespace pelagon {
namespace {

// 36 types in a one-byte enum, so a stored byte from 36 to 255 fits the type but names no
// enumerator.
static_assert(LoggerTypeCount == 36);
static_assert(std::is_same_v<std::underlying_type_t<TLoggerType>, std::uint8_t>);
static_assert(std::is_same_v<RArrayOfLoggerType, std::vector<TLoggerType>>);

TEST(TLoggerType, NumbersAreTheStoredOrder)
{
    const std::pair<TLoggerType, std::size_t> numbers[] = {
        {VostrelOrviNr, 0},     {VostrelQVnr, 1},       {TesselSarvoNr, 2},     {TesselSarvoRNr, 3},
        {TesselHulmaNr, 4},     {TesselZervaNr, 5},     {TesselCTDNr, 6},       {TesselGPSNr, 7},
        {Vostrel3DNr, 8},       {TesselLogicNr, 9},     {TesselLogicCTDNr, 10}, {TesselPRNr, 11},
        {TesselCompassNr, 12},  {TesselSonicNr, 13},    {TesselLogicPRNr, 14},  {TesselSarvoFNr, 15},
        {TesselIrvaNr, 16},     {TesselTiltNr, 17},     {TesselCompTiltNr, 18}, {TesselMagneticNr, 19},
        {TesselGeoMagNr, 20},   {TesselKovraNr, 21},    {TesselBirdNr, 22},     {TesselHeartNr, 23},
        {TesselHulmaRFNr, 24},  {VostrelCTDnr, 25},     {TesselHeartRFnr, 26},  {TesselIrvaRFnr, 27},
        {ltHalvane, 28},        {TesselSarvoHRTnr, 29}, {VostrelJXnr, 30},      {VostrelTDNr, 31},
        {PTQuorvanNr, 32},      {TarnelTxNr, 33},       {TarnelRxNr, 34},       {VostrelLCnr, 35},
    };
    // Keeps this list complete: a type added to the enum but not here fails.
    ASSERT_EQ(std::size(numbers), LoggerTypeCount);
    for (const auto &[type, number] : numbers) {
        EXPECT_EQ(TypeNumber(type), number);
        EXPECT_EQ(AllLoggerTypes[number], type);
    }
}

TEST(TLoggerType, StoredNumberOutsideTheTypesIsRejected)
{
    // Returns std::optional: a type for 0 to 35 and nullopt for anything else, negatives and 255
    // included.
    EXPECT_EQ(LoggerTypeFromNumber(0), VostrelOrviNr);
    EXPECT_EQ(LoggerTypeFromNumber(28), ltHalvane);
    EXPECT_EQ(LoggerTypeFromNumber(35), VostrelLCnr);
    EXPECT_EQ(LoggerTypeFromNumber(36), std::nullopt);
    EXPECT_EQ(LoggerTypeFromNumber(-1), std::nullopt);
    EXPECT_EQ(LoggerTypeFromNumber(255), std::nullopt);
}

TEST(TypeTable, IsIndexedByType)
{
    TypeTable<int> table;
    // operator[] takes a type and reaches Entries at its number; TesselCTDNr is 6.
    table[TesselCTDNr] = 6;
    EXPECT_EQ(table.Entries[6], 6);
    EXPECT_EQ(table[TesselCTDNr], 6);
    EXPECT_EQ(table.size(), 36u);
}

// Membership lists read as the type numbers they name.
static_assert(TypeSet("3") == PerType<bool>({0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                             0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
// Ranges are inclusive and spaces after commas are allowed: "0, 2-4,35" sets 0, 2, 3, 4 and 35.
static_assert(TypeSet("0, 2-4,35") == PerType<bool>({1, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                   0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
static_assert(TypeSet("0-35") == PerType<bool>({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                              1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));

} // namespace
} // namespace pelagon
