#!/bin/sh
# Runs one GoogleTest shard (the program and its arguments follow) and fails where the program
# ended before GoogleTest finished its run: a test that ends the process would otherwise leave
# the rest of its shard unrun, unseen. GoogleTest creates the file that
# TEST_PREMATURE_EXIT_FILE names when it starts and removes it when its run ends.
marker=$(mktemp "${TMPDIR:-/tmp}/orvex-shard.XXXXXX") || exit 1
TEST_PREMATURE_EXIT_FILE=$marker "$@"
status=$?
if [ -e "$marker" ]; then
  rm -f "$marker"
  echo "The program ended before all the tests of its shard had run (status $status)."
  [ "$status" -ne 0 ] || status=1
fi
exit "$status"
