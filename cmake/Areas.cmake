# Area libraries, their tests and the merged core library.
#
# vo_area(name DIR <src subdir> [DEPS areas...] [LIBS link libraries...])
#   Globs src/<dir>/*.cpp (except main.cpp) into an OBJECT library `area_<name>`.
# vo_area_tests()
#   For every area with a tests/<dir> folder, builds `test_<name>` from tests/<dir>/*.cpp plus the
#   test support objects (tests/support/<dir>/*.cpp, compiled once per area) of every area it
#   depends on, linking the objects of those areas only, so a test builds and links nothing outside
#   the areas it needs, and the data writers of those areas (vo_datakit groups, declared before).
# vo_datakit(area writer...)
#   The data writers tools/datakit/<writer>.cpp of an area as an OBJECT library `datakit_<area>`;
#   `datakit` gives their include folder. vo_datakit_check() fails when a source is in no group.
# vo_finalize_areas()
#   Gives each area the external libraries of its dependency closure; call after the last area.
# vo_core_library(name)
#   Merges every area's objects into one static library for the program.

set_property(GLOBAL PROPERTY VO_AREAS "")

set(VO_TEST_SHARD_SIZE 0 CACHE STRING
    "Tests per CTest entry: 0 registers every test apart, N > 0 runs each test program in shards of about N tests")
