/*
 * Checks FormatFloat, FloatToStr and AppendFormatFloat against tables of pattern, value and
 * expected text. Each table of FloatCase rows goes through ExpectFormats, which formats every row
 * with one settings object and, on a mismatch, prints the pattern and the value. Expected texts
 * follow the binary value the row actually holds, so a decimal literal that cannot be stored
 * exactly may round the other way from its written digits. Separate tests cover rounding, negative
 * zero, the switch to the general form, optional digits, grouping, sections, exponents, quoted
 * text, separators and long double input.
 */
#include "platform/format_float.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

using namespace pelagon;

namespace {

// The value is a long double, yet literals such as 12.34 are double constants, so a row carries
// the nearest double rather than the written decimal; the rounding cases depend on that.
struct FloatCase {
    const char16_t *format;
    long double value;
    const char16_t *expected;
};

// Walks the half-open range [begin, end) and formats each row with the same settings, which
// default to DefaultFormatSettings(); the value in the failure message is printed as a double.
void ExpectFormats(const FloatCase *begin, const FloatCase *end,
                   const TFormatSettings &settings = DefaultFormatSettings())
{
    for (const FloatCase *c = begin; c != end; ++c) {
        const QString format = QString::fromUtf16(c->format);
        EXPECT_EQ(FormatFloat(format, c->value, settings), QString::fromUtf16(c->expected))
            << format.toStdString() << " " << static_cast<double>(c->value);
    }
}

} // namespace

// Zeros after the point set the count of decimals and pad with zeros, so 12.34 under 0.000 gives
// 12.340; 0.04 under 0.0 rounds to 0.0.
TEST(FormatFloat, WritesTheDecimalFormats)
{
    const FloatCase cases[] = {
        {u"0", 12.34, u"12"},
        {u"0.0", 12.34, u"12.3"},
        {u"0.00", 12.34, u"12.34"},
        {u"0.000", 12.34, u"12.340"},
        {u"0.0000", 12.34, u"12.3400"},
        {u"0.00000", 12.34, u"12.34000"},
        {u"0.00000", 1.0 / 3.0, u"0.33333"},
        {u"0.000", 0, u"0.000"},
        {u"0.000", -3.5, u"-3.500"},
        {u"0.0", 0.04, u"0.0"},
        {u"0", 7, u"7"},
    };
    ExpectFormats(std::begin(cases), std::end(cases));
}

// Halves go away from zero: 2.5 gives 3, not the even 2, and -2.5 gives -3. A carry can add an
// integer digit, as 9.9951 under 0.00 gives 10.00.
TEST(FormatFloat, RoundsHalvesAwayFromZero)
{
    const FloatCase cases[] = {
        {u"0", 0.5, u"1"},
        {u"0", 1.5, u"2"},
        {u"0", 2.5, u"3"},
        {u"0", -2.5, u"-3"},
        {u"0", 0.49, u"0"},
        {u"0", 99.5, u"100"},
        {u"0.00", 0.125, u"0.13"},
        {u"0.00", -0.125, u"-0.13"},
        {u"0.0", 0.25, u"0.3"},
        {u"0.0", 0.96, u"1.0"},
        {u"0.0", -0.96, u"-1.0"},
        {u"0.00", 9.9951, u"10.00"},
        // The doubles nearest these lie just below the half.
        {u"0.00", 1.005, u"1.00"},
        {u"0.00", 1.015, u"1.01"},
        {u"0.00", 2.675, u"2.67"},
        {u"0.00", 9.995, u"9.99"},
        // ... and this one just above it.
        {u"0.000", 2.0005, u"2.001"},
        // 0.1245 is 0.12449999999999999956, a half within 18 digits.
        {u"0.000", 0.1245, u"0.125"},
        {u"0.000", 0.0195, u"0.020"},
    };
    ExpectFormats(std::begin(cases), std::end(cases));
}

// A negative value that rounds to zero is written without a sign. With sections, -0.01 under
// 0.0;(0.0) rounds to zero and takes the first section, while -0.06 rounds to 0.1 and takes the
// second. -0.005 still gives -0.01 because its double lies above the half.
TEST(FormatFloat, NeverWritesMinusZero)
{
    const FloatCase cases[] = {
        {u"0", -0.4, u"0"},
        {u"0.00", -0.001, u"0.00"},
        {u"0.00", -0.004999, u"0.00"},
        {u"0.00", -0.0, u"0.00"},
        {u"0.00", -1e-300, u"0.00"},
        {u"0.00", -0.005, u"-0.01"},
        {u"0.0;(0.0)", -0.01, u"0.0"},
        {u"0.0;(0.0)", -0.06, u"(0.1)"},
    };
    ExpectFormats(std::begin(cases), std::end(cases));
}

