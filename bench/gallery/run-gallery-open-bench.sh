#!/usr/bin/env bash
# Opens the gallery with 40 cells against the local storage server on a
# headless desktop, twice with the same cache folder: the first opening
# fetches the pictures, the second reads them from the disk cache. Reports
# the time until all 40 pictures are shown, the peak RSS, and the main
# thread's longest stalls; goals: no stall over 16 ms while the pictures
# load, and the second opening's pictures at least 5x faster than the first.
# Reports and never fails.
#   run-gallery-open-bench.sh BUILD   (a build folder with the demo bucket made)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
program=$build/bench/gallery/parvonel-gallery-open-bench
server_bin=$build/tools/parvonel-storage-server
demo=$build/demo-bucket
runs=${RUNS:-3}

if [ "${2:-}" != --inside ]; then
  for need in "$program" "$server_bin" "$demo/stand-ins/keys.txt"; do
    [ -e "$need" ] || { echo "gallery opening: missing $need (build the project first)"; exit 0; }
  done
  exec bash "$here/../../tests/integration/support/headless-desktop.sh" -- bash "$0" "$build" --inside
fi

tmp=$HEADLESS_DESKTOP_TMP
"$server_bin" --root "$demo/buckets" --stand-ins "$demo/stand-ins" --public-read \
  --port-file "$tmp/port" >"$tmp/server.log" 2>&1 &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null' EXIT
for _ in $(seq 100); do [ -s "$tmp/port" ] && break; sleep 0.1; done
[ -s "$tmp/port" ] || { echo "gallery opening: the storage server did not start"; exit 0; }
base="http://127.0.0.1:$(cat "$tmp/port")"
mkdir -p "$XDG_CONFIG_HOME/Parvonel"
python3 - "$demo/settings.json" "$base" >"$XDG_CONFIG_HOME/Parvonel/settings.json" <<'PY'
import json, sys
settings = json.load(open(sys.argv[1]))
for region in settings["regions"].values():
    bucket = region["bucket"]
    region.update(endpoint=sys.argv[2], https_base=f"{sys.argv[2]}/{bucket}/",
                  acceleration_base=f"{sys.argv[2]}/{bucket}/")
print(json.dumps(settings))
PY

value() { sed -n "s/.*\b$1=\([^ ]*\).*/\1/p" <<<"$2"; }
median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
cache=$XDG_CACHE_HOME/Parvonel/Pictures
: >"$tmp/cold" ; : >"$tmp/warm"
for _ in $(seq "$runs"); do
  rm -rf "$cache"
  for kind in cold warm; do
    line=$(timeout 120 "$program" 2>>"$tmp/program.log" | tail -n 1)
    [ "$(value complete "$line")" = 1 ] || echo "gallery opening ($kind): incomplete: ${line:-no output}"
    echo "$line" >>"$tmp/$kind"
  done
done

printf "%-26s %12s %12s\n" "" "first" "from disk"
for field in all_shown_ms pictures_ms first_picture_ms window_ms grid_fill_ms stall_fill_ms stall_pictures_ms stall_idle_ms peak_rss_kib; do
  cold=$(while read -r l; do value "$field" "$l"; done <"$tmp/cold" | median)
  warm=$(while read -r l; do value "$field" "$l"; done <"$tmp/warm" | median)
  printf "%-26s %12s %12s\n" "$field (median of $runs)" "$cold" "$warm"
done
worst=$(cat "$tmp/cold" "$tmp/warm" | while read -r l; do value stall_pictures_ms "$l"; done | sort -n | tail -n 1)
cold=$(while read -r l; do value pictures_ms "$l"; done <"$tmp/cold" | median)
warm=$(while read -r l; do value pictures_ms "$l"; done <"$tmp/warm" | median)
awk -v c="$cold" -v w="$warm" -v s="$worst" 'BEGIN {
  printf "pictures from disk: %.1fx faster than the first opening (goal: at least 5x)\n", (w > 0 ? c / w : 0)
  printf "longest stall while the pictures load: %.1f ms (goal: none over 16 ms)\n", s }'
echo "(stall_idle_ms: the longest gap of the same probe with nothing to do, the machine's own noise;"
echo " grid_fill_ms: one turn that makes the 40 cells, their layouts and their placeholders)"
exit 0
