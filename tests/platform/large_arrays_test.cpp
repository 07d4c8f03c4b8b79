#include "platform/large_arrays.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace pelagon {
namespace {

bool OnHugePage(const void *at)
{
    return (reinterpret_cast<std::uintptr_t>(at) & ((std::uintptr_t{2} << 20) - 1)) == 0;
}

// Blocks of a huge page or more start on one and read zero until written;
// smaller ones come from the ordinary heap. Every block keeps what is
// written into it, to its last byte.
TEST(LargeArrays, BlocksHoldWhatIsWritten)
{
    const std::size_t sizes[] = {1, 4096, LargeBlockBytes - 1, LargeBlockBytes, 3 * LargeBlockBytes + 1};
    for (const std::size_t size : sizes) {
        SCOPED_TRACE(size);
        auto *block = static_cast<unsigned char *>(AllocateLargeBlock(size));
        ASSERT_NE(block, nullptr);
        if (size >= LargeBlockBytes) {
#if defined(__linux__)
            EXPECT_TRUE(OnHugePage(block));
#endif
            EXPECT_EQ(block[0], 0);
            EXPECT_EQ(block[size / 2], 0);
            EXPECT_EQ(block[size - 1], 0);
        }
        std::memset(block, 0x5A, size);
        EXPECT_EQ(block[0], 0x5A);
        EXPECT_EQ(block[size - 1], 0x5A);
        FreeLargeBlock(block, size);
    }
    FreeLargeBlock(nullptr, LargeBlockBytes);
}

// An array that grows from the heap onto huge pages and back keeps its
// values in order.
TEST(LargeArrays, ArrayKeepsItsValuesAsItGrows)
{
    TLargeArray<double> values;
    for (int i = 0; i < 1'000'000; ++i)
        values.push_back(i * 0.5);
    EXPECT_GE(values.capacity() * sizeof(double), LargeBlockBytes);
    ReserveLargeArray(values, 3'000'000);
    EXPECT_GE(values.capacity(), 3'000'000u);
    const double *kept = values.data();
    ReserveLargeArray(values, 10);
    EXPECT_EQ(values.data(), kept) << "room is only ever added";
    ASSERT_EQ(values.size(), 1'000'000u);
    for (std::size_t i = 0; i < values.size(); i += 999)
        ASSERT_EQ(values[i], static_cast<double>(i) * 0.5);
    TLargeArray<double> smaller(values.begin(), values.begin() + 100);
    values = std::move(smaller);
    values.shrink_to_fit();
    EXPECT_EQ(values.size(), 100u);
    EXPECT_EQ(values[99], 49.5);
}

TEST(LargeArrays, BufferMovesItsBlock)
{
    TLargeBuffer buffer(LargeBlockBytes);
    ASSERT_EQ(buffer.size(), LargeBlockBytes);
    buffer.data()[LargeBlockBytes - 1] = 'z';
    TLargeBuffer moved(std::move(buffer));
    EXPECT_EQ(buffer.data(), nullptr);
    EXPECT_EQ(buffer.size(), 0u);
    EXPECT_EQ(moved.data()[LargeBlockBytes - 1], 'z');
    TLargeBuffer other(10);
    other = std::move(moved);
    EXPECT_EQ(other.size(), LargeBlockBytes);
    EXPECT_EQ(other.data()[LargeBlockBytes - 1], 'z');
}

} // namespace
} // namespace pelagon
