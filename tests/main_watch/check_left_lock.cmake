# Runs each case of left_lock_cases.cpp in a process of its own under the
# suites' main and home, and fails unless a lock left held past a test's end,
# or a lock thread left waiting, ends the process with status 1 and a line
# naming the test and the folder, and a lock let go a moment after the
# test's end passes.
# Run as:
#   cmake -DPROGRAM=<left_lock_cases> -P <this file>

# Only a process nothing ended reaches this: the home's check ends the first
# case at the wait given it, the second at its hang deadline.
set(backstop 300)
include(${CMAKE_CURRENT_LIST_DIR}/run_case.cmake)

# What a case leaves, waited for two seconds here, not the hang deadline: a
# folder's lock, and a lock thread waiting on a folder another process
# (flock, which the test started) holds, which must be ended with the
# process. Each line names the test and the folder.
set(held_line "the folder [^\n]*/kept is still locked by this process: a replacement of files never let it go\\. The tests after it here would each wait for it")
set(thread_line "a lock thread of this process still waits for the folder [^\n]*/held elsewhere: a wait for it gave up and its holder never let it go\\. The tests after it here would each wait for the thread")
foreach(row "LeftLock.HoldsAFolderPastItsEnd|held_line" "LeftLock.LeavesALockThread|thread_line")
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 case)
  list(GET fields 1 line)
  string(REPLACE "." "\\." case_pattern "${case}")
  set(ENV{PELAGON_LEFT_LOCK_WAIT_MS} 2000)
  run_case(${case})
  unset(ENV{PELAGON_LEFT_LOCK_WAIT_MS})
  if(NOT code STREQUAL "1")
    fail(${case} "its status is not 1.")
  endif()
  if(NOT output MATCHES "\\[  FAILED  \\] ${case_pattern}: after the test, ${${line}} and are not run\\.\n")
    fail(${case} "no line names the test and the folder it left.")
  endif()
  if(output MATCHES "the holder ran on")
    fail(${case} "the holder it started ran on after the process ended.")
  endif()
endforeach()

run_case(LeftLock.LetsGoAMomentAfterItsEnd)
if(NOT code STREQUAL "0")
  fail(LeftLock.LetsGoAMomentAfterItsEnd "a lock let go a moment after the test's end failed it.")
endif()
if(NOT output MATCHES "\\[  PASSED  \\] 1 test\\.")
  fail(LeftLock.LetsGoAMomentAfterItsEnd "it did not run and pass.")
endif()
