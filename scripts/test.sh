#!/usr/bin/env bash
# Installs what is needed, checks the sources (layering, format, clang-tidy),
# builds, and runs every test: the unit, tool and integration tests in a
# debug build, then the unit tests again with address and undefined-behaviour
# sanitizers. Each check counts as one test. Ends with "N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh || { echo "dependency installation failed"; echo "0 passed, 1 failed"; exit 1; }

jobs=$(nproc)
passed=0
failed=0

run_suite() {  # preset, parallel jobs, ctest arguments...
    local preset=$1 parallel=$2
    shift 2
    local log
    log=$(mktemp)
    if ! { cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset" -j "$jobs"; } >"$log" 2>&1; then
        cat "$log"
        echo "build ($preset) failed"
        failed=$((failed + 1))
        rm -f "$log"
        return
    fi
    ctest --preset "$preset" -j "$parallel" --timeout 600 "$@" 2>&1 | tee "$log"
    local line total bad
    line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1)
    if [ -n "$line" ]; then
        total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$line")
        bad=$(sed -E 's/.* ([0-9]+) tests failed.*/\1/' <<<"$line")
        passed=$((passed + total - bad))
        failed=$((failed + bad))
    elif grep -q 'No tests were found' "$log"; then
        :
    else
        failed=$((failed + 1))
    fi
    rm -f "$log"
}

run_check() {  # name, command...: one test each
    local name=$1
    shift
    if "$@"; then
        passed=$((passed + 1))
    else
        echo "check $name failed"
        failed=$((failed + 1))
    fi
}

# The source checks first: they need no build.
run_check layering bash scripts/checks/layering.sh
run_check format bash scripts/checks/format.sh

# Unit tests side by side; the real-desktop tests one at a time, since each
# plays video under its own X server and their timings must not starve.
run_suite debug "$jobs" -LE integration
# clang-tidy reads the debug build's compile commands.
run_check tidy env TIDY_JOBS="$jobs" bash scripts/checks/tidy.sh build
run_suite debug 1 -L integration
run_suite asan "$jobs" -L unit
eval "$(bash scripts/fuzz.sh --tally)"  # each fuzz target for 30 s: one result each

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
