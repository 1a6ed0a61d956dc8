# What a clean build costs.
#
# CI builds everything twice (the ordinary build, then the sanitizer build)
# on two cores without a compiler cache, then runs every test of each. The
# settings here cut that time without testing less:
#
# - Debug information is line tables and function names (-g1): what
#   backtraces, the sanitizers' reports and the crash reporter use. Full
#   variable and type information (-g) doubled the compile time of our
#   larger files and bought nothing the tests or the reports read.
# - The sanitizer build is optimised for debugging (-Og): it compiles as fast
#   as -O0 did and its tests, which are most of CI's time, run far faster.
# - The test programs' own sources (the tests, not the libraries they test)
#   and the fuzz replays' are compiled without optimisation in both builds:
#   they are large, run once, and spend their time in the libraries, which
#   keep theirs. A test batch compiles in two thirds of its -O1 time (three
#   quarters of its -Og time in the sanitizer build).
# - The test programs share one compiled assertion guard, and each compiles
#   its sources in unity batches of a few files: a test source spends most of
#   its compile time reading the same headers (the test framework, the
#   standard library, the libraries' headers) as its neighbours.
# - The libraries compile their sources in unity batches too, for the same
#   reason: a library source is short and spends most of its compile time on
#   the headers it shares with its neighbours. In batches of sixteen the
#   libraries take a third (optimised) to a half (sanitizer build) less CPU
#   time than one file at a time, and a clean build about a quarter less.
# - lld links, where it is installed (scripts/install-deps.sh installs it).
# - The order the tests start in puts the long ones first (see the end).
# - The libraries' test programs run a suite to a process, not a test
#   (cmake/suitetests.cmake).
# - No precompiled headers: with them GCC 12 warns falsely (-Warray-bounds)
#   about std::string copies in files that are clean without them.
#
# Settings a caller chose (CMAKE_CXX_FLAGS and the like) come first on the
# command line; these options come after them and win.

option(PALANDRY_UNITY_TESTS "Compile each test program's files together in batches" ON)
set(PALANDRY_UNITY_BATCH 8 CACHE STRING "Test files compiled together in one unity batch")
# Test sources that compile on their own: those whose file-scope helpers
# share a name (or an overload set) with another source of the same test
# program, and those that replace the global allocation operators (inlined
# into the other sources' code, GCC takes them for mismatched pairs), and
# those that include Xlib, whose macros (None, Bool, Status) break the
# game's headers that follow them in a batch.
# A new test source that clashes in a batch goes here (or renames its
# helper).
set(PALANDRY_UNITY_ALONE
  tests/adjudication/allocation_test.cpp
  tests/adjudication/match_test.cpp
  tests/adjudication/rulecases_test.cpp
  tests/ai/headlessgame_test.cpp
  tests/foundation/internationalizedtext_test.cpp
  tests/foundation/localisation_test.cpp
  tests/foundation/string_test.cpp
  tests/foundation/version_test.cpp
  tests/gamecommands/drivengame_test.cpp
  tests/gamecommands/hostilepeer_test.cpp
  tests/gameentry/backdropshape_test.cpp
  tests/gamemodel/participant_test.cpp
  tests/gamemodel/player_test.cpp
  tests/graphics/glfixedfunction_test.cpp
  tests/map3d/territorialcolours_test.cpp
  tests/mapscreen/gamescreen_asplayed_test.cpp
  tests/markers/unitmarker_test.cpp
  tests/platform/streammusic_test.cpp
  tests/playthrough/screenreader_test.cpp
  tests/playthrough/interfacescale_test.cpp
  tests/playthrough/orderswindow_test.cpp)

# The libraries' unity batches, and the library sources that compile on
# their own: those whose file-scope helpers share a name with another source
# of the same library (found by compiling each library as one batch), those
# that keep a type from their anonymous namespace in a class of their own
# (which GCC warns about once the source is an included file), and those
# that GCC warns about falsely (-Wmaybe-uninitialized) once it sees their
# neighbours' functions and inlines them. The computer player's library
# (palandrylib/ai) is not batched: it changes most.
option(PALANDRY_UNITY_LIBRARIES "Compile each library's files together in batches" ON)
set(PALANDRY_UNITY_LIBRARY_BATCH 16 CACHE STRING "Library files compiled together in one unity batch")
set(PALANDRY_UNITY_LIBRARY_ALONE
  morvanelib/gui/resizeablewindow.cpp
  palandrylib/adjudication/matchvalidation.cpp
  palandrylib/gamecommands/dealcommands.cpp
  palandrylib/gameentry/gameentryoption.cpp
  palandrylib/gameentry/settingsscreen.cpp
  palandrylib/gameentry/singleplayersetupscreen.cpp
  palandrylib/multiplayer/channelhandler.cpp
  palandrylib/multiplayer/metaserveradmin.cpp
  palandrylib/multiplayer/metaservermain.cpp
  palandrylib/negotiation/expressions.cpp
  palandrylib/negotiation/expressionset.cpp
  palandrylib/panels/nationpanel.cpp
  palandrylib/panels/yearrecord.cpp
  platform/render/d3dxmath.cpp
  platform/render/gl/gldevice.cpp)
