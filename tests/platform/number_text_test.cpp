#include "platform/number_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace pelagon {
namespace {

// The text in a heap block of exactly its length, with nothing after it: a
// reading that runs on past the end is caught by the address sanitizer.
class TUnterminated {
public:
    explicit TUnterminated(std::string_view text) : bytes_(std::make_unique<char[]>(text.size())), size_(text.size())
    {
        if (!text.empty())
            std::memcpy(bytes_.get(), text.data(), text.size());
    }
    std::string_view View() const { return {bytes_.get(), size_}; }

private:
    std::unique_ptr<char[]> bytes_;
    std::size_t size_;
};

template <typename T>
std::optional<T> Read(std::string_view text)
{
    T value = 0;
    return ReadFiniteNumber(TUnterminated(text).View(), value) ? std::optional<T>(value) : std::nullopt;
}

TEST(NumberText, ReadsTheWholeTextAsAFiniteNumber)
{
    const std::string longDigits = "0." + std::string(100, '0') + "25";
    const struct {
        std::string_view Text;
        std::optional<long double> Value;
    } cases[] = {
        {"1.5", 1.5L},
        {"-0.125", -0.125L},
        {"2e3", 2000.0L},
        {"7", 7.0L},
        {longDigits, 25e-102L},
        // Not numbers as the data files write them.
        {"nan", std::nullopt},
        {"-nan", std::nullopt},
        {"NAN(1)", std::nullopt},
        {"inf", std::nullopt},
        {"-infinity", std::nullopt},
        {"1e99999", std::nullopt},
        {"+1", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"1,5", std::nullopt},
        {"0x10", std::nullopt},
        {"", std::nullopt},
        {std::string_view("1\0", 2), std::nullopt},
    };
    for (const auto &c : cases) {
        const std::string shown(c.Text);
        EXPECT_EQ(Read<long double>(c.Text), c.Value) << shown;
        const std::optional<double> asDouble = Read<double>(c.Text);
        EXPECT_EQ(asDouble.has_value(), c.Value.has_value()) << shown;
        if (asDouble && c.Value) {
            EXPECT_DOUBLE_EQ(*asDouble, static_cast<double>(*c.Value)) << shown;
        }
    }
}

// Fields up to 63 characters are read from a copy on the stack with its NUL,
// longer ones from one on the heap: the lengths about that border.
TEST(NumberText, FieldsAboutTheLengthOfTheShortCopyAreReadWhole)
{
    for (const std::size_t length : {62u, 63u, 64u, 65u}) {
        const std::string text = "-1.5" + std::string(length - 4, '0');
        ASSERT_EQ(text.size(), length);
        EXPECT_EQ(Read<long double>(text), -1.5L) << length;
        EXPECT_EQ(Read<double>(text), -1.5) << length;
        const std::string notANumber = text.substr(0, length - 1) + "x";
        EXPECT_EQ(Read<long double>(notANumber), std::nullopt) << length;
    }
}

TEST(NumberText, AFieldInsideABufferIsReadToItsEndOnly)
{
    const std::string_view row = "12.5\tnan\t3";
    long double value = 0;
    ASSERT_TRUE(ReadFiniteNumber(row.substr(0, 4), value));
    EXPECT_EQ(value, 12.5L);
    ASSERT_TRUE(ReadFiniteNumber(row.substr(9, 1), value));
    EXPECT_EQ(value, 3.0L);
    // "nan" followed by more text is no number, and a refusal leaves the value.
    EXPECT_FALSE(ReadFiniteNumber(row.substr(5, 3), value));
    EXPECT_EQ(value, 3.0L);
}

} // namespace
} // namespace pelagon
