# The shard check's own reading and comparing (shard_listing.cmake), fed
# listings written here: it must read gtest's listing as gtest prints it,
# and name every case missing, doubled or unknown, with its suite and shards.
# And the check (check_shards.cmake) on a folder with no sharded entry must
# fail.
# Run as:
#   cmake -DCTEST=<ctest> -P <this file>
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/shard_listing.cmake)

function(expect what got expected)
  if(NOT got STREQUAL expected)
    string(REPLACE ";" "\n" got "${got}")
    string(REPLACE ";" "\n" expected "${expected}")
    message(FATAL_ERROR "${what}: got\n${got}\ninstead of\n${expected}")
  endif()
endfunction()

# A listing as gtest prints it: plain cases, a parameterised suite and case
# whose values hold a list's separator, a typed suite.
set(listing [=[
LineUseTest.
  EachReadAndWriteIsToldWithTheThreadThatMadeIt
  AWatcherInstalledIsReturnedWhenReplaced
LineFaults/GuiStallTest.
  TheGuiThreadIsNeverHeldByTheLine/connect_silent  # GetParam() = { "a;b", 3 }
  TheGuiThreadIsNeverHeldByTheLine/start_port_lost  # GetParam() = 8-byte object <01-00 00-00>
Sizes/0.  # TypeParam = int
  Holds
]=])
gtest_listed_names("${listing}" names foreign)
expect("the names listed" "${names}"
       "LineUseTest.EachReadAndWriteIsToldWithTheThreadThatMadeIt;LineUseTest.AWatcherInstalledIsReturnedWhenReplaced;LineFaults/GuiStallTest.TheGuiThreadIsNeverHeldByTheLine/connect_silent;LineFaults/GuiStallTest.TheGuiThreadIsNeverHeldByTheLine/start_port_lost;Sizes/0.Holds")
expect("the lines that are no case" "${foreign}" "")

# A line that is neither, and a case before any suite, are told.
gtest_listed_names("  Orphan\nSuite.\n  Case\nRunning main() from gtest_main.cc\n" names foreign)
expect("the names beside foreign lines" "${names}" "Suite.Case")
expect("the foreign lines" "${foreign}" "  Orphan;Running main() from gtest_main.cc")

# An empty listing (a shard whose filter is "-*") is no case and no fault.
gtest_listed_names("" names foreign)
expect("an empty listing's names" "${names}" "")
expect("an empty listing's foreign lines" "${foreign}" "")

# Each case once, one shard empty: nothing to tell.
set(whole "A.One;A.Two;B.Three")
shard_listing_problems(demo_tests "${whole}" "demo_tests.0|A.Two;demo_tests.0|B.Three;demo_tests.2|A.One" problems)
expect("each case once" "${problems}" "")

# A case left out, one in two shards, one twice in a shard, one of no case
# of the suite: each named with the suite and its shards.
shard_listing_problems(demo_tests "${whole}"
                       "demo_tests.0|A.One;demo_tests.1|A.One;demo_tests.1|B.Three;demo_tests.1|B.Three;demo_tests.1|C.Stray"
                       problems)
expect("the faults" "${problems}"
       "demo_tests: A.One runs 2 times, in demo_tests.0, demo_tests.1;demo_tests: A.Two runs in no shard;demo_tests: B.Three runs 2 times, in demo_tests.1, demo_tests.1;demo_tests: C.Stray, run by demo_tests.1, is no case of the suite")

# No shard at all: every case is missing.
shard_listing_problems(demo_tests "A.One" "" problems)
expect("no shard" "${problems}" "demo_tests: A.One runs in no shard")

# The check itself, on a folder of ctest's whose one entry names no shard:
# it has nothing to compare and must fail saying so, never pass unseen.
if(NOT CTEST)
  message(FATAL_ERROR "Run with -DCTEST=<ctest>, for the check on a folder without shards.")
endif()
string(RANDOM LENGTH 8 tag)
set(folder "${CMAKE_CURRENT_BINARY_DIR}/no_shard-${tag}.tmp")
file(MAKE_DIRECTORY "${folder}")
file(WRITE "${folder}/CTestTestfile.cmake"
     "add_test(plain_entry \"${CMAKE_COMMAND}\" -E true)\n"
     "set_tests_properties(plain_entry PROPERTIES ENVIRONMENT \"QT_QPA_PLATFORM=offscreen\")\n")
execute_process(COMMAND "${CMAKE_COMMAND}" -DCTEST=${CTEST} -DTEST_DIR=${folder}
                        -P ${CMAKE_CURRENT_LIST_DIR}/check_shards.cmake
                TIMEOUT 300 RESULT_VARIABLE code OUTPUT_VARIABLE output ERROR_VARIABLE errors)
file(REMOVE_RECURSE "${folder}")
# A message of an error is reflowed.
string(REGEX REPLACE "[ \n]+" " " said "${errors}")
string(FIND "${said}" "ctest runs no sharded suite (no entry with PELAGON_SHARD_INDEX in its environment) in ${folder}." said)
if(code STREQUAL "0" OR said EQUAL -1)
  message(FATAL_ERROR "The check on a folder without shards ended with ${code}, having written:\n${output}${errors}")
endif()
