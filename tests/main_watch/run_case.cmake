# What the scripts that run a test program's cases one process each share.
# The including script sets PROGRAM and backstop: the seconds after which a
# case that nothing ended is ended here.

# Runs one case, with any further arguments; sets code and output (standard
# output and errors together). The case's temporary folders go in a folder
# of its own, removed after it: a case ended on purpose removes none itself.
function(run_case case)
  string(MAKE_C_IDENTIFIER "${case}" name)
  # Its own even where two runs of the check share a build folder.
  string(RANDOM LENGTH 8 tag)
  set(scratch "${CMAKE_CURRENT_BINARY_DIR}/${name}-${tag}.tmp")
  file(REMOVE_RECURSE "${scratch}")
  file(MAKE_DIRECTORY "${scratch}")
  set(ENV{TMPDIR} "${scratch}")
  execute_process(COMMAND "${PROGRAM}" --gtest_filter=${case} ${ARGN} TIMEOUT ${backstop}
                  RESULT_VARIABLE code OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  file(REMOVE_RECURSE "${scratch}")
  set(code "${code}" PARENT_SCOPE)
  set(output "${output}${errors}" PARENT_SCOPE)
endfunction()

# Fails naming the case, what it lacks, its status and all it wrote (as
# written: a message of an error is reflowed).
function(fail case what)
  message(NOTICE "${case} ended with status ${code}, having written:\n${output}")
  message(FATAL_ERROR "${case}: ${what}")
endfunction()
