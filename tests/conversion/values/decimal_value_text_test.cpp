#include "conversion/values/decimal_value_text.h"

#include "conversion_fixture.h"

#include <cmath>
#include <limits>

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

class ValueTexts : public FreshConversion {};

TEST_F(ValueTexts, FollowTheDecimalPointPreferenceAndEachQuantitysDecimals)
{
    CoreState &core = Core();
    core.TemperatureUnits.Decimals = 3;
    core.PressureUnits.Decimals = 1;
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
    EXPECT_EQ(InnerTemperatureToText(-1.25L), "-1.2");
}

} // namespace
} // namespace pelagon
