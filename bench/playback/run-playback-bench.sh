#!/usr/bin/env bash
# CPU and peak memory of wallpaper windows playing a video, against bare mpv
# full screen, measured in the same run on the same private Xvfb desktop of two
# monitors (display below 10, so vo=x11 keeps MIT-SHM). Every comparison runs
# its two subjects interleaved A B B A and compares the means.
#
#   run-playback-bench.sh [--program PATH] [--app PATH] [--seconds N] [--warmup N]
#                         [--loops N] [--only cpu|launch|rss] [--check]
#
# It prints, per subject, CPU as a share of one core (user + system over N
# seconds after the warm-up), peak RSS, the frames mpv dropped and, for the
# program's shared software render, the frames per second of its slowest
# window; then the ratios:
#   - one window against bare mpv (--vo=x11 --vd-lavc-threads=4), for the
#     default video and a 1080p30 clip: CPU <= 0.85 x, RSS <= 1.0 x;
#   - one window, the shared software render against a handle of its own
#     with vo=x11 (PARVONEL_MPV_VO=x11), which picks the default;
#   - two windows of the same video against one: CPU <= 1.2 x, RSS <= 1.15 x,
#     >= 29.5 frames per second in each window and no frame dropped;
#   - one conversion thread (zimg-threads=1, as the program sets it) and, for
#     comparison, two decoder threads against mpv's defaults with four decoder
#     threads, at 1080p and 4K, with the frames mpv dropped (target 0 for the
#     program's options);
#   - paused: CPU <= 1 % of a core;
#   - launch to first frame (the median of six, read from the screen) of the
#     program (--app, default build/parvonel, on a fresh profile with the
#     catalog hosts closed) and of the wallpaper window against bare mpv:
#     <= bare mpv's + 0.1 s;
#   - RSS over --loops passes of a 2 s clip (default 300), and over as many
#     passes of a playlist of two 2 s clips: the mean of the last tenth of the
#     samples within 2 % of the first tenth's.
# Machines are noisy: the script reports and exits 0; with --check it exits 1
# when a target is missed.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
program="$root/build/bench/playback/parvonel-playback-bench"
app="$root/build/parvonel"
seconds=20
warmup=5
check=0
loops=300
only=""
while [ $# -gt 0 ]; do
  case "$1" in
    --program) program=$2; shift 2 ;;
    --app) app=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --warmup) warmup=$2; shift 2 ;;
    --loops) loops=$2; shift 2 ;;
    --check) check=1; shift ;;
    --only) only=$2; shift 2 ;;
    --inside) inside=1; shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
[ -x "$program" ] || { echo "no benchmark program at $program (build it first)" >&2; exit 2; }

if [ -z "${inside:-}" ]; then
  args=(--program "$program" --app "$app" --seconds "$seconds" --warmup "$warmup" --loops "$loops" --inside)
  [ -n "$only" ] && args+=(--only "$only")
  [ "$check" = 1 ] && args+=(--check)
  exec "$root/tests/integration/support/headless-desktop.sh" --monitors 2 -- "$0" "${args[@]}"
fi

tick=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo 0; }
peak_rss_kb() { awk '/^VmHWM:/ {print $2}' "/proc/$1/status" 2>/dev/null || echo 0; }

want() { [ -z "$only" ] || [ "$only" = "$1" ]; }

