#!/usr/bin/env bash
# Without XDG_RUNTIME_DIR the program keeps its socket in
# $TMPDIR/parvonel-<uid>; a folder there that is not this user's private
# folder (made first by someone else, opened up, a link, a file) is refused
# with a clear message instead of being used.
#   single-instance-folder-test.sh PARVONEL
set -uo pipefail
app=$1
tmp=$(mktemp -d /tmp/single-instance.XXXXXX)
source "$(dirname "$0")/../support/test-lib.sh"
trap 'rm -rf "$tmp"' EXIT

folder=$tmp/t/parvonel-$(id -u)
run() {  # the program without a runtime folder, bus or display
  env -u XDG_RUNTIME_DIR -u DISPLAY TMPDIR="$tmp/t" QT_QPA_PLATFORM=offscreen \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$tmp/no-bus" DBUS_SYSTEM_BUS_ADDRESS="unix:path=$tmp/no-bus" \
    XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data" XDG_CACHE_HOME="$tmp/cache" \
    timeout 20 "$app" >"$tmp/out.log" 2>&1
}
refused() {  # refused WORDS: the program ended at once with status 1 and said why
  run
  local status=$?
  [ "$status" -eq 1 ] && grep -q "cannot keep its socket in $folder: $1" "$tmp/out.log" ||
    { echo "  status $status: $(head -c 300 "$tmp/out.log")"; return 1; }
}
reset() { rm -rf "$tmp/t"; mkdir -p "$tmp/t"; }

reset; mkdir -m 0777 "$folder"; chmod 0777 "$folder"
check "a folder open to everyone is refused" refused "its mode is 0777"
reset; mkdir -m 0700 "$tmp/t/mine"; ln -s "$tmp/t/mine" "$folder"
check "a link in its place is refused" refused "it is not a folder"
reset; echo x >"$folder"
check "a file in its place is refused" refused "it is not a folder"
if [ "$(id -u)" -eq 0 ]; then
  reset; mkdir -m 0700 "$folder"; chown 65534 "$folder"
  check "another user's folder is refused" refused "it belongs to user 65534"
fi
finish
