#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace pelagon {

// The number of a type is stored in files and registry values: never reorder.
enum class TLoggerType : std::uint8_t {
    VostrelOrviNr,
    VostrelQVnr,
    TesselSarvoNr,
    TesselSarvoRNr,
    TesselHulmaNr,
    TesselZervaNr,
    TesselCTDNr,
    TesselGPSNr,
    Vostrel3DNr,
    TesselLogicNr,
    TesselLogicCTDNr,
    TesselPRNr,
    TesselCompassNr,
    TesselSonicNr,
    TesselLogicPRNr,
    TesselSarvoFNr,
    TesselIrvaNr,
    TesselTiltNr,
    TesselCompTiltNr,
    TesselMagneticNr,
    TesselGeoMagNr,
    TesselKovraNr,
    TesselBirdNr,
    TesselHeartNr,
    TesselHulmaRFNr,
    VostrelCTDnr,
    TesselHeartRFnr,
    TesselIrvaRFnr,
    ltHalvane, // placeholder: empty row, offered by no edition
    TesselSarvoHRTnr,
    VostrelJXnr,
    VostrelTDNr,
    PTQuorvanNr,
    TarnelTxNr,
    TarnelRxNr,
    VostrelLCnr,
};
using enum TLoggerType;

inline constexpr std::size_t LoggerTypeCount = 36;
static_assert(static_cast<std::size_t>(VostrelLCnr) + 1 == LoggerTypeCount);

// The types an edition supports.
using RArrayOfLoggerType = std::vector<TLoggerType>;

constexpr std::size_t TypeNumber(TLoggerType type)
{
    return static_cast<std::size_t>(type);
}

// Type numbers come back from files and registry values; anything outside
// 0..35 is not a type.
constexpr std::optional<TLoggerType> LoggerTypeFromNumber(long long number)
{
    if (number < 0 || number >= static_cast<long long>(LoggerTypeCount))
        return std::nullopt;
    return static_cast<TLoggerType>(number);
}

inline constexpr std::array<TLoggerType, LoggerTypeCount> AllLoggerTypes = [] {
    std::array<TLoggerType, LoggerTypeCount> all{};
    for (std::size_t i = 0; i < LoggerTypeCount; ++i)
        all[i] = static_cast<TLoggerType>(i);
    return all;
}();

// One entry per recorder type, indexed by the type itself.
template <typename T>
struct TypeTable {
    std::array<T, LoggerTypeCount> Entries{};

    constexpr const T &operator[](TLoggerType type) const { return Entries[TypeNumber(type)]; }
    constexpr T &operator[](TLoggerType type) { return Entries[TypeNumber(type)]; }
    static constexpr std::size_t size() { return LoggerTypeCount; }
    constexpr auto begin() const { return Entries.begin(); }
    constexpr auto end() const { return Entries.end(); }
    friend constexpr bool operator==(const TypeTable &a, const TypeTable &b)
        requires std::equality_comparable<T>
    {
        return a.Entries == b.Entries;
    }
};

// Builds a table from exactly one value per type, in type order; a missing or
// extra entry fails to compile instead of silently reading as zero.
template <typename T, std::size_t N>
consteval TypeTable<T> PerType(const T (&values)[N])
{
    static_assert(N == LoggerTypeCount, "a per-type table needs one entry for each of the 36 types");
    TypeTable<T> table;
    for (std::size_t i = 0; i < N; ++i)
        table.Entries[i] = values[i];
    return table;
}

// True when every row's Type column names the row's own place: a table of
// rows written with their type, checked in a static_assert.
template <typename Row>
consteval bool InTypeOrder(const TypeTable<Row> &rows)
{
    for (std::size_t i = 0; i < LoggerTypeCount; ++i)
        if (TypeNumber(rows.Entries[i].Type) != i)
            return false;
    return true;
}

// Builds a membership table from a list of type numbers and ranges written
// as text, e.g. "2-7, 9-24, 26". Malformed text fails to compile.
consteval TypeTable<bool> TypeSet(std::string_view members)
{
    TypeTable<bool> table;
    std::size_t pos = 0;
    auto skipBlanks = [&] {
        while (pos < members.size() && members[pos] == ' ')
            ++pos;
    };
    auto readNumber = [&] {
        skipBlanks();
        if (pos >= members.size() || members[pos] < '0' || members[pos] > '9')
            throw "type number expected";
        std::size_t number = 0;
        while (pos < members.size() && members[pos] >= '0' && members[pos] <= '9')
            number = number * 10 + static_cast<std::size_t>(members[pos++] - '0');
        if (number >= LoggerTypeCount)
            throw "type number out of range";
        return number;
    };
    while (true) {
        const std::size_t first = readNumber();
        std::size_t last = first;
        skipBlanks();
        if (pos < members.size() && members[pos] == '-') {
            ++pos;
            last = readNumber();
            if (last < first)
                throw "descending range";
        }
        for (std::size_t n = first; n <= last; ++n)
            table.Entries[n] = true;
        skipBlanks();
        if (pos == members.size())
            return table;
        if (members[pos] != ',')
            throw "comma expected";
        ++pos;
    }
}

// One column of a row table as a table of its own.
template <typename Row, typename Field>
consteval TypeTable<Field> Column(const TypeTable<Row> &rows, Field Row::*field)
{
    TypeTable<Field> table;
    for (std::size_t i = 0; i < LoggerTypeCount; ++i)
        table.Entries[i] = rows.Entries[i].*field;
    return table;
}

} // namespace pelagon
