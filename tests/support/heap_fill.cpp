// Linked into every program the tests run (tests/CMakeLists.txt). The
// sanitizer reads it as such a program starts, however it was started (by
// ctest, by hand, by a test that starts it again or starts another one):
// every new block of the heap is filled whole with 0x55. Its own default
// fills only the first 4 KiB, so bytes further on that a test or the program
// read without writing them were the zeros of fresh pages; and it fills with
// 0xbe, which makes a signed length read from such bytes negative, that is
// "none", and a double a small number a reading could be. 0x55 makes either
// huge, and a pointer is still no address. ASAN_OPTIONS given to a process
// still add to it or override it.
extern "C" const char *__asan_default_options()
{
    return "max_malloc_fill_size=2147483647:malloc_fill_byte=85";
}
