/*
 * Tests a codec between long double and the ten-byte extended layout: a 64-bit mantissa with an
 * explicit integer bit, stored low byte first, followed by a 16-bit sign-and-exponent word. Table
 * values are checked in both directions. Values that depend on numeric_limits are checked only
 * where long double is itself that 80-bit format. Unusual encodings such as pseudo-denormals,
 * unnormals and pseudo-NaNs are classified and decoded to fixed values. Random round trips and a
 * byte comparison against the long double in memory check that the codec and the machine agree.
 */
#include "platform/extended_codec.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

using pelagon::ClassifyExtended;
using pelagon::DecodeExtended;
using pelagon::EncodeExtended;
using pelagon::ExtendedKind;

namespace {

using Bytes = std::array<std::uint8_t, 10>;

// Little-endian bytes from the sign/exponent word and the 64-bit mantissa,
// the way the format is usually written down (3FFF 8000000000000000 = 1.0).
Bytes Pattern(std::uint16_t signExponent, std::uint64_t mantissa)
{
    Bytes bytes{};
    // The mantissa goes in lowest byte first, so 0x8000000000000000 leaves bytes 0 to 6 zero and
    // puts 0x80 in byte 7.
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<std::uint8_t>(mantissa >> (8 * i));
    // The sign/exponent word follows, low byte first. For 0x3FFF this gives FF 3F, which matches
    // the "one" row that is written out byte by byte.
    bytes[8] = static_cast<std::uint8_t>(signExponent);
    bytes[9] = static_cast<std::uint8_t>(signExponent >> 8);
    return bytes;
}

std::string Hex(const Bytes &bytes)
{
    // Each byte becomes two upper-case hex digits and a space, so 0x3F becomes "3F ". Comparing
    // these strings makes a failed expectation print readable bytes.
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (std::uint8_t b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
        text += ' ';
    }
    return text;
}

// Same value and, for zeros, the same sign.
bool SameValue(long double a, long double b)
{
    // == alone treats 0.0 and -0.0 as equal, and signbit tells them apart. A NaN never compares
    // equal, so a NaN always gives false here.
    return a == b && std::signbit(a) == std::signbit(b);
}

// Only a long double with a 64-digit mantissa and a maximum exponent of 16384 has the min, max and
// denorm_min that the table's bytes spell out.
constexpr bool LongDoubleIsX87 = LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384;

struct KnownValue {
    const char *name;
    long double value;
    Bytes bytes;
};

// Exponent field 0 with the integer bit clear is subnormal. Field 1 with the bit set is the
// smallest normal. 0x7FFF with only the integer bit set is infinity.
const KnownValue knownValues[] = {
    {"one", 1.0L, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0xFF, 0x3F}},
    {"minus two", -2.0L, Pattern(0xC000, 0x8000000000000000)},
    {"half", 0.5L, Pattern(0x3FFE, 0x8000000000000000)},
    {"three", 3.0L, Pattern(0x4000, 0xC000000000000000)},
    {"one tenth", 0.1L, Pattern(0x3FFB, 0xCCCCCCCCCCCCCCCD)},
    {"zero", 0.0L, Pattern(0x0000, 0)},
    {"negative zero", -0.0L, Pattern(0x8000, 0)},
    {"smallest subnormal", std::numeric_limits<long double>::denorm_min(), Pattern(0x0000, 1)},
    {"largest subnormal", std::numeric_limits<long double>::min() - std::numeric_limits<long double>::denorm_min(),
     Pattern(0x0000, 0x7FFFFFFFFFFFFFFF)},
    {"smallest normal", std::numeric_limits<long double>::min(), Pattern(0x0001, 0x8000000000000000)},
    {"largest finite", std::numeric_limits<long double>::max(), Pattern(0x7FFE, 0xFFFFFFFFFFFFFFFF)},
    {"lowest finite", std::numeric_limits<long double>::lowest(), Pattern(0xFFFE, 0xFFFFFFFFFFFFFFFF)},
    {"infinity", std::numeric_limits<long double>::infinity(), Pattern(0x7FFF, 0x8000000000000000)},
    {"negative infinity", -std::numeric_limits<long double>::infinity(), Pattern(0xFFFF, 0x8000000000000000)},
};

} // namespace

TEST(ExtendedCodec, EncodesKnownValuesToTheirBytes)
{
    if (!LongDoubleIsX87)
        GTEST_SKIP() << "the limits in the table are those of the 80-bit long double";
    for (const KnownValue &known : knownValues) {
        SCOPED_TRACE(known.name);
        // Both overloads are checked: the one that returns the array and the one that writes
        // through a pointer.
        EXPECT_EQ(Hex(EncodeExtended(known.value)), Hex(known.bytes));

        Bytes written{};
        EncodeExtended(known.value, written.data());
        EXPECT_EQ(written, known.bytes);
    }
}

