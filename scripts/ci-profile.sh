#!/usr/bin/env bash
# Profiles CI as a fresh machine sees it: clones this repository at a commit (default HEAD)
# into a new folder under /tmp, runs `CI=true ./test.sh` there with an empty ccache folder,
# pinned to a few cores, and prints the wall and CPU time of each phase, the 20 slowest tests
# of each pass, each test program's empty-start time and a projection to a system four times
# its size. With --warm, CI as it runs after a session: a first clone runs `CI=true ./test.sh`
# on all cores and fills that cache folder, then a second clone runs it pinned with that cache;
# the phases of both runs are printed. Not run by CI.
# Usage: scripts/ci-profile.sh [--warm] [commit]   (ORVEX_PROFILE_CORES: taskset core list, default 0,1)
set -euo pipefail
if [[ ! -x /usr/bin/time ]]; then
  echo "ci-profile.sh needs /usr/bin/time (package time; scripts/install-deps.sh installs it)" >&2
  exit 1
fi
warm=false
if [[ "${1:-}" == --warm ]]; then
  warm=true
  shift
fi
repo=$(cd "$(dirname "$0")/.." && git rev-parse --show-toplevel)
commit=$(git -C "$repo" rev-parse "${1:-HEAD}")
cores=${ORVEX_PROFILE_CORES:-0,1}
pinned=(taskset -c "$cores")
core_count=$("${pinned[@]}" nproc)
work=$(mktemp -d /tmp/orvex-profile.XXXXXX)
export CCACHE_DIR=$work/ccache
status=0

# Clones the commit into $work/NAME and runs CI there under the command prefix given (the
# phases go to $work/NAME.phases, the output to $work/NAME.log); returns its status.
run_ci() {
  local name=$1
  shift
  local clone=$work/$name run=0
  git clone -q --no-local "$repo" "$clone"
  git -C "$clone" checkout -q "$commit"
  (cd "$clone" && CI=true ORVEX_PHASE_TIMES=$work/$name.phases "$@" ./test.sh) >"$work/$name.log" 2>&1 || run=$?
  if ((run)); then
    tail -n 40 "$work/$name.log"
    echo "CI=true ./test.sh failed in $clone with status $run (whole output: $work/$name.log)"
  fi
  return "$run"
}

# Prints the phases that run_ci recorded in the file given.
print_phases() {
  # /usr/bin/time adds a line of its own before a failed command's figures.
  grep -E '^[^ ]+ [0-9.]+ [0-9.]+ [0-9.]+$' "$1" |
    awk '{ core = $3 + $4; printf "%-18s wall %8.1f  core-s %8.1f\n", $1, $2, core; wall += $2; total += core }
         END { printf "%-18s wall %8.1f  core-s %8.1f\n", "total", wall, total }'
}

if $warm; then
  echo "Profiling $commit in $work: filling the cache on all $(nproc) cores, then on cores $cores"
  run_ci fill env || status=$?
  echo
  echo "== Phases of the run that filled the cache, all $(nproc) cores (wall seconds; core-seconds = user + system CPU)"
  print_phases "$work/fill.phases"
  ccache --show-stats | grep -E 'Hits|Direct|Preprocessed|Misses|Cache size' || true
  ccache --zero-stats >/dev/null
else
  echo "Profiling $commit in $work on cores $cores"
fi
tree=$work/tree
phases=$work/tree.phases
run_ci tree "${pinned[@]}" || status=$?
echo
if $warm; then
  echo "== Phases of the run with the filled cache, cores $cores (wall seconds; core-seconds = user + system CPU)"
else
  echo "== Phases (wall seconds; core-seconds = user + system CPU)"
fi
print_phases "$phases"
$warm && ccache --show-stats | grep -E 'Hits|Direct|Preprocessed|Misses' || true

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
