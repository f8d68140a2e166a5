#!/usr/bin/env bash
# The program's pause rules, hot keys and desktop pictures on a real desktop.
# Runs inside headless-desktop.sh --monitors 2:
#   pause-rules-hotkeys-pictures-test.sh PARVONEL HOLD_KEY ROOT_BACKGROUND_PROBE
set -uo pipefail
parvonel=$1
hold_key=$2
probe=$3

work=$HEADLESS_DESKTOP_TMP/desktop-app
docs=$XDG_DATA_HOME/Parvonel
mkdir -p "$work" "$docs/Videos" "$docs/Setting"
failures=0
pids=()
app_pid=""

cleanup() {
  local pid
  for pid in "${pids[@]}" $app_pid; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}" $app_pid; do wait "$pid" 2>/dev/null; done
}
trap cleanup EXIT

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }
now() { date +%s.%N; }
since() { awk -v a="$(now)" -v b="$1" 'BEGIN { printf "%.2f", a - b }'; }
at_most() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a <= b) }'; }

# --- clips: a moving test picture and two plain colours ---
ffmpeg -v error -f lavfi -i testsrc2=size=640x360:rate=30 -t 30 -c:v libx264 -pix_fmt yuv420p \
  -y "$docs/Videos/moving.mp4" || exit 77
for colour in red blue; do
  ffmpeg -v error -f lavfi -i "color=c=$colour:size=640x360:rate=10" -t 5 -c:v libx264 \
    -pix_fmt yuv420p -y "$docs/Videos/$colour.mp4" || exit 77
done

# The settings file, with the first-run hint already seen. Desktop pictures
# stay off unless $2 says otherwise; $1 adds or replaces keys.
settings() {
  cat >"$docs/Setting/Preferences.json" <<JSON
{
  "change_desktop_wallpaper": ${2:-false},
  "screen_show_dict": {"Mac Display": "1", "Display 1": "1"},
  $1
}
JSON
  mkdir -p "$XDG_CONFIG_HOME/Parvonel"
  echo '{"kViewShowOnceKey": 2147483647}' >"$XDG_CONFIG_HOME/Parvonel/defaults.json"
}

start_app() {
  # vo=x11 directly: the gpu output's failed Wayland probe in libmpv 0.35
  # closes descriptor 0 several times, which can close an X connection.
  PARVONEL_MPV_VO=x11 "$parvonel" >"$work/app.log" 2>&1 &
  app_pid=$!
}
stop_app() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
  app_pid=""
  sleep 0.3
}

region() { import -window root -crop "64x64+$1+$2" +repage png:- 2>/dev/null | md5sum; }
# Whether the picture at X,Y changes within 0.3 s.
moving() {
  local a b
  a=$(region "$1" "$2"); sleep 0.3; b=$(region "$1" "$2")
  [ "$a" != "$b" ]
}
# wait_for playing|paused X Y SECONDS: prints the seconds it took.
wait_for() {
  local want=$1 x=$2 y=$3 limit=$4 start
  start=$(now)
  while at_most "$(since "$start")" "$limit"; do
    if moving "$x" "$y"; then [ "$want" = playing ] && { since "$start"; return 0; }
    else [ "$want" = paused ] && { since "$start"; return 0; }; fi
  done
  return 1
}
# expect STATE X Y SECONDS WHAT
expect() {
  local took
  if took=$(wait_for "$1" "$2" "$3" "$4"); then pass "$5 ($1 after ${took}s)"
  else fail "$5: not $1 within $4 s"; fi
}
# Two ticks of the main loop (3 s) plus one look at the screen.
ticks=3.8

pixel() { convert "x:root[1x1+$1+$2]" -format '%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]' info: 2>/dev/null; }
is_colour() {  # is_colour X Y red|blue
  local rgb r g b
  rgb=$(pixel "$1" "$2"); IFS=, read -r r g b <<<"$rgb"
  case $3 in
    red) [ "${r:-0}" -gt 180 ] && [ "${b:-255}" -lt 80 ] ;;
    blue) [ "${b:-0}" -gt 180 ] && [ "${r:-255}" -lt 80 ] ;;
  esac
}
wait_colour() {  # wait_colour X Y COLOUR SECONDS
  local i
  for ((i = 0; i < $4 * 10; i++)); do
    is_colour "$1" "$2" "$3" && return 0; sleep 0.1
  done
  return 1
}

# An xterm titled "probe" at the given geometry; its pid in xterm_pid.
xterm_probe() {
  xterm -title probe -geometry "$1" >/dev/null 2>&1 &
  xterm_pid=$!
  pids+=("$xterm_pid")
}

# --- 1. any window of another program pauses; closing it resumes ---
settings '"video_path": "moving.mp4", "auto_mode_control": true'
start_app
expect playing 1500 800 15 "window rule: plays on an empty desktop"
xterm_probe 40x10+100+100
expect paused 2500 500 $ticks "window rule: an xterm on screen pauses"
expect paused 1500 800 2 "window rule: every shown display pauses"
kill "$xterm_pid"; wait "$xterm_pid" 2>/dev/null
expect playing 2500 500 $ticks "window rule: closing the xterm resumes"
stop_app

