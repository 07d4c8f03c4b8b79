#pragma once

#include <cstddef>
#include <vector>

namespace pelagon {

// Asks the system to back the whole huge pages inside bytes at data with
// huge pages, and maps the small pages at both ends ahead. Filled on small
// pages, an array of millions of values costs a page fault every 4 KiB.
// Only advice: the bytes stay as they are.
void PreferHugePages(const void *data, std::size_t bytes);

// Gives a large array room for count elements without writing any (no zeros
// to clear first), on huge pages where the system hands them out. What the
// array holds stays.
template <typename T>
void ReserveLargeArray(std::vector<T> &array, std::size_t count)
{
    if (count <= array.capacity())
        return;
    array.reserve(count);
    PreferHugePages(array.data(), array.capacity() * sizeof(T));
}

} // namespace pelagon
