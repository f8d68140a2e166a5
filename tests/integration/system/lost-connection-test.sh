#!/usr/bin/env bash
# The X server and the session bus go away together under the running program
# while a settings save is still waiting: the program ends by itself with
# status 1 (no signal, no core) and the save is written.
#   lost-connection-test.sh PARVONEL
set -uo pipefail
app=$1
source "$(dirname "$0")/common.sh"
settings=$XDG_DATA_HOME/Parvonel/Setting/Preferences.json

# The private desktop's X server and bus, found by their lock and config files.
bus_pid=""
for p in /proc/[0-9]*; do
  tr '\0' ' ' <"$p/cmdline" 2>/dev/null | grep -q -- "--config-file=$tmp/bus.conf" && bus_pid=${p#/proc/}
done
[ -n "$bus_pid" ] || { echo "the private bus was not found"; exit 77; }
xvfb_pid=$(tr -d ' ' <"/tmp/.X${DISPLAY#:}-lock")

"$app" >"$tmp/app.log" 2>&1 &
app_pid=$!
trap 'kill "$app_pid" 2>/dev/null' EXIT

wallpaper() { wmctrl -l | awk '$NF == "Parvonel"' | grep -q .; }
check "the wallpaper shows" wait_until 30 wallpaper
tray_panel() { xdotool search --classname '^panel$' 2>/dev/null | head -1; }
icon_docked() {
  local panel; panel=$(tray_panel)
  [ -n "$panel" ] && eval "$(xdotool getwindowgeometry --shell "$panel")" && [ "$WIDTH" -gt 8 ]
}
check "the icon sits in the tray" wait_until 10 icon_docked
sleep 2
eval "$(xdotool getwindowgeometry --shell "$(tray_panel)")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1
sleep 1
# Pause Video, the fifth item: its save waits a second.
xdotool key --delay 150 Down Down Down Down Down Return
sleep 0.3
kill -KILL "$xvfb_pid" "$bus_pid"

ended() { ! kill -0 "$app_pid" 2>/dev/null; }
check "the program ends by itself" wait_until 20 ended
wait "$app_pid"
status=$?
check "with status 1, not by a signal" test "$status" -eq 1
check "saying what it lost" grep -q "Lost the connection to" "$tmp/app.log"
check "the waiting save is written" grep -q '"is_video_pause": 1' "$settings"
[ "$status" -eq 1 ] || tail -15 "$tmp/app.log"
finish
