#!/usr/bin/env bash
# Builds under ThreadSanitizer and runs the tests labelled "threads".
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVEX_TSAN=ON -DORVEX_BENCH=OFF
cmake --build build/tsan --parallel "$(nproc)" --target orvex_threads_tests
cd build/tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" ctest --output-on-failure -L threads
