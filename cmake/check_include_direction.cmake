# Fails when a file under FOLDER includes a program header outside the
# folders ALLOWED (a regular expression over the include path), e.g. the
# conversion reaching into the link. Run as:
#   cmake -DSOURCE_DIR=<repository> -DFOLDER=src/conversion -DALLOWED="^(conversion|core|platform)/" -P <this file>
file(GLOB_RECURSE sources ${SOURCE_DIR}/${FOLDER}/*.cpp ${SOURCE_DIR}/${FOLDER}/*.h)
set(program_folders "^(platform|core|link|conversion|sequences|telemetry|shell|charts|app|recorder-sim)/")
set(offending "")
foreach(source ${sources})
  file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${includes})
    string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" header "${line}")
    if(header MATCHES "${program_folders}" AND NOT header MATCHES "${ALLOWED}")
      list(APPEND offending "${source}: ${header}")
    endif()
  endforeach()
endforeach()
if(offending)
  list(JOIN offending "\n  " text)
  message(FATAL_ERROR "${FOLDER} may include only ${ALLOWED}:\n  ${text}")
endif()
