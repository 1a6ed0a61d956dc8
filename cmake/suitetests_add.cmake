# Run after a test program is built (cmake -P): lists its suites and writes
# one CTest test for each (see suitetests.cmake). SUITE_ARGUMENTS names the
# file that sets the program, its working folder and the tests' properties;
# SUITE_TESTS the file written.

include(${SUITE_ARGUMENTS})
execute_process(COMMAND ${SUITE_PROGRAM} --gtest_list_tests
  WORKING_DIRECTORY ${SUITE_WORKING_DIRECTORY}
  OUTPUT_VARIABLE _listing
  ERROR_VARIABLE _errors
  RESULT_VARIABLE _result
  TIMEOUT 60)
if(NOT _result EQUAL 0)
  file(REMOVE ${SUITE_TESTS})
  message(FATAL_ERROR "Listing the tests of ${SUITE_PROGRAM} failed (${_result}):\n${_listing}${_errors}")
endif()

# A suite's line starts in the first column and ends with a dot (a typed
# suite's line adds its type after it); its tests' lines are indented.
# Only suite lines are read, so what a test's line holds does not matter.
string(REPLACE ";" "," _listing "${_listing}")
string(REPLACE "\n" ";" _lines "${_listing}")
set(_suites)
foreach(_line IN LISTS _lines)
  if(_line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.(  #.*)?$")
    list(APPEND _suites ${CMAKE_MATCH_1})
  endif()
endforeach()
if(NOT _suites)
  file(REMOVE ${SUITE_TESTS})
  message(FATAL_ERROR "${SUITE_PROGRAM} lists no test suite:\n${_listing}")
endif()

set(_text "")
foreach(_suite IN LISTS _suites)
  set(_name "${_suite}.*")
  string(APPEND _text
    "add_test([==[${_name}]==] [==[${SUITE_PROGRAM}]==] [==[--gtest_filter=${_suite}.*]==] --gtest_also_run_disabled_tests)\n"
    "set_tests_properties([==[${_name}]==] PROPERTIES WORKING_DIRECTORY [==[${SUITE_WORKING_DIRECTORY}]==] ${SUITE_PROPERTIES})\n")
endforeach()
file(WRITE ${SUITE_TESTS} "${_text}")
