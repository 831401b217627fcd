#!/usr/bin/env bash
# The main job as a fresh machine runs it: scripts/stitch.sh on a finished build, with a PATH
# that holds only the programs of the packages `scripts/install-deps.sh --run` names and of
# Debian's essential packages (the shell, coreutils, sed, grep..., on every Debian system).
# Programs that only the tests' packages bring (ImageMagick, exiftool...) are out of reach, as
# are those the named packages merely pull in: a program the main job needs is named there.
# Fails unless the stitch succeeds and prints its PSNR line. Usage:
# scripts/stitch-with-run-packages.sh BUILD_FOLDER
set -euo pipefail
if [[ $# -ne 1 ]]; then
  echo "Usage: scripts/stitch-with-run-packages.sh BUILD_FOLDER" >&2
  exit 2
fi
build=$(realpath -m -- "$1")
cd "$(dirname "$0")/.."

programs=$(mktemp -d)
log=$(mktemp)
trap 'rm -rf "$programs" "$log"' EXIT
mapfile -t essential < <(dpkg-query -W -f='${Package} ${Essential} ${Status}\n' | awk '$2 == "yes" && $NF == "installed" { print $1 }')
mapfile -t run < <(./scripts/install-deps.sh --run --list)
programs_of_packages=()
for package in "${essential[@]}" "${run[@]}"; do
  if [[ $(dpkg-query -W -f='${Status}' "$package" 2>/dev/null) != "install ok installed" ]]; then
    echo "$package is not installed (scripts/install-deps.sh --run installs it)." >&2
    exit 1
  fi
  mapfile -t -O "${#programs_of_packages[@]}" programs_of_packages < <(dpkg-query -L "$package" |
    grep -E '^(/usr)?(/local)?/s?bin/[^/]+$')
done
for path in "${programs_of_packages[@]}"; do
  if [[ -f "$path" && -x "$path" ]]; then
    printf '%s\0' "$path"
  fi
done | xargs -0 ln -sf -t "$programs"

PATH=$programs ./scripts/stitch.sh "$build" | tee "$log"
if ! grep -q '^PSNR against ' "$log"; then
  echo "The stitch printed no PSNR line with only the programs of scripts/install-deps.sh --run." >&2
  exit 1
fi
