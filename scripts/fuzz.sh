#!/usr/bin/env bash
# Builds the fuzz targets (clang, preset "fuzz"), seeds their corpora from
# the program's real files and runs each one for a while; one result a target.
#   scripts/fuzz.sh [--tally] [SECONDS] [TARGET...]
# SECONDS defaults to 30; a longer run by hand: scripts/fuzz.sh 3600
# signed_catalog. Corpora grow in build-fuzz/corpus/<target>, crashes land in
# build-fuzz/crashes/. Ends with "N passed, N failed"; with --tally the
# progress goes to standard error and standard output holds only the counts
# as shell assignments for scripts/test.sh.
set -uo pipefail
cd "$(dirname "$0")/.."

tally=0
if [ "${1:-}" = "--tally" ]; then tally=1; shift; fi
seconds=${1:-30}
[ $# -gt 0 ] && shift
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(catalog_container signed_catalog wallpaper_record settings layout)

passed=0
failed=0
report() {
  if [ "$tally" = 1 ]; then
    echo "passed=\$((passed + $passed)); failed=\$((failed + $failed))"
  else
    echo "$passed passed, $failed failed"
  fi
}
[ "$tally" = 1 ] && exec 3>&1 1>&2 || exec 3>&1

build=build-fuzz
if ! { cmake --preset fuzz >/dev/null && cmake --build --preset fuzz -j 8 >/dev/null; }; then
  echo "fuzz: the fuzz build failed"
  failed=${#targets[@]}
  report >&3
  exit 1
fi
rm -rf "$build/seeds"
"$build/fuzz/parvonel-fuzz-seeds" resources "$build/seeds" ||
  { echo "fuzz: no seeds"; failed=${#targets[@]}; report >&3; exit 1; }

# The sim platform's files (settings saves flush to disk) in memory when possible.
scratch=$(mktemp -d "$([ -d /dev/shm ] && echo /dev/shm || echo /tmp)/parvonel-fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

for target in "${targets[@]}"; do
  corpus=$build/corpus/$target
  mkdir -p "$corpus" "$build/crashes"
  log=$build/fuzz-$target.log
  TMPDIR=$scratch "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/crashes/$target-" \
    "$corpus" "$build/seeds/$target" >"$log" 2>&1
  status=$?
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  size=$(find "$corpus" -type f | wc -l)
  if [ "$status" -eq 0 ]; then
    echo "fuzz $target: passed (${execs:-0} runs, ${speed:-0}/s, corpus $size)"
    passed=$((passed + 1))
  else
    echo "fuzz $target: FAILED (status $status)"
    grep -E 'ERROR|fuzz check failed|SUMMARY|Test unit written' "$log" | head -8
    failed=$((failed + 1))
  fi
done
report >&3
[ "$failed" -eq 0 ]
