# Fails when one of the files includes a header of its own project (a quoted
# include) whose path does not match ALLOWED, e.g. the conversion reaching
# into the link. The files are those under FOLDER, and any listed in FILES.
# Run as:
#   cmake -DSOURCE_DIR=<repository> -DFOLDER=src/conversion -DALLOWED="^(conversion|core|platform)/" -P <this file>
# or include it from a script that sets the same variables.
set(sources ${FILES})
if(FOLDER)
  file(GLOB_RECURSE folder_sources ${SOURCE_DIR}/${FOLDER}/*.cpp ${SOURCE_DIR}/${FOLDER}/*.h)
  list(APPEND sources ${folder_sources})
endif()
set(offending "")
foreach(source ${sources})
  file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${includes})
    string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" header "${line}")
    if(NOT header MATCHES "${ALLOWED}")
      list(APPEND offending "${source}: ${header}")
    endif()
  endforeach()
endforeach()
if(offending)
  list(JOIN offending "\n  " text)
  if(NOT MESSAGE_TEXT)
    set(MESSAGE_TEXT "${FOLDER} may include only ${ALLOWED}:")
  endif()
  message(FATAL_ERROR "${MESSAGE_TEXT}\n  ${text}")
endif()