TEST(ExtendedCodec, DecodesKnownBytesToTheirValues)
{
    if (!LongDoubleIsX87)
        GTEST_SKIP() << "the limits in the table are those of the 80-bit long double";
    for (const KnownValue &known : knownValues) {
        SCOPED_TRACE(known.name);
        EXPECT_TRUE(SameValue(DecodeExtended(known.bytes.data()), known.value));
    }
}

TEST(ExtendedCodec, SmallValuesOnAnyLongDouble)
{
    // These need no x87 limits: each is exactly a small multiple of 2^-16445.
    const long double smallest = std::ldexp(1.0L, -16445);
    // 2^-16445 is the weight of the lowest mantissa bit when the exponent field is 0. So -3 times
    // it is sign 0x8000 with mantissa 3.
    EXPECT_EQ(EncodeExtended(smallest), Pattern(0x0000, 1));
    EXPECT_EQ(EncodeExtended(-3 * smallest), Pattern(0x8000, 3));
    EXPECT_EQ(DecodeExtended(Pattern(0x0000, 1).data()), smallest);
    // Exponent field 1 with the integer bit set means 2^(1 - 16383), since the bias is 16383
    // (0x3FFF).
    EXPECT_EQ(DecodeExtended(Pattern(0x0001, 0x8000000000000000).data()), std::ldexp(1.0L, -16382));
    EXPECT_EQ(DecodeExtended(Pattern(0x3FFF, 0x8000000000000000).data()), 1.0L);
}

TEST(ExtendedCodec, ValuesNearTheBottomOfTheRangeRoundToTheNearestSubnormal)
{
    // The smallest subnormal is about 3.645e-4951.
    EXPECT_EQ(EncodeExtended(5e-4951L), Pattern(0x0000, 1));
    // The encoder rounds to the nearest multiple of about 3.645e-4951. 1e-4950 is about 2.74
    // steps, so it becomes 3, and 1e-4949 is about 27.4 steps, so it becomes 27.
    EXPECT_EQ(EncodeExtended(1e-4950L), Pattern(0x0000, 3));
    EXPECT_EQ(EncodeExtended(-1e-4949L), Pattern(0x8000, 27));
    if (LongDoubleIsX87) {
        // Decoding 3 steps gives back the literal only when long double has the same subnormal
        // spacing, which is why this check is guarded.
        EXPECT_EQ(DecodeExtended(Pattern(0x0000, 3).data()), 1e-4950L);
    }
}

TEST(ExtendedCodec, NanEncodesAsQuietNanWithItsSign)
{
    const long double nan = std::numeric_limits<long double>::quiet_NaN();
    // A quiet NaN has every exponent bit set and the two top mantissa bits set. Negating it sets
    // the sign bit, which gives 0xFFFF.
    EXPECT_EQ(EncodeExtended(nan), Pattern(0x7FFF, 0xC000000000000000));
    EXPECT_EQ(EncodeExtended(-nan), Pattern(0xFFFF, 0xC000000000000000));
}

TEST(ExtendedCodec, EncodingsOutsideTheNormalFormsDecodeToDefinedValues)
{
    const long double smallestNormal = std::ldexp(1.0L, -16382);
    struct Case {
        const char *name;
        Bytes bytes;
        ExtendedKind kind;
        long double value; // NaN: expect a NaN
        bool negative;
    };
    const long double nan = std::numeric_limits<long double>::quiet_NaN();
    // The unnormal 0x4000000000000000 under exponent 0x3FFF reads as 0.5 × 2^0 = 0.5. Mantissa 3
    // under 0xBFFF reads as -3 × 2^-63. A pseudo-denormal reads as 2^-16382, the same value as the
    // smallest normal.
    const Case cases[] = {
        {"pseudo-denormal", Pattern(0x0000, 0x8000000000000000), ExtendedKind::Subnormal, smallestNormal, false},
        {"unnormal", Pattern(0x3FFF, 0x4000000000000000), ExtendedKind::Unsupported, 0.5L, false},
        {"negative unnormal", Pattern(0xBFFF, 0x0000000000000003), ExtendedKind::Unsupported,
         -std::ldexp(3.0L, -63), true},
        {"pseudo-zero", Pattern(0x3FFF, 0), ExtendedKind::Unsupported, 0.0L, false},
        {"pseudo-infinity", Pattern(0x7FFF, 0), ExtendedKind::Unsupported, nan, false},
        {"pseudo-NaN", Pattern(0xFFFF, 0x4000000000000001), ExtendedKind::Unsupported, nan, true},
        {"signalling NaN", Pattern(0x7FFF, 0x8000000000000001), ExtendedKind::NaN, nan, false},
        {"quiet NaN", Pattern(0xFFFF, 0xC000000000000000), ExtendedKind::NaN, nan, true},
        {"infinity", Pattern(0x7FFF, 0x8000000000000000), ExtendedKind::Infinity,
         std::numeric_limits<long double>::infinity(), false},
        {"zero", Pattern(0x8000, 0), ExtendedKind::Zero, -0.0L, true},
        {"subnormal", Pattern(0x0000, 5), ExtendedKind::Subnormal, std::ldexp(5.0L, -16445), false},
        {"normal", Pattern(0x3FFF, 0x8000000000000000), ExtendedKind::Normal, 1.0L, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ClassifyExtended(c.bytes.data()), c.kind);
        const long double decoded = DecodeExtended(c.bytes.data());
        if (std::isnan(c.value))
            EXPECT_TRUE(std::isnan(decoded));
        else
            EXPECT_EQ(decoded, c.value);
        // The sign is checked for NaN results too, so a negative pseudo-NaN must decode to a
        // negative NaN.
        EXPECT_EQ(std::signbit(decoded), c.negative);
    }
}

