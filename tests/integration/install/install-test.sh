#!/usr/bin/env bash
# Installs the build into a temporary prefix and starts the installed program
# (run by headless-desktop.sh --tray).
#   install-test.sh CMAKE BUILD_DIR
set -uo pipefail
cmake=$1
build=$2
source "$(dirname "$0")/../support/test-lib.sh"
prefix=$tmp/prefix

if ! "$cmake" --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1; then
  cat "$tmp/install.log"
  echo "FAIL - cmake --install"
  failures=$((failures + 1))
  finish; exit
fi

share=$prefix/share
check "the program is installed and executable" test -x "$prefix/bin/parvonel"
for f in 1_154884390000161.mp4 qorin_status_icon.png tavrellelist100.zqt \
         localization/en.json localization/zh.json config/settings.json; do
  check "resource $f is installed" test -f "$share/parvonel/resources/$f"
done
for size in 16 24 32 48 64 128 256; do
  check "the ${size}x${size} icon is a PNG of that size" \
    bash -c "identify -format '%m %wx%h' '$share/icons/hicolor/${size}x${size}/apps/parvonel.png' | grep -qx 'PNG ${size}x${size}'"
done
check "the layouts are installed" bash -c "ls '$share/parvonel/resources/layouts' | grep -q ."
check "the scalable icon is installed" test -s "$share/icons/hicolor/scalable/apps/parvonel.svg"

# The deliverables that travel with the program, where the build made them.
if [ -x "$build/libexec/parvonel/kovra-login-helper" ]; then
  check "the login helper is installed beside the program" \
    test -x "$prefix/libexec/parvonel/kovra-login-helper"
fi
if [ -d "$build/saver/Parvonel.saver" ]; then
  check "the screen-saver module is installed as a resource" \
    test -x "$share/parvonel/resources/Parvonel.saver/KovraScreenSaver"
fi

entry=$share/applications/parvonel.desktop
check "the desktop entry is valid" desktop-file-validate "$entry"
check "the desktop entry starts the installed program" grep -qx "Exec=$prefix/bin/parvonel" "$entry"
check "the desktop entry names the icon" grep -qx "Icon=parvonel" "$entry"
metainfo=$(ls "$share"/metainfo/*.metainfo.xml 2>/dev/null | head -n 1)
check "the metainfo file is valid" appstreamcli validate --no-net "$metainfo"
check "the metainfo launches the desktop entry" \
  grep -q '<launchable type="desktop-id">parvonel.desktop</launchable>' "$metainfo"

# A default video of its own in the prefix, so the copy in "Videos" tells
# which resources the program read.
video=$share/parvonel/resources/1_154884390000161.mp4
ffmpeg -v error -y -f lavfi -i color=c=red:s=320x180:r=30:d=2 -c:v libx264 -pix_fmt yuv420p \
  -f mp4 "$tmp/red.mp4" && cp "$tmp/red.mp4" "$video"

# The installed program, started as a menu would: from another folder, with
# no variable pointing at the source tree.
cd /
env -u PARVONEL_RESOURCES "$prefix/bin/parvonel" >"$tmp/app.log" 2>&1 &
app_pid=$!
our_windows() { xdotool search --pid "$app_pid" 2>/dev/null | grep -q .; }
check "the installed program opens its windows" wait_until 60 our_windows
copied=$XDG_DATA_HOME/Parvonel/Videos/1_154884390000161.mp4
check "it copies the installed default video into its Videos folder" \
  wait_until 30 cmp -s "$copied" "$video"
check "the program still runs" kill -0 "$app_pid"
kill -TERM "$app_pid" 2>/dev/null
ended() { ! kill -0 "$app_pid" 2>/dev/null; }
check "SIGTERM ends it" wait_until 20 ended
wait "$app_pid"
status=$?
check "it ends with status 0" test "$status" -eq 0
if [ "$failures" -gt 0 ]; then
  echo "--- program log ---"; grep -v 'Local video path\|Web Path\|^$' "$tmp/app.log" | tail -20
fi
finish
