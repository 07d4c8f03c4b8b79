# Runs the check on one fixture folder, from inside it, and fails unless it
# ends with exactly the exit code and the output the folder's
# expected_output.txt holds (standard output and errors together). Only that
# one outcome passes: a folder that is missing or empty, or a check that
# fails for another reason, does not.
# Run as:
#   cmake -DTOOL=<unique_type_names> -DFOLDER=<fixture folder> -DCODE=<exit code> -P <this file>
if(NOT IS_DIRECTORY "${FOLDER}")
  message(FATAL_ERROR "${FOLDER}: no such fixture folder")
endif()
file(READ "${FOLDER}/expected_output.txt" expected)
execute_process(COMMAND "${TOOL}" . WORKING_DIRECTORY "${FOLDER}"
                RESULT_VARIABLE code OUTPUT_VARIABLE output ERROR_VARIABLE errors)
set(got "${output}${errors}")
if(NOT "${code}" STREQUAL "${CODE}" OR NOT got STREQUAL expected)
  message(FATAL_ERROR "${FOLDER}: exit code ${code} (expected ${CODE}), output:\n${got}\nexpected:\n${expected}")
endif()
