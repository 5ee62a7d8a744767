#!/usr/bin/env bash
# Fuzzes every target (or those named) for a while, by hand: minutes per
# target (default 10), at most 4 at once. Corpora grow in
# build-fuzz/long/<target>/, findings land in build-fuzz/long/<target>-crash-*
# (save one worth keeping under fuzz/faults/<target>/ once mended).
# Usage: scripts/fuzz-long.sh [minutes] [target...]
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
minutes=${1:-10}
shift || true
dir=$top/build-fuzz
"$top/scripts/fuzz.sh" "$dir" >/dev/null || echo "note: the short run failed; fuzzing anyway"
if (($#)); then names=("$@"); else
  names=(); for src in "$top"/fuzz/*_fuzz.cpp; do names+=("$(basename "$src" _fuzz.cpp)"); done
fi
# The settings readers' saves sync every file they write; in memory that
# costs nothing, on a disk it makes those targets ten times slower.
[[ -d /dev/shm && -w /dev/shm ]] && export TMPDIR=/dev/shm
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p "$dir/long"
run() {
  local name=$1 corpus=$dir/long/$1
  mkdir -p "$corpus"
  "$dir/fuzz/fuzz_$name" -max_total_time=$((minutes * 60)) -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$dir/long/$name-" -print_final_stats=1 "$corpus" "$dir/seeds/$name" \
    >"$dir/long/$name.log" 2>&1
  local rc=$?
  local last execs
  last=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$dir/long/$name.log" | tail -1)
  execs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$dir/long/$name.log" | grep -o '[0-9]*$')
  printf '%-14s %s  executions %s  %s\n' "$name" "$([[ $rc == 0 ]] && echo clean || echo "FOUND (rc $rc)")" \
    "${execs:-?}" "$last"
}
running=0
for name in "${names[@]}"; do
  run "$name" &
  if ((++running >= 4)); then wait -n; ((running--)); fi
done
wait
