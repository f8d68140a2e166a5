# What the desktop test scripts share; sourced at their top. Inside
# headless-desktop.sh it also knows the temporary folder and the monitors'
# size; outside it, a script sets `tmp` before sourcing.
tmp=${tmp:-${HEADLESS_DESKTOP_TMP:?run me inside headless-desktop.sh or set tmp}}
W=${HEADLESS_DESKTOP_WIDTH:-0}
H=${HEADLESS_DESKTOP_HEIGHT:-0}

# --- results ---
failures=0
passes=0
check() {  # check NAME COMMAND...: one named result
  local name=$1; shift
  if "$@"; then echo "ok   - $name"; passes=$((passes + 1)); else echo "FAIL - $name"; failures=$((failures + 1)); fi
}
wait_until() {  # wait_until SECONDS COMMAND...
  local end=$((SECONDS + $1)); shift
  while [ $SECONDS -lt $end ]; do "$@" && return 0; sleep 0.2; done
  return 1
}
finish() {
  echo "$passes passed, $failures failed"
  [ "$failures" -eq 0 ]
}

# --- processes started by the script, ended with it ---
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
  pids=()
}
trap cleanup EXIT

# Processes running the given executable (by /proc, never by name).
pids_of() {
  local exe p
  exe=$(readlink -f "$1")
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/exe" 2>/dev/null)" = "$exe" ] && echo "${p#/proc/}"
  done
}

# The program (its pid in `app_pid`, its output in $tmp/app.log) must still
# run at each step: once it has died, the rest of the steps cannot tell
# anything.
crash_exit() {
  echo "--- program log ---"
  grep -v '^$' "$tmp/app.log" | grep -v 'Local video path\|Web Path' | tail -15
  echo "$passes passed, $((failures + 1)) failed"
  exit 1
}
require_alive() {
  kill -0 "$app_pid" 2>/dev/null && return 0
  echo "FAIL - the program ended unexpectedly before: $1"
  crash_exit
}

# --- settings ---
# The catalog and remote settings go to a closed port on this machine; extra
# top-level members of the settings file come as arguments ("key": value).
offline_settings() {
  local extra="" member
  for member in "$@"; do extra+="  $member,"$'\n'; done
  mkdir -p "$XDG_CONFIG_HOME/Parvonel"
  cat >"$XDG_CONFIG_HOME/Parvonel/settings.json" <<JSON
{
${extra}  "regions": {
    "hongkong": {"endpoint": "http://127.0.0.1:9", "https_base": "http://127.0.0.1:9/",
                 "acceleration_base": "http://127.0.0.1:9/"},
    "mainland": {"endpoint": "http://127.0.0.1:9", "https_base": "http://127.0.0.1:9/",
                 "acceleration_base": "http://127.0.0.1:9/"}
  }
}
JSON
}

# Every one-time hint already seen, so that none opens a window by itself.
hints_seen() {
  mkdir -p "$XDG_CONFIG_HOME/Parvonel"
  echo '{"kViewShowOnceKey": 2147483647}' >"$XDG_CONFIG_HOME/Parvonel/defaults.json"
}

# --- the status menu ---
# The accessibility bus, through which menu items are found by name; the
# program must run with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 to be seen on it.
start_accessibility_bus() {
  /usr/libexec/at-spi-bus-launcher --launch-immediately >"$tmp/a11y.log" 2>&1 &
  pids+=("$!")
}
test_lib_folder=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
choose() {  # choose ITEM... -- OPENER...: picks the items of the menu OPENER opens
  /usr/bin/python3 "$test_lib_folder/../app/menu-items.py" "$@"
}
# The tray (headless-desktop.sh --tray) and our icon in it.
tray_panel() { xdotool search --classname '^panel$' 2>/dev/null | head -1; }
icon_docked() {
  local panel; panel=$(tray_panel)
  [ -n "$panel" ] && eval "$(xdotool getwindowgeometry --shell "$panel")" && [ "$WIDTH" -gt 8 ]
}
menu_item() {  # menu_item NAME: opens the status menu from the tray icon and picks NAME
  eval "$(xdotool getwindowgeometry --shell "$(tray_panel)")"
  choose "$1" -- xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1
}

# --- pictures of the screen ---
shot() { import -window root "$tmp/$1.png"; }
# The central area of monitor N (0 is the leftmost), half its size.
area() { echo "$((W / 2))x$((H / 2))+$(($1 * W + W / 4))+$((H / 4))"; }
mean() {  # mean SHOT GEOMETRY: mean brightness, 0 to 100
  convert "$tmp/$1.png" -crop "$2" +repage -colorspace Gray -format '%[fx:int(100*mean)]' info:
}
brightest() {  # brightest SHOT GEOMETRY: 0 to 100
  convert "$tmp/$1.png" -crop "$2" +repage -colorspace Gray -format '%[fx:int(100*maxima)]' info:
}
changed() {  # changed A B GEOMETRY [FUZZ]: pixels that differ
  compare -metric AE -fuzz "${4:-1%}" "$tmp/$1.png[$3]" "$tmp/$2.png[$3]" null: 2>&1 | sed 's/[^0-9].*//'
}
brightness() { mean "$1" "$(area "$2")"; }                # brightness SHOT MONITOR
changed_pixels() { changed "$1" "$2" "$(area "$3")"; }   # changed_pixels A B MONITOR

# Our wallpaper windows: how many the window manager lists.
wallpaper_count() { wmctrl -l | awk '$NF == "Parvonel"' | wc -l; }
