#!/usr/bin/env bash
# Profiles CI as a fresh machine sees it: clones this repository at a commit (default HEAD)
# into a new folder under /tmp, runs `CI=true ./test.sh` there with an empty ccache folder,
# pinned to a few cores, and prints the wall and CPU time of each phase, the 20 slowest tests
# of each pass, each test program's empty-start time and a projection to a system four times
# its size. Not run by CI.
# Usage: scripts/ci-profile.sh [commit]   (ORVEX_PROFILE_CORES: taskset core list, default 0,1)
set -euo pipefail
if [[ ! -x /usr/bin/time ]]; then
  echo "ci-profile.sh needs /usr/bin/time (package time; scripts/install-deps.sh installs it)" >&2
  exit 1
fi
repo=$(cd "$(dirname "$0")/.." && git rev-parse --show-toplevel)
commit=$(git -C "$repo" rev-parse "${1:-HEAD}")
cores=${ORVEX_PROFILE_CORES:-0,1}
pinned=(taskset -c "$cores")
core_count=$("${pinned[@]}" nproc)
work=$(mktemp -d /tmp/orvex-profile.XXXXXX)
tree=$work/tree
phases=$work/phases.txt

echo "Profiling $commit in $work on cores $cores"
git clone -q --no-local "$repo" "$tree"
git -C "$tree" checkout -q "$commit"
export CCACHE_DIR=$work/ccache
status=0
(cd "$tree" && CI=true ORVEX_PHASE_TIMES=$phases "${pinned[@]}" ./test.sh) >"$work/test.log" 2>&1 || status=$?
if ((status)); then
  tail -n 40 "$work/test.log"
  echo "CI=true ./test.sh failed with status $status (whole output: $work/test.log)"
fi

echo
echo "== Phases (wall seconds; core-seconds = user + system CPU)"
# /usr/bin/time adds a line of its own before a failed command's figures.
grep -E '^[^ ]+ [0-9.]+ [0-9.]+ [0-9.]+$' "$phases" |
  awk '{ core = $3 + $4; printf "%-18s wall %8.1f  core-s %8.1f\n", $1, $2, core; wall += $2; total += core }
       END { printf "%-18s wall %8.1f  core-s %8.1f\n", "total", wall, total }'

passes=()
for pass in sanitize test; do
  [[ -d $tree/build/$pass ]] && passes+=("$pass")
done

for pass in "${passes[@]}"; do
  costs=$tree/build/$pass/Testing/Temporary/CTestCostData.txt
  [[ -f $costs ]] || continue
  echo
  echo "== 20 slowest tests of the $pass pass (seconds)"
  # "name runs seconds": names may hold blanks, so the figures are counted from the end.
  # sed rather than head keeps reading: sort killed by a closed pipe would end the script.
  sed '/^---/q' "$costs" | grep -v '^---' |
    awk '{ cost = $NF; NF -= 2; sub(/ # GetParam\(\).*/, ""); printf "%8.2f  %s\n", cost, $0 }' | sort -gr | sed -n 1,20p
done

# A filter that selects nothing: what remains is the program's start and exit. The loop is
# a script of its own because xvfb-run's /bin/sh drops exported bash functions.
empty_starts='
  for program in "$@"; do
    (cd "$(dirname "$program")" &&
      /usr/bin/time -f "%e %U %S $program" "$program" --gtest_filter=-* 2>&1 >/dev/null | tail -n 1) || true
  done'
display=()
if command -v xvfb-run >/dev/null; then
  display=(xvfb-run -a -s "-screen 0 1280x1024x24 -br")
fi
for pass in "${passes[@]}"; do
  mapfile -t programs < <(find "$tree/build/$pass" -name '*_tests' -type f -perm -u+x | sort)
  ((${#programs[@]})) || continue
  echo
  echo "== Empty start of each test program of the $pass pass (slowest first)"
  "${pinned[@]}" "${display[@]}" bash -c "$empty_starts" empty_starts "${programs[@]}" |
    awk '{ printf "wall %6.3f  core-s %6.3f  %s\n", $1, $2 + $3, $4 }' | sort -k2 -gr |
    sed "s|$tree/build/$pass/||" || echo "(measuring the empty starts failed)"
done

echo
echo "== Size and projection"
lines=$(cd "$tree" && git ls-files '*.cpp' '*.h' | xargs cat | wc -l)
echo "C++ lines (sources, headers, tests): $lines"
for pass in "${passes[@]}"; do
  costs=$tree/build/$pass/Testing/Temporary/CTestCostData.txt
  tests=0
  [[ -f $costs ]] && tests=$(sed '/^---/q' "$costs" | grep -vc '^---')
  awk -v pass="$pass" -v lines="$lines" -v tests="$tests" '
    $1 == pass "/build" { build = $3 + $4 }
    $1 == pass "/tests" { run = $3 + $4 }
    END { printf "%s: build %.1f core-s per 1000 lines, tests %.3f core-s per test (%d tests)\n",
                 pass, build * 1000 / lines, tests ? run / tests : 0, tests }' "$phases"
done
# Install and configure stay as they are; building and testing grow with the code.
grep -E '^[^ ]+ [0-9.]+ [0-9.]+ [0-9.]+$' "$phases" |
  awk -v cores="$core_count" '
    $1 ~ /\/(build|tests)$/ { grown += 4 * ($3 + $4) / cores; next }
    { fixed += $2 }
    END { printf "Projected wall time at four times the size on %d cores: %.0f min (%.0f s fixed + 4 x core-seconds / %d)\n",
                 cores, (fixed + grown) / 60, fixed, cores }'
exit "$status"
