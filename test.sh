#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through ctest (GUI tests under Xvfb).
# With CI=true the suite is built and run a second time under AddressSanitizer and UBSan.
# With ORVEX_PHASE_TIMES set to a file, each phase appends "name wall user system" (seconds)
# to it; scripts/ci-profile.sh reads them.
set -euo pipefail
cd "$(dirname "$0")"

phase() {
  local name=$1
  shift
  if [[ -n "${ORVEX_PHASE_TIMES:-}" ]]; then
    /usr/bin/time -a -o "$ORVEX_PHASE_TIMES" -f "$name %e %U %S" "$@"
  else
    "$@"
  fi
}

phase install ./scripts/install-deps.sh
jobs=$(nproc)

run_suite() {
  local build=$1
  shift
  local pass
  pass=$(basename "$build")
  phase "$pass/configure" cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
  phase "$pass/build" cmake --build "$build" --parallel "$jobs"
  local wrapper=()
  if command -v xvfb-run >/dev/null; then
    wrapper=(xvfb-run -a -s "-screen 0 1280x1024x24")
  fi
  phase "$pass/tests" "${wrapper[@]}" ctest --test-dir "$build" --output-on-failure --parallel "$jobs"
}

if [[ "${CI:-}" == "true" ]]; then
  run_suite build/sanitize -DORVEX_SANITIZE=ON -DORVEX_BENCH=OFF
fi
# Last, so that its summary closes the output.
run_suite build/test