TEST(ExtendedCodec, PseudoDenormalReencodesAsTheEqualNormalNumber)
{
    const Bytes pseudo = Pattern(0x0000, 0x8000000000000001);
    // Mantissa 0x8000000000000001 under exponent field 0 is worth (2^63 + 1) × 2^-16445, which is
    // a normal number. Encoding it again gives the canonical form with exponent field 1.
    EXPECT_EQ(EncodeExtended(DecodeExtended(pseudo.data())), Pattern(0x0001, 0x8000000000000001));
}

TEST(ExtendedCodec, RandomValidEncodingsSurviveDecodeAndEncode)
{
    // The fixed seed makes every run test the same encodings.
    std::mt19937_64 random(20240611);
    std::uniform_int_distribution<unsigned> normalExponent(1, 0x7FFE);
    for (int i = 0; i < 20000; ++i) {
        const std::uint64_t bits = random();
        const bool negative = (bits & 1) != 0;
        // Every tenth pattern is subnormal, with field 0 and the top bit cleared by the shift. The
        // rest get fields 1 to 0x7FFE with the integer bit forced on, so no infinities, NaNs or
        // unusual encodings appear.
        const bool subnormal = i % 10 == 0;
        const std::uint16_t exponent = subnormal ? 0 : static_cast<std::uint16_t>(normalExponent(random));
        const std::uint64_t mantissa = subnormal ? random() >> 1 : random() | 0x8000000000000000;
        const Bytes bytes = Pattern(static_cast<std::uint16_t>((negative ? 0x8000 : 0) | exponent), mantissa);

        const Bytes again = EncodeExtended(DecodeExtended(bytes.data()));
        ASSERT_EQ(Hex(again), Hex(bytes));
    }
}

TEST(ExtendedCodec, RandomLongDoublesSurviveEncodeAndDecode)
{
    std::mt19937_64 random(7);
    // Exponents down to 70 below min_exponent push some values into the subnormals or to signed
    // zero. SameValue checks the zero's sign as well.
    std::uniform_int_distribution<int> exponent(std::numeric_limits<long double>::min_exponent - 70,
                                                std::numeric_limits<long double>::max_exponent);
    std::uniform_real_distribution<long double> unit(-1.0L, 1.0L);
    for (int i = 0; i < 20000; ++i) {
        long double value = std::ldexp(unit(random), exponent(random));
        if (!LongDoubleIsX87) {
            // A wider long double keeps more bits than ten bytes can hold.
            value = DecodeExtended(EncodeExtended(value).data());
        }
        const Bytes bytes = EncodeExtended(value);
        const long double back = DecodeExtended(bytes.data());
        ASSERT_TRUE(SameValue(back, value)) << Hex(bytes);
    }
}

TEST(ExtendedCodec, AgreesWithTheMachineLayoutOfLongDouble)
{
    if (!LongDoubleIsX87)
        GTEST_SKIP() << "long double is not the x87 80-bit format here";
    std::mt19937_64 random(99);
    for (int i = 0; i < 20000; ++i) {
        long double value = 0.0L;
        do {
            // Exponents from -16000 to 15999 with a 64-bit numerator divided by an odd denominator
            // give full mantissas. A result that overflows is drawn again by the loop.
            const int exponent = static_cast<int>(random() % 32000) - 16000;
            const long double numerator = std::ldexp(static_cast<long double>(random()), exponent);
            const long double denominator = static_cast<long double>(random() | 1);
            value = numerator / denominator;
        } while (!std::isfinite(value));
        Bytes inMemory{};
        // In this format the value's ten bytes come first in the object, so a copy of that many
        // bytes leaves out any padding.
        std::memcpy(inMemory.data(), &value, inMemory.size());
        ASSERT_EQ(Hex(EncodeExtended(value)), Hex(inMemory));
    }
}
