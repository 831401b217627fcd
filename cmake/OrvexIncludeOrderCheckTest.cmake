# Runs cmake/OrvexIncludeOrderCheck.cmake on copies of the family folders with one include
# planted at a time, and fails unless the check fails on each plant and passes on the copy
# left as it is. Run with cmake -DSOURCE=<source tree> -DWORK=<scratch folder> -P.
cmake_minimum_required(VERSION 3.25)
set(check ${SOURCE}/cmake/OrvexIncludeOrderCheck.cmake)
set(copy ${WORK}/tree)
set(bitmap ${copy}/components/membitmap/bitmap)
set(pyramid ${copy}/components/membitmap/pyramid)
set(hdr ${copy}/components/membitmap/hdr)

function(expect_check outcome tree what)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE=${tree} -P ${check}
                  RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(outcome STREQUAL "passes" AND failed)
    message(FATAL_ERROR "the check fails on ${what}:\n${out}")
  elseif(outcome STREQUAL "fails" AND NOT failed)
    message(FATAL_ERROR "the check passes on ${what}:\n${out}")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK})
foreach(component IN ITEMS components/membitmap components/Orvex source/app)
  get_filename_component(parent ${copy}/${component} DIRECTORY)
  file(COPY ${SOURCE}/${component} DESTINATION ${parent})
endforeach()
file(GLOB hdr_headers ${hdr}/*.h)
list(GET hdr_headers 0 hdr_header)
get_filename_component(hdr_header ${hdr_header} NAME)

expect_check(passes ${copy} "the family folders as they are")
expect_check(fails "" "no source tree")
file(MAKE_DIRECTORY ${WORK}/empty)
expect_check(fails ${WORK}/empty "a tree without the family folders")

file(WRITE ${bitmap}/PlantedUpward.cpp "#include \"${hdr_header}\"\n")
expect_check(fails ${copy} "a bitmap/ source including ${hdr_header} of hdr/")
file(REMOVE ${bitmap}/PlantedUpward.cpp)

file(WRITE ${bitmap}/PlantedUpward.cpp "#include <${hdr_header}>\n")
expect_check(fails ${copy} "a bitmap/ source including <${hdr_header}> of hdr/")
file(REMOVE ${bitmap}/PlantedUpward.cpp)

file(WRITE ${bitmap}/tests/threads/PlantedUpwardTest.cpp "#include \"${hdr_header}\"\n")
expect_check(fails ${copy} "a bitmap/ threads test including ${hdr_header} of hdr/")
file(REMOVE ${bitmap}/tests/threads/PlantedUpwardTest.cpp)

# A library includes a header of the application, by its name and by a path relative to itself.
file(WRITE ${copy}/source/PlantedApplication.h "#pragma once\n")
file(WRITE ${bitmap}/PlantedDownward.cpp "#include \"PlantedApplication.h\"\n")
expect_check(fails ${copy} "a components/ source including PlantedApplication.h of source/")
file(WRITE ${bitmap}/PlantedDownward.cpp "#include \"../../../source/PlantedApplication.h\"\n")
expect_check(fails ${copy} "a components/ source including ../../../source/PlantedApplication.h")
file(REMOVE ${bitmap}/PlantedDownward.cpp ${copy}/source/PlantedApplication.h)

# An include with a folder is matched on the folder too: a library's header of the same name
# does not hide the application's app/PlantedApplication.h, and the application's header does
# not stand for a system header of its name that a library includes with the system's folder.
file(WRITE ${copy}/source/app/PlantedApplication.h "#pragma once\n")
file(WRITE ${bitmap}/PlantedApplication.h "#pragma once\n")
file(WRITE ${bitmap}/PlantedDownward.cpp "#include \"app/PlantedApplication.h\"\n")
expect_check(fails ${copy} "a components/ source including app/PlantedApplication.h, a name bitmap/ holds too")
file(REMOVE ${bitmap}/PlantedApplication.h)
file(WRITE ${bitmap}/PlantedDownward.cpp "#include <wx/PlantedApplication.h>\n")
expect_check(passes ${copy} "a components/ source including <wx/PlantedApplication.h>, not the application's")
file(REMOVE ${bitmap}/PlantedDownward.cpp ${copy}/source/app/PlantedApplication.h)

# pyramid/ includes a name that its own tests/ and hdr/ both hold: the library's include path
# holds hdr/ but not pyramid/tests/, so the compiler takes hdr's.
file(WRITE ${pyramid}/PlantedAmbiguous.cpp "#include \"PlantedTwice.h\"\n")
file(WRITE ${pyramid}/tests/PlantedTwice.h "#pragma once\n")
file(WRITE ${hdr}/PlantedTwice.h "#pragma once\n")
expect_check(fails ${copy} "a pyramid/ source including a name held by pyramid/tests/ and hdr/")

file(REMOVE_RECURSE ${WORK})
message("The include order check fails on every planted include")
