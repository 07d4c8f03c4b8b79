# Runs each case of the watch's program (watch_cases.cpp, under the suites'
# main, tests/support/test_main.cpp) in a process of its own and fails unless
# the main ended it as it ends a suite's: a hang at its part of the time-out
# given, or at the idle or processor-time limit given, with status 1; a test
# that goes on working, or waiting on a program it started, past the idle
# limit not at all; a fatal signal at once, with the signal's status. Each
# with a line naming the test, how long it had run (no more than the program)
# and how long the program had, and with no program the test started left
# running. Each end is held on both sides. A case that the watch should end
# ends itself past the latest end allowed (the spinning ones by the
# processor time they took), and a later end is read from the line's own
# times, which a busy machine does not stretch, as a case that runs only
# waits; no case needs a share of a processor within a time.
# Run as:
#   cmake -DPROGRAM=<watch_cases> -DSANITIZED=<ON|OFF> -P <this file>

# Only a case that nothing ended reaches this.
set(backstop 1200)
include(${CMAKE_CURRENT_LIST_DIR}/run_case.cmake)

function(require_status case status)
  if(NOT code STREQUAL "${status}")
    fail(${case} "its status is not ${status}.")
  endif()
endfunction()

# Fails unless the output holds "<prefix><test's time> s when the test program
# had run for <program's time> s<suffix>", the test's time no more than the
# program's; sets test_tenths and program_tenths.
function(require_line case prefix suffix)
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
  if(test_tenths GREATER program_tenths)
    fail(${case} "the test's time is more than the program's.")
  endif()
  set(test_tenths ${test_tenths} PARENT_SCOPE)
  set(program_tenths ${program_tenths} PARENT_SCOPE)
endfunction()

# Fails unless what tenths counts is at least least tenths of a second and,
# where given, at most the next argument.
function(require_between case what tenths least)
  if(tenths LESS least)
    fail(${case} "${what} is less than ${least} tenths of a second.")
  endif()
  if(ARGC GREATER 4 AND tenths GREATER ARGV4)
    fail(${case} "${what} is more than ${ARGV4} tenths of a second.")
  endif()
endfunction()

# The programs the cases below start spin or linger till they pass; the end
# of one told means it ran on after the main ended the test that started it.
function(require_none_left case)
  if(output MATCHES "\\[       OK \\] Watch\\.(Spins|Lingers)")
    fail(${case} "a program it started ran on to its end after the main ended it.")
  endif()
endfunction()

# Fails unless the output holds once the watch's line that it cannot read
# the file named (as PELAGON_WATCH_UNREADABLE made it) and so does without
# what follows.
function(require_unreadable case file consequence)
  string(REGEX MATCHALL "The hang watch cannot read " lines "${output}")
  list(LENGTH lines count)
  if(NOT count EQUAL 1)
    fail(${case} "the watch does not say once what it cannot read.")
  endif()
  if(NOT output MATCHES "The hang watch cannot read [^\n]*/proc/[0-9]+/task/[0-9]+/${file} \\(No such file or directory\\)[^\n]*: [^\n]*${consequence}[,.]")
    fail(${case} "the watch's line does not say that it cannot read ${file}, and so ${consequence}.")
  endif()
endfunction()

set(idle_line
    ": for 2 s nothing of this program, nor of a program it started, has worked or waited for a processor; it hangs. The tests after it here are not run.\n")
set(spin_line
    ": it has taken more than 1 s of processor time, more than any test here takes; it spins. The tests after it here are not run.\n")
set(no_idle_rule "it ends no test for having nothing run for 2 s")
set(no_started_programs "it counts a program a test started towards its processor time only once it has ended")

