#!/usr/bin/env bash
# The program's windows on a headless desktop with a tray (run by
# headless-desktop.sh --tray): each opens from the status menu titled,
# centred and focused; the window manager's close ends its controller and the
# next menu click makes a new one; the preferences write the settings file;
# the hot-key window rebinds F3; the install window saves the screen saver;
# the contact window fills the clipboard.
#   windows-desktop-test.sh PARVONEL SAVER_MODULE_FOLDER
set -uo pipefail
app=$1
saver=$2
source "$(dirname "$0")/../support/test-lib.sh"
settings=$XDG_DATA_HOME/Parvonel/Setting/Preferences.json

# The catalog and remote settings go to a closed port on this machine.
offline_settings '"contact_email": "windows-test@parvonel.example"'
# The first-run hint already seen, so that no gallery opens over the desktop.
hints_seen
start_accessibility_bus
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$app" >"$tmp/app.log" 2>&1 &
app_pid=$!
pids+=("$app_pid")

check "the icon sits in the tray" wait_until 20 icon_docked
require_alive "the tray icon"

SCREENSAVER="System Video-ScreenSaver"
PREFERENCES="Preferences..."
CONTACT="Contact Developer"

window_named() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1; }
shown() { [ -n "$(window_named "$1")" ]; }
gone() { [ -z "$(window_named "$1")" ]; }
active_is() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$(window_named "$1")" ]; }
centred() {  # the window's centre within 60 pixels of the monitor's centre
  eval "$(xdotool getwindowgeometry --shell "$(window_named "$1")")"
  local cx=$((X + WIDTH / 2)) cy=$((Y + HEIGHT / 2))
  [ $((cx - W / 2)) -lt 60 ] && [ $((W / 2 - cx)) -lt 60 ] &&
    [ $((cy - H / 2)) -lt 60 ] && [ $((H / 2 - cy)) -lt 60 ]
}
# Log lines read "<date> <time> Parvonel: <line>".
logged() { [ "$(grep -c -- "Parvonel: $1\$" "$tmp/app.log")" -ge "${2:-1}" ]; }
setting_is() { grep -q -E "\"$1\": *$2" "$settings" 2>/dev/null; }

# --- each window: opens titled, centred and focused; the close goes; a new one comes ---
for entry in "Preferences:$PREFERENCES:PreferencesWindowController" \
             "System Video-ScreenSaver:$SCREENSAVER:ScreenSaveWindowController" \
             "Contact Developer:$CONTACT:DeveloperWindowController"; do
  IFS=: read -r title item class <<<"$entry"
  require_alive "$title"
  menu_item "$item"
  check "$title opens from the menu" wait_until 10 shown "$title"
  check "$title is focused" wait_until 5 active_is "$title"
  check "$title is centred" centred "$title"
  wmctrl -c "$title"
  check "$title closes by the window manager" wait_until 5 gone "$title"
  check "$title's controller goes" wait_until 5 logged "$class dealloced."
  menu_item "$item"
  check "$title comes again as a new window" wait_until 10 shown "$title"
  wmctrl -c "$title"
  check "and its second controller goes too" wait_until 5 logged "$class dealloced." 2
done

