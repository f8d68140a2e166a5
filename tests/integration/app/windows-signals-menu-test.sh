#!/usr/bin/env bash
# The program on a headless desktop of two monitors with a tray (run by
# headless-desktop.sh --monitors 2 --tray): wallpaper windows, display changes,
# a logind Lock signal, the status menu from the tray icon and through a second
# launch, pause and resume, and Quit. Menu items are picked by their names on
# the accessibility bus; the players' mute is read from mpv itself.
#   windows-signals-menu-test.sh PARVONEL FAKE_LOGIN1
set -uo pipefail
app=$1
fake_login1=$2
source "$(dirname "$0")/../support/test-lib.sh"
settings=$XDG_DATA_HOME/Parvonel/Setting/Preferences.json

# Our wallpaper windows: "id x y w h" of each Parvonel window of desktop type.
wallpaper_windows() {
  wmctrl -l -G | awk '$NF == "Parvonel" { print $1, $3, $4, $5, $6 }' | while read -r id x y w h; do
    xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_DESKTOP &&
      echo "$id $x $y $w $h"
  done
}
viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }

# A monitor's central area, between two shots.
moving() { [ "$(changed_pixels "$1" "$2" "$3")" -gt 500 ] 2>/dev/null; }
still() { [ "$(changed_pixels "$1" "$2" "$3")" -lt 50 ] 2>/dev/null; }
stops() {  # stops MONITOR_INDEX: two shots a second apart agree, within 3 tries
  local try
  for try in 1 2 3; do
    shot "s$1a"; sleep 1; shot "s$1b"
    still "s$1a" "s$1b" "$1" && return 0
  done
  return 1
}

start_accessibility_bus

# Each player's mute, from mpv: one "true" or "false" a player.
mkdir -m 700 "$tmp/mpv"
mutes() {
  /usr/bin/python3 "$test_lib_folder/mpv-property.py" "$tmp/mpv" mute | awk '{ print $2 }' | sort |
    uniq -c | awk '{ printf "%s:%s ", $2, $1 }'
}
every_player_muted() { [ "$(mutes)" = "true:2 " ]; }
one_player_heard() { [ "$(mutes)" = "false:1 true:1 " ]; }

# A stand-in for logind that owns its name on the private bus.
mkfifo "$tmp/login1.in"
"$fake_login1" <"$tmp/login1.in" >"$tmp/login1.out" 2>&1 &
pids+=("$!")
exec {login1}>"$tmp/login1.in"
wait_until 10 grep -q ready "$tmp/login1.out" || { echo "fake logind did not start"; exit 1; }

# The catalog and remote settings go to a closed port on this machine, never
# to the configured storage hosts.
offline_settings
# The first-run hint already seen, so that no gallery opens over the desktop.
hints_seen

QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 PARVONEL_MPV_IPC_DIR="$tmp/mpv" "$app" >"$tmp/app.log" 2>&1 &
app_pid=$!
pids+=("$app_pid")

# --- two monitors: two desktop windows with their geometry, playing ---
two_windows() { [ "$(wallpaper_windows | wc -l)" -eq 2 ]; }
check "two desktop-type wallpaper windows" wait_until 30 two_windows
require_alive "the wallpaper windows"
left=$(wallpaper_windows | awk -v w="$W" -v h="$H" '$2 == 0 && $3 == 0 && $4 == w && $5 == h { print $1 }')
right=$(wallpaper_windows | awk -v w="$W" -v h="$H" '$2 == w && $3 == 0 && $4 == w && $5 == h { print $1 }')
check "the windows have the monitors' geometry" test -n "$left" -a -n "$right"
on_all_desktops() { wmctrl -l | awk -v id="$1" '$1 == id { print $2 }' | grep -qx -- -1; }
check "the windows are on every desktop" on_all_desktops "$left"
sleep 3
shot a; sleep 1; shot b
check "the video plays on the first monitor" moving a b 0
check "the video plays on the second monitor" moving a b 1

require_alive "display changes"
# --- a monitor leaves and comes back: its window goes behind, then serves again ---
xrandr --delmonitor RIGHT >/dev/null
right_hidden() { ! viewable "$right"; }
check "removing a monitor sends its window behind" wait_until 10 right_hidden
mm_w=$((W * 254 / 960)); mm_h=$((H * 254 / 960))
xrandr --setmonitor RIGHT "${W}/${mm_w}x${H}/${mm_h}+${W}+0" none >/dev/null
right_back() { viewable "$right" && wallpaper_windows | grep -q "^$right $W 0 $W $H$"; }
check "adding it back reuses its window" wait_until 10 right_back

require_alive "the Lock signal"
# --- logind's Lock mutes every player; Unlock gives the first its sound back ---
check "before the Lock one player is heard" wait_until 10 one_player_heard
echo lock >&"$login1"
check "a Lock signal from logind mutes every player" wait_until 5 every_player_muted
echo unlock >&"$login1"
check "an Unlock signal gives one player its sound back" wait_until 5 one_player_heard

# --- a second launch leaves at once and the first opens its status menu ---
second_launch() {
  local start=$SECONDS
  timeout 10 "$app" >>"$tmp/second.log" 2>&1 || return 1
  [ $((SECONDS - start)) -le 5 ]
}
export -f second_launch
export app tmp
# --- the tray icon opens the status menu ---
tray_panel() { xdotool search --classname '^panel$' 2>/dev/null | head -1; }  # trayer's panel
icon_docked() {  # trayer's panel has grown around our icon
  local panel; panel=$(tray_panel)
  [ -n "$panel" ] && eval "$(xdotool getwindowgeometry --shell "$panel")" && [ "$WIDTH" -gt 8 ]
}
require_alive "the tray icon"
check "the icon sits in the tray" wait_until 10 icon_docked
eval "$(xdotool getwindowgeometry --shell "$(tray_panel)")"
tray_click=(xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1)
check "the tray icon's menu has Pause Video" choose "Pause Video" -- "${tray_click[@]}"
sleep 1.5
check "Pause Video stops the video on the first monitor" stops 0
check "Pause Video stops the video on the second monitor" stops 1
check "the pause is saved" wait_until 5 grep -q '"is_video_pause": 1' "$settings"

require_alive "the second launch"
choose "Pause Video" -- bash -c second_launch
chosen=$?
check "a second launch exits at once" test "$chosen" -ne 3
check "its menu has Pause Video" test "$chosen" -eq 0
sleep 1.5
shot e; sleep 1; shot f
check "Pause Video again resumes it" moving e f 0
check "the resume is saved" wait_until 5 grep -q '"is_video_pause": 0' "$settings"

# --- Quit Parvonel at once after a change: quitting writes the waiting save ---
require_alive "Quit Parvonel"
check "the menu has Pause Video and Quit Parvonel" \
  choose "Pause Video" "Quit Parvonel" -- "${tray_click[@]}"
ended() { ! kill -0 "$app_pid" 2>/dev/null; }
check "Quit Parvonel ends the program" wait_until 15 ended
wait "$app_pid"
status=$?
check "it exits with status 0" test "$status" -eq 0
check "the pause made just before Quit is written" grep -q '"is_video_pause": 1' "$settings"
finish
