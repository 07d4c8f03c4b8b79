/*
 * Tests FloatToDecimalText and AppendFloatToDecimalText against fixed cases and against the C
 * library's "%.*Lf", then the per-quantity text functions. The fixed cases show ties rounding to
 * even on the exact binary value, decimals held to 0 through 5, and "0" for NaN, infinity or a
 * magnitude above a million. They also show no minus sign on a value that rounds to zero.
 */
#include "conversion/values/decimal_value_text.h"

#include "conversion_fixture.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace pelagon {
namespace {

struct DecimalCase {
    const char *name;
    int decimals;
    long double x;
    const char *text;
};

class FloatToDecimalTextCases : public ::testing::TestWithParam<DecimalCase> {};

TEST_P(FloatToDecimalTextCases, WritesTheRoundedValue)
{
    const DecimalCase &c = GetParam();
    EXPECT_EQ(FloatToDecimalText(c.decimals, c.x), QString::fromLatin1(c.text));
    // Starting from "x" shows that the append form adds to existing text rather than replacing it.
    std::string appended = "x";
    AppendFloatToDecimalText(appended, c.decimals, c.x);
    EXPECT_EQ(appended, std::string("x") + c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Values, FloatToDecimalTextCases,
    ::testing::Values(DecimalCase{"two_decimals_round_down", 2, 1.234L, "1.23"},
                      DecimalCase{"no_decimals_half_to_even_down", 0, 2.5L, "2"},
                      DecimalCase{"no_decimals_half_to_even_up", 0, 3.5L, "4"},
                      DecimalCase{"one_decimal_exact_half_to_even", 1, 0.25L, "0.2"},
                      DecimalCase{"above_a_million_is_zero", 2, 2.5e6L, "0"},
                      DecimalCase{"below_minus_a_million_is_zero", 3, -1000000.5L, "0"},
                      DecimalCase{"a_million_itself_is_written", 0, 1000000.0L, "1000000"},
                      DecimalCase{"negative_keeps_its_sign", 3, -12.3456L, "-12.346"},
                      DecimalCase{"small_negative_is_not_minus_zero", 2, -0.001L, "0.00"},
                      DecimalCase{"leading_zero_before_the_point", 5, 0.000012L, "0.00001"},
                      DecimalCase{"more_than_five_decimals_count_as_five", 8, 1.23456789L, "1.23457"},
                      DecimalCase{"negative_decimals_count_as_zero", -1, 7.6L, "8"},
                      DecimalCase{"trailing_zeros_kept", 3, 4.0L, "4.000"},
                      DecimalCase{"nan_is_zero", 2, std::numeric_limits<long double>::quiet_NaN(), "0"},
                      DecimalCase{"infinity_is_zero", 2, std::numeric_limits<long double>::infinity(), "0"}),
    [](const ::testing::TestParamInfo<DecimalCase> &info) { return std::string(info.param.name); });

// The library's "%.*Lf" rounds the exact binary value, ties to even; with
// the minus of a value that rounds to zero dropped, as the rows write it.
std::string LibraryText(int decimals, long double x)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*Lf", decimals, x);
    std::string text = buffer;
    // Drops the sign when everything after it is zeros and points, for example "-0.00" becomes
    // "0.00".
    if (text[0] == '-' && text.find_first_not_of("0.", 1) == std::string::npos)
        text.erase(0, 1);
    return text;
}

// Exact ties at every number of decimals (odd multiples of 2^-(d+1), so
// the scaled value is exactly n + 1/2), whole numbers and their negatives.
TEST(FloatToDecimalText, RoundsTiesAndWholeNumbersAsTheLibraryDoes)
{
    for (int decimals = 0; decimals <= 5; ++decimals) {
        // With one decimal the step is 0.25, so k = 3 gives 0.75, which scales to exactly 7.5. The
        // extra k * 12.5 is a tie with no decimals and exact with any more.
        const long double step = std::ldexp(1.0L, -(decimals + 1));
        for (int k = -40001; k <= 40001; k += 2) {
            for (const long double x : {k * step, static_cast<long double>(k), k * 12.5L}) {
                std::string text;
                AppendFloatToDecimalText(text, decimals, x);
                ASSERT_EQ(text, LibraryText(decimals, x)) << static_cast<double>(x) << " to " << decimals;
            }
        }
    }
}

// Values across the whole range, and just either side of each rounding
// edge, agree with the library wherever the scaled value is not so close
// to a tie that its own rounding (the one multiplication) could decide.
TEST(FloatToDecimalText, MatchesTheLibraryAwayFromTies)
{
    // The fixed seed makes every run test the same values.
    std::mt19937_64 random(29);
    std::uniform_real_distribution<double> wide(-1000000.0, 1000000.0);
    std::uniform_real_distribution<double> narrow(-100.0, 100.0);
    // 999999.994999 and 999999.995001 sit either side of rounding up to 1000000.00 at two
    // decimals, and -0.0 must lose its sign.
    std::vector<long double> values{999999.994999L, 999999.995001L, -999999.5L, 1000000.0L, -1000000.0L, 0.0L,
                                    -0.0L, 1e-7L, -4.9999999e-6L};
    for (int i = 0; i < 200000; ++i)
        values.push_back(i % 2 ? wide(random) : narrow(random));
    for (int n = -3000; n <= 3000; ++n) {
        for (int decimals = 0; decimals <= 5; ++decimals) {
            const long double edge = (n + 0.5L) / std::pow(10.0L, decimals);
            // Stepping one representable value off the edge and then 1e-9 further moves each value
            // clearly off the tie.
            values.push_back(std::nextafter(edge, 1e9L) + 1e-9L);
            values.push_back(std::nextafter(edge, -1e9L) - 1e-9L);
        }
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        const long double x = values[i];
        // The number of decimals cycles from 0 to 5 with the index.
        const int decimals = static_cast<int>(i % 6);
        const long double scaled = x * std::pow(10.0L, decimals);
        // Skips values whose scaled form lies within 1e-9 of a half, where the one multiplication
        // could round either way.
        if (std::fabs(std::fabs(scaled - std::trunc(scaled)) - 0.5L) < 1e-9L)
            continue;
        std::string text;
        AppendFloatToDecimalText(text, decimals, x);
        ASSERT_EQ(text, LibraryText(decimals, x)) << static_cast<double>(x) << " to " << decimals;
    }
}

class ValueTexts : public FreshConversion {};

TEST_F(ValueTexts, FollowTheDecimalPointPreferenceAndEachQuantitysDecimals)
{
    CoreState &core = Core();
    // Each quantity has its own Decimals setting, which its ToText function follows.
    core.TemperatureUnits.Decimals = 3;
    core.PressureUnits.Decimals = 1;
    // The decimal-point preference is read on each call, so changing it between calls takes effect
    // at once.
    core.DataFilePrefs.DecimalPointPref = 0; // comma
    EXPECT_EQ(TemperatureToText(12.34567L), "12,346");
    EXPECT_EQ(PressureToText(12.34567L), "12,3");
    core.DataFilePrefs.DecimalPointPref = 1;
    EXPECT_EQ(TemperatureToText(12.34567L), "12.346");
    core.SalinityUnits.Decimals = 2;
    core.LightUnits.Decimals = 0;
    core.InnerTemperatureUnits.Decimals = 1;
    EXPECT_EQ(SalinityToText(35.005L), "35.00"); // 3500.4999... rounds down
    EXPECT_EQ(LightToText(812.5L), "812");
    // -1.25 is exact in binary, so the tie rounds to even, giving -1.2.
    EXPECT_EQ(InnerTemperatureToText(-1.25L), "-1.2");
}

} // namespace
} // namespace pelagon
