#!/usr/bin/env bash
# A download killed with SIGKILL leaves no video, whole or partial, under the
# name the program would use; a finished one is byte for byte the object.
set -euo pipefail
storage="$1"
server_bin="$2"

work="$(mktemp -d)"
server_pid=""
client_pid=""
cleanup() {
  [ -n "$client_pid" ] && kill -9 "$client_pid" 2>/dev/null || true
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

key="Tavrelle/CollectionVideos/Videos/1_777.mp4"
mkdir -p "$work/root/tavrelle-hk/$(dirname "$key")" "$work/config/Parvonel" "$work/data/Parvonel/Videos"
head -c $((8 * 1024 * 1024)) /dev/urandom > "$work/root/tavrelle-hk/$key"
cp "$work/root/tavrelle-hk/$key" "$work/root/tavrelle-hk/${key%.mp4}_stall.mp4"
umask 077
printf '{"access_key_id": "LTAI4Fexampleid24chars00", "access_key_secret": "exampleSecretOf30CharactersXY1"}\n' \
  > "$work/config/Parvonel/storage-credentials.json"
cp "$work/config/Parvonel/storage-credentials.json" "$work/server-credentials.json"
umask 022

"$server_bin" --root "$work/root" --port-file "$work/port" --credentials "$work/server-credentials.json" \
  --fault "stall:${key%.mp4}_stall.mp4" > "$work/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
[ -s "$work/port" ] || fail "the storage server did not start"
port="$(cat "$work/port")"
printf '{"regions": {"hongkong": {"bucket": "tavrelle-hk", "endpoint": "http://127.0.0.1:%s"}, "mainland": {"bucket": "tavrelle-hz", "endpoint": "http://127.0.0.1:1"}}}\n' "$port" \
  > "$work/config/Parvonel/settings.json"
export XDG_CONFIG_HOME="$work/config"
unset PARVONEL_OSS_ACCESS_KEY_ID PARVONEL_OSS_ACCESS_KEY_SECRET
videos="$work/data/Parvonel/Videos"

# A whole download.
"$storage" get hongkong "$key" "$videos/1_777.mp4" > /dev/null
cmp -s "$videos/1_777.mp4" "$work/root/tavrelle-hk/$key" || fail "the downloaded video differs"
rm "$videos/1_777.mp4"

# Killed mid-body: the server sends a little and then stalls.
"$storage" get hongkong "${key%.mp4}_stall.mp4" "$videos/1_777_stall.mp4" > /dev/null 2>&1 &
client_pid=$!
part=""
for _ in $(seq 100); do
  part="$(find "$videos" -maxdepth 1 -name '.*.part' -size +0 | head -n1)"
  [ -n "$part" ] && break
  sleep 0.1
done
[ -n "$part" ] || fail "the download never started writing"
kill -9 "$client_pid"
wait "$client_pid" 2>/dev/null || true
client_pid=""
[ ! -e "$videos/1_777_stall.mp4" ] || fail "a partial video lies under the video's name"
visible="$(find "$videos" -mindepth 1 ! -name '.*' | wc -l)"
[ "$visible" -eq 0 ] || fail "Videos holds a visible file after the kill"
listed="$(find "$videos" -type f \( -name '*.mp4' -o -name '*.mov' -o -name '*.mpg' \) | wc -l)"
[ "$listed" -eq 0 ] || fail "a partial file would be listed as a video"

# A transport error is told once, with one prefix (nothing listens on port 1).
if "$storage" get mainland "$key" "$videos/1_777.mp4" 2> "$work/unreachable.txt"; then
  fail "a download from a closed port succeeded"
fi
[ "$(grep -oi "download failed" "$work/unreachable.txt" | wc -l)" -eq 1 ] ||
  fail "the failure does not read with one prefix: $(cat "$work/unreachable.txt")"

# A key file that others may read is refused, and nothing is fetched.
chmod 644 "$work/config/Parvonel/storage-credentials.json"
if "$storage" get hongkong "$key" "$videos/1_777.mp4" 2> "$work/refused.txt"; then
  fail "a world-readable key file was used"
fi
grep -q "chmod 600" "$work/refused.txt" || fail "no clear message for the world-readable key file"
[ ! -e "$videos/1_777.mp4" ] || fail "a file was written without a usable key pair"
if grep -q "exampleSecret" "$work/refused.txt"; then fail "the secret was shown"; fi
echo "PASS"
