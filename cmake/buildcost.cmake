# What a clean build costs.
#
# CI builds everything twice (the ordinary build, then the sanitizer build)
# on two cores without a compiler cache, then runs every test of each. The
# settings here keep that within its time without testing less:
#
# - Debug information is line tables and function names (-g1): what
#   backtraces, the sanitizers' reports and the crash reporter use. Full
#   variable and type information (-g) doubled the compile time of our
#   larger files and bought nothing the tests or the reports read.
# - The sanitizer build is optimised for debugging (-Og): it compiles as fast
#   as -O0 did and its tests, which are most of CI's time, run far faster.
# - The test programs' own sources (the tests, not the libraries they test)
#   are compiled with -O1 in the optimised build: they are large, run once,
#   and spend their time in the libraries, which keep -O2.
# - The test programs share one compiled assertion guard.
# - No precompiled headers: with them GCC 12 warns falsely (-Warray-bounds)
#   about std::string copies in files that are clean without them.
#
# Settings a caller chose (CMAKE_CXX_FLAGS and the like) come first on the
# command line; these options come after them and win.

add_compile_options($<$<CONFIG:RelWithDebInfo,Debug>:-g1>)
if(PALANDRY_SANITIZE)
  add_compile_options(-Og)
endif()

# The test programs: the support every one of them links (the assertion
# guard), compiled once.
add_library(palandry_test_support OBJECT ${CMAKE_SOURCE_DIR}/tests/support/assertionguard.cpp)
target_link_libraries(palandry_test_support PUBLIC morvane_foundation GTest::gtest)
target_compile_options(palandry_test_support PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-O1>)

function(palandry_use_test_support target)
  target_link_libraries(${target} PRIVATE palandry_test_support)
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-O1>)
endfunction()
