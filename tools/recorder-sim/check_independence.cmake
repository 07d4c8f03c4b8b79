# Fails when the software recorder, or the checksum source it shares with the
# program, includes anything of the program beyond the checksum functions and
# the platform layer. Run as: cmake -DSOURCE_DIR=<repository> -P <this file>
file(GLOB sim_sources ${SOURCE_DIR}/tools/recorder-sim/*.cpp ${SOURCE_DIR}/tools/recorder-sim/*.h)
list(APPEND sim_sources ${SOURCE_DIR}/src/core/images/checksums.cpp ${SOURCE_DIR}/src/core/images/checksums.h)
set(offending "")
foreach(source ${sim_sources})
  file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${includes})
    string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" header "${line}")
    if(NOT header MATCHES "^(recorder-sim|platform)/" AND NOT header STREQUAL "core/images/checksums.h")
      list(APPEND offending "${source}: ${header}")
    endif()
  endforeach()
endforeach()
if(offending)
  list(JOIN offending "\n  " text)
  message(FATAL_ERROR "The software recorder must not use the program's code:\n  ${text}")
endif()
