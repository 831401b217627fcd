#!/usr/bin/env bash
# Builds under ThreadSanitizer and runs the tests labelled "threads".
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVEX_TSAN=ON -DORVEX_BENCH=OFF
cmake --build build/tsan --parallel "$(nproc)" --target orvex_threads_tests
# Some threads tests open windows: they run on a virtual display, as the window tests do.
wrapper=()
if command -v xvfb-run >/dev/null; then
  wrapper=(xvfb-run -a -s "-screen 0 1280x1024x24 -br")
fi
# The desktop libraries' own bookkeeping is not ours to check (scripts/tsan-suppressions.txt).
suppressions="$PWD/scripts/tsan-suppressions.txt"
cd build/tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$suppressions" "${wrapper[@]}" ctest --output-on-failure -L threads
