# One library per component folder: its *.cpp files, headers beside them, and a
# GoogleTest program from tests/*.cpp. Tests under tests/threads/ form a second
# program labelled "threads" (run under ThreadSanitizer by scripts/tsan.sh).

# Precompiles cmake/OrvexPrecompiled.h and the headers given for target. Every header is named
# as found on the include path, never by its absolute path: the header CMake generates for the
# precompilation then reads the same in every clone, and so does everything compiled with it,
# which lets a fresh clone's objects hit the compiler cache.
function(orvex_precompile target)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake)
  target_precompile_headers(${target} PRIVATE <OrvexPrecompiled.h> ${ARGN})
endfunction()

# Every program of tests/threads/: scripts/tsan.sh builds only what it runs.
add_custom_target(orvex_threads_tests)

function(orvex_component name)
  cmake_parse_arguments(ARG "" "" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    orvex_precompile(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
  if(ORVEX_TESTS)
    orvex_component_tests(${name} tests "" ${ARG_TEST_DEPS})
    orvex_component_tests(${name} tests/threads "threads" ${ARG_TEST_DEPS})
  endif()
endfunction()

# The SSE2 kernels must run on every x86-64 processor: a test that no object of the target
# holds an instruction beyond SSE2.
function(orvex_sse2_only_check target)
  find_program(ORVEX_OBJDUMP objdump)
  add_test(NAME ${target}_sse2_only
    COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${ORVEX_OBJDUMP} "-DOBJECTS=$<TARGET_OBJECTS:${target}>"
      -P ${PROJECT_SOURCE_DIR}/cmake/OrvexSse2OnlyCheck.cmake)
  set_tests_properties(${target}_sse2_only PROPERTIES SKIP_REGULAR_EXPRESSION "SSE2 CHECK SKIPPED")
endfunction()

function(orvex_component_tests name folder label)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT tests)
    return()
  endif()
  if(label)
    set(exe ${name}_${label}_tests)
  else()
    set(exe ${name}_tests)
  endif()
  add_executable(${exe} ${tests})
  target_include_directories(${exe} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  target_link_libraries(${exe} PRIVATE ${name} ${ARGN} GTest::gtest_main GTest::gmock)
  orvex_test_paths(${exe})
  orvex_precompile(${exe} <gtest/gtest.h> <TestPaths.h>)
  if(label)
    gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST PROPERTIES LABELS ${label})
    add_dependencies(orvex_${label}_tests ${exe})
  else()
    gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST)
  endif()
endfunction()

# Test programs (and the benchmarks) find the source tree and the programs they run from their
# own folder at run time (testsupport/TestPaths.h): what they are compiled with holds only
# paths relative to that folder, the same in every clone, so a fresh clone's test objects hit
# the compiler cache.
function(orvex_test_paths target)
  get_target_property(folder ${target} BINARY_DIR)
  file(RELATIVE_PATH to_source ${folder} ${PROJECT_SOURCE_DIR})
  if(NOT to_source)
    set(to_source .)
  endif()
  target_compile_definitions(${target} PRIVATE ORVEX_TEST_TO_SOURCE="${to_source}")
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/testsupport)
endfunction()

# Defines macro, in target, as the path of program, another target of this build, and builds
# program first.
function(orvex_test_program target macro program)
  set(relative "$<PATH:RELATIVE_PATH,$<TARGET_FILE:${program}>,$<TARGET_FILE_DIR:${target}>>")
  target_compile_definitions(${target} PRIVATE "${macro}=::testpaths::InProgramFolder(\"${relative}\")")
  add_dependencies(${target} ${program})
endfunction()

# A Python oracle: the generator script, rerun under Debian's interpreter, must
# reproduce the committed CSV that the C++ tests read. Skipped when numpy or
# scipy is missing.
function(orvex_oracle_test name script csv)
  if(NOT ORVEX_TESTS)
    return()
  endif()
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND}
      -DSCRIPT=${CMAKE_CURRENT_SOURCE_DIR}/${script}
      -DEXPECTED=${CMAKE_CURRENT_SOURCE_DIR}/${csv}
      -DOUTPUT=${CMAKE_CURRENT_BINARY_DIR}/${name}.csv
      -P ${PROJECT_SOURCE_DIR}/cmake/OrvexOracleCheck.cmake)
  set_tests_properties(${name} PROPERTIES SKIP_REGULAR_EXPRESSION "ORACLE SKIPPED")
endfunction()
