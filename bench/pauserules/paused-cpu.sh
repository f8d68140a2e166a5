#!/usr/bin/env bash
# Inside headless-desktop.sh: the program's CPU over 10 s playing, then over
# 10 s while an xterm keeps it paused by the window rule; prints the ratio.
set -uo pipefail
parvonel=$1
docs=$XDG_DATA_HOME/Parvonel
mkdir -p "$docs/Videos" "$docs/Setting" "$XDG_CONFIG_HOME/Parvonel"
ffmpeg -v error -f lavfi -i testsrc2=size=1920x1080:rate=30 -t 60 -c:v libx264 -pix_fmt yuv420p \
  -y "$docs/Videos/moving.mp4" || exit 77
cat >"$docs/Setting/Preferences.json" <<JSON
{"video_path": "moving.mp4", "change_desktop_wallpaper": false, "auto_mode_control": true,
 "screen_show_dict": {"Mac Display": "1"}}
JSON
echo '{"kViewShowOnceKey": 2147483647}' >"$XDG_CONFIG_HOME/Parvonel/defaults.json"

PARVONEL_MPV_VO=x11 "$parvonel" >/dev/null 2>&1 &
app=$!
ticks() { awk '{ print $14 + $15 }' "/proc/$app/stat"; }
measure() {  # CPU seconds over $1 seconds
  local a b
  a=$(ticks); sleep "$1"; b=$(ticks)
  awk -v a="$a" -v b="$b" -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.3f", (b - a) / hz }'
}
sleep 5
playing=$(measure 10)
xterm -geometry 40x10+100+100 >/dev/null 2>&1 &
xt=$!
sleep 4  # two ticks and the player settling
paused=$(measure 10)
kill "$xt" "$app"; wait "$xt" "$app" 2>/dev/null
awk -v p="$playing" -v q="$paused" 'BEGIN {
  printf "playing: %.3f s CPU in 10 s\npaused:  %.3f s CPU in 10 s\nratio:   %.4f (goal <= 0.01)\n",
         p, q, (p > 0 ? q / p : 0) }'
