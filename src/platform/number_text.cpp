/*
 * Reads floating-point text with std::from_chars on a NUL-terminated copy of the field, and
 * changes value only when the whole text is a finite number.
 */
#include "platform/number_text.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <system_error>

namespace pelagon {

namespace {

template <typename T>
bool ReadTerminated(std::string_view text, T &value)
{
    if (text.empty())
        return false;
    // A copy that ends in a NUL, on the stack for the fields of data files.
    char shortCopy[64];
    std::string longCopy;
    const char *first = nullptr;
    // Up to 63 characters fit with their NUL in the stack buffer; a field of 64 or more goes to
    // the heap string.
    if (text.size() < sizeof shortCopy) {
        std::memcpy(shortCopy, text.data(), text.size());
        shortCopy[text.size()] = '\0';
        first = shortCopy;
    } else {
        longCopy.assign(text);
        first = longCopy.c_str();
    }
    const char *last = first + text.size();
    T read{};
    const auto [end, error] = std::from_chars(first, last, read);
    // An error, characters left over ("1.5x" stops at "x"), or a NaN or infinity each refuse.
    if (error != std::errc() || end != last || !std::isfinite(read))
        return false;
    value = read;
    return true;
}

} // namespace

bool ReadFiniteNumber(std::string_view text, double &value)
{
    return ReadTerminated(text, value);
}

bool ReadFiniteNumber(std::string_view text, long double &value)
{
    return ReadTerminated(text, value);
}

} // namespace pelagon
