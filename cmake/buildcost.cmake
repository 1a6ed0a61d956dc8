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
# - Precompiled headers: Google Test and the standard headers the tests
#   include are parsed once per build, not once per test file. (The
#   libraries have none: with them GCC's -O2 warns falsely about
#   std::string copies it no longer sees whole.)
#
# Settings a caller chose (CMAKE_CXX_FLAGS and the like) come first on the
# command line; these options come after them and win.

add_compile_options($<$<CONFIG:RelWithDebInfo,Debug>:-g1>)
# SDL2's flags define _REENTRANT for whatever links it (glibc ignores it). A
# precompiled header serves only files with the same macros, so every file
# defines it and one precompiled form fits them all.
add_compile_definitions(_REENTRANT)
if(PALANDRY_SANITIZE)
  add_compile_options(-Og)
endif()

# With a compiler cache, precompiled headers need ccache told that they are
# in use (the cache cannot see macros inside them).
if(CCACHE_PROGRAM)
  set(CMAKE_CXX_COMPILER_LAUNCHER env
    CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
    ${CCACHE_PROGRAM})
endif()

# The test programs: the support every one of them links (the assertion
# guard), compiled once, and the precompiled headers they share.
add_library(palandry_test_support OBJECT ${CMAKE_SOURCE_DIR}/tests/support/assertionguard.cpp)
target_link_libraries(palandry_test_support PUBLIC morvane_foundation GTest::gtest)
target_compile_options(palandry_test_support PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-O1>)
target_precompile_headers(palandry_test_support PRIVATE <gtest/gtest.h> <algorithm> <atomic>
  <chrono> <filesystem> <fstream> <functional> <memory> <string> <thread> <vector>)

function(palandry_use_test_support target)
  target_link_libraries(${target} PRIVATE palandry_test_support)
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-O1>)
  target_precompile_headers(${target} REUSE_FROM palandry_test_support)
endfunction()
