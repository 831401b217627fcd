# How a test program is cut into GoogleTest shards where each runs whole (ORVEX_TEST_SHARDS).
# The table holds each program's test time in core-seconds (user and system time of the whole
# run, or its wall time where the program mostly waits), measured by running it whole in the
# sanitizer build compiled by clang. A program gets one shard per orvex_shard_seconds begun,
# so that no shard runs much over a minute even on a busy machine, and ctest, starting the
# longest first, leaves a core idle at the end for less than one shard's time. A program
# missing from the table (a new one) runs as one shard.
set(orvex_test_seconds
  # Measured.
  tvkimagewarper_tests 62
  misc_tests 47
  misc_threads_tests 34
  misc_gui_window_tests 25
  TvkMMF_threads_tests 12
  TvkMultiLevelProgress_threads_tests 6
  misc_gui_tests 5
  membitmap_threads_tests 8
  TvkMMF_tests 4
  platform_posix_tests 3
  TvkMultiLevelProgress_tests 2
  # Run in part: its first 686 of 1,307 tests took 1,500 s of wall time and about 360 core-s
  # on a machine with a load of 30 (it spends most of its time in outside tools and oracles).
  membitmap_tests 700
  # Wall time of whole runs on a machine with a load of 10 to 15 (all their tests passed).
  orvex_mainframe_window_tests 457
  orvex_core_tests 272
  weftmaker_core_tests 84
  orvex_batch_gui_window_tests 76
  # Not measured yet: 0.5 core-s for each test written in the sources (a parameterised test
  # counts once), between misc_tests' 0.13 and membitmap_tests' 1.25.
  orvex_project_tests 181
  orvex_app_tests 148
  seamweave_core_tests 38
  orvex_app_gui_window_tests 30
  membitmap_gui_window_tests 27
  membitmap_gui_tests 16
  orvex_batch_tests 12
  orvex_batch_threads_tests 10
  orvex_dialogs_window_tests 10
  orvex_pano12_fake_tests 10
  orvex_dialogs_tests 9
  orvex_app_threads_tests 8
  orvex_examples_tests 6
  orvex_core_threads_tests 4
  orvex_gui_tests 2
  orvex_project_threads_tests 2
  seamweave_layers_tests 2
  orvexbatch_tests 1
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
