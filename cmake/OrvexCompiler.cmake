# Warning, numeric and sanitizer flags shared by every target.

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "Build type" FORCE)
endif()

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  # Sources compiled with a precompiled header are cached only with this sloppiness. Paths
  # below the checkout are hashed relative to it, so a second clone reuses the first one's
  # results. A hit hashes every header the object read, the precompiled one included (tens of
  # megabytes), unless the hashes of unchanged files are kept between runs (inode cache): with
  # it a hit costs about a tenth of the CPU time.
  set(launcher ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=pch_defines,time_macros
      CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=true CCACHE_INODECACHE=true ${CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
endif()

# Results must not depend on the machine: no contraction into FMA, no fast-math,
# no -march=native. Assertion file names are repository-relative.
add_compile_options(
  -Wall -Wextra
  -ffp-contract=off
  -fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=)
# Sources can reach the compiler relative to a build folder inside the tree
# ("../components/..."), for instance through ccache's base_dir.
file(RELATIVE_PATH source_from_build ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
string(REGEX REPLACE "/$" "" source_from_build "${source_from_build}")
if(source_from_build AND NOT IS_ABSOLUTE "${source_from_build}")
  add_compile_options(-fmacro-prefix-map=${source_from_build}/=)
endif()

# Whether this is a CI build comes from CI=true in the environment of a configure run by hand,
# and stays in the cache: the re-runs that the build starts itself (after a source file was
# added, say) do not see that environment, and without the cache they dropped -Werror and -g1,
# which rebuilt the whole tree, and the next configure by hand rebuilt it again.
if(DEFINED ENV{CI})
  set(ORVEX_CI "$ENV{CI}" CACHE STRING "CI build (warnings are errors, less debug information): true or empty" FORCE)
endif()
# CI reads failures from test output, never from a debugger: line tables are enough for the
# sanitizers' stack traces, and full debug information adds about a fifth to the compile time.
if(ORVEX_CI STREQUAL "true")
  add_compile_options(-Werror -g1)
  # g++ 12 reports out-of-bounds copies inside std::string's own concatenation once it has
  # inlined constant paths (GCC bugs 105329, 105651); whether it does depends on the length of
  # the checkout's path, so these stay warnings rather than fail one clone and pass another.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    add_compile_options(-Wno-error=array-bounds -Wno-error=stringop-overflow -Wno-error=restrict)
  endif()
endif()

# Lets POSITION_INDEPENDENT_CODE OFF pass -no-pie to the link (g++ builds PIE by default).
include(CheckPIESupported)
check_pie_supported()

# mold links several times faster than the default linker; used where it is installed.
find_program(MOLD_PROGRAM mold)
if(MOLD_PROGRAM)
  add_link_options(-fuse-ld=mold)
endif()

# Keep assert-style checks of libraries active in optimised builds too.
string(REPLACE "-DNDEBUG" "" CMAKE_CXX_FLAGS_RELWITHDEBINFO "${CMAKE_CXX_FLAGS_RELWITHDEBINFO}")

if(ORVEX_SANITIZE)
  # The sanitizer build is read only for its verdicts: -O1 keeps the checks and the line
  # numbers of their reports and compiles about a fifth faster than -O2.
  string(REPLACE "-O2" "-O1" CMAKE_CXX_FLAGS_RELWITHDEBINFO "${CMAKE_CXX_FLAGS_RELWITHDEBINFO}")
  string(REPLACE "-O2" "-O1" CMAKE_C_FLAGS_RELWITHDEBINFO "${CMAKE_C_FLAGS_RELWITHDEBINFO}")
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
  # A float converted to an integer that cannot hold it is undefined too, and GCC's
  # "undefined" group leaves that check out (clang's has it).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-fsanitize=float-cast-overflow)
  endif()
endif()
if(ORVEX_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
if(ORVEX_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "ORVEX_FUZZ needs clang++ (configure with CXX=clang++)")
  endif()
  # Reports are fatal, as in the sanitizer build: a fuzz run that finds undefined behaviour fails.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()
