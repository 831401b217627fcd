#!/usr/bin/env bash
# Installs what is missing, builds optimised, and runs the main job: the console
# stitch of the bundled example project, or of the project given as argument.
set -euo pipefail
# A project named relative to where run.sh was started.
if [[ $# -gt 1 ]]; then
  echo "Usage: ./run.sh [project]" >&2
  exit 2
fi
project=()
if [[ $# -gt 0 ]]; then
  project=("$(realpath -m -- "$1")")
fi
cd "$(dirname "$0")"

./scripts/install-deps.sh --run
# The four programs only: no test programs, no benchmarks.
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVEX_TESTS=OFF -DORVEX_BENCH=OFF
cmake --build build/release --parallel "$(nproc)" --target orvex seamweave weftmaker orvexbatch
exec ./scripts/stitch.sh build/release "${project[@]}"
