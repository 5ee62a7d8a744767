#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, ASan + UBSan) in build-fuzz,
# writes each target's seed corpus, and runs every target once over its
# seeds and its saved fault inputs (fuzz/faults/<target>/). A few seconds.
# Usage: scripts/fuzz.sh [build-dir]
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$top/build-fuzz}
CC=clang CXX=clang++ cmake -S "$top" -B "$dir" -G Ninja -DMESKORA_FUZZ=ON >/dev/null || exit 1
cmake --build "$dir" -j "$(nproc)" --target fuzz_all || exit 1
# The settings readers' saves sync every file they write; in memory that
# costs nothing, on a disk it makes those targets ten times slower.
[[ -d /dev/shm && -w /dev/shm ]] && export TMPDIR=/dev/shm
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fail=0
for src in "$top"/fuzz/*_fuzz.cpp; do
  name=$(basename "$src" _fuzz.cpp)
  exe=$dir/fuzz/fuzz_$name
  seeds=$dir/seeds/$name
  rm -rf "$seeds"
  if ! MESKORA_FUZZ_SEEDS=$seeds "$exe" >/dev/null 2>&1; then
    echo "fuzz $name: writing the seeds failed"; fail=1; continue
  fi
  inputs=("$seeds")
  [[ -d $top/fuzz/faults/$name ]] && inputs+=("$top/fuzz/faults/$name")
  if "$exe" -runs=0 "${inputs[@]}" >"$dir/$name.log" 2>&1; then
    echo "fuzz $name: ok ($(grep -o 'cov: [0-9]* ft: [0-9]*' "$dir/$name.log" | tail -1))"
  else
    echo "fuzz $name: FAILED"; tail -n 40 "$dir/$name.log"; fail=1
  fi
done
exit $fail
