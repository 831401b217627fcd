# One library per component folder: its *.cpp files, headers beside them, and a
# GoogleTest program from tests/*.cpp. Tests under tests/threads/ form a second
# program labelled "threads" (run under ThreadSanitizer by scripts/tsan.sh).

# Every program of tests/threads/: scripts/tsan.sh builds only what it runs.
add_custom_target(orvex_threads_tests)

function(orvex_component name)
  cmake_parse_arguments(ARG "" "" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    target_precompile_headers(${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/OrvexPrecompiled.h)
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
  target_include_directories(${exe} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/testsupport)
  target_link_libraries(${exe} PRIVATE ${name} ${ARGN} GTest::gtest_main GTest::gmock)
  target_compile_definitions(${exe} PRIVATE
    ORVEX_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    ORVEX_TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}")
  target_precompile_headers(${exe} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/OrvexPrecompiled.h <gtest/gtest.h>)
  if(label)
    gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST PROPERTIES LABELS ${label})
    add_dependencies(orvex_${label}_tests ${exe})
  else()
    gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST)
  endif()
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
