#!/usr/bin/env bash
# The break bar on a headless desktop of two monitors (run by
# headless-desktop.sh --monitors 2): a break of 10 seconds brings the video in
# front of the full-screen terminals, the first monitor shows the bar with its
# countdown moving and a skip button; a click on the button ends the break
# early and the terminals come back in front.
#   breakbar-desktop-test.sh PARVONEL
set -uo pipefail
app=$1
source "$(dirname "$0")/../support/test-lib.sh"

# --- pictures: a monitor's central area is white while the terminal is in front ---
terminal_in_front() { [ "$(brightness "$1" "$2")" -ge 95 ]; }
both_terminals() { shot t; terminal_in_front t 0 && terminal_in_front t 1; }
video_in_front() { ! terminal_in_front "$1" 0 && ! terminal_in_front "$1" 1; }
# The bar: 400 by 40, centred on the first monitor, 100 above its bottom;
# the label from 16 points in, the button 86 wide 16 points from the right.
bar_x=$((W / 2 - 200)); bar_y=$((H - 140))
bar_edge="380x2+$((bar_x + 10))+$((bar_y + 1))"
label_area="250x30+$((bar_x + 16))+$((bar_y + 5))"
button_area="60x16+$((bar_x + 400 - 16 - 73))+$((bar_y + 12))"
button_x=$((bar_x + 400 - 16 - 43)); button_y=$((bar_y + 20))
bar_shown() {  # the grey bar with a white countdown and a light button
  shot "$1"
  local edge; edge=$(mean "$1" "$bar_edge")
  [ "$edge" -ge 45 ] && [ "$edge" -le 55 ] && [ "$(brightest "$1" "$label_area")" -ge 90 ] &&
    [ "$(mean "$1" "$button_area")" -ge 60 ]
}
bar_gone() { shot gone; local e; e=$(mean gone "$bar_edge"); [ "$e" -lt 45 ] || [ "$e" -gt 55 ]; }

# The network goes to a closed port; the hints were seen; a break of 10
# seconds after 20 seconds of work.
mkdir -p "$XDG_CONFIG_HOME/Parvonel" "$XDG_DATA_HOME/Parvonel/Setting"
offline_settings
hints_seen
echo '{"open_break_remind": 1, "work_time_number": 20, "work_time_type": 3,
       "break_time_number": 10, "break_time_type": 3}' >"$XDG_DATA_HOME/Parvonel/Setting/BreakRemind.json"

terminal() {  # terminal NAME X: a white full-screen terminal on the monitor at X
  xterm -name "$1" -fa 'DejaVu Sans Mono' -bg white -fg white -geometry "80x24+$2+0" -e sleep 600 &
  pids+=("$!")
  local id="" end=$((SECONDS + 10))
  while [ -z "$id" ] && [ $SECONDS -lt $end ]; do
    id=$(xdotool search --classname "^$1\$" 2>/dev/null | head -1); sleep 0.2
  done
  wmctrl -i -r "$id" -e "0,$2,0,-1,-1"
  sleep 0.5
  wmctrl -i -r "$id" -b add,fullscreen
}

"$app" >"$tmp/app.log" 2>&1 &
app_pid=$!
pids+=("$app_pid")
two_windows() { [ "$(wallpaper_count)" -ge 2 ]; }
check "two wallpaper windows" wait_until 30 two_windows
terminal right "$W"
terminal left 0
xdotool windowactivate --sync "$(xdotool search --classname '^left$' | head -1)" 2>/dev/null
check "the terminals cover both monitors before the break" wait_until 15 both_terminals
require_alive "the break"

# --- the break: the bar on the first monitor, counting down ---
check "the break shows the bar with its countdown and skip button" wait_until 60 bar_shown bar1
video_in_front bar1; check "the video is in front of the terminals on both monitors" test $? -eq 0
sleep 2
shot bar2
check "the countdown moves" test "$(changed bar1 bar2 "$label_area" 5%)" -gt 20
require_alive "the skip"

# --- skip: the bar goes at once, long before the break's own end ---
clicked=$SECONDS
xdotool mousemove "$button_x" "$button_y" click 1
# Skipped about 3 seconds into 10: the countdown alone would take 7 more.
check "the skip button takes the bar away at once" wait_until 4 bar_gone
check "the bar went within 4 seconds of the click" test $((SECONDS - clicked)) -le 4
check "after the skip the terminals are in front again" wait_until 30 both_terminals
require_alive "the end of the break"

cleanup
finish
