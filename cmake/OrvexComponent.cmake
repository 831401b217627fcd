# One library per component folder: its *.cpp files, headers beside them, and a
# GoogleTest program from tests/*.cpp. Tests under tests/threads/ form a second
# program labelled "threads" (run under ThreadSanitizer by scripts/tsan.sh); tests under
# tests/gui/ show windows and form a program <name>_window_tests labelled "gui", run one at a
# time because every window shares the one display, its focus and its pointer.
# A larger component keeps its code in family subfolders instead (README, Layout), each with
# its own tests/ and tests/threads/: the library takes the code of all of them and exports
# every family folder as an include directory, so that a header is included by its name
# alone wherever it lives; the test programs are still one per component and label.

# Precompiles cmake/OrvexPrecompiled.h and the headers given for target (g++), or includes them
# in front of every source (clang). Every header is named as found on the include path, never
# by its absolute path: the header CMake generates for the precompilation then reads the same in
# every clone, and so does everything compiled with it, which lets a fresh clone's objects hit
# the compiler cache.
function(orvex_precompile target)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # clang writes the absolute paths of the headers into a precompiled header, so each clone
    # compiled its own and every object compiled with it missed the cache. clang builds (the
    # sanitizer pass, the fuzz targets) include the same headers in front of each source
    # instead, uncompiled.
    foreach(header IN ITEMS <OrvexPrecompiled.h> ${ARGN})
      string(REGEX REPLACE "^<(.*)>$" "\\1" header ${header})
      target_compile_options(${target} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:-include${header}>")
    endforeach()
    return()
  endif()
  target_precompile_headers(${target} PRIVATE <OrvexPrecompiled.h> ${ARGN})
endfunction()

# Which wx headers the targets given compile against, through what they link: "gui", "base" or
# "none". Private links of static libraries ($<LINK_ONLY:...>) pass on no compile flags.
function(orvex_wx_flavour result)
  set(flavour none)
  set(pending ${ARGN})
  set(seen "")
  while(pending)
    list(POP_FRONT pending item)
    if(item IN_LIST seen OR item MATCHES "^\\$<LINK_ONLY:" OR NOT TARGET ${item})
      continue()
    endif()
    list(APPEND seen ${item})
    if(item MATCHES "^wx::(core|html|gui)$")
      set(${result} gui PARENT_SCOPE)
      return()
    elseif(item MATCHES "^wx::")
      set(flavour base)
    endif()
    get_target_property(links ${item} INTERFACE_LINK_LIBRARIES)
    if(links)
      list(APPEND pending ${links})
    endif()
  endwhile()
  set(${result} ${flavour} PARENT_SCOPE)
endfunction()

# Precompiles the headers that every test program reads (those of cmake/OrvexPrecompiled.h,
# GoogleTest's and testsupport/TestPaths.h) once for all test programs that compile against the same wx headers, instead
# of once per program: g++ accepts a precompiled header only where the macros it reads are
# defined alike, and wx's GUI and base headers read wxUSE_GUI differently, so there is one each
# for the test programs without wx, with wx base and with the wx GUI. Each is some hundred
# megabytes that a cache hit must hash. clang builds include the headers instead (above).
function(orvex_precompile_tests exe)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    orvex_precompile(${exe} <gtest/gtest.h> <TestPaths.h>)
    return()
  endif()
  get_target_property(links ${exe} LINK_LIBRARIES)
  orvex_wx_flavour(flavour ${links})
  set(shared orvex_tests_precompiled_${flavour})
  if(NOT TARGET ${shared})
    set(source ${CMAKE_BINARY_DIR}/generated/${shared}.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "// Only the precompiled header of this target is used.\n")
    add_library(${shared} OBJECT ${source})
    set(wx "")
    if(flavour STREQUAL "gui")
      # In the order a GUI test program receives them: wx base's flags, then the GUI's.
      set(wx wx::base wx::core)
    elseif(flavour STREQUAL "base")
      set(wx wx::base)
    endif()
    target_link_libraries(${shared} PRIVATE ${wx} GTest::gtest)
    target_include_directories(${shared} PRIVATE ${PROJECT_SOURCE_DIR}/testsupport)
    orvex_precompile(${shared} <gtest/gtest.h> <TestPaths.h>)
  endif()
  target_include_directories(${exe} PRIVATE ${PROJECT_SOURCE_DIR}/cmake)
  target_precompile_headers(${exe} REUSE_FROM ${shared})
endfunction()

# Every program of tests/threads/: scripts/tsan.sh builds only what it runs.
add_custom_target(orvex_threads_tests)
# Every program of tests/gui/.
add_custom_target(orvex_window_tests)

# The folders that hold the code of the component in the current source folder: the family
# subfolders (those other than tests/ with no CMakeLists.txt of their own that hold sources or
# headers), or the component folder itself when it has none.
function(orvex_code_folders result)
  set(here ${CMAKE_CURRENT_SOURCE_DIR})
  file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS ${here}/*)
  set(families "")
  foreach(child IN LISTS children)
    get_filename_component(child_name ${child} NAME)
    if(IS_DIRECTORY ${child} AND NOT child_name STREQUAL "tests" AND NOT EXISTS ${child}/CMakeLists.txt)
      file(GLOB code CONFIGURE_DEPENDS ${child}/*.cpp ${child}/*.h)
      if(code)
        list(APPEND families ${child})
      endif()
    endif()
  endforeach()
  if(NOT families)
    set(${result} ${here} PARENT_SCOPE)
    return()
  endif()
  # Anywhere below the component's own tests/, threads/ included, a file would be left unbuilt.
  file(GLOB strays CONFIGURE_DEPENDS ${here}/*.cpp ${here}/*.h)
  file(GLOB_RECURSE stray_tests CONFIGURE_DEPENDS ${here}/tests/*.cpp ${here}/tests/*.h)
  list(APPEND strays ${stray_tests})
  if(strays)
    list(JOIN strays "\n  " strays)
    message(FATAL_ERROR "${here} keeps its code in family folders, but these files lie outside them; "
                        "move each into the family that its includes place it in (README, Layout):\n  ${strays}")
  endif()
  set(${result} ${families} PARENT_SCOPE)
endfunction()

function(orvex_component name)
  cmake_parse_arguments(ARG "" "" "DEPS;TEST_DEPS" ${ARGN})
  orvex_code_folders(folders)
  set(sources "")
  set(test_folders "")
  foreach(folder IN LISTS folders)
    file(GLOB found CONFIGURE_DEPENDS ${folder}/*.cpp)
    list(APPEND sources ${found})
    if(IS_DIRECTORY ${folder}/tests)
      list(APPEND test_folders ${folder}/tests)
    endif()
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${folders} ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    orvex_precompile(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${folders} ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
  # The folders of the tests' helpers, for other test programs that reuse them:
  # $<TARGET_PROPERTY:name,ORVEX_TEST_FOLDERS>.
  set_target_properties(${name} PROPERTIES ORVEX_TEST_FOLDERS "${test_folders}")
  if(ORVEX_TESTS)
    foreach(label IN ITEMS "" threads gui)
      set(tests "")
      foreach(folder IN LISTS test_folders)
        if(label)
          set(folder ${folder}/${label})
        endif()
        file(GLOB found CONFIGURE_DEPENDS ${folder}/*.cpp)
        list(APPEND tests ${found})
      endforeach()
      orvex_tests_executable(${name} "${label}" "${tests}" "${test_folders}" ${ARG_TEST_DEPS})
    endforeach()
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

# The test program of the .cpp files in folder (below the current source folder), labelled
# label unless that is empty, finding its helpers in tests/.
function(orvex_component_tests name folder label)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  orvex_tests_executable(${name} "${label}" "${tests}" ${CMAKE_CURRENT_SOURCE_DIR}/tests ${ARGN})
endfunction()

# The test program of the component name made of tests, with the helpers of the folders in
# helper_folders, linking what follows.
function(orvex_tests_executable name label tests helper_folders)
  if(NOT tests)
    return()
  endif()
  if(label STREQUAL "gui")
    set(exe ${name}_window_tests)
  elseif(label)
    set(exe ${name}_${label}_tests)
  else()
    set(exe ${name}_tests)
  endif()
  add_executable(${exe} ${tests})
  target_include_directories(${exe} PRIVATE ${helper_folders})
  target_link_libraries(${exe} PRIVATE ${name} ${ARGN} GTest::gtest_main GTest::gmock)
  orvex_test_paths(${exe})
  orvex_precompile_tests(${exe})
  orvex_register_tests(${exe} ${label})
  if(label STREQUAL "gui")
    add_dependencies(orvex_window_tests ${exe})
  elseif(label)
    add_dependencies(orvex_${label}_tests ${exe})
  endif()
endfunction()

# Registers the tests of a GoogleTest program with ctest, labelled label where one is given.
# Normally each test runs in a process of its own, so that a test that passes only alone is
# found. With ORVEX_TEST_SHARDS the program runs whole instead, split by GoogleTest's sharding
# into as many ctest tests as cmake/OrvexTestShards.cmake gives it: each process start then
# pays for many tests, and a test that depends on what an earlier one left behind is found. A
# shard whose program ends before GoogleTest finished fails (cmake/OrvexRunShard.sh).
function(orvex_register_tests exe)
  set(label ${ARGN})
  set(display "")
  # Threads tests that start the GUI may show windows too, which must not take the focus from
  # a window test running beside them.
  get_target_property(links ${exe} LINK_LIBRARIES)
  if(label STREQUAL "gui" OR (label STREQUAL "threads" AND "gui_testsupport" IN_LIST links))
    set(display RESOURCE_LOCK display)
  endif()
  if(NOT ORVEX_TEST_SHARDS)
    if(label)
      gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST PROPERTIES LABELS ${label} ${display})
    else()
      gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST)
    endif()
    return()
  endif()
  orvex_test_shards(${exe} shards seconds)
  # ctest starts the longest shards first when it knows their cost; a fresh build folder has no
  # record of earlier runs, so the measured cost is given.
  math(EXPR cost "${seconds} / ${shards}")
  math(EXPR last "${shards} - 1")
  foreach(index RANGE ${last})
    math(EXPR number "${index} + 1")
    set(test ${exe}/shard${number}of${shards})
    add_test(NAME ${test} COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/OrvexRunShard.sh $<TARGET_FILE:${exe}>)
    set_tests_properties(${test} PROPERTIES
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}"
      COST ${cost})
    if(label)
      set_tests_properties(${test} PROPERTIES LABELS ${label} ${display})
    endif()
  endforeach()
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
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/testsupport/TestToSource.cpp)
  # The same for every program of one folder.
  set_source_files_properties(${PROJECT_SOURCE_DIR}/testsupport/TestToSource.cpp TARGET_DIRECTORY ${target}
    PROPERTIES COMPILE_DEFINITIONS ORVEX_TEST_TO_SOURCE="${to_source}")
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
# scipy is missing. RELATIVE_TOLERANCE widens the comparison for a generator whose
# results move with the processor by more than a last bit (see OrvexOracleCompare.py).
function(orvex_oracle_test name script csv)
  cmake_parse_arguments(PARSE_ARGV 3 oracle "" "RELATIVE_TOLERANCE" "")
  if(NOT ORVEX_TESTS)
    return()
  endif()
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND}
      -DSCRIPT=${CMAKE_CURRENT_SOURCE_DIR}/${script}
      -DEXPECTED=${CMAKE_CURRENT_SOURCE_DIR}/${csv}
      -DOUTPUT=${CMAKE_CURRENT_BINARY_DIR}/${name}.csv
      -DRELATIVE_TOLERANCE=${oracle_RELATIVE_TOLERANCE}
      -P ${PROJECT_SOURCE_DIR}/cmake/OrvexOracleCheck.cmake)
  set_tests_properties(${name} PROPERTIES SKIP_REGULAR_EXPRESSION "ORACLE SKIPPED")
endfunction()
