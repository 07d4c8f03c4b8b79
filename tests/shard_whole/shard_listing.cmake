# What the check that a sharded suite's shards together run each of its cases
# once (check_shards.cmake) reads and compares, apart from the programs it
# starts, so that its own check (check_shard_listing.cmake) can feed it
# listings of its own.

# The full names ("Suite.Case") a program's --gtest_list_tests printed, in
# its order, into out; a line that is neither a suite nor a case goes into
# out_foreign, as the listing cannot be trusted then.
function(gtest_listed_names listing out out_foreign)
  # A parameterised case or suite ends in "  # GetParam() = ..." (or
  # TypeParam), whose value may hold anything, a list's separator too.
  string(REGEX REPLACE "  # [^\n]*" "" listing "${listing}")
  string(REPLACE ";" "," listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(names "")
  set(foreign "")
  set(suite "")
  foreach(line IN LISTS lines)
    if(line STREQUAL "")
      continue()
    elseif(line MATCHES "^([^ ].*\\.)$")
      set(suite "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^  ([^ ]+)$" AND NOT suite STREQUAL "")
      list(APPEND names "${suite}${CMAKE_MATCH_1}")
    else()
      list(APPEND foreign "${line}")
    endif()
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
  set(${out_foreign} "${foreign}" PARENT_SCOPE)
endfunction()

# Compares a suite's whole list of cases with what its shards run. whole:
# the suite's names; shards: one "<shard>|<name>" for each case a shard
# runs, where <shard> names the shard (its ctest entry). Sets out to a line
# for each case no shard runs, each run more than once, and each a shard
# runs that is no case of the suite; none where each runs exactly once. A
# shard that runs nothing is one: it appears in no row.
function(shard_listing_problems suite whole shards out)
  set(problems "")
  foreach(name IN LISTS whole)
    set("whole_${name}" TRUE)
    set("runs_${name}" "")
  endforeach()
  set(unknown "")
  foreach(row IN LISTS shards)
    string(REGEX MATCH "^([^|]*)\\|(.*)$" row "${row}")
    set(shard "${CMAKE_MATCH_1}")
    set(name "${CMAKE_MATCH_2}")
    if(NOT DEFINED "whole_${name}")
      list(APPEND unknown "${name}|${shard}")
    else()
      list(APPEND "runs_${name}" "${shard}")
    endif()
  endforeach()
  foreach(name IN LISTS whole)
    list(LENGTH "runs_${name}" times)
    if(times EQUAL 0)
      list(APPEND problems "${suite}: ${name} runs in no shard")
    elseif(times GREATER 1)
      list(JOIN "runs_${name}" ", " where)
      list(APPEND problems "${suite}: ${name} runs ${times} times, in ${where}")
    endif()
  endforeach()
  foreach(row IN LISTS unknown)
    string(REGEX MATCH "^([^|]*)\\|(.*)$" row "${row}")
    list(APPEND problems "${suite}: ${CMAKE_MATCH_1}, run by ${CMAKE_MATCH_2}, is no case of the suite")
  endforeach()
  set(${out} "${problems}" PARENT_SCOPE)
endfunction()
