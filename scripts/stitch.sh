#!/usr/bin/env bash
# The main job on a finished build: the console stitch of the bundled example project, or
# of the project given. Usage: scripts/stitch.sh BUILD_FOLDER [project]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1
project=${2:-examples/rowA}
orvex=$build/source/orvex
if [[ -x "$orvex" ]]; then
  exec "$orvex" -stitchnogui "$project"
fi
echo "Orvex built; the console stitch (orvex -stitchnogui) is not built yet, so $project was not stitched."
