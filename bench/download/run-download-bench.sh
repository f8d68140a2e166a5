#!/usr/bin/env bash
# Downloads a 64 MiB and a 1 GiB object from the local storage server with
# parvonel-storage and with curl -o, in the same run, and reports throughput
# (best of three) and the program's peak RSS. Goals: throughput at least 0.9
# of curl's, and a peak RSS that does not grow with the object's size.
# The program flushes the file to disk before it renames it into place and
# curl does not, so on a disk the program also pays for the disk's write
# speed; a run into tmpfs (/dev/shm, when there) compares the transfers alone.
set -euo pipefail
tools="${1:-build/tools}"
storage="$tools/parvonel-storage"
server_bin="$tools/parvonel-storage-server"
runs="${RUNS:-3}"
[ -x "$storage" ] && [ -x "$server_bin" ] || { echo "build parvonel-storage and parvonel-storage-server first" >&2; exit 2; }

work="$(mktemp -d "${TMPDIR:-/tmp}/parvonel-download-bench.XXXXXX")"
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

bucket="$work/root/bench-bucket"
mkdir -p "$bucket" "$work/config/Parvonel" "$work/out"
head -c $((64 * 1024 * 1024)) /dev/urandom > "$bucket/64m.mp4"
# The 1 GiB object repeats the random 64 MiB so that it is quick to make.
for _ in $(seq 16); do cat "$bucket/64m.mp4"; done > "$bucket/1g.mp4"
(umask 077; printf '{"access_key_id": "BenchKeyId0000000000000", "access_key_secret": "BenchSecret0000000000000000000"}\n' \
  > "$work/config/Parvonel/storage-credentials.json")
cp "$work/config/Parvonel/storage-credentials.json" "$work/server-credentials.json"

# Plain GETs are allowed so that curl can fetch the same objects; the program's
# requests are signed and checked all the same.
"$server_bin" --root "$work/root" --port-file "$work/port" --credentials "$work/server-credentials.json" \
  --public-read > "$work/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
port="$(cat "$work/port")"
printf '{"regions": {"mainland": {"bucket": "bench-bucket", "endpoint": "http://127.0.0.1:%s"}}}\n' "$port" \
  > "$work/config/Parvonel/settings.json"
export XDG_CONFIG_HOME="$work/config"
unset PARVONEL_OSS_ACCESS_KEY_ID PARVONEL_OSS_ACCESS_KEY_SECRET

# Prints "seconds peak_rss_kib" of one command.
measure() {
  /usr/bin/time -f "%e %M" -o "$work/time" "$@" > /dev/null 2>&1
  cat "$work/time"
}
best() { sort -n | head -n1; }

outs=("$work/out")
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  shm="$(mktemp -d /dev/shm/parvonel-download-bench.XXXXXX)"
  outs+=("$shm")
  trap 'cleanup; rm -rf "$shm"' EXIT
fi

printf "%-9s %-6s %12s %12s %8s %14s %14s\n" into object "program MB/s" "curl MB/s" ratio "program RSS" "curl RSS"
for out in "${outs[@]}"; do
  fs="$(stat -f -c %T "$out")"
  for object in 64m 1g; do
    size=$(stat -c %s "$bucket/$object.mp4")
    program_times=()
    curl_times=()
    program_rss=0
    curl_rss=0
    for _ in $(seq "$runs"); do
      rm -f "$out/"*
      read -r t m < <(measure "$storage" get mainland "$object.mp4" "$out/$object.mp4")
      cmp -s "$out/$object.mp4" "$bucket/$object.mp4" || { echo "download of $object differs" >&2; exit 1; }
      program_times+=("$t"); [ "$m" -gt "$program_rss" ] && program_rss=$m
      rm -f "$out/"*
      read -r t m < <(measure curl -s -f -o "$out/$object.curl" "http://127.0.0.1:$port/bench-bucket/$object.mp4")
      curl_times+=("$t"); [ "$m" -gt "$curl_rss" ] && curl_rss=$m
    done
    rm -f "$out/"*
    pt=$(printf "%s\n" "${program_times[@]}" | best)
    ct=$(printf "%s\n" "${curl_times[@]}" | best)
    awk -v s="$size" -v pt="$pt" -v ct="$ct" -v o="$object" -v f="$fs" -v pr="$program_rss" -v cr="$curl_rss" 'BEGIN {
      pt = (pt > 0 ? pt : 0.01); ct = (ct > 0 ? ct : 0.01);
      printf "%-9s %-6s %12.0f %12.0f %8.2f %10d KiB %10d KiB\n", f, o, s / pt / 1048576, s / ct / 1048576, ct / pt, pr, cr }'
  done
done
