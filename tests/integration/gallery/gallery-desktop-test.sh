#!/usr/bin/env bash
# The gallery on a headless desktop with two monitors and a tray (run by
# headless-desktop.sh --monitors 2 --tray) against the local storage server
# with the demo bucket: "Workshop" opens from the status menu and its grid
# shows real pictures; a download shows its progress and ends with the badge;
# "Set to Desktop" through the "Set to:" alert changes the chosen monitor
# only; the preview plays a clip; the Playlist tab lists the video set.
# Every look is checked on screenshots by their pixels.
#   gallery-desktop-test.sh PARVONEL STORAGE_SERVER DEMO_BUCKET ACCESSIBLE MPV_PROPERTY
set -uo pipefail
app=$1
server_bin=$2
demo=$3
accessible=$4
mpv_property=$5
source "$(dirname "$0")/../support/test-lib.sh"
resources=$(cd "$(dirname "$0")/../../../resources" && pwd)
[ -e "$demo/stand-ins/keys.txt" ] || { echo "no demo bucket in $demo (build the demo-bucket target)"; exit 77; }
logs_and_finish() {
  if [ "$failures" -ne 0 ]; then
    echo "--- program log ---"; grep -v 'Local video path\|Web Path' "$tmp/app.log" | tail -15
    echo "--- server log ---"; tail -5 "$tmp/server.log"
  fi
  finish
}

# --- the storage server with the demo bucket; downloads are signed and paced ---
mkdir -p "$XDG_CONFIG_HOME/Parvonel"
(umask 077; printf '{"access_key_id": "GalleryTestKeyId00000000", "access_key_secret": "GalleryTestSecret0000000000000"}\n' \
  >"$XDG_CONFIG_HOME/Parvonel/storage-credentials.json")
"$server_bin" --root "$demo/buckets" --stand-ins "$demo/stand-ins" --public-read \
  --credentials "$XDG_CONFIG_HOME/Parvonel/storage-credentials.json" --bytes-per-second 100000 \
  --port-file "$tmp/port" >"$tmp/server.log" 2>&1 &
pids+=("$!")
wait_until 10 test -s "$tmp/port" || { echo "the storage server did not start"; exit 1; }
base="http://127.0.0.1:$(cat "$tmp/port")"
python3 - "$demo/settings.json" "$base" >"$XDG_CONFIG_HOME/Parvonel/settings.json" <<'PY'
import json, sys
settings = json.load(open(sys.argv[1]))
for region in settings["regions"].values():
    bucket = region["bucket"]
    region.update(endpoint=sys.argv[2], https_base=f"{sys.argv[2]}/{bucket}/",
                  acceleration_base=f"{sys.argv[2]}/{bucket}/")
print(json.dumps(settings))
PY
# The one-time hints already seen: no gallery opens by itself, no rate prompt.
hints_seen
start_accessibility_bus
mkdir -p "$tmp/mpv"
PARVONEL_MPV_IPC_DIR=$tmp/mpv QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$app" >"$tmp/app.log" 2>&1 &
app_pid=$!
pids+=("$app_pid")

window_named() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1; }
shown() { [ -n "$(window_named "$1")" ]; }
controls() { /usr/bin/python3 "$accessible" list >"$tmp/controls" 2>/dev/null; }
# Rows of the last list: role|name|x|y|w|h|value.
rows() { awk -F'|' -v role="$1" -v name="$2" '$1 == role && $2 == name' "$tmp/controls"; }
press() { /usr/bin/python3 "$accessible" press "$@"; }

# Root-mean-square difference, 0 to 1, of an area of two screenshots, or of
# an area of a screenshot and a picture of the bundle.
small() { convert "$1" "${@:3}" -scale '64x36!' "$tmp/$2.png"; }
rmse() { compare -metric RMSE "$tmp/$1.png" "$tmp/$2.png" null: 2>&1 | sed -n 's/.*(\(.*\)).*/\1/p'; }
area_difference() {  # SHOT_A SHOT_B WxH+X+Y
  small "$tmp/$1.png" a -crop "$3" +repage && small "$tmp/$2.png" b -crop "$3" +repage && rmse a b
}
picture_difference() {  # SHOT WxH+X+Y PICTURE
  small "$tmp/$1.png" a -crop "$2" +repage && small "$3" b && rmse a b
}
above() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }

check "the icon sits in the tray" wait_until 20 icon_docked
require_alive "the tray icon"
# The wallpapers play on both monitors before anything is asked.
sleep 3

