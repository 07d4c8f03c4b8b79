/*
 * Checks that DecodeTarnelPackage unpacks six bytes into a 4-bit code, three values, six flags and
 * the raw bytes. It also checks that TarnelPackageToHex prints the raw bytes from the last to the
 * first. The cases map each field to its bits: Value1 has 14 bits across the first three bytes,
 * Value2 and Value3 have 11 bits each and come out doubled, and the top two bits of the last byte
 * belong to no field.
 */
#include "core/images/tarnel_package.h"

#include <gtest/gtest.h>

#include <array>

namespace pelagon {
namespace {

using PackageBytes = std::array<std::uint8_t, 6>;

TEST(DecodeTarnelPackage, AllOnesGivesEveryFieldAtItsMaximum)
{
    const PackageBytes bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const TTarnelPackage package = DecodeTarnelPackage(bytes);
    EXPECT_EQ(package.Code, 15);
    EXPECT_EQ(package.Value1, 16383);
    // An 11-bit field holds at most 2047, which doubles to 4094.
    EXPECT_EQ(package.Value2, 4094);
    EXPECT_EQ(package.Value3, 4094);
    EXPECT_TRUE(package.Flag0 && package.Flag1 && package.Flag2 && package.Flag3 && package.Flag4 && package.Flag5);
    EXPECT_EQ(TarnelPackageToHex(package), "FFFFFFFFFFFF");
}

TEST(DecodeTarnelPackage, KeepsTheRawBytes)
{
    const PackageBytes bytes{0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
    const TTarnelPackage package = DecodeTarnelPackage(bytes);
    EXPECT_EQ(package.Raw0, 0x01);
    EXPECT_EQ(package.Raw1, 0x02);
    EXPECT_EQ(package.Raw2, 0x03);
    EXPECT_EQ(package.Raw3, 0x04);
    EXPECT_EQ(package.Raw4, 0x05);
    EXPECT_EQ(package.Raw5, 0x06);
    // Raw5 comes first, so bytes 01 to 06 print as 060504030201.
    EXPECT_EQ(TarnelPackageToHex(package), "060504030201");
}

// Each field sits in its own bits: setting exactly those bits sets exactly
// that field.
TEST(DecodeTarnelPackage, EachFieldReadsOnlyItsOwnBits)
{
    struct Case {
        const char *Name;
        PackageBytes Input;
        TTarnelPackage Expected;
    };
    // Builds a default package and sets only the field a case expects.
    auto expect = [](auto set) {
        TTarnelPackage p;
        set(p);
        return p;
    };
    // The single-field cases trace the layout. For Value2, bits 4 to 6 of byte 2 give 7, doubled
    // to 14; for Value3, bits 1 to 6 of byte 4 give 63, doubled to 126.
    const Case cases[] = {
        {"code", {0x0F, 0, 0, 0, 0, 0}, expect([](TTarnelPackage &p) { p.Code = 15; })},
        {"value1 low bits", {0x70, 0, 0, 0, 0, 0}, expect([](TTarnelPackage &p) { p.Value1 = 7; })},
        {"value1 middle bits", {0, 0x7F, 0, 0, 0, 0}, expect([](TTarnelPackage &p) { p.Value1 = 127 << 3; })},
        {"value1 high bits", {0, 0, 0x0F, 0, 0, 0}, expect([](TTarnelPackage &p) { p.Value1 = 15 << 10; })},
        {"value2 low bits", {0, 0, 0x70, 0, 0, 0}, expect([](TTarnelPackage &p) { p.Value2 = 7 * 2; })},
        {"value2 middle bits", {0, 0, 0, 0x7F, 0, 0}, expect([](TTarnelPackage &p) { p.Value2 = (127 << 3) * 2; })},
        {"value2 top bit", {0, 0, 0, 0, 0x01, 0}, expect([](TTarnelPackage &p) { p.Value2 = (1 << 10) * 2; })},
        {"value3 low bits", {0, 0, 0, 0, 0x7E, 0}, expect([](TTarnelPackage &p) { p.Value3 = 63 * 2; })},
        {"value3 high bits", {0, 0, 0, 0, 0, 0x1F}, expect([](TTarnelPackage &p) { p.Value3 = (31 << 6) * 2; })},
        {"flag0", {0x80, 0, 0, 0, 0, 0}, expect([](TTarnelPackage &p) { p.Flag0 = true; })},
        {"flag1", {0, 0x80, 0, 0, 0, 0}, expect([](TTarnelPackage &p) { p.Flag1 = true; })},
        {"flag2", {0, 0, 0x80, 0, 0, 0}, expect([](TTarnelPackage &p) { p.Flag2 = true; })},
        {"flag3", {0, 0, 0, 0x80, 0, 0}, expect([](TTarnelPackage &p) { p.Flag3 = true; })},
        {"flag4", {0, 0, 0, 0, 0x80, 0}, expect([](TTarnelPackage &p) { p.Flag4 = true; })},
        {"flag5", {0, 0, 0, 0, 0, 0x20}, expect([](TTarnelPackage &p) { p.Flag5 = true; })},
        {"unused top bits of the last byte", {0, 0, 0, 0, 0, 0xC0}, TTarnelPackage{}},
    };
    // Each case is copied so the raw bytes, which every decode keeps, can be set from the input
    // before comparing.
    for (Case c : cases) {
        c.Expected.Raw0 = c.Input[0];
        c.Expected.Raw1 = c.Input[1];
        c.Expected.Raw2 = c.Input[2];
        c.Expected.Raw3 = c.Input[3];
        c.Expected.Raw4 = c.Input[4];
        c.Expected.Raw5 = c.Input[5];
        EXPECT_EQ(DecodeTarnelPackage(c.Input), c.Expected) << c.Name;
    }
}

} // namespace
} // namespace pelagon
