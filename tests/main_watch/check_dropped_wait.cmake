# Fails unless a test's wait whose result is handed on builds and one whose
# result is dropped does not, for that very reason (support/run_until.h): a
# wait that reaches its deadline can never pass unseen.
# Run as:
#   cmake -DBUILD_DIR=<the build folder> -P <this file>

function(build target)
  execute_process(COMMAND ${CMAKE_COMMAND} --build "${BUILD_DIR}" --target ${target}
                  RESULT_VARIABLE code OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  set(code "${code}" PARENT_SCOPE)
  set(output "${output}${errors}" PARENT_SCOPE)
endfunction()

build(wait_kept)
if(NOT code STREQUAL "0")
  message(FATAL_ERROR "A wait whose result is handed to EXPECT_TRUE does not build:\n${output}")
endif()
build(wait_dropped)
if(code STREQUAL "0")
  message(FATAL_ERROR "A wait whose result is dropped builds.")
endif()
if(NOT output MATCHES "a wait that reaches its deadline must fail the test")
  message(FATAL_ERROR "A wait whose result is dropped does not build, but not for the dropped result:\n${output}")
endif()