# --- "Workshop" opens the gallery with real pictures ---
menu_item "Workshop"
check "Workshop opens from the menu" wait_until 15 shown Workshop
require_alive "the gallery"
pictures_shown() {  # the first four cells' pictures, none a placeholder or error picture
  controls
  rows image "Wallpaper preview" | head -4 >"$tmp/pictures"
  [ "$(wc -l <"$tmp/pictures")" -eq 4 ] || return 1
  shot grid
  local role name x y w h value picture
  while IFS='|' read -r role name x y w h value; do
    [ "$w" -gt 40 ] && [ "$h" -gt 40 ] || return 1
    for picture in image_placeholder.png image_error_1.png image_error_404_1.png; do
      above "$(picture_difference grid "${w}x${h}+${x}+${y}" "$resources/$picture")" 0.08 || return 1
    done
  done <"$tmp/pictures"
}
check "the grid shows the pictures, not the placeholder" wait_until 30 pictures_shown
# The first cell's tag line: the label under its picture.
IFS='|' read -r _ _ px py pw _ _ <"$tmp/pictures"
first_tags=$(awk -F'|' -v x="$px" -v y="$py" -v w="$pw" \
  '$1 == "label" && $2 != "" && $4 > y && $4 < y + 300 && $3 >= x - 8 && $3 < x + w { print $2; exit }' "$tmp/controls")
echo "# first cell: $first_tags"

# --- a download shows its progress and ends with the badge ---
require_alive "the download"
videos=$XDG_DATA_HOME/Parvonel/Videos
before_videos=$(ls "$videos" 2>/dev/null | wc -l)
press "push button" Download 0
in_progress() {
  controls
  awk -F'|' '$1 == "progress bar" && $7 > 0 && $7 < 100 { found = 1 } END { exit !found }' "$tmp/controls"
}
check "the download shows its progress" wait_until 15 in_progress
badge_shown() {
  controls
  [ -n "$(awk -F'|' '$2 == "Downloaded" && $1 !~ /button/' "$tmp/controls")" ] &&
    [ -n "$(rows "push button" "Set to Desktop")" ]
}
check "the download ends with the badge and Set to Desktop" wait_until 60 badge_shown
check "the video lies in Videos" test "$(ls "$videos" | wc -l)" -gt "$before_videos"

# --- Set to Desktop on the second monitor changes that one only ---
require_alive "Set to Desktop"
left_area="300x200+20+$((H - 240))"
right_area="400x300+$((W + W / 2 - 200))+$((H / 2 - 150))"
press "push button" "Set to Desktop" 0
check "the Set to: alert opens" wait_until 10 eval '[ -n "$(controls; rows "push button" "Display 1")" ]'
shot before
press "push button" "Display 1" 0
sleep 3
shot after
# The default video's slow waves move a little meanwhile; a new video changes
# the whole picture.
right=$(area_difference before after "$right_area")
left=$(area_difference before after "$left_area")
echo "# wallpaper change: right monitor $right, left monitor $left"
check "the second monitor plays the new video" above "$right" 0.3
check "the first monitor changes far less" above "$(awk -v r="$right" 'BEGIN { print r * 0.7 }')" "$left"
playing() { /usr/bin/python3 "$mpv_property" "$tmp/mpv" path | grep -c "/Videos/$1\"\$"; }
downloaded=$(ls -t "$videos" | head -1)
check "one player plays the new video, one the default video" \
  test "$(playing "$downloaded"):$(playing 1_154884390000161.mp4)" = 1:1

# --- the preview plays a clip ---
require_alive "the preview"
press "push button" Preview 1
check "the preview window opens" wait_until 15 shown Preview
sleep 2
preview_moves() {
  eval "$(xdotool getwindowgeometry --shell "$(window_named Preview)")"
  local area="$((WIDTH / 2))x$((HEIGHT / 2))+$((X + WIDTH / 4))+$((Y + HEIGHT / 4))"
  shot clip1; sleep 0.7; shot clip2
  convert "$tmp/clip1.png" -crop "$area" +repage "$tmp/a.png"
  convert "$tmp/clip2.png" -crop "$area" +repage "$tmp/b.png"
  above "$(rmse a b)" 0.02
}
# The preview's player: the clip of the second cell, its time running.
clip_time() {
  local socket
  socket=$(/usr/bin/python3 "$mpv_property" "$tmp/mpv" path | awk '$2 ~ /00_preview\// { print $1; exit }')
  [ -n "$socket" ] && /usr/bin/python3 "$mpv_property" "$tmp/mpv" time-pos | awk -v s="$socket" '$1 == s { print $2 }'
}
clip_runs() {
  local t1 t2
  t1=$(clip_time); sleep 0.5; t2=$(clip_time)
  [ -n "$t1" ] && [ -n "$t2" ] && [ "$t1" != null ] && [ "$t1" != "$t2" ]
}
check "the preview plays the cell's clip" wait_until 10 clip_runs
check "the preview's frames change over time on screen" wait_until 10 preview_moves
wmctrl -c Preview

# --- the Playlist tab lists what was set ---
require_alive "the playlist"
xdotool windowactivate "$(window_named Workshop)" 2>/dev/null
press "*" Playlist 0
check "the gallery turns to the Playlist tab" wait_until 10 shown Playlist
listed() {
  controls
  [ -n "$first_tags" ] && awk -F'|' -v t="$first_tags" '$1 == "label" && $2 == t { f = 1 } END { exit !f }' "$tmp/controls"
}
check "the Playlist tab lists the video set to the desktop" wait_until 10 listed

require_alive "the end"
logs_and_finish
