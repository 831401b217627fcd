# The include order of the tree. Between the top-level folders: the libraries under components/
# include nothing of the application and the programs (source/, seamweave/, weftmaker/,
# orvexbatch/), which include the components freely. Within the components that keep their code
# in families (README, Layout), each entry of "order" lists one component's families bottom up,
# in layers separated by "|": a family includes headers of its own folder and of the layers
# before its own only, and the families of one layer, siblings, include nothing of each other.
# Every subfolder of these components must be placed here. Run with cmake -DSOURCE=<source tree> -P.
cmake_minimum_required(VERSION 3.25)
set(order
  "components/membitmap: bitmap | files resample operations | pyramid | hdr | gui"
  "components/Orvex: optimizer | controlpoints stitcher | gui"
  "source/app: collection help | statistics | dataunit | batchjob desktop | startup | gui")

if(NOT IS_DIRECTORY "${SOURCE}")
  message(FATAL_ERROR "SOURCE must name the source tree, not \"${SOURCE}\"")
endif()

# The names that a file's #include "..." and <...> lines give, in order. Both forms: the family
# folders are include directories, so <name> reaches them too.
function(read_includes path result)
  file(STRINGS ${path} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  set(names "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*)[\">].*$" "\\1" included "${line}")
    list(APPEND names "${included}")
  endforeach()
  set(${result} ${names} PARENT_SCOPE)
endfunction()

# Reads every #include "..." and <...> of the component's sources, headers and tests, finds
# the named header among the component's files by its name (the family folders are include
# directories, so a name alone is what the compiler resolves), and reports each include that
# reaches a family not below the includer's own.
set(violations "")
foreach(entry IN LISTS order)
  string(REGEX MATCH "^([^:]+): (.*)$" parsed "${entry}")
  set(component ${CMAKE_MATCH_1})
  string(REPLACE "|" ";" layers "${CMAKE_MATCH_2}")
  set(known "")
  set(level 0)
  foreach(layer IN LISTS layers)
    string(REGEX MATCHALL "[^ ]+" families "${layer}")
    foreach(family IN LISTS families)
      set(level_of_${family} ${level})
      list(APPEND known ${family})
    endforeach()
    math(EXPR level "${level} + 1")
  endforeach()

  set(root ${SOURCE}/${component})
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${root} ${root}/*)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${root}/${child} AND NOT child IN_LIST known)
      list(APPEND violations "${component}/${child}/ is a folder that the order does not place")
    endif()
  endforeach()

  foreach(family IN LISTS known)
    if(NOT IS_DIRECTORY ${root}/${family})
      list(APPEND violations "${component}/${family}/, which the order places, is missing")
    endif()
  endforeach()

  file(GLOB_RECURSE files RELATIVE ${root} ${root}/*.h ${root}/*.hpp ${root}/*.cpp)
  foreach(file IN LISTS files)
    get_filename_component(name ${file} NAME)
    string(REGEX MATCH "^[^/]+" family "${file}")
    list(APPEND holders_${name} ${family})
  endforeach()
  foreach(file IN LISTS files)
    string(REGEX MATCH "^[^/]+" family "${file}")
    if(NOT family IN_LIST known)
      continue()
    endif()
    read_includes(${root}/${file} includes)
    foreach(included IN LISTS includes)
      get_filename_component(name "${included}" NAME)
      set(holders ${holders_${name}})
      list(REMOVE_DUPLICATES holders)
      list(LENGTH holders count)
      # A name that several families hold is ambiguous even when the includer's family is one
      # of them: the compiler takes the first family folder on the include path that holds it,
      # which need not be the includer's own (its tests/ folder, say, is not on the path).
      if(count GREATER 1)
        list(JOIN holders "/, " where)
        list(APPEND violations "${component}/${file} includes ${included}, which ${where}/ all hold")
        continue()
      endif()
      if(count EQUAL 0 OR family IN_LIST holders)
        continue()
      endif()
      if(NOT holders IN_LIST known)
        continue()
      endif()
      if(NOT level_of_${holders} LESS level_of_${family})
        list(APPEND violations
             "${component}/${file} includes ${included} of ${holders}/, which is not below ${family}/")
      endif()
    endforeach()
  endforeach()
  foreach(file IN LISTS files)
    get_filename_component(name ${file} NAME)
    unset(holders_${name})
  endforeach()
  foreach(family IN LISTS known)
    unset(level_of_${family})
  endforeach()
endforeach()

# Between the top-level folders. An include that names an existing file relative to the
# includer's folder reaches that file, as the compiler's quoted form does; any other is found
# among the tree's headers whose path ends with the included path (its leading "./" and "../"
# dropped), the way the include directories resolve it, and reaches the program folders only
# where no header outside them ends so: "app/X.h" is matched on its folder too, so that a
# library's X.h does not hide the application's app/X.h, nor an application's string.h the
# system's <wx/string.h>.
set(program_folders source seamweave weftmaker orvexbatch)
foreach(folder IN LISTS program_folders ITEMS components testsupport)
  file(GLOB_RECURSE headers RELATIVE ${SOURCE} ${SOURCE}/${folder}/*.h ${SOURCE}/${folder}/*.hpp)
  if(folder IN_LIST program_folders)
    set(layer program)
  else()
    set(layer library)
  endif()
  foreach(header IN LISTS headers)
    get_filename_component(name ${header} NAME)
    list(APPEND ${layer}_headers_${name} /${header})
  endforeach()
endforeach()

# Whether one of the paths ends with /<included> (a whole-folder match).
function(ends_with_include paths included result)
  set(tail "/${included}")
  string(LENGTH "${tail}" tail_length)
  foreach(path IN LISTS paths)
    string(LENGTH "${path}" length)
    if(length GREATER_EQUAL tail_length)
      math(EXPR from "${length} - ${tail_length}")
      string(SUBSTRING "${path}" ${from} -1 end)
      if(end STREQUAL tail)
        set(${result} TRUE PARENT_SCOPE)
        return()
      endif()
    endif()
  endforeach()
  set(${result} FALSE PARENT_SCOPE)
endfunction()

list(JOIN program_folders "|" program_pattern)
file(GLOB_RECURSE library_files RELATIVE ${SOURCE} ${SOURCE}/components/*.h ${SOURCE}/components/*.hpp
     ${SOURCE}/components/*.cpp)
foreach(file IN LISTS library_files)
  get_filename_component(folder ${SOURCE}/${file} DIRECTORY)
  read_includes(${SOURCE}/${file} includes)
  foreach(included IN LISTS includes)
    get_filename_component(name "${included}" NAME)
    if(EXISTS ${folder}/${included} AND NOT IS_DIRECTORY ${folder}/${included})
      file(REAL_PATH ${folder}/${included} reached)
      file(RELATIVE_PATH reached ${SOURCE} ${reached})
      if(reached MATCHES "^(${program_pattern})/")
        list(APPEND violations "${file} includes ${included}, which is ${reached}, above components/")
      endif()
    elseif(DEFINED program_headers_${name})
      string(REGEX REPLACE "^((\\.|\\.\\.)/)+" "" tail "${included}")
      ends_with_include("${program_headers_${name}}" "${tail}" in_programs)
      ends_with_include("${library_headers_${name}}" "${tail}" in_libraries)
      if(in_programs AND NOT in_libraries)
        list(APPEND violations "${file} includes ${included}, which only the folders above components/ hold")
      endif()
    endif()
  endforeach()
endforeach()

if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "Includes against the order of the folders (cmake/OrvexIncludeOrderCheck.cmake):\n  ${text}")
endif()
message("Every include follows the order of the folders")