set(VO_TEST_SHARD_TIMEOUT 900 CACHE STRING "Time limit of one shard in seconds")
set(VO_TEST_ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;TZ=UTC")
# Extra options for the test programs' own sources (tests/), after the configuration's flags: both
# configurations compile them unoptimised, which halves their compile time while the code under
# test keeps its optimisation. The sanitizer
# configuration also leaves the member-access checks (null, alignment, vptr) out of the test
# sources, a third of their compile time; the code under test keeps every check, and so do the
# inline functions it shares with the tests: a test program links the areas' objects before its
# own, and the linker keeps the first copy of an inline function.
set(VO_TEST_COMPILE_OPTIONS "" CACHE STRING "Compile options of the test sources")
# The test framework and standard headers that most test sources include, compiled once per
# configuration and reused by every test program and test support library (they share their
# compile options, so one header image serves them all).
option(VO_TEST_PCH "Precompile the test sources' common headers" ON)
set(vo_test_pch_headers
    <gtest/gtest.h> <algorithm> <array> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <filesystem>
    <fstream> <functional> <limits> <map> <memory> <random> <set> <sstream> <string> <utility>
    <vector>)

function(vo_test_pch_target)
  if(NOT VO_TEST_PCH OR TARGET vo_test_pch)
    return()
  endif()
  add_library(vo_test_pch OBJECT "${PROJECT_SOURCE_DIR}/cmake/empty.cpp")
  target_link_libraries(vo_test_pch PRIVATE GTest::gtest)
  target_compile_options(vo_test_pch PRIVATE ${VO_TEST_COMPILE_OPTIONS})
  target_precompile_headers(vo_test_pch PRIVATE ${vo_test_pch_headers})
endfunction()

function(vo_use_test_pch target)
  if(VO_TEST_PCH)
    vo_test_pch_target()
    target_precompile_headers(${target} REUSE_FROM vo_test_pch)
  endif()
endfunction()

function(vo_area name)
  cmake_parse_arguments(A "" "DIR" "DEPS;LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       "${PROJECT_SOURCE_DIR}/src/${A_DIR}/*.cpp" "${PROJECT_SOURCE_DIR}/src/${A_DIR}/*.c")
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(NOT sources)
    set(sources "${PROJECT_SOURCE_DIR}/cmake/empty.cpp")
  endif()
  add_library(area_${name} OBJECT ${sources})
  target_include_directories(area_${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  set_property(GLOBAL PROPERTY VO_AREA_LIBS_${name} ${A_LIBS})
  set_property(GLOBAL APPEND PROPERTY VO_AREAS ${name})
  set_property(GLOBAL PROPERTY VO_AREA_DIR_${name} ${A_DIR})
  set_property(GLOBAL PROPERTY VO_AREA_DEPS_${name} ${A_DEPS})
endfunction()

# Transitive closure of an area's dependencies (the area itself included).
function(vo_area_closure name out)
  set(result "")
  set(pending ${name})
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST result)
      continue()
    endif()
    list(APPEND result ${current})
    get_property(deps GLOBAL PROPERTY VO_AREA_DEPS_${current})
    list(APPEND pending ${deps})
  endwhile()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Links the objects and usage requirements of an area and everything it depends on.
function(vo_link_area_closure target name)
  vo_area_closure(${name} closure)
  foreach(area IN LISTS closure)
    # A directly linked OBJECT library contributes its objects.
    target_link_libraries(${target} PRIVATE area_${area})
  endforeach()
endfunction()

# After every area is declared: each area compiles with the external libraries of every area it
# depends on. Areas never link each other (their dependencies may be cyclic); programs and tests
# link the closure's objects directly.
function(vo_finalize_areas)
  get_property(areas GLOBAL PROPERTY VO_AREAS)
  foreach(area IN LISTS areas)
    vo_area_closure(${area} closure)
    foreach(dep IN LISTS closure)
      get_property(libs GLOBAL PROPERTY VO_AREA_LIBS_${dep})
      if(libs)
        target_link_libraries(area_${area} PUBLIC ${libs})
      endif()
    endforeach()
  endforeach()
endfunction()

add_library(datakit INTERFACE)
target_include_directories(datakit INTERFACE "${PROJECT_SOURCE_DIR}/tools" "${PROJECT_SOURCE_DIR}/src")
set_property(GLOBAL PROPERTY VO_DATAKIT_GROUPS "")
set_property(GLOBAL PROPERTY VO_DATAKIT_SOURCES "")

function(vo_datakit area)
  set(sources "")
  foreach(writer IN LISTS ARGN)
    list(APPEND sources "${PROJECT_SOURCE_DIR}/tools/datakit/${writer}.cpp")
  endforeach()
  add_library(datakit_${area} OBJECT ${sources})
  set_target_properties(datakit_${area} PROPERTIES UNITY_BUILD OFF)
  target_link_libraries(datakit_${area} PRIVATE datakit area_${area})
  set_property(GLOBAL APPEND PROPERTY VO_DATAKIT_GROUPS ${area})
  set_property(GLOBAL APPEND PROPERTY VO_DATAKIT_SOURCES ${sources})
endfunction()

function(vo_datakit_check)
  file(GLOB sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tools/datakit/*.cpp")
  get_property(listed GLOBAL PROPERTY VO_DATAKIT_SOURCES)
  foreach(source IN LISTS sources)
    if(NOT source IN_LIST listed)
      message(FATAL_ERROR "${source} is in no vo_datakit group (CMakeLists.txt)")
    endif()
  endforeach()
endfunction()

function(vo_core_library name)
  get_property(areas GLOBAL PROPERTY VO_AREAS)
  add_library(${name} STATIC "${PROJECT_SOURCE_DIR}/cmake/empty.cpp")
  foreach(area IN LISTS areas)
    target_link_libraries(${name} PUBLIC area_${area})
  endforeach()
endfunction()

# tests/support/<dir>/*.cpp of an area become one OBJECT library `test_support_<name>`, compiled
# once and linked into every test program whose closure holds the area.
function(vo_area_test_support name out)
  set(target test_support_${name})
  if(NOT TARGET ${target})
    get_property(dir GLOBAL PROPERTY VO_AREA_DIR_${name})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/support/${dir}/*.cpp")
    if(NOT sources)
      set(${out} "" PARENT_SCOPE)
      return()
    endif()
    add_library(${target} OBJECT ${sources})
    target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}/tests")
    target_link_libraries(${target} PRIVATE area_${name} datakit GTest::gtest GTest::gmock)
    target_compile_options(${target} PRIVATE ${VO_TEST_COMPILE_OPTIONS})
    vo_use_test_pch(${target})
  endif()
  set(${out} ${target} PARENT_SCOPE)
endfunction()

function(vo_area_tests)
  get_property(areas GLOBAL PROPERTY VO_AREAS)
  foreach(area IN LISTS areas)
    get_property(dir GLOBAL PROPERTY VO_AREA_DIR_${area})
    file(GLOB_RECURSE tests CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/${dir}/*.cpp")
    if(NOT tests)
      continue()
    endif()
    add_executable(test_${area} ${tests} ${VO_SANITIZER_DEFAULTS})
    target_include_directories(test_${area} PRIVATE "${PROJECT_SOURCE_DIR}/tests")
    target_compile_options(test_${area} PRIVATE ${VO_TEST_COMPILE_OPTIONS})
    vo_use_test_pch(test_${area})
    # A position-dependent program needs no load-time relocation of its data: the sanitizer
    # build's test programs carry ~80 MB of pointer-holding data that every test process would
    # otherwise relocate (dirty) before running anything.
    target_link_options(test_${area} PRIVATE -no-pie)
    vo_link_area_closure(test_${area} ${area})
    vo_area_closure(${area} closure)
    foreach(dep IN LISTS closure)
      vo_area_test_support(${dep} support)
      if(support)
        target_link_libraries(test_${area} PRIVATE ${support})
      endif()
    endforeach()
    foreach(dep IN LISTS closure)
      if(TARGET datakit_${dep})
        target_link_libraries(test_${area} PRIVATE datakit_${dep})
      endif()
    endforeach()
    target_link_libraries(test_${area} PRIVATE datakit GTest::gtest GTest::gmock GTest::gtest_main)
    if(VO_TEST_SHARD_SIZE GREATER 0)
      vo_add_test_shards(test_${area} "${tests}")
    else()
      # A loaded machine can take longer than the default five seconds to list the tests. A
      # program with a time limit of its own (VO_TEST_SHARD_TIMEOUT_<target>: the end-to-end runs)
      # gives it to each of its tests, in place of the preset's.
      set(properties ENVIRONMENT "${VO_TEST_ENVIRONMENT}")
      if(DEFINED VO_TEST_SHARD_TIMEOUT_test_${area})
        list(APPEND properties TIMEOUT ${VO_TEST_SHARD_TIMEOUT_test_${area}})
      endif()
      gtest_discover_tests(test_${area} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                           PROPERTIES ${properties})
    endif()
  endforeach()
endfunction()

# Registers a test program as CTest entries that each run one GoogleTest shard of it in one
# process (about VO_TEST_SHARD_SIZE tests apiece, counted from the TEST macros of its sources), in
# place of one process per test: a process's start and exit cost (the sanitizers' above all) is
# then paid once per shard. A failing shard's output names its failing tests.
function(vo_add_test_shards target sources)
  # A test program may set its own shard size, time limit and scheduling cost (CTest starts the
  # costliest entries first): VO_TEST_SHARD_SIZE_<target>, ..._TIMEOUT_<target>, ..._COST_<target>.
  set(size ${VO_TEST_SHARD_SIZE})
  set(timeout ${VO_TEST_SHARD_TIMEOUT})
  if(DEFINED VO_TEST_SHARD_SIZE_${target})
    set(size ${VO_TEST_SHARD_SIZE_${target}})
  endif()
  if(DEFINED VO_TEST_SHARD_TIMEOUT_${target})
    set(timeout ${VO_TEST_SHARD_TIMEOUT_${target}})
  endif()
  set(count 0)
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" macros REGEX "^[ \t]*(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)[ \t]*\\(")
    list(LENGTH macros n)
    math(EXPR count "${count} + ${n}")
  endforeach()
  # Tests named in VO_TEST_ALONE_<target> (full GoogleTest names) run as entries of their own
  # that have the machine to themselves (RUN_SERIAL), with the software renderer's thread count
  # left to its default of one per core: a test that times the program measures it, not its
  # neighbours. Tests named in VO_TEST_FIRST_<target> run as entries of their own started before
  # every other (a long run that would otherwise end the suite alone on the machine), beside the
  # others. The shards leave both out.
  set(alone "")
  if(DEFINED VO_TEST_ALONE_${target})
    set(alone ${VO_TEST_ALONE_${target}})
  endif()
  set(first "")
  if(DEFINED VO_TEST_FIRST_${target})
    set(first ${VO_TEST_FIRST_${target}})
  endif()
  # Tests named in VO_TEST_ELSEWHERE_<target> (GoogleTest names or patterns) are registered in
  # the other configuration only: the heavy end-to-end runs whose point is the sanitizers run in
  # ci, those that compare pictures or need release speed in release (CMakeLists.txt).
  set(elsewhere "")
  if(DEFINED VO_TEST_ELSEWHERE_${target})
    set(elsewhere ${VO_TEST_ELSEWHERE_${target}})
  endif()
  set(apart ${alone} ${first} ${elsewhere})
  list(LENGTH apart apartCount)
  math(EXPR count "${count} - ${apartCount}")
  set(shardFilter "")
  if(apartCount GREATER 0)
    list(JOIN apart ":" joined)
    set(shardFilter ";GTEST_FILTER=-${joined}")
  endif()
  math(EXPR shards "(${count} + ${size} - 1) / ${size}")
  if(shards LESS 1)
    set(shards 1)
  endif()
  math(EXPR last "${shards} - 1")
  math(EXPR cost "${count} / ${shards} + 1")
  if(DEFINED VO_TEST_SHARD_COST_${target})
    set(cost ${VO_TEST_SHARD_COST_${target}})
  endif()
  foreach(index RANGE ${last})
    set(name "${target}:shard_${index}_of_${shards}")
    add_test(NAME ${name} COMMAND ${target} --gtest_also_run_disabled_tests)
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "${VO_TEST_ENVIRONMENT};GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}${shardFilter}"
      TIMEOUT ${timeout}
      COST ${cost})
  endforeach()
  math(EXPR firstCost "${cost} * 10")
  foreach(test IN LISTS first)
    set(name "${target}:${test}")
    add_test(NAME ${name} COMMAND ${target} --gtest_also_run_disabled_tests --gtest_filter=${test})
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "${VO_TEST_ENVIRONMENT}"
      TIMEOUT ${timeout}
      COST ${firstCost})
  endforeach()
  foreach(test IN LISTS alone)
    set(name "${target}:${test}")
    add_test(NAME ${name} COMMAND ${target} --gtest_also_run_disabled_tests --gtest_filter=${test})
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "${VO_TEST_ENVIRONMENT}"
      ENVIRONMENT_MODIFICATION "LP_NUM_THREADS=unset:"
      TIMEOUT ${timeout}
      RUN_SERIAL TRUE)
  endforeach()
endfunction()
