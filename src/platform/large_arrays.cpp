#include "platform/large_arrays.h"

#include <cstdint>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace pelagon {

namespace {

constexpr std::size_t HugePage = std::size_t{2} << 20;

#if defined(__linux__)
// The block's whole huge pages: a mapping of that length.
std::size_t MappedLength(std::size_t bytes)
{
    return (bytes + HugePage - 1) & ~(HugePage - 1);
}

// A mapping of length bytes (whole huge pages) that starts on a huge page.
// The system places one that long so already; where it does not, a longer
// one is trimmed at both ends.
void *MapAligned(std::size_t length)
{
    constexpr int Protection = PROT_READ | PROT_WRITE;
    constexpr int Flags = MAP_PRIVATE | MAP_ANONYMOUS;
    void *at = mmap(nullptr, length, Protection, Flags, -1, 0);
    if (at == MAP_FAILED)
        return nullptr;
    if ((reinterpret_cast<std::uintptr_t>(at) & (HugePage - 1)) == 0)
        return at;
    munmap(at, length);
    at = mmap(nullptr, length + HugePage, Protection, Flags, -1, 0);
    if (at == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(at);
    const std::uintptr_t aligned = (start + HugePage - 1) & ~std::uintptr_t{HugePage - 1};
    if (aligned > start)
        munmap(at, aligned - start);
    if (const std::uintptr_t tail = start + HugePage - aligned; tail > 0)
        munmap(reinterpret_cast<void *>(aligned + length), tail);
    return reinterpret_cast<void *>(aligned);
}
#endif

} // namespace

void *AllocateLargeBlock(std::size_t bytes)
{
#if defined(__linux__)
    if (bytes >= LargeBlockBytes) {
        if (bytes > SIZE_MAX - 2 * HugePage)
            throw std::bad_alloc();
        const std::size_t length = MappedLength(bytes);
        void *block = MapAligned(length);
        if (block == nullptr)
            throw std::bad_alloc();
#if defined(MADV_HUGEPAGE)
        // Only advice: where the system gives no huge pages, small ones serve.
        madvise(block, length, MADV_HUGEPAGE);
#endif
        return block;
    }
#endif
    return ::operator new(bytes);
}

void FreeLargeBlock(void *block, std::size_t bytes) noexcept
{
    if (block == nullptr)
        return;
#if defined(__linux__)
    if (bytes >= LargeBlockBytes) {
        munmap(block, MappedLength(bytes));
        return;
    }
#endif
    ::operator delete(block);
}

} // namespace pelagon