set(PALANDRY_UNITY_LIBRARY_EXCEPT palandry_ai)

# Compiles a target's sources in unity batches of the given size; the
# sources named in the list (by its variable's name, paths relative to the
# source folder) compile on their own.
function(palandry_unity_batches target batch alone)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch})
  get_target_property(_sources ${target} SOURCES)
  foreach(_source ${_sources})
    file(RELATIVE_PATH _relative ${CMAKE_SOURCE_DIR} ${_source})
    if(_relative IN_LIST ${alone})
      set_source_files_properties(${_source} TARGET_DIRECTORY ${target}
        PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

# Called once every target is defined (the client library gathers its
# sources after it is made).
function(palandry_unity_libraries)
  if(NOT PALANDRY_UNITY_LIBRARIES)
    return()
  endif()
  get_property(_targets DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(_target ${_targets})
    get_target_property(_type ${_target} TYPE)
    if(NOT _type STREQUAL "STATIC_LIBRARY" OR _target IN_LIST PALANDRY_UNITY_LIBRARY_EXCEPT)
      continue()
    endif()
    palandry_unity_batches(${_target} ${PALANDRY_UNITY_LIBRARY_BATCH} PALANDRY_UNITY_LIBRARY_ALONE)
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL palandry_unity_libraries)

add_compile_options($<$<CONFIG:RelWithDebInfo,Debug>:-g1>)
if(PALANDRY_SANITIZE)
  add_compile_options(-Og)
endif()

# Linking: lld links the test programs, fuzz replays and tools (large static
# libraries with line tables, the sanitizer runtimes) several times faster
# than the default linker, and there are a hundred of them.
find_program(PALANDRY_LLD ld.lld)
if(PALANDRY_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# The test programs: the support every one of them links (the assertion
# guard, and the failures said again at the end of the run), compiled once.
add_library(palandry_test_support OBJECT ${CMAKE_SOURCE_DIR}/tests/support/assertionguard.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/failuresummary.cpp)
target_link_libraries(palandry_test_support PUBLIC morvane_foundation GTest::gtest)
target_compile_options(palandry_test_support PRIVATE -O0)

function(palandry_use_test_support target)
  target_link_libraries(${target} PRIVATE palandry_test_support)
  target_compile_options(${target} PRIVATE -O0)
  if(PALANDRY_SANITIZE)
    # With the sanitizers a position-independent test program carries over a
    # million relocations (each check's data points at its source location),
    # and the loader applies them in every one of its thousand runs: a tenth
    # of a second each for the largest. At a fixed address there are none.
    target_link_options(${target} PRIVATE -no-pie)
  endif()
  if(PALANDRY_UNITY_TESTS)
    # In a unity file every test source is an included file, so GCC takes
    # the fixtures the tests keep in anonymous namespaces for a header's
    # types given internal linkage; each source is included exactly once.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    palandry_unity_batches(${target} ${PALANDRY_UNITY_BATCH} PALANDRY_UNITY_ALONE)
  endif()
endfunction()

# The order tests start in when CTest has no timings of its own yet (a clean
# clone, as CI runs): the longest first, so the cores are not left with one
# long test running alone at the end. Folders not named cost nothing extra.
foreach(_folder soak playthrough)
  set(PALANDRY_TEST_COST_${_folder} COST 1000)
endforeach()
foreach(_folder mapscreen markers panels gameentry multiplayer client ai lobby)
  set(PALANDRY_TEST_COST_${_folder} COST 100)
endforeach()
foreach(_folder application graphics graphicstypes gui network platform)
  set(PALANDRY_TEST_COST_${_folder} COST 10)
endforeach()
