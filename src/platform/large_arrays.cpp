#include "platform/large_arrays.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace pelagon {

// A fault on one of the small pages at an array's ends costs as much as the
// page's own work many times over, so those (at most 2 MiB at each end of an
// array of at least 4 MiB) are mapped in one call each.
void PreferHugePages(const void *data, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t Huge = std::uintptr_t{2} << 20;
    if (bytes < 2 * Huge)
        return;
    const auto at = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t begin = (at + Huge - 1) & ~(Huge - 1);
    const std::uintptr_t end = (at + bytes) & ~(Huge - 1);
    if (end > begin)
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#if defined(MADV_POPULATE_WRITE)
    static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto mapAhead = [](std::uintptr_t from, std::uintptr_t to) {
        if (to > from)
            madvise(reinterpret_cast<void *>(from), to - from, MADV_POPULATE_WRITE);
    };
    // The first and last pages may hold other blocks too; mapping a page
    // ahead changes none of its bytes.
    mapAhead(at & ~(page - 1), begin);
    mapAhead(end, (at + bytes + page - 1) & ~(page - 1));
#endif
#else
    (void)data;
    (void)bytes;
#endif
}

} // namespace pelagon
