#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through ctest (GUI tests under Xvfb).
# With CI=true the suite is built and run a second time under AddressSanitizer and UBSan.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh
jobs=$(nproc)

run_suite() {
  local build=$1
  shift
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
  cmake --build "$build" --parallel "$jobs"
  local wrapper=()
  if command -v xvfb-run >/dev/null; then
    wrapper=(xvfb-run -a -s "-screen 0 1280x1024x24")
  fi
  (cd "$build" && "${wrapper[@]}" ctest --output-on-failure --parallel "$jobs")
}

if [[ "${CI:-}" == "true" ]]; then
  run_suite build/sanitize -DORVEX_SANITIZE=ON -DORVEX_BENCH=OFF
fi
# Last, so that its summary closes the output.
run_suite build/test
