// Linked as every program the tests run is (support/heap_fill.cpp): fails
// unless a new block of the heap reads 0x55 as deep into it as a large
// buffer of a test reaches, where the sanitizer's own default reads zero.
#include <cstdio>
#include <cstdlib>

int main()
{
    constexpr std::size_t Offset = 100000;
    auto *block = static_cast<volatile unsigned char *>(std::malloc(Offset + 1));
    if (!block) {
        std::fprintf(stderr, "No heap block of %zu bytes.\n", Offset + 1);
        return 1;
    }
    const unsigned value = block[Offset];
    std::free(const_cast<unsigned char *>(block));
    if (value != 0x55) {
        std::fprintf(stderr, "A new heap block reads 0x%02x at offset %zu, not 0x55: the heap fill is off.\n", value,
                     Offset);
        return 1;
    }
    std::printf("A new heap block reads 0x55 at offset %zu.\n", Offset);
    return 0;
}
