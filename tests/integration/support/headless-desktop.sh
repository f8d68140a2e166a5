#!/usr/bin/env bash
# Runs one command inside a private headless desktop and tears it down again.
#
#   headless-desktop.sh [options] -- COMMAND [ARGS...]
#
# Starts, in this order, and kills by PID when COMMAND ends (or on a signal):
#   - Xvfb on the first free display number from 1 to 9 (numbers are claimed
#     with a lock file in /tmp, so parallel runs never collide; mpv's x11 output
#     turns shared memory off for numbers of 10 and more),
#   - with --monitors 2: two RandR monitors side by side, LEFT (primary, 0,0)
#     and RIGHT (at x = width), each --size large,
#   - openbox (unless --no-wm), waiting until it answers as the window manager,
#   - trayer as a system tray on the first monitor (with --tray),
#   - a private dbus-daemon without service auto-start.
# COMMAND then runs with these variables set:
#   DISPLAY, DBUS_SESSION_BUS_ADDRESS (= DBUS_SYSTEM_BUS_ADDRESS), XDG_RUNTIME_DIR
#   (mode 700), QT_QPA_PLATFORM=xcb, XDG_CONFIG_HOME / XDG_DATA_HOME / XDG_CACHE_HOME
#   inside a fresh temporary folder (so no test touches the user's files),
#   HEADLESS_DESKTOP_TMP (that folder; removed afterwards unless
#   --keep-tmp), HEADLESS_DESKTOP_WIDTH / _HEIGHT (one monitor's size) and
#   HEADLESS_DESKTOP_MONITORS.
# The exit status is COMMAND's (or 77 when the desktop could not be started).
#
# Options:
#   --monitors N   1 (default) or 2
#   --size WxH     size of one monitor (default 1920x1080)
#   --no-wm        no window manager
#   --tray         start trayer
#   --keep-tmp     keep the temporary folder (its path is printed)
#
# Example (CMake):
#   add_test(NAME wallpaper_levels
#            COMMAND ${PROJECT_SOURCE_DIR}/tests/integration/support/headless-desktop.sh
#                    --monitors 2 -- $<TARGET_FILE:my_test>)
#   set_tests_properties(wallpaper_levels PROPERTIES LABELS integration SKIP_RETURN_CODE 77)
# Inside, change monitors with xrandr --delmonitor / --setmonitor, take pictures
# with `import -window root shot.png`, drive input with xdotool.
set -uo pipefail

monitors=1
size=1920x1080
want_wm=1
want_tray=0
keep_tmp=0
while [ $# -gt 0 ]; do
  case "$1" in
    --monitors) monitors=$2; shift 2 ;;
    --size) size=$2; shift 2 ;;
    --no-wm) want_wm=0; shift ;;
    --tray) want_tray=1; shift ;;
    --keep-tmp) keep_tmp=1; shift ;;
    --) shift; break ;;
    *) echo "headless-desktop: unknown option $1" >&2; exit 2 ;;
  esac
