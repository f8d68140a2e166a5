#!/usr/bin/env bash
# run-pauserules-bench.sh BENCH_PAUSERULES PARVONEL
# 1. The median of one pause-rule tick with 50 other windows (goal: <= 0.1 ms),
#    and the window list kept by events against a full query on every call.
# 2. The program's CPU while the window rule pauses it, against the same
#    program playing, in one run (goal: ratio <= 0.01).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
desktop=$here/../../tests/integration/support/headless-desktop.sh
bench=$1
parvonel=$2

echo "== one pause-rule tick, 50 other windows"
"$desktop" -- "$bench" 2>&1 | grep -E "pauseRuleTick|Only|Run on"

echo "== CPU paused by the window rule against playing"
"$desktop" -- bash "$here/paused-cpu.sh" "$parvonel"