# A hang ended at nineteen twentieths of the time-out given, 3 s before it
# as its line says: after 57.0 s and, with a look of the watch and its wait
# for a processor, before 58.5 s. Where /proc cannot be read (as on a system
# without it), so that the idle limit given is left off, said so, and only
# the time-out ends it. A minute, so that the test has started by then
# where the machine gives the program a fortieth of a core.
set(ENV{PELAGON_WATCH_UNREADABLE} proc)
run_case(Watch.Hangs --pelagon-ctest-timeout=60 --pelagon-idle-limit=2)
unset(ENV{PELAGON_WATCH_UNREADABLE})
require_status(Watch.Hangs 1)
require_unreadable(Watch.Hangs stat "${no_idle_rule}")
require_line(Watch.Hangs "[  FAILED  ] Watch.Hangs had run for "
             ", 3.0 s before ctest's time-out of 60 s: it hangs, or this program's tests together are too long for this machine. The tests after it here are not run.\n")
require_between(Watch.Hangs "the program's time at the time-out's end" ${program_tenths} 570 584)

# A hang where nothing runs, or only an event loop's timer of 100 ms, or a
# wait of the tests' own that polls every millisecond or two and works a
# fiftieth of the time: ended once nothing ran or waited to run for the
# idle limit given, 2 s, and no more than 2 s past it by the test's time in
# the line (two of the watch's looks of 250 ms, and its waits for a
# processor). Each case ends itself after 5 s. The waiting thread, where it
# did what the watch may rightly take for work (on a busy machine each wake
# waits for a processor; watch_cases.cpp, TWorkTeller), tells so: then
# neither its end nor its status is held; where it did not, both are.
foreach(case Watch.Sleeps Watch.HangsInEventLoop Poll/Polling.Hangs/1 Poll/Polling.Hangs/2)
  run_case(${case} --pelagon-idle-limit=2)
  if(output MATCHES "The waiting thread has worked, or waited for a processor, as the watch takes for work.")
    message(STATUS "${case}: its waiting thread ran or waited for a processor; its end is not held.")
    continue()
  endif()
  require_status(${case} 1)
  require_line(${case} "[  FAILED  ] ${case} had run for " "${idle_line}")
  require_between(${case} "the test's time at the idle limit's end" ${test_tenths} 20 40)
endforeach()

# A test that spins, or waits on a program it started that spins, whose
# parent stays or has ended, or on a shell that waits on such a program (at
# depth 2): ended once the test with the program took the
# processor time given, 1 s, not as late as the 2 s after which that program
# ends itself, and that program with it. Its time in the line, cut to a
# tenth, is at least that less a tenth: the watch's own looks take
# processor time of the process beside the test. Also where /proc cannot be
# read, the test's own processor time still counted, said so.
foreach(case Watch.Spins Watch.WaitsOnChild Watch.WaitsOnOrphan Watch.WaitsOnGrandchild)
  run_case(${case} --pelagon-spin-limit=1)
  require_status(${case} 1)
  require_line(${case} "[  FAILED  ] ${case} had run for " "${spin_line}")
  require_between(${case} "the test's time at the spin limit's end" ${test_tenths} 9)
  require_none_left(${case})
endforeach()
set(ENV{PELAGON_WATCH_UNREADABLE} proc)
run_case(Watch.Spins --pelagon-spin-limit=1)
unset(ENV{PELAGON_WATCH_UNREADABLE})
require_status(Watch.Spins 1)
require_unreadable(Watch.Spins stat "${no_started_programs}")
require_line(Watch.Spins "[  FAILED  ] Watch.Spins had run for " "${spin_line}")

# A test that goes on past the idle limit, working now and then or waiting
# on a program it started, whose parent stays or has ended, or on a shell
# that waits on one, is not ended.
# Nor one that sleeps past it, where the idle limit cannot be judged as a
# file it needs cannot be read: the watch says so and leaves it off.
set(going_cases
    "Watch.KeepsGoing|none|1" "Watch.WaitsOnChild|none|1" "Watch.WaitsOnOrphan|none|1"
    "Watch.WaitsOnGrandchild|none|1" "Watch.Sleeps|schedstat|2" "Watch.Sleeps|children|2")
