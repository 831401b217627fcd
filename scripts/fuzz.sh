#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each on its committed corpus for a
# fixed number of runs. Usage: scripts/fuzz.sh [runs per target, default 20000]
# FUZZ_JOBS sets the build's parallel jobs (default: every processor), so a shared machine
# can run it gently.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-20000}
jobs=${FUZZ_JOBS:-$(nproc)}
./scripts/install-deps.sh
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVEX_FUZZ=ON
cmake --build build/fuzz --parallel "$jobs" --target orvex_fuzzers
for target in build/fuzz/fuzz/*Fuzzer; do
  name=$(basename "$target")
  corpus=fuzz/corpus/$name
  work=$(mktemp -d)
  cp -r "$corpus"/. "$work"/
  echo "== $name ($runs runs)"
  "$target" -runs="$runs" -max_len=4096 "$work"
  rm -rf "$work"
done
