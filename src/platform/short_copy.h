#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace pelagon {

// Copies the few bytes of a row's field (a separator, a line end, a number's
// digits, a date-time) and returns the end. Fields that short are copied in
// two overlapping fixed-size moves, which the compiler makes into plain loads
// and stores: a library memcpy costs more than the copy on every field of a
// large download.
[[gnu::always_inline]] inline char *CopyShort(char *to, const char *from, std::size_t size)
{
    if (size >= 16 && size <= 32) {
        std::memcpy(to, from, 16);
        std::memcpy(to + size - 16, from + size - 16, 16);
    } else if (size >= 8 && size < 16) {
        std::memcpy(to, from, 8);
        std::memcpy(to + size - 8, from + size - 8, 8);
    } else if (size >= 4 && size < 8) {
        std::memcpy(to, from, 4);
        std::memcpy(to + size - 4, from + size - 4, 4);
    } else if (size >= 2 && size < 4) {
        std::memcpy(to, from, 2);
        std::memcpy(to + size - 2, from + size - 2, 2);
    } else if (size == 1) {
        *to = *from;
    } else if (size > 32) {
        std::memcpy(to, from, size);
    }
    return to + size;
}

[[gnu::always_inline]] inline char *CopyShort(char *to, std::string_view text)
{
    return CopyShort(to, text.data(), text.size());
}

} // namespace pelagon