# --- preferences: a check box writes the settings file ---
require_alive "the preferences"
menu_item "$PREFERENCES"
wait_until 10 active_is Preferences
# The window holds the focus; Tab reaches the first box (open at login).
xdotool key --delay 150 Tab space
entry=$XDG_CONFIG_HOME/autostart/quillmere.Brisquel.desktop
check "the login box writes the autostart entry" wait_until 5 test -f "$entry"
# Read as a desktop-entry parser would, the entry's command starts the
# program: with it running, that second start answers and exits 0.
autostart_runs() {
  python3 - "$entry" >"$tmp/autostart.log" 2>&1 <<'PY'
import configparser, shlex, subprocess, sys
entry = configparser.RawConfigParser(interpolation=None)
entry.optionxform = str
entry.read(sys.argv[1], encoding="utf-8")
group = entry["Desktop Entry"]
assert group["Type"] == "Application", group["Type"]
# Exec is quoted by the desktop-entry rules; "%%" stands for one "%".
argv = [a.replace("%%", "%") for a in shlex.split(group["Exec"])]
run = subprocess.run(argv, capture_output=True, text=True, timeout=20)
print(run.stdout, run.stderr)
sys.exit(0 if run.returncode == 0 and "already running" in run.stdout + run.stderr else 1)
PY
}
check "the autostart entry's command starts the program" autostart_runs
# The second start opened the status menu: close it, back to the window.
sleep 1
xdotool key Escape
wait_until 5 active_is Preferences || xdotool windowactivate "$(window_named Preferences)"
wait_until 5 active_is Preferences
# Then the fit box.
xdotool key --delay 150 Tab space
check "the fit box writes the settings file" \
  wait_until 5 setting_is '(aspect_ratio|aspectRatio)' 1

# --- the hot-key window rebinds F3 to pause, and F3 then pauses ---
# Tab order after the fit box: colour, desktop picture, icon, four pause
# rules, idle minutes, idle help, hot keys.
xdotool key --delay 120 Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab space
check "the hot-key window opens from the preferences" wait_until 10 shown "Hot Keys"
wait_until 5 active_is "Hot Keys"
# The third list (pause or resume): first item, then down to F3.
xdotool key --delay 150 Tab Tab Tab Home Down Down Down
check "the binding is stored" wait_until 5 setting_is '(pause_resume|pauseResume)' 3
wmctrl -c "Hot Keys"
check "the hot-key controller goes" wait_until 5 logged "HotkeyWindowController dealloced."
sleep 0.5
xdotool key F3
check "F3 now pauses the video" wait_until 5 setting_is '(is_video_pause|isVideoPause)' 1
xdotool key F3
wmctrl -c Preferences
wait_until 5 gone Preferences

# --- the install window saves the screen saver into a new folder ---
require_alive "the install window"
mkdir -p "$tmp/made"
menu_item "$SCREENSAVER"
wait_until 10 active_is "System Video-ScreenSaver"
xdotool key --delay 150 Tab space
check "the save panel opens" wait_until 10 shown "Save as..."
sleep 0.5
xdotool key --delay 50 ctrl+a
xdotool type --delay 20 "$tmp/made/Parvonel.saver"
xdotool key Return
check "the screen saver is saved as a whole" \
  wait_until 10 test -x "$tmp/made/Parvonel.saver/KovraScreenSaver"
check "with every file of the module" \
  diff -r "$saver" "$tmp/made/Parvonel.saver"
check "nothing else is left beside it" test "$(ls -A "$tmp/made")" = "Parvonel.saver"
wmctrl -c "System Video-ScreenSaver"

# --- the contact window puts exactly the address on the clipboard ---
require_alive "the contact window"
menu_item "$CONTACT"
wait_until 10 active_is "Contact Developer"
xdotool key --delay 150 Tab space
clipboard_is() { [ "$(timeout 2 xclip -o -selection clipboard 2>/dev/null)" = "$1" ]; }
check "the clipboard holds the address" wait_until 5 clipboard_is "windows-test@parvonel.example"

# --- the picture at its top left drags the contact window ---
contact=$(window_named "Contact Developer")
eval "$(xdotool getwindowgeometry --shell "$contact")"
x0=$X; y0=$Y
xdotool mousemove $((X + 40)) $((Y + 40)) mousedown 1
for step in 1 2 3 4 5; do xdotool mousemove_relative -- 30 20; sleep 0.1; done
xdotool mouseup 1
moved() {
  eval "$(xdotool getwindowgeometry --shell "$contact")"
  [ $((X - x0)) -gt 60 ] && [ $((Y - y0)) -gt 40 ]
}
check "dragging the picture moves the window" wait_until 5 moved

require_alive "the end"
kill "$app_pid"; wait "$app_pid" 2>/dev/null
pids=()
if [ "$failures" -ne 0 ]; then echo "--- program log ---"; tail -20 "$tmp/app.log"; fi
finish
