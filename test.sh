#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through ctest (GUI tests under Xvfb).
# With CI=true the suite runs under AddressSanitizer and UBSan instead, and the normal
# configuration is built without tests and runs the stitch.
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

# The normal configuration and the sanitizer pass together fill more than ccache's default of
# 5 GB: each build would then evict what the other left, and CI, which reuses what the
# session's own run compiled, would compile most of it again. This run's limit is at least
# ccache_gb; a larger one configured (or none, 0) stays.
ccache_gb=16
if command -v ccache >/dev/null; then
  configured=$(ccache --get-config max_size 2>/dev/null || echo 0)
  # ccache's sizes are decimal (G) or binary (Gi); a bare number counts in G.
  configured_gb=$(awk -v size="$configured" 'BEGIN {
    n = size + 0; unit = size; sub(/^[0-9.]+/, "", unit); unit = toupper(substr(unit, 1, 1))
    print (unit == "T" ? n * 1000 : unit == "M" ? n / 1000 : unit == "K" ? n / 1e6 : n) }')
  if awk -v have="$configured_gb" -v need="$ccache_gb" 'BEGIN { exit !(have != 0 && have < need) }'; then
    export CCACHE_MAXSIZE=${ccache_gb}G
  fi
fi

configure_and_build() {
  local build=$1
  shift
  local pass
  pass=$(basename "$build")
  # ORVEX_CI follows this run's CI even where an earlier configure cached another value.
  phase "$pass/configure" cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVEX_CI="${CI:-}" "$@"
  phase "$pass/build" cmake --build "$build" --parallel "$jobs"
}

run_suite() {
  local build=$1
  configure_and_build "$@" -DORVEX_TESTS=ON
  local wrapper=()
  if command -v xvfb-run >/dev/null; then
    # -br: a black root, so that a window that never drew shows as blank in a screenshot.
    wrapper=(xvfb-run -a -s "-screen 0 1280x1024x24 -br")
  fi
  # A failing test's output can pass ctest's size limit; cutting its middle keeps the start and
  # the end, where GoogleTest lists the failed tests and a sanitizer writes its report.
  phase "$(basename "$build")/tests" "${wrapper[@]}" ctest --test-dir "$build" --output-on-failure \
    --test-output-truncation middle --parallel "$jobs"
}

if [[ "${CI:-}" == "true" ]]; then
  # The normal configuration is only built, without its test programs, and runs the main
  # job as ./run.sh does on a machine with only the packages ./run.sh installs; the suite
  # runs once, under the stricter judge, last so that ctest's summary closes the output.
  configure_and_build build/test -DORVEX_TESTS=OFF
  phase test/stitch ./scripts/stitch-with-run-packages.sh build/test
  # The sanitizer pass is compiled by clang, so that a second compiler judges the code, and runs
  # each test program whole, cut into shards. CMake cannot change the compiler of a configured
  # folder: one left by another compiler (an earlier g++ pass) is removed first. The cached
  # compiler's type varies (STRING after the first configure that named it, UNINITIALIZED after
  # the next, FILEPATH when CMake found it), so only its path is compared.
  clang_cxx=$(command -v clang++)
  if [[ -f build/sanitize/CMakeCache.txt ]] &&
    [[ $(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' build/sanitize/CMakeCache.txt) != "$clang_cxx" ]]; then
    rm -rf build/sanitize
  fi
  run_suite build/sanitize -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER="$clang_cxx" \
    -DORVEX_SANITIZE=ON -DORVEX_BENCH=OFF -DORVEX_TEST_SHARDS=ON
else
  run_suite build/test
fi
