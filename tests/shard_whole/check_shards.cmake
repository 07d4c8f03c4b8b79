# Every case of every sharded suite runs in exactly one of its shards. The
# suites and their shards are read from what ctest runs (ctest's own listing
# of its tests): each ctest entry whose environment names a shard
# (PELAGON_SHARD_INDEX) is listed as ctest runs it, the same program, its
# arguments, environment and folder, with --gtest_list_tests, which prints
# only the cases the main's filter for the shard lets run
# (support/test_main.cpp). The suite's whole list is the same program
# listed without the shard's variables. Fails naming each case no shard
# runs, each run twice, and each a shard runs that is no case of the suite,
# with the suite and the shards.
# Run as:
#   cmake -DCTEST=<ctest> -DTEST_DIR=<the tests' build folder> -P <this file>
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/shard_listing.cmake)

# Only a listing that nothing ended reaches this: a suite lists its cases in
# about a second.
set(backstop 300)
set(shard_variables PELAGON_SHARDS PELAGON_SHARD_INDEX PELAGON_SHARD_TIMES)
list(TRANSFORM shard_variables PREPEND "--unset=" OUTPUT_VARIABLE unset_shard)

execute_process(COMMAND "${CTEST}" --show-only=json-v1 WORKING_DIRECTORY "${TEST_DIR}" TIMEOUT ${backstop}
                RESULT_VARIABLE code OUTPUT_VARIABLE json ERROR_VARIABLE errors)
if(NOT code STREQUAL "0")
  message(FATAL_ERROR "ctest's listing of its tests ended with ${code}:\n${errors}")
endif()

# The items of a JSON array, as a list.
function(json_array_items array out)
  set(items "")
  string(JSON count LENGTH "${array}")
  if(count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(i RANGE ${last})
      string(JSON item GET "${array}" ${i})
      list(APPEND items "${item}")
    endforeach()
  endif()
  set(${out} "${items}" PARENT_SCOPE)
endfunction()

# The value of a ctest entry's property, a list (empty when it has none).
function(entry_property entry property out)
  set(value "")
  string(JSON count ERROR_VARIABLE none LENGTH "${entry}" properties)
  if(NOT none AND count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(p RANGE ${last})
      string(JSON name GET "${entry}" properties ${p} name)
      if(name STREQUAL property)
        string(JSON type TYPE "${entry}" properties ${p} value)
        string(JSON value GET "${entry}" properties ${p} value)
        if(type STREQUAL "ARRAY")
          json_array_items("${value}" value)
        endif()
      endif()
    endforeach()
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# Runs an entry's program with --gtest_list_tests under the environment
# given (cmake -E env's arguments); sets names, or adds a problem naming
# what the listing was and what went wrong.
function(list_cases what folder environment command)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env ${environment} ${command} --gtest_list_tests
                  WORKING_DIRECTORY "${folder}" TIMEOUT ${backstop}
                  RESULT_VARIABLE code OUTPUT_VARIABLE listing ERROR_VARIABLE errors)
  set(names "")
  if(NOT code STREQUAL "0")
    # Kept one problem: a list's separator in what it wrote would split it.
    string(REPLACE ";" "," written "${listing}${errors}")
    list(APPEND problems "${what} did not list its cases: it ended with ${code}, having written:\n${written}")
  else()
    gtest_listed_names("${listing}" names foreign)
    if(foreign)
      list(JOIN foreign "\n" foreign)
      list(APPEND problems "${what} listed lines that are no case:\n${foreign}")
    endif()
  endif()
  set(names "${names}" PARENT_SCOPE)
  set(problems "${problems}" PARENT_SCOPE)
endfunction()

set(problems "")
set(programs "")
string(JSON entries LENGTH "${json}" tests)
math(EXPR last "${entries} - 1")
foreach(e RANGE ${last})
  string(JSON entry GET "${json}" tests ${e})
  entry_property("${entry}" ENVIRONMENT environment)
  if(NOT environment MATCHES "(^|;)PELAGON_SHARD_INDEX=")
    continue()
  endif()
  string(JSON test GET "${entry}" name)
  string(JSON words ERROR_VARIABLE none GET "${entry}" command)
  if(none)
    list(APPEND problems "${test}: ctest finds no program to run (is it built?)")
    continue()
  endif()
  json_array_items("${words}" command)
  entry_property("${entry}" WORKING_DIRECTORY folder)
  if(folder STREQUAL "")
    set(folder "${TEST_DIR}")
  endif()
  list(GET command 0 program)
  if(NOT program IN_LIST programs)
    list(APPEND programs "${program}")
    set("shards_of_${program}" "")
  endif()
  list(APPEND "shards_of_${program}" "${test}")
  set("command_of_${test}" "${command}")
  set("environment_of_${test}" "${environment}")
  set("folder_of_${test}" "${folder}")
endforeach()
if(NOT programs)
  message(FATAL_ERROR "ctest runs no sharded suite (no entry with PELAGON_SHARD_INDEX in its environment) in ${TEST_DIR}.")
endif()

set(summary "")
foreach(program IN LISTS programs)
  get_filename_component(suite "${program}" NAME)
  set(shards "${shards_of_${program}}")
  # The whole list: the program as its first shard runs, without the shard.
  list(GET shards 0 first)
  set(environment "")
  foreach(variable IN LISTS "environment_of_${first}")
    if(NOT variable MATCHES "^PELAGON_SHARD")
      list(APPEND environment "${variable}")
    endif()
  endforeach()
  list_cases("${suite} whole" "${folder_of_${first}}" "${unset_shard};${environment}" "${command_of_${first}}")
  set(whole "${names}")
  set(rows "")
  foreach(test IN LISTS shards)
    list_cases("${test}" "${folder_of_${test}}" "${unset_shard};${environment_of_${test}}" "${command_of_${test}}")
    foreach(name IN LISTS names)
      list(APPEND rows "${test}|${name}")
    endforeach()
  endforeach()
  if(NOT whole)
    list(APPEND problems "${suite} lists no case")
  endif()
  shard_listing_problems("${suite}" "${whole}" "${rows}" found)
  list(APPEND problems ${found})
  list(LENGTH whole cases)
  list(LENGTH shards count)
  list(APPEND summary "${suite}: ${cases} cases in ${count} shards")
endforeach()

list(JOIN summary "\n" summary)
message(NOTICE "${summary}")
if(problems)
  # As written: a message of an error is reflowed.
  list(JOIN problems "\n" problems)
  message(NOTICE "${problems}")
  message(FATAL_ERROR "Not every case of the sharded suites runs exactly once (the lines above).")
endif()
