# Fails when the software recorder, or the checksum source it shares with the
# program, includes anything of the program beyond the checksum functions and
# the platform layer. Run as: cmake -DSOURCE_DIR=<repository> -P <this file>
file(GLOB FILES ${SOURCE_DIR}/tools/recorder-sim/*.cpp ${SOURCE_DIR}/tools/recorder-sim/*.h)
list(APPEND FILES ${SOURCE_DIR}/src/core/images/checksums.cpp ${SOURCE_DIR}/src/core/images/checksums.h)
set(ALLOWED "^((recorder-sim|platform)/|core/images/checksums\\.h$)")
set(MESSAGE_TEXT "The software recorder must not use the program's code:")
include(${SOURCE_DIR}/cmake/check_include_direction.cmake)
