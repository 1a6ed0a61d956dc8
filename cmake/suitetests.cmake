# Test programs whose tests run one suite to a process.
#
# CTest runs every test of a program in a process of its own, and for the
# libraries' small tests that process costs more than the test: loading the
# program and its libraries, and in the sanitizer build mapping the globals
# and checking the heap for leaks at the end, about a quarter of a second a
# run where most of these tests take a few milliseconds. For such a program
# each suite (all the tests of one fixture or one TEST group) is one CTest
# test instead, run with a filter on the suite's name: every test still runs
# and reports its name and its failures in the output, and a suite's tests
# also keep not depending on a fresh process for each of them. The programs
# of the screens keep one process per test: their tests start a client each
# and are long enough that the process costs little.
#
# Like gtest_discover_tests, the suites are listed by the program itself
# after each build (--gtest_list_tests), so a new suite needs no change here.

set(PALANDRY_SUITE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/suitetests_add.cmake)

# Registers one CTest test per suite of the target, run in the working
# folder with the given test properties.
function(palandry_discover_suites target working_directory)
  set(_properties ${ARGN})
  set(_arguments ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_arguments.cmake)
  set(_tests ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  set(_include ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake)
  string(REPLACE ";" " " _properties_text "${_properties}")
  file(GENERATE OUTPUT ${_arguments} CONTENT
"set(SUITE_PROGRAM [==[$<TARGET_FILE:${target}>]==])
set(SUITE_WORKING_DIRECTORY [==[${working_directory}]==])
set(SUITE_PROPERTIES [==[${_properties_text}]==])
")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DSUITE_ARGUMENTS=${_arguments} -DSUITE_TESTS=${_tests} -P ${PALANDRY_SUITE_SCRIPT}
    BYPRODUCTS ${_tests}
    VERBATIM)
  file(WRITE ${_include}
"if(EXISTS [==[${_tests}]==])
  include([==[${_tests}]==])
else()
  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_include})
endfunction()
