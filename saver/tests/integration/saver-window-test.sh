#!/usr/bin/env bash
# The module in a window of another client (-window-id), on a headless desktop:
# it fills the window with moving video and follows its size, ends within a
# second of SIGTERM leaving no process behind, and ends when its window is
# destroyed; with nothing to play it shows black; with -window it plays in a
# window of its own until that closes.
#   saver-window-test.sh PROGRAM TEST_WINDOW_HELPER
set -uo pipefail
program=$1
helper=$2
work=$(mktemp -d "${HEADLESS_DESKTOP_TMP:-/tmp}/saver-window.XXXXXX")
source "$(dirname "$0")/pixels.sh"
export KOVRA_SCREENSAVER_VO=x11
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; }
trap cleanup EXIT

# A tall window for a wide video: with aspect fill the video reaches its top
# and bottom rows (fitting it would leave black bars there).
coproc WINDOW { exec "$helper" 400x600+100+100; }
pids+=("$WINDOW_PID")
read -r -t 10 window <&"${WINDOW[0]}" || { echo "FAIL: no test window"; exit 1; }
edges=(300,103 300,697 103,400 497,400 300,400)

start_module() {
    "$program" -window-id "$window" >"$work/module.log" 2>&1 &
    module=$!
    pids+=("$module")
}

echo "== draws into the given window"
start_module
if wait_for_video 20 "${edges[@]}"; then
    shot a; sleep 1; shot b
    moved=$(difference a b 300,200 300,400 300,600 200,300 400,500)
    echo "colour change over one second: $moved"
    [ "$moved" -gt 20 ] || fail "the picture does not move"
    # Outside the window nothing is drawn.
    is_video_pixel b 600 400 && fail "drawn outside the window"
else
    fail "no video in the window (top, bottom, sides, centre)"
    cat "$work/module.log"
fi

echo "== the picture follows the window's size"
echo "resize 700x600" >&"${WINDOW[1]}"
read -r -t 5 answer <&"${WINDOW[0]}"
# The frame refresh runs once a second.
wait_for_video 3 700,400 797,697 || fail "the picture did not follow a larger window"

echo "== SIGTERM ends it within a second"
children=$(pgrep -P "$module" | wc -l)
[ "$children" -eq 0 ] || fail "the module has child processes"
kill -TERM "$module"
if took=$(wait_gone "$module" 1); then
    echo "ended after $took ms"
    wait "$module"; status=$?
    [ "$status" -eq 0 ] || fail "exit status $status after SIGTERM"
else
    fail "still running a second after SIGTERM"
fi

echo "== the window destroyed ends it"
start_module
wait_for_video 20 300,400 || fail "no video the second time"
echo destroy >&"${WINDOW[1]}"
read -r -t 5 answer <&"${WINDOW[0]}"
if took=$(wait_gone "$module" 1); then
    echo "ended after $took ms"
else
    fail "still running a second after its window went"
fi

echo "== nothing to play shows black"
coproc EMPTY { exec "$helper" 300x300+600+100; }
pids+=("$EMPTY_PID")
read -r -t 10 empty_window <&"${EMPTY[0]}"
config=$work/empty-config
mkdir -p "$config/quillmere.KovraScreenSaver" "$work/empty-folder"
printf '{"kVideoPathString": "%s/gone.mp4"}\n' "$work/empty-folder" \
    >"$config/quillmere.KovraScreenSaver/Defaults.json"
XDG_CONFIG_HOME=$config "$program" -window-id "$empty_window" >"$work/empty.log" 2>&1 &
module=$!
pids+=("$module")
black=0
for _ in $(seq 40); do
    shot empty
    read -r r g b < <(pixel empty 750 250)
    [ $((r + g + b)) -lt 10 ] && { black=1; break; }
    sleep 0.25
done
[ "$black" = 1 ] || fail "the window is not black without a video (last $r $g $b)"
kill -TERM "$module"
wait_gone "$module" 1 >/dev/null || fail "still running a second after SIGTERM"
exec {EMPTY[1]}>&-

echo "== -window plays in a window of its own, which closes like any other"
"$program" -window >"$work/own.log" 2>&1 &
module=$!
pids+=("$module")
own=""
for _ in $(seq 100); do
    own=$(xdotool search --name '^KovraScreenSaver$' 2>/dev/null | head -n 1)
    [ -n "$own" ] && break
    sleep 0.1
done
if [ -n "$own" ]; then
    eval "$(xdotool getwindowgeometry --shell "$own")"
    wait_for_video 20 $((X + WIDTH / 2)),$((Y + HEIGHT / 2)) $((X + 5)),$((Y + 5)) ||
        fail "no video in its own window"
    wmctrl -i -c "$own"
    wait_gone "$module" 2 >/dev/null || fail "still running after its window was closed"
else
    fail "no window of its own"
fi

echo "== an unknown window is refused"
if "$program" -window-id 0x7fffff0 >"$work/bad.log" 2>&1; then
    fail "started on a window that does not exist"
fi
grep -q "no such window" "$work/bad.log" || fail "no message for a missing window"

exec {WINDOW[1]}>&-
[ "$failures" -eq 0 ] && echo "all passed"
exit $((failures > 0))
