#!/usr/bin/env bash
# Every tracked C++ file is formatted by the repository's .clang-format.
set -uo pipefail
cd "$(dirname "$0")/../.."

mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.hpp' '*.cc' | while read -r f; do [ -f "$f" ] && echo "$f"; done)
if [ "${#files[@]}" -eq 0 ]; then
    echo "format: no C++ files"
    exit 0
fi
if ! printf '%s\0' "${files[@]}" | xargs -0 -P 8 -n 32 clang-format --dry-run -Werror; then
    echo "format: run clang-format -i on the files above"
    exit 1
fi
echo "format: ${#files[@]} files formatted"
