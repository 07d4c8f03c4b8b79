#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace pelagon {

// Memory for arrays of millions of values (a data file's columns) and for
// large read buffers. A block of LargeBlockBytes (one huge page) or more is
// mapped straight from the system, on whole huge pages aligned to their size
// and advised as such, so that filling it costs a page fault every 2 MiB
// rather than every 4 KiB, and no small pages are left at its ends; its
// bytes are zero until written. A smaller block comes from operator new.
// Throws std::bad_alloc when the system has no room. FreeLargeBlock takes
// the size the block was allocated with.
inline constexpr std::size_t LargeBlockBytes = std::size_t{2} << 20;
void *AllocateLargeBlock(std::size_t bytes);
void FreeLargeBlock(void *block, std::size_t bytes) noexcept;

// A block of that memory for bytes the owner writes before it reads them:
// never cleared by the program.
class TLargeBuffer {
public:
    TLargeBuffer() = default;
    explicit TLargeBuffer(std::size_t bytes) : data_(static_cast<char *>(AllocateLargeBlock(bytes))), size_(bytes) {}
    ~TLargeBuffer() { FreeLargeBlock(data_, size_); }
    TLargeBuffer(TLargeBuffer &&other) noexcept : data_(other.data_), size_(other.size_)
    {
        other.data_ = nullptr;
        other.size_ = 0;
    }
    TLargeBuffer &operator=(TLargeBuffer &&other) noexcept
    {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        return *this;
    }
    TLargeBuffer(const TLargeBuffer &) = delete;
    TLargeBuffer &operator=(const TLargeBuffer &) = delete;

    char *data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    char *data_ = nullptr;
    std::size_t size_ = 0;
};

template <typename T>
struct TLargeArrayAllocator {
    using value_type = T;

    TLargeArrayAllocator() noexcept = default;
    template <typename U>
    TLargeArrayAllocator(const TLargeArrayAllocator<U> &) noexcept
    {
    }

    T *allocate(std::size_t count) { return static_cast<T *>(AllocateLargeBlock(count * sizeof(T))); }
    void deallocate(T *array, std::size_t count) noexcept { FreeLargeBlock(array, count * sizeof(T)); }

    template <typename U>
    bool operator==(const TLargeArrayAllocator<U> &) const noexcept
    {
        return true;
    }
};

// An array that may grow to millions of values.
template <typename T>
using TLargeArray = std::vector<T, TLargeArrayAllocator<T>>;

// Gives a large array room for count elements without writing any (no zeros
// to clear first). What the array holds stays.
template <typename T>
void ReserveLargeArray(TLargeArray<T> &array, std::size_t count)
{
    if (count > array.capacity())
        array.reserve(count);
}

} // namespace pelagon
