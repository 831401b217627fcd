# Zips a copy of FOLDER with cmake/OrvexZipFolder.py, again after every file's times changed,
# and fails unless both archives hold the same bytes. Run with cmake -DSOURCE=<source tree>
# -DFOLDER=<folder to zip> -DWORK=<scratch folder> -P.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
file(COPY ${FOLDER}/ DESTINATION ${WORK}/pages)
file(GLOB names RELATIVE ${WORK}/pages ${WORK}/pages/*)

function(zip_pages archive)
  execute_process(COMMAND /usr/bin/python3 ${SOURCE}/cmake/OrvexZipFolder.py ${archive} ${WORK}/pages ${names}
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "zipping ${WORK}/pages failed")
  endif()
endfunction()

zip_pages(${WORK}/first.zip)
# The copy kept the checkout's times; now every page looks freshly edited and read.
foreach(name IN LISTS names)
  file(TOUCH ${WORK}/pages/${name})
  file(READ ${WORK}/pages/${name} ignored)
endforeach()
zip_pages(${WORK}/second.zip)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/first.zip ${WORK}/second.zip RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "the same pages zipped twice give different archives")
endif()
