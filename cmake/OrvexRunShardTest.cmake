# Runs cmake/OrvexRunShard.sh over a small GoogleTest program (testsupport/shard) ended in each
# way a test program can end, and fails unless the shard fails or passes as it should and leaves
# no file behind. Run with cmake -DSOURCE=<source tree> -DPROGRAM=<that program>
# -DWORK=<scratch folder> -P.
cmake_minimum_required(VERSION 3.25)
set(script ${SOURCE}/cmake/OrvexRunShard.sh)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

# Each case: the way the first test ends, the shard's index, the number of shards, the outcome.
set(cases
  pass,0,1,passes
  pass,1,2,passes
  pass,2,3,passes
  fail,0,1,fails
  abort,0,1,fails
  exit0,0,1,fails
  exit0,0,2,fails
  exit_after_summary,0,1,fails)
foreach(entry IN LISTS cases)
  string(REPLACE "," ";" entry "${entry}")
  list(GET entry 0 end)
  list(GET entry 1 index)
  list(GET entry 2 total)
  list(GET entry 3 outcome)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env ORVEX_SHARD_END=${end} GTEST_SHARD_INDEX=${index}
            GTEST_TOTAL_SHARDS=${total} TMPDIR=${WORK} sh ${script} ${PROGRAM}
    RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(what "a test ending with \"${end}\" in shard ${index} of ${total}")
  if(outcome STREQUAL "passes" AND failed)
    message(FATAL_ERROR "the shard fails on ${what}:\n${out}")
  elseif(outcome STREQUAL "fails" AND NOT failed)
    message(FATAL_ERROR "the shard passes on ${what}:\n${out}")
  endif()
  file(GLOB left ${WORK}/*)
  if(left)
    message(FATAL_ERROR "the shard leaves ${left} behind on ${what}")
  endif()
endforeach()
