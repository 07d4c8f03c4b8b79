/*
 * Tests RegisterImage, a byte array whose registers count from 1. The tests cover indexing,
 * little-endian words, range views and resizing. They also check the std::out_of_range messages
 * that accesses outside the image throw, which name the register or span and the image size.
 */
#include "platform/register_image.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <stdexcept>
#include <string>

using pelagon::RegisterImage;

namespace {

// The message of the out_of_range that f throws, or "" when it throws none.
template <typename F>
std::string OutOfRangeMessage(F f)
{
    // Only std::out_of_range is caught here; any other exception propagates and fails the test on
    // its own.
    try {
        f();
    } catch (const std::out_of_range &error) {
        return error.what();
    }
    return {};
}

} // namespace

TEST(RegisterImage, RegisterOneIsTheFirstByte)
{
    RegisterImage image(std::vector<std::uint8_t>{0x11, 0x22, 0x33});
    EXPECT_EQ(image.size(), 3u);
    EXPECT_EQ(image[1], 0x11);
    EXPECT_EQ(image[3], 0x33);

    image[2] = 0xAB;
    // data() counts from zero, so register 2 sits at data()[1].
    EXPECT_EQ(image.data()[1], 0xAB);
    EXPECT_EQ(image.view().size(), 3u);
    EXPECT_EQ(image.view()[0], 0x11);
}

TEST(RegisterImage, ConstructsFromSizeOrBytes)
{
    // A size alone gives that many zero bytes; equality compares length as well as bytes, as the
    // last check shows.
    EXPECT_EQ(RegisterImage(4), RegisterImage(std::vector<std::uint8_t>{0, 0, 0, 0}));
    const std::array<std::uint8_t, 2> source{7, 8};
    EXPECT_EQ(RegisterImage(std::span<const std::uint8_t>(source)), RegisterImage({7, 8}));
    EXPECT_TRUE(RegisterImage().empty());
    EXPECT_NE(RegisterImage({1, 2}), RegisterImage({1, 3}));
    EXPECT_NE(RegisterImage({1, 2}), RegisterImage({1, 2, 0}));
}

TEST(RegisterImage, AccessOutsideTheImageNamesRegisterAndSize)
{
    RegisterImage image(100);
    const RegisterImage &constImage = image;
    struct Case {
        const char *name;
        std::function<void()> access;
        const char *message;
    };
    // A word spans registers n and n+1, so Word(100) on 100 registers overruns by one. A
    // one-register image is named in the singular.
    const Case cases[] = {
        {"register 0", [&] { image[0] = 1; }, "Register 0 is outside an image of 100 registers"},
        {"one past the end", [&] { (void)constImage[101]; }, "Register 101 is outside an image of 100 registers"},
        {"negative", [&] { (void)image[-5]; }, "Register -5 is outside an image of 100 registers"},
        {"word on the last register", [&] { (void)image.Word(100); },
         "Registers 100 to 101 are outside an image of 100 registers"},
        {"set word past the end", [&] { image.SetWord(101, 1); },
         "Registers 101 to 102 are outside an image of 100 registers"},
        {"extended range", [&] { (void)image.Range(95, 10); },
         "Registers 95 to 104 are outside an image of 100 registers"},
        {"one-register image", [] { (void)RegisterImage(1)[2]; }, "Register 2 is outside an image of 1 register"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OutOfRangeMessage(c.access), c.message);
    }
    EXPECT_EQ(image, RegisterImage(100)) << "a refused SetWord must write nothing";
}

TEST(RegisterImage, WordsAreLowByteFirst)
{
    RegisterImage image(4);
    // Writing 0x1234 at register 2 puts the low byte 0x34 in register 2 and 0x12 in register 3.
    // Word(3) then reads 0x12, taking register 4's zero as its high byte.
    image.SetWord(2, 0x1234);
    EXPECT_EQ(image, RegisterImage({0x00, 0x34, 0x12, 0x00}));
    EXPECT_EQ(image.Word(2), 0x1234);
    EXPECT_EQ(image.Word(3), 0x0012);
    image.SetWord(3, 0xFFFE);
    EXPECT_EQ(image.Word(3), 0xFFFE);
}

TEST(RegisterImage, RangeViewsConsecutiveRegisters)
{
    RegisterImage image({1, 2, 3, 4, 5});
    // Range(2, 3) views registers 2 to 4, and writes through it reach the image. Range(6, 0), one
    // past the last register, is allowed and empty.
    const auto range = image.Range(2, 3);
    ASSERT_EQ(range.size(), 3u);
    EXPECT_EQ(range[0], 2);
    range[2] = 40;
    EXPECT_EQ(image[4], 40);
    EXPECT_TRUE(image.Range(6, 0).empty());
    EXPECT_EQ(image.Range(1, 5).size(), 5u);
}

TEST(RegisterImage, ResizeKeepsBytesAndZeroesNewOnes)
{
    RegisterImage image({9, 9, 9});
    image.resize(5);
    EXPECT_EQ(image, RegisterImage({9, 9, 9, 0, 0}));
    image.resize(2);
    EXPECT_EQ(image, RegisterImage({9, 9}));
    image.fill(0xFF);
    EXPECT_EQ(image, RegisterImage({0xFF, 0xFF}));
    image.clear();
    EXPECT_EQ(image.size(), 0u);
    // After clear, even register 1 lies outside the image.
    EXPECT_THROW(image[1], std::out_of_range);
}
