# Runs each case of the watch's program (watch_cases.cpp, under the suites'
# main, tests/support/test_main.cpp) in a process of its own and fails unless
# the main ended it as it ends a suite's: a hang at its part of the time-out
# given, or at the idle or processor-time limit given, with status 1; a test
# that goes on working or waiting on its child past the idle limit not at
# all; a fatal signal at once, with the signal's status. Each
# with a line naming the test, how long it had run (no more than the program)
# and how long the program had. The times are held to lower bounds and to each
# other only: on a busy machine any of them may be long.
# Run as:
#   cmake -DPROGRAM=<watch_cases> -DSANITIZED=<ON|OFF> -P <this file>

# Only a case that nothing ended reaches this: the main ends the hang 57 s
# after it started.
set(backstop 120)
include(${CMAKE_CURRENT_LIST_DIR}/run_case.cmake)

# Fails unless the output holds "<prefix><test's time> s when the test program
# had run for <program's time> s<suffix>", the test's time at least least
# tenths of a second and no more than the program's; sets program_tenths.
function(require_line case output prefix suffix least)
  string(FIND "${output}" "${prefix}" at)
  if(at EQUAL -1)
    fail(${case} "no line \"${prefix}...\".")
  endif()
  string(LENGTH "${prefix}" length)
  math(EXPR at "${at} + ${length}")
  string(SUBSTRING "${output}" ${at} -1 rest)
  if(NOT rest MATCHES "^([0-9]+)\\.([0-9]) s when the test program had run for ([0-9]+)\\.([0-9]) s")
    fail(${case} "its line tells no times of the test and the program.")
  endif()
  math(EXPR test_tenths "${CMAKE_MATCH_1} * 10 + ${CMAKE_MATCH_2}")
  math(EXPR program_tenths "${CMAKE_MATCH_3} * 10 + ${CMAKE_MATCH_4}")
  string(LENGTH "${CMAKE_MATCH_0}" length)
  string(SUBSTRING "${rest}" ${length} -1 rest)
  string(FIND "${rest}" "${suffix}" at)
  if(NOT at EQUAL 0)
    fail(${case} "its line does not end \"${suffix}\".")
  endif()
  if(test_tenths LESS least OR test_tenths GREATER program_tenths)
    fail(${case} "the test's time is not between ${least} tenths of a second and the program's.")
  endif()
  set(program_tenths ${program_tenths} PARENT_SCOPE)
endfunction()

# A hang: ended at nineteen twentieths of the time-out given, 3 s before it.
# A minute, so that the test has started by then where the machine gives
# the program a fortieth of a core.
run_case(Watch.Hangs --pelagon-ctest-timeout=60)
if(NOT code STREQUAL "1")
  fail(Watch.Hangs "its status is not 1.")
endif()
require_line(Watch.Hangs "${output}" "[  FAILED  ] Watch.Hangs had run for "
             ", 3.0 s before ctest's time-out of 60 s: it hangs, or this program's tests together are too long for this machine. The tests after it here are not run.\n"
             0)
if(program_tenths LESS 570)
  fail(Watch.Hangs "it ended before 57 s.")
endif()

# A hang where nothing runs: ended once nothing of the process ran or waited
# to run for the idle limit given.
run_case(Watch.Hangs --pelagon-idle-limit=2 --pelagon-ctest-timeout=100)
if(NOT code STREQUAL "1")
  fail(Watch.Hangs "its status when idle is not 1.")
endif()
require_line(Watch.Hangs "${output}" "[  FAILED  ] Watch.Hangs had run for "
             ": for 2 s nothing of this program, nor of a program it started, has run or waited for a processor; it hangs. The tests after it here are not run.\n"
             20)

# A hang that runs: ended once the test took the processor time given.
run_case(Watch.Spins --pelagon-spin-limit=2 --pelagon-idle-limit=100 --pelagon-ctest-timeout=100)
if(NOT code STREQUAL "1")
  fail(Watch.Spins "its status is not 1.")
endif()
require_line(Watch.Spins "${output}" "[  FAILED  ] Watch.Spins had run for "
             ": it has taken more than 2 s of processor time, more than any test here takes; it spins. The tests after it here are not run.\n"
             20)

# A test that goes on past the idle limit, working now and then or waiting
# on a program it started, is not ended.
run_case(Watch.KeepsGoing --pelagon-idle-limit=1 --pelagon-spin-limit=100 --pelagon-ctest-timeout=100)
if(NOT code STREQUAL "0" OR output MATCHES "FAILED")
  fail(Watch.KeepsGoing "it was ended, or failed.")
endif()

# Each fatal signal, with the sanitizer's handlers of its own out of the way,
# so that the main's end of it is all there is: the test, the signal, the
# status execute_process gives a process the signal ended, and the least time
# the test runs first (watch_cases.cpp).
set(sanitizer_options "$ENV{ASAN_OPTIONS}")
if(sanitizer_options)
  string(APPEND sanitizer_options ":")
endif()
set(ENV{ASAN_OPTIONS}
    "${sanitizer_options}handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0:handle_sigtrap=0")
set(fatal_cases
    "Watch.Aborts|SIGABRT|Subprocess aborted|3"
    "Watch.Faults|SIGSEGV|Segmentation fault|3"
    "Signal/Raised.Ends/7|SIGBUS|Bus error|0"
    "Signal/Raised.Ends/8|SIGFPE|Floating-point exception|0"
    "Signal/Raised.Ends/4|SIGILL|Illegal instruction|0"
    "Signal/Raised.Ends/5|SIGTRAP|SIGTRAP|0"
    "Signal/Raised.Ends/31|SIGSYS|SIGSYS|0")
foreach(row IN LISTS fatal_cases)
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 case)
  list(GET fields 1 signal)
  list(GET fields 2 status)
  list(GET fields 3 least)
  run_case(${case})
  if(NOT code STREQUAL status)
    fail(${case} "its status is not ${status}.")
  endif()
  require_line(${case} "${output}" "[  FAILED  ] ${case} had run for " " and ended on ${signal}.\n" ${least})
endforeach()

# The sanitizer reports a fault itself, where it happened, after the main
# named the test: the main hands the fault on to it.
if(SANITIZED)
  set(ENV{ASAN_OPTIONS} "${sanitizer_options}handle_segv=1")
  run_case(Watch.Faults)
  if(NOT code STREQUAL "1")
    fail(Watch.Faults "its status with the sanitizer's report is not 1.")
  endif()
  require_line(Watch.Faults "${output}" "[  FAILED  ] Watch.Faults had run for " " and ended on SIGSEGV.\n" 3)
  if(NOT output MATCHES "Writing to (0x[0-9a-f]+)\n")
    fail(Watch.Faults "it names no address it writes to.")
  endif()
  string(FIND "${output}" " and ended on SIGSEGV.\n" named)
  string(FIND "${output}" "ERROR: AddressSanitizer: SEGV on unknown address ${CMAKE_MATCH_1} " reported)
  string(FIND "${output}" "The signal is caused by a WRITE memory access." write)
  string(FIND "${output}" " in (anonymous namespace)::Watch_Faults_Test::TestBody() " where)
  if(reported LESS named OR write LESS reported OR where LESS write)
    fail(Watch.Faults "after the main's line, the sanitizer does not report its write where and as it happened.")
  endif()
endif()
