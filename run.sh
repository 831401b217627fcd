#!/usr/bin/env bash
# Installs what is missing, builds optimised, and runs the main job: the console
# stitch of the bundled example project, or of the project given as argument.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build/release --parallel "$(nproc)"
exec ./scripts/stitch.sh build/release "$@"
