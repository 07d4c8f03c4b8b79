/*
 * Tests for the text helpers that write data files and summary rows. Most tests run a table of
 * cases through one helper and stream the input after each expectation, so a failure names its
 * case. The helpers cover several areas: fixed-width padding of integers and floats, decimal
 * separator swapping, hex bytes, and durations. They also cover stripping date separators, option
 * and sensor texts decoded from flag bits, raw sensor values, and interval rows. Another group of
 * tests builds data file format settings from preferences and checks them through FormatDateTime
 * and FormatFloat.
 */
#include "core/util/text_format.h"

#include "platform/format_float.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

using namespace pelagon;

namespace {

TEST(PadHelpers, FillUpToTheLengthAndKeepLongerTexts)
{
    EXPECT_EQ(PadLeftZeros(5, "12"), "00012");
    // Padding never truncates: a text already longer than the width comes back unchanged.
    EXPECT_EQ(PadLeftZeros(2, "123"), "123");
    EXPECT_EQ(PadLeftZeros(0, ""), "");
    EXPECT_EQ(PadLeftSpaces(4, "ab"), "  ab");
    EXPECT_EQ(PadLeftSpaces(2, "abc"), "abc");
    EXPECT_EQ(PadRightSpaces(4, "ab"), "ab  ");
    EXPECT_EQ(PadRightSpaces(1, "abc"), "abc");
    EXPECT_EQ(Spaces(3), "   ");
    EXPECT_EQ(Spaces(0), "");
    // A negative count gives an empty string rather than failing.
    EXPECT_EQ(Spaces(-2), "");
}

TEST(IntegerFields, AreRightAlignedInTheirWidth)
{
    EXPECT_EQ(Int64ToStrWidth(5, 42), "   42");
    EXPECT_EQ(Int64ToStrWidth(4, -7), "  -7");
    EXPECT_EQ(Int64ToStrWidth(2, 12345), "12345");
    EXPECT_EQ(Int64ToStrWidth(0, 0), "0");
    // The most negative int64 is 20 characters long, so a width of 21 adds exactly one leading
    // space, and the value formats without overflowing on negation.
    EXPECT_EQ(Int64ToStrWidth(21, std::numeric_limits<std::int64_t>::min()), " -9223372036854775808");
    EXPECT_EQ(IntToStr4(7), "   7");
    // IntToStr4 and IntToStr5 are the widths 4 and 5; a value wider than its field is printed
    // whole.
    EXPECT_EQ(IntToStr4(12345), "12345");
    EXPECT_EQ(IntToStr5(-12), "  -12");
    EXPECT_EQ(IntToStr5(65535), "65535");
}

struct DecimalSeparatorCase {
    QString text;
    // 0 asks for a comma, 1 for a point, as the cases below show.
    int decimalPointPref;
    QString result;
};

TEST(ApplyDecimalSeparator, TurnsTheFirstSeparatorIntoThePreferredOne)
{
    // Only the first separator of either kind is swapped, so 1.5.6 with preference 0 becomes 1,5.6
    // and the later dot stays; a text already using the preferred one is left alone.
    const std::vector<DecimalSeparatorCase> cases = {
        {"1.5", 0, "1,5"},
        {"1,5", 1, "1.5"},
        {"1,5", 0, "1,5"},
        {"1.5", 1, "1.5"},
        {"1.5.6", 0, "1,5.6"},
        {"1,5,6", 1, "1.5,6"},
        {"", 0, ""},
    };
    for (const DecimalSeparatorCase &c : cases)
        EXPECT_EQ(ApplyDecimalSeparator(c.text, c.decimalPointPref), c.result) << c.text.toStdString();
}

struct FloatWidthCase {
    int width;
    int decimals;
    long double value;
    int decimalPointPref;
    QString text;
};

TEST(FloatToStrWidth, RoundsAlignsAndUsesTheDataFileDecimalPoint)
{
    // -12.25 at one decimal gives -12.3, so this half rounds away from zero, and a width of 3 does
    // not cut the five-character result; zero decimals writes no separator at all.
    const std::vector<FloatWidthCase> cases = {
        {8, 2, 3.14159L, 1, "    3.14"},
        {8, 2, 3.14159L, 0, "    3,14"},
        {3, 1, -12.25L, 1, "-12.3"},
        {6, 0, 17.2L, 1, "    17"},
        {6, 3, 0, 0, " 0,000"},
    };
    for (const FloatWidthCase &c : cases)
        EXPECT_EQ(FloatToStrWidth(c.width, c.decimals, c.value, c.decimalPointPref), c.text)
            << double(c.value);
}

struct Float7Case {
    int decimals;
    long double value;
    QString text;
};

TEST(FloatToStr7, PadsTheRoundedValueToSevenCharacters)
{
    // -0.25 at one decimal gives -0.3, and 12345.679 runs to nine characters because seven is a
    // minimum width, not a limit.
    const std::vector<Float7Case> cases = {
        {2, 3.14159L, "   3.14"},
        {1, -0.25L, "   -0.3"},
        {0, 12.4L, "     12"},
        {3, 12345.6789L, "12345.679"},
        // The field is as wide as the rounded integer part says, even when the
        // value itself is written shorter.
        {1, 999999.6L, " 999999.6"},
    };
    for (const Float7Case &c : cases)
        EXPECT_EQ(FloatToStr7(c.decimals, c.value), c.text) << double(c.value);
}

TEST(ByteToHex, WritesTwoUpperCaseDigits)
{
    // Each byte always gives two digits, with a leading zero below 16 and letters in upper case:
    // 10 gives 0A, 171 gives AB.
    const std::vector<std::pair<std::uint8_t, QString>> cases = {
        {10, "0A"}, {171, "AB"}, {0, "00"}, {255, "FF"}, {0x5C, "5C"},
    };
    for (const auto &[b, text] : cases)
        EXPECT_EQ(ByteToHex(b), text) << int(b);
}

TEST(DHMSToSeconds, AddsTheFields)
{
    // 1 day, 2 hours, 3 minutes and 4.5 seconds is 86400 + 7200 + 180 + 4.5 = 93784.5 seconds.
    EXPECT_EQ(DHMSToSeconds(1, 2, 3, 4.5L), 93784.5L);
    EXPECT_EQ(DHMSToSeconds(0, 0, 0, 0), 0.0L);
}

TEST(ValidByteOrDefault, KeepsValuesInRangeElseGivesLow)
{
    struct Case {
        int value;
        std::uint8_t low, high, result;
    };
    // Both bounds are inclusive; a value outside them gives low, not the nearer bound, so 11
    // against 1..10 gives 1, and 300 against 0..255 gives 0.
    const std::vector<Case> cases = {
        {5, 1, 10, 5}, {1, 1, 10, 1}, {10, 1, 10, 10}, {0, 1, 10, 1},
        {11, 1, 10, 1}, {-3, 0, 255, 0}, {300, 0, 255, 0}, {255, 0, 255, 255},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ValidByteOrDefault(c.value, c.low, c.high), c.result) << c.value;
}

TEST(DurationText, WritesDaysAndTheLongTimeFormat)
{
    const TDateTime from = EncodeDateTime(2024, 1, 1, 0, 0, 0, 0);
    // A TDateTime value counts days, so after(d) is the start plus d days, fractions included.
    auto after = [&](double days) { return TDateTime(from.value + days); };
    // Days are right-aligned in three columns before hh:mm:ss, a duration under a day leaves the
    // day field as spaces, and 1234 days widens the field instead of being cut.
    EXPECT_EQ(DurationText(from, after(2 + 3.0 / 24)), "  2:03:00:00");
    EXPECT_EQ(DurationText(from, after((5 * 3600 + 6 * 60 + 7) / 86400.0)), "    05:06:07");
    EXPECT_EQ(DurationText(from, after(123 + 1 / 86400.0)), "123:00:00:01");
    EXPECT_EQ(DurationText(from, after(1234)), "1234:00:00:00");
    // A hair short of a day is a day, not 0 days and 24 hours.
    EXPECT_EQ(DurationText(from, after(1 - 1e-11)), "  1:00:00:00");
    EXPECT_EQ(DurationText(from, from), "    00:00:00");
    // An end before the start gives zero rather than a negative duration.
    EXPECT_EQ(DurationText(after(1), from), "    00:00:00");
}

TEST(StripDateTimeSeparators, RemovesAtMostTwoOfEachSeparator)
{
    const std::vector<std::pair<QString, QString>> cases = {
        {"27.01.2015", "27012015"},
        {"10:05:07", "100507"},
        {"1.2.3.4", "123.4"},
        {"2015/01/27 10-05_07", "20150127 100507"},
        {"a__b__c", "ab__c"},
        {"", ""},
    };
    for (const auto &[text, result] : cases)
        EXPECT_EQ(StripDateTimeSeparators(text), result) << text.toStdString();
}

TEST(GpsOptionsText, WritesTheThreeOptionColumns)
{
    // With bit 3 (0x08) set GPS is on; bit 4 (0x10) then gives Yes, and bit 7 (0x80) on top gives
    // Once. Bit 7 alone changes nothing. Bit 6 (0x40) gives the swap text and bit 5 (0x20) the
    // stop text in the third column.
    const std::vector<std::pair<std::uint8_t, QString>> cases = {
        {0x00, "Off       No       Continue as is"},
        {0x08, "On        No       Continue as is"},
        {0x18, "On        Yes      Continue as is"},
        {0x98, "On        Once     Continue as is"},
        {0x80, "Off       No       Continue as is"},
        {0x48, "On        No       Swap P & S     "},
        {0x20, "Off       No       Stop GPS meas. "},
        {0x38, "On        Yes      Stop GPS meas. "},
    };
    for (const auto &[flags, text] : cases)
        EXPECT_EQ(GpsOptionsText(flags), text) << int(flags);
}

struct SensorCase {
    std::vector<int> types;
    QString normal;        // bit 3 clear
    QString secondary;     // bits 3 and 4 set
    QString primaryOnly;   // bit 3 set, bit 4 clear
};

TEST(PrimarySensorText, NamesTheSensorChoiceOfEachType)
{
    // Every type number from 0 to 35 appears in exactly one row. 0x10 alone reads as normal
    // because bit 4 counts only together with bit 3.
    const std::vector<SensorCase> cases = {
        {{11, 14}, "TD-PR normal", "PR as primary", "TD as primary"},
        {{12}, "TD-Compass normal", "Compass as primary", "TD as primary"},
        {{13}, "TD-Sonic normal", "Sonic as primary", "TD as primary"},
        {{17}, "TD-Tilt normal", "Tilt as primary", "TD as primary"},
        {{18}, "TD-CompTilt normal", "CompTilt as primary", "TD as primary"},
        {{19}, "TD-Magnetic normal", "Magnetic as primary", "TD as primary"},
        {{20}, "TD-GeoMag normal", "GeoMag as primary", "TD as primary"},
        {{21}, "TD-Kovra normal", "Kovra as primary", "TD as primary"},
        {{22}, "TL normal", "L as primary", "T as primary"},
        {{23, 26, 29}, "TH normal  ", "T as primary", "T as primary"},
        {{24, 27}, "T-RF normal", "P as primary", "T as primary"},
        {{2, 4, 5, 15, 16}, "TD normal", "P as primary", "T as primary"},
        {{0, 1, 3, 6, 7, 8, 9, 10, 25, 28, 30, 31, 32, 33, 34, 35}, "TD normal", "P as primary", "TD as primary"},
    };
    for (const SensorCase &c : cases) {
        for (const int number : c.types) {
            const TLoggerType type = *LoggerTypeFromNumber(number);
            EXPECT_EQ(PrimarySensorText(0x00, type), c.normal) << number;
            EXPECT_EQ(PrimarySensorText(0x10, type), c.normal) << number;
            EXPECT_EQ(PrimarySensorText(0x18, type), c.secondary) << number;
            EXPECT_EQ(PrimarySensorText(0x08, type), c.primaryOnly) << number;
        }
    }
}

TEST(SignedRawAboveZero, TogglesTheSignBitAndSubtractsTheZero)
{
    struct Case {
        long double zero, raw, result;
    };
    // The sign bit 32768 is toggled and the zero subtracted. So 32968 - 32768 - 200 = 0, 20 +
    // 32768 = 32788, and 0 + 32768 - 7768 = 25000. With zero 0, 32769.5 leaves 1.5 and 32770.5
    // leaves 2.5, and both round to 2. A result that would fall below zero gives 0.
    const std::vector<Case> cases = {
        {200, 32968, 0},
        {0, 20, 32788},
        {7768, 0, 25000},
        {0, 32769.5L, 2},
        {0, 32770.5L, 2}, // a half goes to the even neighbour
        {100, 32768.5L, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SignedRawAboveZero(c.zero, c.raw), c.result) << double(c.zero) << " " << double(c.raw);
}

TEST(BuildDataFileFormatSettings, StartsFromDayFirstDotsColonsTabsAndComma)
{
    const TDataFileFormatSettings s = BuildDataFileFormatSettings(TDataFilePrefs{});
    EXPECT_EQ(s.DataDateSeparator, u'.');
    EXPECT_EQ(s.DataTimeSeparator, u':');
    EXPECT_EQ(s.DataColumnSeparator, u'\t');
    EXPECT_TRUE(s.JoinedDateTime);
    EXPECT_EQ(s.DataFileFormat.ShortDateFormat, "dd.mm.yy");
    EXPECT_EQ(s.DataFileFormat.LongTimeFormat, "hh:mm:ss");
    EXPECT_EQ(s.DataFileFormat.DecimalSeparator, u',');
    const TDateTime moment = EncodeDateTime(2015, 1, 27, 10, 5, 7, 0);
    // The ddddd and tt codes expand to the short date and long time formats built here, so the
    // chosen separators show in the output.
    EXPECT_EQ(FormatDateTime(u"ddddd tt", moment, s.DataFileFormat), "27.01.15 10:05:07");
    EXPECT_EQ(FormatFloat(u"0.00", 1.5L, s.DataFileFormat), "1,50");
}

TEST(BuildDataFileFormatSettings, FollowsEachPreference)
{
    TDataFilePrefs prefs;
    // Setting each preference to 1 flips its choice: slash dates, dotted times, space columns,
    // separate date and time fields, a decimal point and month-first order.
    prefs.SeparateDateTimePref = 1;
    prefs.FieldSeparationPref = 1;
    prefs.DecimalPointPref = 1;
    prefs.DateOrderPref = 1;
    prefs.DateSeparatorPref = 1;
    prefs.TimeSeparatorPref = 1;
    const TDataFileFormatSettings s = BuildDataFileFormatSettings(prefs);
    EXPECT_EQ(s.DataDateSeparator, u'/');
    EXPECT_EQ(s.DataTimeSeparator, u'.');
    EXPECT_EQ(s.DataColumnSeparator, u' ');
    EXPECT_FALSE(s.JoinedDateTime);
    EXPECT_EQ(s.DataFileFormat.DateSeparator, u'/');
    EXPECT_EQ(s.DataFileFormat.TimeSeparator, u'.');
    EXPECT_EQ(s.DataFileFormat.ShortDateFormat, "mm/dd/yy");
    EXPECT_EQ(s.DataFileFormat.LongTimeFormat, "hh.mm.ss");
    EXPECT_EQ(s.DataFileFormat.DecimalSeparator, u'.');
    const TDateTime moment = EncodeDateTime(2015, 1, 27, 10, 5, 7, 0);
    EXPECT_EQ(FormatDateTime(u"ddddd tt", moment, s.DataFileFormat), "01/27/15 10.05.07");

    // Date separator 2 gives a dash, and date order 0 goes back to day first with it.
    prefs.DateSeparatorPref = 2;
    prefs.DateOrderPref = 0;
    const TDataFileFormatSettings dashes = BuildDataFileFormatSettings(prefs);
    EXPECT_EQ(dashes.DataDateSeparator, u'-');
    EXPECT_EQ(dashes.DataFileFormat.ShortDateFormat, "dd-mm-yy");
    EXPECT_EQ(FormatDateTime(u"ddddd", moment, dashes.DataFileFormat), "27-01-15");
}

TEST(IntervalTexts, WriteTheSummaryRows)
{
    // A row shows hh:mm:ss from the first three fields and the count zero-padded to five digits,
    // ending in a carriage return. The fifth field appears only in the multi-interval row for
    // TesselGPSNr, padded to three digits.
    EXPECT_EQ(SingleIntervalText(1, {0, 0, 10, 1000, 0}), "1. Measurement interval : 00:00:10      01000\r");
    EXPECT_EQ(SingleIntervalText(2, {1, 30, 5, 65535, 3}), "2. Measurement interval : 01:30:05      65535\r");
    EXPECT_EQ(MultiIntervalText(7, {24, 0, 0, 700, 5}, TesselSarvoNr),
              "7. Measurement interval : 24:00:00      00700\r");
    EXPECT_EQ(MultiIntervalText(1, {1, 0, 0, 5400, 12}, TesselGPSNr),
              "1. Measurement interval : 01:00:00      05400     012\r");
}

TEST(IntervalSequenceText, JoinsTheEntriesWithDashes)
{
    // All 14 entries are joined with dashes, zeros included; trailing zeros are not trimmed.
    const std::array<std::uint8_t, 14> sequence = {1, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(IntervalSequenceText(sequence), "1-2-1-0-0-0-0-0-0-0-0-0-0-0");
    const std::array<std::uint8_t, 14> defaults = {1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6, 7, 7};
    EXPECT_EQ(IntervalSequenceText(defaults), "1-2-3-4-5-6-1-2-3-4-5-6-7-7");
}

TEST(RoundCountToWholeMinutes, FindsTheNextCountOnAWholeMinute)
{
    struct Case {
        std::uint32_t seconds, count, result;
    };
    // The result is the smallest count not below the given one whose product with seconds is a
    // multiple of 60. So 45 x 3 = 135 moves to 4, since 45 x 4 = 180, and 10 x 7 = 70 moves to 12,
    // for 120. Zero seconds or a zero count comes back as given, and so does a count already above
    // 65535.
    const std::vector<Case> cases = {
        {45, 3, 4},
        {60, 7, 7},
        {7, 1, 60},
        {10, 7, 12},
        {0, 5, 5},
        {45, 0, 0},
        // No 16-bit count fits: the search stops above 65535.
        {7, 65530, 65536},
        {7, 70000, 70000},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RoundCountToWholeMinutes(c.seconds, c.count), c.result) << c.seconds << " x " << c.count;
}

} // namespace
