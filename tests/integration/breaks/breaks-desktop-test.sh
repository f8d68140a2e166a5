#!/usr/bin/env bash
# The in-app screensaver on a headless desktop of two monitors (run by
# headless-desktop.sh --monitors 2): a full-screen terminal on each monitor;
# the screensaver's hot key (F6) brings both wallpaper windows in front; a key
# press ends it and still reaches the focused terminal; a left click ends it
# too. Then the X screen saver and DPMS put the displays to sleep and wake them,
# and a short break raises the windows with its bar on the first monitor.
#   breaks-desktop-test.sh PARVONEL
set -uo pipefail
app=$1
source "$(dirname "$0")/../support/test-lib.sh"

# --- a monitor: a terminal (white) in front, or the video ---
terminal_in_front() { [ "$(brightness "$1" "$2")" -ge 95 ]; }
video_in_front() {  # video_in_front A B MONITOR: not the terminal, and moving
  ! terminal_in_front "$1" "$3" && [ "$(changed_pixels "$1" "$2" "$3")" -gt 500 ] 2>/dev/null
}
both_terminals() { shot t; terminal_in_front t 0 && terminal_in_front t 1; }
both_videos() { shot v1; sleep 1; shot v2; video_in_front v1 v2 0 && video_in_front v1 v2 1; }

# The network goes to a closed port; the hints were seen (the screensaver's
# introduction too); F6 starts the screensaver.
mkdir -p "$XDG_CONFIG_HOME/Parvonel" "$XDG_DATA_HOME/Parvonel/Setting"
offline_settings
hints_seen
echo '{"hotkey_model": {"inapp_screesaver": 6}}' >"$XDG_DATA_HOME/Parvonel/Setting/Preferences.json"
# Reminders on: the displays' sleep stops their timer.
echo '{"open_break_remind": 1}' >"$XDG_DATA_HOME/Parvonel/Setting/BreakRemind.json"

"$app" >"$tmp/app.log" 2>&1 &
app_pid=$!
pids+=("$app_pid")
two_windows() { [ "$(wallpaper_count)" -ge 2 ]; }
check "two wallpaper windows" wait_until 30 two_windows
require_alive "the wallpaper windows"

# --- a full-screen terminal on each monitor; the first has the focus ---
terminal() {  # terminal NAME X: a white terminal that writes the first key it reads
  xterm -name "$1" -fa 'DejaVu Sans Mono' -bg white -fg white -geometry "80x24+$2+0" \
    -e bash -c "read -rsn1 key; echo \"key:\$key\" >'$tmp/$1.out'; exec sleep 600" &
  pids+=("$!")
  local id="" end=$((SECONDS + 10))
  while [ -z "$id" ] && [ $SECONDS -lt $end ]; do
    id=$(xdotool search --classname "^$1\$" 2>/dev/null | head -1); sleep 0.2
  done
  # Placed on its monitor first, then full screen there.
  wmctrl -i -r "$id" -e "0,$2,0,-1,-1"
  sleep 0.5
  wmctrl -i -r "$id" -b add,fullscreen
}
terminal right "$W"
terminal left 0
left_id=$(xdotool search --classname '^left$' | head -1)
xdotool windowactivate --sync "$left_id" 2>/dev/null
sleep 2
check "the terminals cover both monitors" wait_until 10 both_terminals

# --- the hot key raises both wallpaper windows above them ---
require_alive "the screensaver"
xdotool key F6
check "the screensaver brings the video in front on both monitors" wait_until 40 both_videos
xdotool key a
check "a key press ends it" wait_until 40 both_terminals
check "the terminal still received the key" wait_until 5 grep -qx 'key:a' "$tmp/left.out"

xdotool key F6
check "the screensaver starts again" wait_until 40 both_videos
xdotool key F6
sleep 1
xdotool mousemove $((W / 2)) $((H / 2)) click 1
check "one left click ends two starts" wait_until 40 both_terminals
require_alive "the second end"

# --- the displays' sleep: the X screen saver and DPMS ---
slept() { [ "$(grep -c 'System event: NSWorkspaceScreensDidSleepNotification' "$tmp/app.log")" -ge "$1" ]; }
woke() { [ "$(grep -c 'System event: NSWorkspaceScreensDidWakeNotification' "$tmp/app.log")" -ge "$1" ]; }
xset s activate
check "the X screen saver puts the displays to sleep" wait_until 5 slept 1
xset s reset
check "its end wakes them" wait_until 5 woke 1
if xdpyinfo | grep -q DPMS; then
  xset +dpms
  xset dpms force off
  check "DPMS off puts the displays to sleep" wait_until 6 slept 2
  xset dpms force on
  check "DPMS on wakes them" wait_until 6 woke 2
else
  echo "skip - the X server has no DPMS"
fi
require_alive "the displays' sleep"

# --- a break of 20 seconds after 40 seconds of work: the video in front of
# the terminals on both monitors, the grey bar on the first, then back ---
kill "$app_pid"; wait "$app_pid" 2>/dev/null
echo '{"open_break_remind": 1, "work_time_number": 40, "work_time_type": 3,
       "break_time_number": 20, "break_time_type": 3}' >"$XDG_DATA_HOME/Parvonel/Setting/BreakRemind.json"
"$app" >"$tmp/app2.log" 2>&1 &
app_pid=$!
pids+=("$app_pid")
check "the program starts again" wait_until 30 two_windows
xdotool windowactivate --sync "$left_id" 2>/dev/null
check "the terminals are in front before the break" wait_until 30 both_terminals
bar_grey() {  # the bar's top edge (above its texts), 100 points above the first monitor's bottom
  shot bar
  local b
  b=$(convert "$tmp/bar.png" -crop "100x2+$((W / 2 - 50))+$((H - 139))" +repage -colorspace Gray \
      -format '%[fx:int(100*mean)]' info:)
  [ "$b" -ge 45 ] && [ "$b" -le 55 ]
}
check "the first monitor shows the bar" wait_until 60 bar_grey
check "the break brings the video in front on both monitors" wait_until 15 both_videos
require_alive "the break"
check "at the end of the break the terminals are in front again" wait_until 30 both_terminals

cleanup
finish