# --- 2. the full-screen rule counts a program alone in full screen ---
settings '"video_path": "moving.mp4", "pause_video_when_full_screen": true'
start_app
expect playing 2500 500 15 "full-screen rule: plays"
xterm_probe 40x10+100+100
sleep 3.5
expect playing 2500 500 3 "full-screen rule: a small window does not pause"
wmctrl -r probe -b add,fullscreen
expect paused 2500 500 $ticks "full-screen rule: a full-screen window pauses"
wmctrl -r probe -b remove,fullscreen
expect playing 2500 500 $ticks "full-screen rule: leaving full screen resumes"
kill "$xterm_pid"; wait "$xterm_pid" 2>/dev/null
stop_app

# --- 3. the battery rule follows the power_supply folder ---
power=$work/power_supply
mkdir -p "$power/AC" "$power/BAT0"
echo Mains >"$power/AC/type"; echo 1 >"$power/AC/online"
echo Battery >"$power/BAT0/type"; echo Charging >"$power/BAT0/status"
settings '"video_path": "moving.mp4", "pause_video_when_no_charged": true'
PARVONEL_POWER_SUPPLY_ROOT=$power start_app
expect playing 1500 800 15 "battery rule: plays on mains"
echo 0 >"$power/AC/online"; echo Discharging >"$power/BAT0/status"
expect paused 1500 800 $ticks "battery rule: on battery pauses"
echo 1 >"$power/AC/online"; echo Charging >"$power/BAT0/status"
expect playing 1500 800 $ticks "battery rule: back on mains resumes"
stop_app

# --- 4. the idle rule: no input for more than a minute pauses ---
settings '"video_path": "moving.mp4", "pause_video_when_idle_time": true, "idle_pause_time": 1'
start_app
xdotool mousemove 10 10
idle_from=$(now)
expect playing 1500 800 15 "idle rule: plays"
sleep "$(awk -v s="$(since "$idle_from")" 'BEGIN { d = 55 - s; print (d > 0 ? d : 0) }')"
expect playing 1500 800 3 "idle rule: still plays before a minute"
sleep "$(awk -v s="$(since "$idle_from")" 'BEGIN { d = 60 - s; print (d > 0 ? d : 0) }')"
expect paused 1500 800 $ticks "idle rule: no input for 61 s pauses"
xdotool mousemove 700 700
expect playing 1500 800 3 "idle rule: input resumes at the next tick"
stop_app

# --- 5. a plain F2 changes the wallpaper; a key held elsewhere is logged ---
settings '"hotkey_model": {"next_wallpaper": 2, "mute": 7},
  "video_path": "red.mp4", "playlist_mode": 1, "playlist_array": ["blue.mp4", "red.mp4"]'
"$hold_key" F7 >"$work/hold.log" 2>&1 &
pids+=("$!")
for _ in $(seq 50); do grep -q held "$work/hold.log" && break; sleep 0.1; done
start_app
if wait_colour 500 500 red 15; then pass "hot keys: the first video plays"; else fail "hot keys: no red wallpaper"; fi
xdotool key F2
if wait_colour 500 500 blue 3; then pass "hot keys: F2 plays the next wallpaper"; else fail "hot keys: F2 did not change the wallpaper"; fi
if grep -q "RegisterEventHotKey() was failed : 10" "$work/app.log"; then pass "hot keys: a key held by another program is logged"
else fail "hot keys: no failure logged for F7"; fi
[ "$(grep -c "RegisterEventHotKey success" "$work/app.log")" = 1 ] && pass "hot keys: F2 registered" ||
  fail "hot keys: expected one successful registration"
stop_app

# --- 6. each monitor's root background is its display's still frame ---
rm -rf "$docs/Wallpaper"
settings '"video_path": "moving.mp4",
  "screen_video_path_dict": {"main_screen": "red.mp4", "second_screen_1": "moving.mp4"}' true
start_app
for _ in $(seq 150); do
  [ -f "$docs/Wallpaper/red.jpeg" ] && [ -f "$docs/Wallpaper/moving.jpeg" ] && break; sleep 0.1
done
if [ -f "$docs/Wallpaper/red.jpeg" ] && [ -f "$docs/Wallpaper/moving.jpeg" ]; then
  pass "desktop picture: one still frame per video"
  sleep 1
  if "$probe" "$docs/Wallpaper/red.jpeg" "$docs/Wallpaper/moving.jpeg"; then
    pass "desktop picture: each monitor shows its display's still frame"
  else fail "desktop picture: the root background does not match the still frames"; fi
else fail "desktop picture: still frames missing"; fi
stop_app

[ "$failures" = 0 ] || { echo "--- last program log ---"; tail -30 "$work/app.log"; }
exit $((failures > 0))
