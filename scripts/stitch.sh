#!/usr/bin/env bash
# The main job on a finished build: the console stitch of the bundled example project, or
# of the project given. orvex's last line names the panorama; for a project beside a truth.txt
# and a reference.jpg (as examples/rowA is) a line tells how close it comes to the reference
# where the shots cover it, or in one line why that cannot be measured, which fails nothing.
# Usage: scripts/stitch.sh BUILD_FOLDER [project]
set -euo pipefail
if [[ $# -lt 1 || $# -gt 2 ]]; then
  echo "Usage: scripts/stitch.sh BUILD_FOLDER [project]" >&2
  exit 2
fi
build=$(realpath -m -- "$1")
project=$(realpath -m -- "${2:-$(dirname "$0")/../examples/rowA/rowA.orp}")
cd "$(dirname "$0")/.."
orvex=$build/source/orvex
if [[ ! -x "$orvex" ]]; then
  echo "$orvex is missing: build first." >&2
  exit 1
fi
log=$(mktemp)
errors=$(mktemp)
trap 'rm -f "$log" "$errors"' EXIT
# The progress goes to the terminal as it comes, in plain lines since orvex writes into a
# pipe; the last line is the panorama's path.
"$orvex" -stitchnogui "$project" | tee "$log"
output=$(tail -n 1 "$log")
# A project whose batch stitch is off is only loaded: orvex succeeds and names no panorama.
if [[ -z "$output" ]]; then
  echo "No panorama was written: the project asks for no stitch."
  exit 0
fi
if [[ ! -f "$output" ]]; then
  echo "orvex named $output as its panorama, which is no file." >&2
  exit 1
fi
folder=$(dirname "$project")
if [[ -f "$folder/truth.txt" && -f "$folder/reference.jpg" ]]; then
  if psnr=$(/usr/bin/python3 bench/psnr_covered.py "$output" "$folder" 2>"$errors"); then
    read -r covered unit <<<"$psnr"
    echo "PSNR against $folder/reference.jpg where the shots cover it: $covered dB (where only shots of exposure 1.00 cover: $unit dB)"
  else
    status=$?
    # The measurement's last words say why (a Python error's last line names it).
    reason=$(tail -n 1 "$errors")
    echo "The PSNR against $folder/reference.jpg cannot be measured: ${reason:-bench/psnr_covered.py ended with status $status}"
  fi
fi