// Below 1e18 the integer digits are written out in full, and they are the double's own digits, so
// 123456789012345678.0 prints as 123456789012345680. Values too small for the decimals round to
// zero without a sign, even the smallest subnormal.
TEST(FormatFloat, WritesLargeAndTinyValues)
{
    const FloatCase cases[] = {
        {u"0.000", 123456789012.3456, u"123456789012.346"},
        {u"0", 4294967296.0, u"4294967296"},
        {u"0", 1e17, u"100000000000000000"},
        {u"0.00", -98765432109876.5, u"-98765432109876.50"},
        {u"0", 123456789012345678.0, u"123456789012345680"},
        // From 1e18 on the general form takes over.
        {u"0.00", 1e18, u"1E18"},
        {u"0", -2.5e20, u"-2.5E20"},
        {u"0.00000", 1.5e-7, u"0.00000"},
        {u"0.00000", 5e-6, u"0.00001"},
        {u"0.000", std::numeric_limits<double>::denorm_min(), u"0.000"},
    };
    ExpectFormats(std::begin(cases), std::end(cases));
}

// A 0 placeholder sets a minimum digit count and never cuts digits, so 123 under 00 stays 123; #
// drops a digit that would be a leading or trailing zero, so 0 under #### is empty and 0.5 under
// #.## is .5. The % sign is copied as text: 12.5 gives 12.5% with no scaling.
TEST(FormatFloat, PadsWithZerosAndDropsOptionalDigits)
{
    const FloatCase cases[] = {
        {u"00", 5, u"05"},
        {u"000", -7, u"-007"},
        {u"00.0", 3.14159, u"03.1"},
        {u"00", 123, u"123"},
        {u"#0.00", 0.5, u"0.50"},
        {u"#0.00", 42, u"42.00"},
        {u"###0", 12345, u"12345"},
        {u"###0", 0, u"0"},
        {u"###0.00", 3.14159, u"3.14"},
        {u"####", 0, u""},
        {u"####", 7, u"7"},
        {u"#.##", 0, u""},
        {u"#.##", 0.5, u".5"},
        {u"#.##", 1234, u"1234"},
        {u"0.##", 1.5, u"1.5"},
        {u"0.##", 0.05, u"0.05"},
        {u"0.##", 2, u"2"},
        {u"0.###%", 12.5, u"12.5%"},
        {u"0.###%", 33.33333, u"33.333%"},
        {u"0.###%", 100, u"100%"},
    };
    ExpectFormats(std::begin(cases), std::end(cases));
}

// A comma among integer placeholders turns on grouping by three wherever it stands, as 0,0 shows.
// Sections split by ; choose positive, negative and zero; an empty negative section falls back to
// the first with a minus sign, and 0.001 under #,##0.00;;Zero counts as zero because it rounds to
// 0.00.
TEST(FormatFloat, GroupsThousandsAndUsesSections)
{
    const FloatCase cases[] = {
        {u"#,##0.00", 1234, u"1,234.00"},
        {u"#,##0.00", -1234, u"-1,234.00"},
        {u"#,##0.00", 0.5, u"0.50"},
        {u"#,##0.00", 0, u"0.00"},
        {u"#,##0", 1234567890, u"1,234,567,890"},
        {u"0,0", 1234567, u"1,234,567"},
        {u"#,##0.00;(#,##0.00)", 1234, u"1,234.00"},
        {u"#,##0.00;(#,##0.00)", -1234, u"(1,234.00)"},
        {u"#,##0.00;(#,##0.00)", 0, u"0.00"},
        {u"#,##0.00;;Zero", -1234, u"-1,234.00"},
        {u"#,##0.00;;Zero", 0, u"Zero"},
        {u"#,##0.00;;Zero", 0.001, u"Zero"},
        {u"0.00;-0.00;'nil'", -0.0, u"nil"},
    };
    ExpectFormats(std::begin(cases), std::end(cases));
}

// E+ writes the exponent sign always and E- only when it is negative; the zeros after the sign pad
// the exponent, so E+00 turns 3 into 03. 99999 rounds its mantissa to 10.000 and is renormalised
// to 1.000E+05, and a lower-case e is kept.
TEST(FormatFloat, WritesScientificNotation)
{
    const FloatCase cases[] = {
        {u"0.000E+00", 1234, u"1.234E+03"},
        {u"0.000E+00", -1234, u"-1.234E+03"},
        {u"0.000E+00", 0.5, u"5.000E-01"},
        {u"0.000E+00", 0, u"0.000E+00"},
        {u"0.000E+00", 99999, u"1.000E+05"},
        {u"#.###E-0", 1234, u"1.234E3"},
        {u"#.###E-0", 0.5, u"5E-1"},
        {u"#.###E-0", 0, u"0E0"},
        {u"0.0e+0000", 6.02e23, u"6.0e+0023"},
        {u"0.0E+00000", 1.5e-300, u"1.5E-0300"},
        // Without a sign after it, E is plain text between two placeholders.
        {u"0E0", 5, u"0E5"},
    };
    ExpectFormats(std::begin(cases), std::end(cases));
}