done
[ $# -gt 0 ] || { echo "headless-desktop: no command given" >&2; exit 2; }
case "$monitors" in 1|2) ;; *) echo "headless-desktop: --monitors is 1 or 2" >&2; exit 2 ;; esac
width=${size%x*}
height=${size#*x}

tmp=$(mktemp -d /tmp/headless-desktop.XXXXXX)
pids=()
cleanup() {
  local i
  # Newest first: the window manager and the bus before the X server.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null
  done
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    for _ in $(seq 50); do kill -0 "${pids[i]}" 2>/dev/null || break; sleep 0.02; done
    kill -9 "${pids[i]}" 2>/dev/null
  done
  pids=()
  if [ "$keep_tmp" = 1 ]; then echo "headless-desktop: kept $tmp" >&2; else rm -rf "$tmp"; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

wait_for() {  # wait_for TRIES COMMAND...: retry every 50 ms
  local tries=$1; shift
  for _ in $(seq "$tries"); do "$@" >/dev/null 2>&1 && return 0; sleep 0.05; done
  return 1
}

# --- X server on a free display number below 10 ---
screen_width=$((width * monitors))
display=""
for n in 1 2 3 4 5 6 7 8 9; do
  exec {lockfd}>"/tmp/.headless-desktop-$n.lock" || continue
  if ! flock -n "$lockfd"; then exec {lockfd}>&-; continue; fi
  # An X server killed without its clean-up leaves its lock behind: with our
  # claim on the number held, a lock whose process is gone is stale.
  if [ -e "/tmp/.X$n-lock" ] && ! kill -0 "$(tr -d ' ' <"/tmp/.X$n-lock" 2>/dev/null)" 2>/dev/null; then
    rm -f "/tmp/.X$n-lock" "/tmp/.X11-unix/X$n"
  fi
  if [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; then exec {lockfd}>&-; continue; fi
  Xvfb ":$n" -screen 0 "${screen_width}x${height}x24" -nolisten tcp -noreset \
    >"$tmp/xvfb.log" 2>&1 &
  xpid=$!
  if wait_for 100 xdpyinfo -display ":$n"; then
    pids+=("$xpid"); display=":$n"; break
  fi
  kill "$xpid" 2>/dev/null; wait "$xpid" 2>/dev/null
  exec {lockfd}>&-
done
if [ -z "$display" ]; then
  echo "headless-desktop: no free display below 10" >&2; exit 77
fi
export DISPLAY=$display

if [ "$monitors" = 2 ]; then
  # Naming the real output for LEFT keeps the server from adding a monitor
  # that spans both.
  mm_w=$((width * 254 / 960)); mm_h=$((height * 254 / 960))
  xrandr --setmonitor '*LEFT' "${width}/${mm_w}x${height}/${mm_h}+0+0" screen >/dev/null &&
    xrandr --setmonitor RIGHT "${width}/${mm_w}x${height}/${mm_h}+${width}+0" none >/dev/null ||
    { echo "headless-desktop: xrandr --setmonitor failed" >&2; exit 77; }
fi

# --- private session bus (no service directories: nothing is auto-started) ---
mkdir -m 700 "$tmp/runtime" "$tmp/bus"
cat >"$tmp/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$tmp/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
bus_out=$(dbus-daemon --fork --print-address=1 --print-pid=1 --config-file="$tmp/bus.conf") ||
  { echo "headless-desktop: dbus-daemon failed" >&2; exit 77; }
bus_address=$(sed -n 1p <<<"$bus_out")
pids+=("$(sed -n 2p <<<"$bus_out")")
export DBUS_SESSION_BUS_ADDRESS=$bus_address
export DBUS_SYSTEM_BUS_ADDRESS=$bus_address
export XDG_RUNTIME_DIR=$tmp/runtime

# --- window manager and tray ---
if [ "$want_wm" = 1 ]; then
  openbox --sm-disable >"$tmp/openbox.log" 2>&1 &
  pids+=("$!")
  wait_for 200 wmctrl -m || { echo "headless-desktop: openbox did not start" >&2; exit 77; }
fi
if [ "$want_tray" = 1 ]; then
  trayer --edge top --align right --widthtype request --height 32 --monitor 0 \
    --SetDockType true >"$tmp/trayer.log" 2>&1 &
  pids+=("$!")
  wait_for 100 xprop -root _NET_SYSTEM_TRAY_S0 || true
fi

mkdir -p "$tmp/config" "$tmp/data" "$tmp/cache"
export XDG_CONFIG_HOME=$tmp/config XDG_DATA_HOME=$tmp/data XDG_CACHE_HOME=$tmp/cache
export QT_QPA_PLATFORM=xcb
export HEADLESS_DESKTOP_TMP=$tmp HEADLESS_DESKTOP_WIDTH=$width
export HEADLESS_DESKTOP_HEIGHT=$height HEADLESS_DESKTOP_MONITORS=$monitors

# Not exec: the traps must outlive the command to tear the desktop down.
"$@" &
child=$!
trap 'kill "$child" 2>/dev/null; wait "$child" 2>/dev/null; exit 130' INT TERM HUP
wait "$child"
exit $?
