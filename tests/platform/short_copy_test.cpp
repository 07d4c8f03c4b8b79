#include "platform/short_copy.h"

#include <gtest/gtest.h>

#include <string>

namespace pelagon {
namespace {

// Every size each way of copying takes, and the sizes at its edges: exactly
// the bytes asked for land, nothing around them is touched, and the end
// returned is right behind them.
TEST(CopyShort, CopiesExactlyTheBytesOfEverySize)
{
    std::string source;
    for (int i = 0; i < 48; ++i)
        source += static_cast<char>('A' + i % 26 + (i / 26) * 6);
    for (std::size_t size = 0; size <= 40; ++size) {
        SCOPED_TRACE(size);
        std::string target(64, '.');
        char *end = CopyShort(target.data() + 4, std::string_view(source).substr(0, size));
        EXPECT_EQ(end, target.data() + 4 + size);
        EXPECT_EQ(target.substr(4, size), source.substr(0, size));
        EXPECT_EQ(target.substr(0, 4), "....");
        EXPECT_EQ(target.substr(4 + size), std::string(60 - size, '.'));
    }
}

} // namespace
} // namespace pelagon
