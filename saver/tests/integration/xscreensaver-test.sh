#!/usr/bin/env bash
# XScreenSaver itself runs the module: a configuration whose programs list
# holds only the module; `xscreensaver-command -activate` shows its video on
# the screen and `-deactivate` ends it.
#   xscreensaver-test.sh PROGRAM
set -uo pipefail
program=$1
work=$(mktemp -d "${HEADLESS_DESKTOP_TMP:-/tmp}/saver-xss.XXXXXX")
source "$(dirname "$0")/pixels.sh"
command -v xscreensaver >/dev/null || { echo "xscreensaver is not installed"; exit 77; }
export KOVRA_SCREENSAVER_VO=x11
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# XScreenSaver reads ~/.xscreensaver: a home of the test's own. It launches
# no screen saver as root, so a root test runs it as nobody.
run_as=()
if [ "$(id -u)" -eq 0 ]; then
    run_as=(setpriv --reuid=65534 --regid=65534 --clear-groups
            env -u XDG_RUNTIME_DIR -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME)
    home=$(mktemp -d /tmp/saver-xss-home.XXXXXX)
    chown 65534:65534 "$home"
else
    home=$work/home
    mkdir -p "$home"
fi
export HOME=$home
# A copy of the deliverable, as a user would install it (and where nobody
# may read it, wherever the build tree lies).
cp -r "$(dirname "$program")" "$home/Parvonel.saver"
program=$home/Parvonel.saver/$(basename "$program")
[ "$(id -u)" -eq 0 ] && chown -R 65534:65534 "$home"
cat >"$HOME/.xscreensaver" <<CONF
mode:		one
selected:	0
lock:		False
splash:		False
fade:		False
unfade:		False
dpmsEnabled:	False
timeout:	1:00:00
programs:	"Parvonel" $program -root \\n\\

CONF

"${run_as[@]}" xscreensaver --no-splash --verbose >"$work/xscreensaver.log" 2>&1 &
xss=$!
cleanup() {
    xscreensaver-command -exit >/dev/null 2>&1
    kill "$xss" 2>/dev/null
    wait "$xss" 2>/dev/null
    [ "$home" = "$work/home" ] || rm -rf "$home"
}
trap cleanup EXIT
ready=0
for _ in $(seq 100); do
    xscreensaver-command -time >/dev/null 2>&1 && { ready=1; break; }
    sleep 0.1
done
[ "$ready" = 1 ] || { echo "FAIL: xscreensaver did not start"; cat "$work/xscreensaver.log"; exit 1; }

module_pids() { pgrep -f -- "^$program" ; }

echo "== -activate shows the module's video"
xscreensaver-command -activate >/dev/null || fail "-activate refused"
points=(100,100 960,540 1800,980 960,60 960,1020)
if wait_for_video 30 "${points[@]}"; then
    shot a; sleep 1; shot b
    moved=$(difference a b "${points[@]}")
    echo "colour change over one second: $moved"
    [ "$moved" -gt 20 ] || fail "the picture does not move"
else
    fail "no video on the screen"
    tail -30 "$work/xscreensaver.log"
fi
[ -n "$(module_pids)" ] || fail "the module is not running"

echo "== -deactivate ends the module"
xscreensaver-command -deactivate >/dev/null || fail "-deactivate refused"
gone=0
for _ in $(seq 100); do
    [ -z "$(module_pids)" ] && { gone=1; break; }
    sleep 0.05
done
[ "$gone" = 1 ] || fail "the module still runs after -deactivate"

[ "$failures" -eq 0 ] && echo "all passed"
exit $((failures > 0))
