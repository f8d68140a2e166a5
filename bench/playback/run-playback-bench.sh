#!/usr/bin/env bash
# CPU and peak memory of one wallpaper window playing a video, against bare mpv
# full screen and against the decode-only floor, measured in the same run on
# the same private Xvfb desktop (display below 10, so vo=x11 keeps MIT-SHM).
#
#   run-playback-bench.sh [--program PATH] [--seconds N] [--warmup N] [--check]
#
# For the default video and a 1080p30 test clip it prints, per subject, CPU as
# a share of one core (user + system over N seconds after the warm-up) and
# peak RSS, then the ratios against bare mpv. Targets: CPU <= 1.05 x bare mpv,
# RSS <= 1.0 x bare mpv, paused CPU <= 1 % of a core. Machines are noisy: the
# script reports and exits 0; with --check it exits 1 when a target is missed.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
program="$root/build/bench/playback/parvonel-playback-bench"
seconds=20
warmup=5
check=0
while [ $# -gt 0 ]; do
  case "$1" in
    --program) program=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --warmup) warmup=$2; shift 2 ;;
    --check) check=1; shift ;;
    --inside) inside=1; shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
[ -x "$program" ] || { echo "no benchmark program at $program (build it first)" >&2; exit 2; }

if [ -z "${inside:-}" ]; then
  args=(--program "$program" --seconds "$seconds" --warmup "$warmup" --inside)
  [ "$check" = 1 ] && args+=(--check)
  exec "$root/tests/integration/support/headless-desktop.sh" -- "$0" "${args[@]}"
fi

tick=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo 0; }
peak_rss_kb() { awk '/^VmHWM:/ {print $2}' "/proc/$1/status" 2>/dev/null || echo 0; }

# measure NAME COMMAND...: prints "cpu_percent rss_mb" for one subject.
measure() {
  "$@" >/dev/null 2>&1 &
  local pid=$!
  sleep "$warmup"
  if ! kill -0 "$pid" 2>/dev/null; then echo "0 0"; return; fi
  local t0 t1 rss
  t0=$(cpu_ticks "$pid")
  sleep "$seconds"
  t1=$(cpu_ticks "$pid")
  rss=$(peak_rss_kb "$pid")
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
  awk -v a="$t0" -v b="$t1" -v t="$tick" -v s="$seconds" -v r="$rss" \
    'BEGIN { printf "%.1f %.0f\n", (b - a) * 100 / t / s, r / 1024 }'
}

clip="$HEADLESS_DESKTOP_TMP/testsrc-1080p30.mp4"
ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=s=1920x1080:r=30" -t 20 \
  -c:v libx264 -preset medium -pix_fmt yuv420p -g 60 "$clip" || exit 77
videos=("$root/resources/1_154884390000161.mp4" "$clip")
names=("default video" "1080p30 clip")

export PARVONEL_MPV_VO=x11
w=$HEADLESS_DESKTOP_WIDTH
h=$HEADLESS_DESKTOP_HEIGHT
failed=0
printf '%-14s %-22s %8s %9s\n' "video" "subject" "CPU %" "RSS MB"
for i in "${!videos[@]}"; do
  v=${videos[i]}
  read -r wc wr < <(measure "$program" "$v")
  read -r mc mr < <(measure mpv --no-config --really-quiet --loop-file=inf --vo=x11 \
    --vd-lavc-threads=4 --fs --geometry="${w}x${h}+0+0" "$v")
  read -r fc fr < <(measure mpv --no-config --really-quiet --loop-file=inf --vo=null --ao=null \
    --vd-lavc-threads=4 "$v")
  printf '%-14s %-22s %8s %9s\n' "${names[i]}" "wallpaper window" "$wc" "$wr"
  printf '%-14s %-22s %8s %9s\n' "" "bare mpv (x11, fs)" "$mc" "$mr"
  printf '%-14s %-22s %8s %9s\n' "" "decode floor (null)" "$fc" "$fr"
  awk -v wc="$wc" -v wr="$wr" -v mc="$mc" -v mr="$mr" -v fc="$fc" 'BEGIN {
    cr = mc > 0 ? wc / mc : 0; rr = mr > 0 ? wr / mr : 0; fr = fc > 0 ? wc / fc : 0
    printf "%-14s CPU %.2f x bare mpv (target <= 1.05), RSS %.2f x bare mpv (target <= 1.00), CPU %.2f x decode floor\n", "", cr, rr, fr
    exit !(cr <= 1.05 && rr <= 1.0)
  }' || failed=1
done

read -r pc pr < <(measure "$program" "${videos[0]}" --paused)
printf '%-14s %-22s %8s %9s\n' "default video" "wallpaper, paused" "$pc" "$pr"
awk -v pc="$pc" 'BEGIN { printf "%-14s paused CPU %.2f %% of a core (target <= 1)\n", "", pc; exit !(pc <= 1.0) }' || failed=1

if [ "$check" = 1 ] && [ "$failed" = 1 ]; then exit 1; fi
exit 0
