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

# The lock left is waited for two seconds here, not the hang deadline.
set(ENV{PELAGON_LEFT_LOCK_WAIT_MS} 2000)
run_case(LeftLock.HoldsAFolderPastItsEnd)
unset(ENV{PELAGON_LEFT_LOCK_WAIT_MS})
if(NOT code STREQUAL "1")
  fail(LeftLock.HoldsAFolderPastItsEnd "its status is not 1.")
endif()
if(NOT output MATCHES "\\[  FAILED  \\] LeftLock\\.HoldsAFolderPastItsEnd: after the test, the folder [^\n]*/kept is still locked by this process: a replacement of files never let it go\\. The tests after it here would each wait for it and are not run\\.\n")
  fail(LeftLock.HoldsAFolderPastItsEnd "no line names the test and its folder left locked.")
endif()

# A lock thread left waiting on a folder another process (flock, which the
# test started) holds: named at the same wait, with its folder, and flock
# ended with the process.
set(ENV{PELAGON_LEFT_LOCK_WAIT_MS} 2000)
run_case(LeftLock.LeavesALockThread)
unset(ENV{PELAGON_LEFT_LOCK_WAIT_MS})
if(NOT code STREQUAL "1")
  fail(LeftLock.LeavesALockThread "its status is not 1.")
endif()
if(NOT output MATCHES "\\[  FAILED  \\] LeftLock\\.LeavesALockThread: after the test, a lock thread of this process still waits for the folder [^\n]*/held elsewhere: a wait for it gave up and its holder never let it go\\. The tests after it here would each wait for the thread and are not run\\.\n")
  fail(LeftLock.LeavesALockThread "no line names the test and the folder its lock thread waits for.")
endif()
if(output MATCHES "the holder ran on")
  fail(LeftLock.LeavesALockThread "the holder it started ran on after the process ended.")
endif()

run_case(LeftLock.LetsGoAMomentAfterItsEnd)
if(NOT code STREQUAL "0")
  fail(LeftLock.LetsGoAMomentAfterItsEnd "a lock let go a moment after the test's end failed it.")
endif()
if(NOT output MATCHES "\\[  PASSED  \\] 1 test\\.")
  fail(LeftLock.LetsGoAMomentAfterItsEnd "it did not run and pass.")
endif()