# Frames mpv dropped so far (decoder and output), asked over the IPC sockets
# given, summed.
dropped() {
  python3 - "$@" <<'PY' 2>/dev/null || echo "?"
import json, socket, sys
total = 0
for path in sys.argv[1:]:
    s = socket.socket(socket.AF_UNIX); s.settimeout(2); s.connect(path)
    for i, name in enumerate(("frame-drop-count", "vo-drop-frame-count")):
        s.sendall((json.dumps({"command": ["get_property", name], "request_id": i + 1}) + "\n").encode())
        buf = b""
        while True:
            buf += s.recv(4096)
            lines = [json.loads(l) for l in buf.split(b"\n") if l.strip()]
            reply = [l for l in lines if l.get("request_id") == i + 1]
            if reply:
                total += int(reply[0].get("data") or 0)
                break
print(total)
PY
}
sockets() { ls "$sock" "$ipc"/*.sock 2>/dev/null; }
# The frames shown so far per window of the shared render and when, one
# "render window count seconds" a line.
shown() { [ -f "$stats" ] && awk '{ n[$1 " " $2] = $3 " " $4 } END { for (k in n) print k, n[k] }' "$stats"; }

# measure COMMAND...: prints "cpu_percent rss_mb dropped fps" for one subject;
# an mpv subject whose command names $sock, and the program's handles (through
# PARVONEL_MPV_IPC_DIR) report their dropped frames, the program's shared
# render its frames per window (through PARVONEL_RENDER_STATS).
sock="$HEADLESS_DESKTOP_TMP/mpv.sock"
ipc="$HEADLESS_DESKTOP_TMP/ipc"
stats="$HEADLESS_DESKTOP_TMP/render-stats.txt"
measure() {
  rm -rf "$sock" "$ipc" "$stats"; mkdir -m700 "$ipc"
  PARVONEL_MPV_IPC_DIR="$ipc" PARVONEL_RENDER_STATS="$stats" "$@" >/dev/null 2>&1 &
  local pid=$!
  sleep "$warmup"
  if ! kill -0 "$pid" 2>/dev/null; then echo "0 0 - -"; return; fi
  local t0 t1 rss drops="-" d0="?" f0 f1 fps="-"
  mapfile -t socks < <(sockets)
  t0=$(cpu_ticks "$pid")
  [ ${#socks[@]} -gt 0 ] && d0=$(dropped "${socks[@]}")
  f0=$(shown)
  sleep "$seconds"
  t1=$(cpu_ticks "$pid")
  rss=$(peak_rss_kb "$pid")
  f1=$(shown)
  if [ ${#socks[@]} -gt 0 ]; then
    local d1; d1=$(dropped "${socks[@]}")
    drops=$(awk -v a="$d0" -v b="$d1" 'BEGIN { if (a == "?" || b == "?") print "?"; else print b - a }')
  fi
  if [ -n "$f1" ]; then
    fps=$(printf '%s\n--\n%s\n' "$f0" "$f1" | awk '
      $0 == "--" { after = 1; next }
      !after { n[$1 " " $2] = $3; t[$1 " " $2] = $4; next }
      ($1 " " $2) in n && $4 > t[$1 " " $2] {
        f = ($3 - n[$1 " " $2]) / ($4 - t[$1 " " $2]); if (min == "" || f < min) min = f }
      END { if (min == "") print "-"; else printf "%.2f", min }')
  fi
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
  awk -v a="$t0" -v b="$t1" -v t="$tick" -v s="$seconds" -v r="$rss" -v d="$drops" -v f="$fps" \
    'BEGIN { printf "%.1f %.0f %s %s\n", (b - a) * 100 / t / s, r / 1024, d, f }'
}

# The mean CPU and RSS of two measurements, their dropped frames summed and
# the lower of their frame rates.
mean() {
  awk '{c += $1; r += $2; d = (NR == 1 ? $3 : (d == "-" || $3 == "-" ? "-" : d + $3))
        f = (NR == 1 ? $4 : (f == "-" || $4 == "-" ? "-" : ($4 < f ? $4 : f)))}
       END {printf "%.1f %.0f %s %s\n", c / 2, r / 2, d, f}'
}

# abba LABEL_A LABEL_B: measures the commands in the arrays A and B as
# A B B A and prints each subject's means; leaves them in ac ar ad af bc br bd bf.
abba() {
  local a1 b1 b2 a2
  a1=$(measure "${A[@]}"); b1=$(measure "${B[@]}"); b2=$(measure "${B[@]}"); a2=$(measure "${A[@]}")
  read -r ac ar ad af < <(printf '%s\n%s\n' "$a1" "$a2" | mean)
  read -r bc br bd bf < <(printf '%s\n%s\n' "$b1" "$b2" | mean)
  printf '%-16s %-34s %8s %8s %8s %8s\n' "$video_name" "$1" "$ac" "$ar" "$ad" "$af"
  printf '%-16s %-34s %8s %8s %8s %8s\n' "" "$2" "$bc" "$br" "$bd" "$bf"
}

# ratio TEXT CPU_LIMIT RSS_LIMIT: the ratios of A to B against their targets.
ratio() {
  awk -v ac="$ac" -v ar="$ar" -v bc="$bc" -v br="$br" -v text="$1" -v cl="$2" -v rl="$3" 'BEGIN {
    cr = bc > 0 ? ac / bc : 0; rr = br > 0 ? ar / br : 0
    printf "%-16s %s: CPU %.2f x (target <= %s), RSS %.2f x (target <= %s)\n", "", text, cr, cl, rr, rl
    exit !(cr <= cl && rr <= rl)
  }' || failed=1
}

make_clip() {  # make_clip FILE SIZE SECONDS [SOURCE]
  [ -f "$1" ] || ffmpeg -nostdin -v error -y -f lavfi -i "${4:-testsrc2}=s=$2:r=30" -t "$3" \
    -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 60 "$1" || exit 77
}
clip="$HEADLESS_DESKTOP_TMP/testsrc-1080p30.mp4"
clip4k="$HEADLESS_DESKTOP_TMP/testsrc-2160p30.mp4"
make_clip "$clip" 1920x1080 30
make_clip "$clip4k" 3840x2160 30  # longer than a measurement: no pass ends inside one

w=$HEADLESS_DESKTOP_WIDTH
h=$HEADLESS_DESKTOP_HEIGHT
bare=(mpv --no-config --really-quiet --loop-file=inf --vo=x11 --fs --geometry="${w}x${h}+0+0"
      --input-ipc-server="$sock")
failed=0
fallback=(env PARVONEL_MPV_VO=x11 "$program")
printf '%-16s %-34s %8s %8s %8s %8s\n' "video" "subject" "CPU %" "RSS MB" "dropped" "fps"

# frames_ok: the program's windows kept up and nothing was dropped.
frames_ok() {
  awk -v d="$ad" -v f="$af" 'BEGIN {
    printf "%-16s slowest window %s frames per second (target >= 29.5), %s dropped (target 0)\n", "", f, d
    exit !(f != "-" && f >= 29.5 && d == "0")
  }' || failed=1
}

if want cpu; then
for v in "$root/resources/1_154884390000161.mp4" "$clip"; do
  video_name=$(basename "$v" | cut -c1-16)
  A=("$program" "$v"); B=("${bare[@]}" --vd-lavc-threads=4 "$v")
  abba "one wallpaper window" "bare mpv, 4 decoder threads"
  ratio "one window / bare mpv" 0.85 1.0
  A=("$program" "$v"); B=("${fallback[@]}" "$v")
  abba "one window, shared software render" "one window, vo=x11 of its own"
  ratio "shared render / vo=x11" 1.0 1.0
done

video_name=$(basename "$clip" | cut -c1-16)
A=("$program" "$clip" --windows 2); B=("$program" "$clip")
abba "two windows, same video" "one window"
ratio "two windows / one" 1.2 1.15
frames_ok
A=("${fallback[@]}" "$clip" --windows 2); B=("${fallback[@]}" "$clip")
abba "two windows, vo=x11 each" "one window, vo=x11"

for v in "$clip" "$clip4k"; do
  video_name=$(basename "$v" | cut -c1-16)
  A=("${bare[@]}" --zimg-threads=1 --vd-lavc-threads=4 "$v"); B=("${bare[@]}" --vd-lavc-threads=4 "$v")
  abba "mpv, zimg-threads=1, 4 decoder th." "mpv, defaults, 4 decoder threads"
  ratio "the program's options / defaults" 1.0 1.0
  [ "$ad" = 0 ] || { echo "                 frames dropped with the program's options: $ad"; failed=1; }
  A=("${bare[@]}" --zimg-threads=1 --vd-lavc-threads=2 "$v")
  abba "mpv, zimg-threads=1, 2 decoder th." "mpv, defaults, 4 decoder threads"
  ratio "two decoder threads / defaults" 1.0 1.0
done

read -r pc pr pd pf < <(measure "$program" "$root/resources/1_154884390000161.mp4" --paused)
printf '%-16s %-34s %8s %8s\n' "default video" "wallpaper, paused" "$pc" "$pr"
awk -v pc="$pc" 'BEGIN { printf "%-16s paused CPU %.2f %% of a core (target <= 1)\n", "", pc; exit !(pc <= 1.0) }' || failed=1
fi

# Launch to first frame: the centre of the primary monitor stops being one colour.
probe="$(dirname "$program")/parvonel-first-frame-probe"
mkdir -p "$XDG_CONFIG_HOME/Parvonel"
cat >"$XDG_CONFIG_HOME/Parvonel/settings.json" <<'JSON'
{"regions": {"hongkong": {"endpoint": "http://127.0.0.1:9", "https_base": "http://127.0.0.1:9/",
                          "acceleration_base": "http://127.0.0.1:9/"},
             "mainland": {"endpoint": "http://127.0.0.1:9", "https_base": "http://127.0.0.1:9/",
                          "acceleration_base": "http://127.0.0.1:9/"}}}
JSON
launch() {  # launch COMMAND...: milliseconds to the first frame
  xsetroot -solid black  # the program leaves its desktop picture behind
  "$probe" $((w / 2 - 100)) $((h / 2 - 100)) 200 200 "$@" 2>/dev/null || echo timeout
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
if want launch && [ -x "$probe" ]; then
  default_video="$root/resources/1_154884390000161.mp4"
  bare_launch=(mpv --no-config --really-quiet --vo=x11 --fs --geometry="${w}x${h}+0+0"
               --vd-lavc-threads=4 "$default_video")
  : >"$HEADLESS_DESKTOP_TMP/launch.txt"
  for round in 1 2 3; do
    for who in app mpv window mpv app window; do
      case $who in
        app) t=$(launch "$app") ;;
        mpv) t=$(launch "${bare_launch[@]}") ;;
        window) t=$(launch "$program" "$default_video") ;;
      esac
      echo "$who $t" >>"$HEADLESS_DESKTOP_TMP/launch.txt"
    done
  done
  lm=$(awk '$1 == "mpv" {print $2}' "$HEADLESS_DESKTOP_TMP/launch.txt" | median)
  for who in app window; do
    t=$(awk -v w="$who" '$1 == w {print $2}' "$HEADLESS_DESKTOP_TMP/launch.txt" | median)
    awk -v t="$t" -v m="$lm" -v who="$who" 'BEGIN {
      printf "%-16s launch to first frame, %s: %s ms, bare mpv %s ms (%+d ms, target <= +100)\n", "default video", who, t, m, t - m
      exit !(t - m <= 100)
    }' || failed=1
  done
fi

# Resident memory once per pass of a 2 s clip, and of a playlist of two:
# flat, or the heap is growing.
short="$HEADLESS_DESKTOP_TMP/testsrc-1080p30-2s.mp4"
other="$HEADLESS_DESKTOP_TMP/smpte-1080p30-2s.mp4"
make_clip "$short" 1920x1080 2
make_clip "$other" 1920x1080 2 smptehdbars
rss_flat() {  # rss_flat LABEL FILE...: prints its line, true when flat
  local label=$1; shift
  "$program" "$@" >/dev/null 2>&1 &
  local pid=$! samples=() i
  for ((i = 0; i < loops; i++)); do
    sleep 2
    samples+=("$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)")
  done
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
  printf '%s\n' "${samples[@]}" | awk -v n="$loops" -v what="$label" '{ v[NR] = $1 } END {
    t = int(n / 10); if (t < 1) t = 1
    for (i = 1; i <= t; i++) { a += v[i]; b += v[NR - t + i] }
    a /= t * 1024; b /= t * 1024
    printf "%-16s RSS over %d passes of %s: first tenth %.0f MB, last tenth %.0f MB (%+.1f %%, target within 2 %%)\n", "1080p30 2 s", n, what, a, b, (b - a) * 100 / a
    exit !(b <= a * 1.02 && b >= a * 0.98)
  }'
}
if want rss; then
  # Side by side: each takes loops x 2 s, and they share no state.
  rss_flat "a 2 s clip" "$short" >"$HEADLESS_DESKTOP_TMP/rss-clip.txt" &
  clip_pid=$!
  rss_flat "a playlist of two" "$short" "$other" >"$HEADLESS_DESKTOP_TMP/rss-playlist.txt" &
  playlist_pid=$!
  wait "$clip_pid" || failed=1
  wait "$playlist_pid" || failed=1
  cat "$HEADLESS_DESKTOP_TMP/rss-clip.txt" "$HEADLESS_DESKTOP_TMP/rss-playlist.txt"
fi

if [ "$check" = 1 ] && [ "$failed" = 1 ]; then exit 1; fi
exit 0