// Text in single or double quotes is copied without its quotes and is not read as placeholders; an
// unclosed quote runs to the end of the pattern. Unquoted characters that are not placeholders,
// such as °C, are copied as well.
TEST(FormatFloat, CopiesLiteralText)
{
    const FloatCase cases[] = {
        {u"0.0 'kPa'", 12.34, u"12.3 kPa"},
        {u"0.0\" m\"", 12.34, u"12.3 m"},
        {u"'#0'0", 5, u"#05"},
        {u"0.0 °C", -1.25, u"-1.3 °C"},
        // The minus sign goes before everything the first section writes.
        {u"'T='0.0", -1, u"-T=1.0"},
        {u"0 'open", 5, u"5 open"},
    };
    ExpectFormats(std::begin(cases), std::end(cases));
}

// In the pattern . and , keep their roles as decimal point and grouping mark; the settings only
// choose the characters written, so 1234.5 under #,##0.00 gives 1.234,50.
TEST(FormatFloat, UsesTheSeparatorsOfTheSettings)
{
    TFormatSettings settings;
    settings.DecimalSeparator = u',';
    settings.ThousandSeparator = u'.';
    const FloatCase cases[] = {
        {u"0.00", 3.14159, u"3,14"},
        {u"#,##0.00", 1234.5, u"1.234,50"},
        {u"0", 3.5, u"4"},
    };
    ExpectFormats(std::begin(cases), std::end(cases), settings);
}

// An empty pattern, or an empty first section, gives the general form; NaN and both infinities
// ignore the pattern.
TEST(FormatFloat, FallsBackToTheGeneralFormWithoutAPattern)
{
    EXPECT_EQ(FormatFloat(u"", 1234), u"1234");
    EXPECT_EQ(FormatFloat(u"", 0.5), u"0.5");
    EXPECT_EQ(FormatFloat(u";0.00", 2), u"2");
    EXPECT_EQ(FormatFloat(u"0.00", std::numeric_limits<double>::quiet_NaN()), u"NAN");
    EXPECT_EQ(FormatFloat(u"0.00", std::numeric_limits<double>::infinity()), u"INF");
    EXPECT_EQ(FormatFloat(u"0.00", -std::numeric_limits<double>::infinity()), u"-INF");
}

TEST(FormatFloat, KeepsTheDigitsOfExtendedValues)
{
    // 1.005 held in 80 bits lies just above the half, unlike the double.
    EXPECT_EQ(FormatFloat(u"0.00", 1.005L), u"1.01");
    // Casting to double first brings back the double below the half, so the result drops to 1.00.
    EXPECT_EQ(FormatFloat(u"0.00", static_cast<double>(1.005L)), u"1.00");
}

// FloatToStr rounds to 15 significant digits and uses exponent form for large and small values:
// 999999999999999.9 rounds to a 16-digit 1000000000000000 and so becomes 1E15, while 0.0001 stays
// plain and 1.5e-5 does not. Negative zero gives 0.
TEST(FloatToStr, WritesUpTo15SignificantDigits)
{
    const struct {
        long double value;
        const char16_t *expected;
    } cases[] = {
        {0, u"0"},
        {-0.0, u"0"},
        {1.5, u"1.5"},
        {0.1, u"0.1"},
        {-0.0001, u"-0.0001"},
        {1.5e-5, u"1.5E-5"},
        {100000, u"100000"},
        {123456789012345.6, u"123456789012346"},
        {999999999999999.9, u"1E15"},
        {1e15, u"1E15"},
        {1.25e20, u"1.25E20"},
        {1.0 / 3.0, u"0.333333333333333"},
        {std::numeric_limits<double>::quiet_NaN(), u"NAN"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FloatToStr(c.value), QString::fromUtf16(c.expected)) << static_cast<double>(c.value);
    // The decimal separator of the settings is used in exponent form too.
    TFormatSettings comma;
    comma.DecimalSeparator = u',';
    EXPECT_EQ(FloatToStr(2.5e-7, comma), u"2,5E-7");
}

TEST(AppendFormatFloat, AppendsUtf8)
{
    // AppendFormatFloat adds UTF-8 text to the end of the string and keeps what was there; -0.2
    // under 0 rounds to zero and so has no minus.
    std::string out = "1\t";
    AppendFormatFloat(out, u"0.000", 2.0005);
    out += '\t';
    AppendFormatFloat(out, u"0", -0.2);
    EXPECT_EQ(out, "1\t2.001\t0");

    TFormatSettings settings;
    // Non-ASCII characters from the settings and from the pattern come out as multi-byte UTF-8,
    // which the expected bytes spell out.
    settings.DecimalSeparator = QChar(0x00B7);
    out.clear();
    AppendFormatFloat(out, u"0.0 '°C'", 21.25, settings);
    EXPECT_EQ(out, "21\xC2\xB7" "3 \xC2\xB0" "C");
}
