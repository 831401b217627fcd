# How a test program is cut into GoogleTest shards where each runs whole (ORVEX_TEST_SHARDS).
# The table holds each program's test time in core-seconds, measured by running it whole in
# the sanitizer build compiled by clang. A program gets one shard per orvex_shard_seconds
# begun, so that no shard runs much over a minute even on a busy machine, and ctest, starting
# the longest first, leaves a core idle at the end for less than one shard's time. A program
# missing from the table (a new one, or one not measured yet) runs as one shard.
set(orvex_test_seconds
  misc_tests 46
  misc_threads_tests 34
  misc_gui_window_tests 25
  TvkMMF_threads_tests 10
  TvkMultiLevelProgress_threads_tests 6
  misc_gui_tests 5
  TvkMultiLevelProgress_tests 3
  TvkMMF_tests 3
  platform_posix_tests 2
)
set(orvex_shard_seconds 40)

# Sets shards_var to the number of shards of exe and seconds_var to its measured test time.
function(orvex_test_shards exe shards_var seconds_var)
  list(FIND orvex_test_seconds ${exe} at)
  if(at EQUAL -1)
    set(seconds ${orvex_shard_seconds})
  else()
    math(EXPR at "${at} + 1")
    list(GET orvex_test_seconds ${at} seconds)
  endif()
  math(EXPR shards "(${seconds} + ${orvex_shard_seconds} - 1) / ${orvex_shard_seconds}")
  if(shards LESS 1)
    set(shards 1)
  endif()
  set(${shards_var} ${shards} PARENT_SCOPE)
  set(${seconds_var} ${seconds} PARENT_SCOPE)
endfunction()
