# Runs cmake/OrvexEmbedFileTable.cmake on files at and beyond the limit of four chunks, and
# fails unless a file of 260000 bytes fills exactly four chunks, written 24 bytes to a line, and
# one of 260001 bytes, an empty one and a missing one each fail the generator with their
# message. Run with cmake -DSOURCE=<source tree> -DWORK=<scratch folder> -P.
cmake_minimum_required(VERSION 3.25)
set(generator ${SOURCE}/cmake/OrvexEmbedFileTable.cmake)

function(write_bytes name count)
  string(RANDOM LENGTH ${count} RANDOM_SEED ${count} text)
  file(WRITE ${WORK}/${name} "${text}")
endfunction()

function(run_generator name out_result out_text)
  execute_process(COMMAND ${CMAKE_COMMAND} -DFOLDER=${WORK} -DNAMES=${name} -DOUTPUT=${WORK}/${name}.cpp
                          -DTABLE=kRows -DHEADER=TbqEmbeddedFile.h -P ${generator}
                  RESULT_VARIABLE failed OUTPUT_VARIABLE text ERROR_VARIABLE text)
  set(${out_result} ${failed} PARENT_SCOPE)
  set(${out_text} "${text}" PARENT_SCOPE)
endfunction()

function(expect_failure name message)
  run_generator(${name} failed text)
  if(NOT failed)
    message(FATAL_ERROR "the generator accepts ${name}")
  endif()
  # CMake wraps a message at spaces to suit the length of the paths in it, so the text is
  # matched with every run of spaces and line breaks taken as one space.
  string(REGEX REPLACE "[ \t\r\n]+" " " flat "${text}")
  string(FIND "${flat}" "${message}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "the generator fails on ${name} without saying \"${message}\":\n${text}")
  endif()
  if(EXISTS ${WORK}/${name}.cpp)
    message(FATAL_ERROR "the generator leaves ${name}.cpp behind after failing")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
write_bytes(full.bin 260000)
write_bytes(over.bin 260001)
file(TOUCH ${WORK}/empty.bin)

run_generator(full.bin failed text)
if(failed)
  message(FATAL_ERROR "the generator refuses 260000 bytes:\n${text}")
endif()
file(READ ${WORK}/full.bin.cpp table)
if(NOT table MATCHES "\\{\"full\\.bin\", 260000, \\{kRow0Chunk0, kRow0Chunk1, kRow0Chunk2, kRow0Chunk3\\}\\}")
  message(FATAL_ERROR "260000 bytes do not fill four chunks:\n${table}")
endif()

# Arrays are written 24 bytes to a line (the row line with its four chunk names is longer).
file(STRINGS ${WORK}/full.bin.cpp lines REGEX "^    0x")
foreach(line IN LISTS lines)
  string(LENGTH "${line}" length)
  if(length GREATER 124)
    message(FATAL_ERROR "an array line of ${length} characters: more than 24 bytes")
  endif()
endforeach()

expect_failure(over.bin "holds 260001 bytes, more than the 260000")
expect_failure(empty.bin "is empty")
expect_failure(missing.bin "does not exist")
message(STATUS "the generator keeps to four chunks of 65000 bytes")
