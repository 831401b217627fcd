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

./scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build/release --parallel "$(nproc)"
exec ./scripts/stitch.sh build/release "${project[@]}"