foreach(row IN LISTS going_cases)
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 case)
  list(GET fields 1 unreadable)
  list(GET fields 2 idle)
  if(NOT unreadable STREQUAL "none")
    set(ENV{PELAGON_WATCH_UNREADABLE} "${unreadable}")
  endif()
  run_case(${case} --pelagon-idle-limit=${idle} --pelagon-spin-limit=100)
  unset(ENV{PELAGON_WATCH_UNREADABLE})
  if(NOT code STREQUAL "0" OR output MATCHES "FAILED")
    fail(${case} "it was ended, or failed (its idle limit ${idle} s, unreadable: ${unreadable}).")
  endif()
  if(NOT unreadable STREQUAL "none")
    require_unreadable(${case} ${unreadable} "${no_idle_rule}")
  endif()
endforeach()

# A case at a 1 s idle limit that only waits for a processor, as each
# setting of the starved cases makes it beside four busy loops on its
# processor (the program at nice 19, working in bursts or waking often, or
# its test's thread alone at the idle priority; watch_cases.cpp), goes on:
# a process that waits for a processor is never taken for idle.
run_case(Processor/Starved.KeepsGoing/*)
if(NOT code STREQUAL "0" OR output MATCHES "FAILED" OR NOT output MATCHES "\\[  PASSED  \\] 3 tests\\.")
  fail(Processor/Starved.KeepsGoing "a case that was only starved was ended, or the case failed.")
endif()

# A test that ends leaving a program it started running, at depth 2 or
# started again by a thread of the test each time it ends, fails the run
# at the end of the tests, which names it and ends every one.
foreach(case Watch.LeavesAProgram Watch.RestartsItsChild)
  run_case(${case})
  require_status(${case} 1)
  if(NOT output MATCHES "\\[  FAILED  \\] The suite left a program it started running: [0-9]+ [^\n]*--gtest_filter=Watch\\.Lingers[^\n]*; it is ended\\.\n")
    fail(${case} "no line names the program it left running.")
  endif()
  require_none_left(${case})
endforeach()

# A call the harness watches that does not return ends the process through
# the same end (support/hang_watch.h).
run_case(Watch.EndsHung)
require_status(Watch.EndsHung 1)
if(NOT output MATCHES "\\[  FAILED  \\] Watch\\.EndsHung: the case's call did not return\\. The tests after it here are not run\\.\n")
  fail(Watch.EndsHung "no line names the test and the call.")
endif()
require_none_left(Watch.EndsHung)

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
  require_status(${case} "${status}")
  require_line(${case} "[  FAILED  ] ${case} had run for " " and ended on ${signal}.\n")
  require_between(${case} "the test's time" ${test_tenths} ${least})
  # Watch.Aborts leaves a program running that would.
  require_none_left(${case})
endforeach()

# The sanitizer reports a fault itself, where it happened, after the main
# named the test: the main hands the fault on to it.
if(SANITIZED)
  set(ENV{ASAN_OPTIONS} "${sanitizer_options}handle_segv=1")
  run_case(Watch.Faults)
  require_status(Watch.Faults 1)
  require_line(Watch.Faults "[  FAILED  ] Watch.Faults had run for " " and ended on SIGSEGV.\n")
  require_between(Watch.Faults "the test's time" ${test_tenths} 3)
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

  # The sanitizer's report of a use of freed memory ends the process with
  # no signal: named after the report, with what the test started ended.
  set(ENV{ASAN_OPTIONS} "${sanitizer_options}")
  run_case(Watch.UsesFreedMemory)
  require_status(Watch.UsesFreedMemory 1)
  string(FIND "${output}" "ERROR: AddressSanitizer: heap-use-after-free" reported)
  if(reported EQUAL -1)
    fail(Watch.UsesFreedMemory "the sanitizer reports no use of freed memory.")
  endif()
  require_line(Watch.UsesFreedMemory "[  FAILED  ] Watch.UsesFreedMemory had run for "
               " and the sanitizer ended it on what it reports above.\n")
  require_none_left(Watch.UsesFreedMemory)
endif()
