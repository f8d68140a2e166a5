#!/usr/bin/env bash
# clang-tidy with the repository's .clang-tidy over the sources of core/,
# library/ and platform/, from a configured build's compile_commands.json
# (default build/). Every finding is an error.
set -uo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
build=${1:-build}

if [ ! -f "$build/compile_commands.json" ]; then
    echo "tidy: no $build/compile_commands.json (configure the build first)"
    exit 1
fi
tidy=$(command -v clang-tidy-14 || command -v clang-tidy)
if [ -z "$tidy" ]; then
    echo "tidy: clang-tidy is not installed"
    exit 1
fi

# The translation units of the three layers, as the build compiles them.
mapfile -t units < <(python3 - "$build/compile_commands.json" "$root" <<'PY'
import json, os, sys
root = sys.argv[2]
for entry in json.load(open(sys.argv[1])):
    path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
    rel = os.path.relpath(path, root)
    if rel.split(os.sep)[0] in ("core", "library", "platform") and os.path.exists(path):
        print(path)
PY
)
if [ "${#units[@]}" -eq 0 ]; then
    echo "tidy: no sources of core/, library/ or platform/ in $build/compile_commands.json"
    exit 1
fi

log=$(mktemp)
# GCC's warning flags mean nothing to clang, and the compiler's own warnings
# are GCC's to give: clang-tidy reports its checks only.
printf '%s\0' "${units[@]}" | sort -zu |
    xargs -0 -P "${TIDY_JOBS:-8}" -n 4 "$tidy" -p "$build" --quiet \
        --extra-arg=-Wno-unknown-warning-option --extra-arg=-Wno-error >"$log" 2>&1
status=$?
# Findings are "file:line:col: error: ... [check]"; clang-tidy also prints a
# count of suppressed warnings on stderr, left out here.
grep -vE '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$|^Suppressed [0-9]+ warnings|^Use -header-filter|^Error while processing' "$log"
findings=$(grep -cE '^[^ ].*:[0-9]+:[0-9]+: (warning|error):' "$log")
rm -f "$log"
if [ "$status" -ne 0 ] || [ "$findings" -ne 0 ]; then
    echo "tidy: $findings findings in ${#units[@]} files"
    exit 1
fi
echo "tidy: ${#units[@]} files, no findings"
