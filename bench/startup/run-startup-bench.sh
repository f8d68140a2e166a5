#!/usr/bin/env bash
# The whole program's start and its memory on one display, against bare mpv,
# on a private Xvfb desktop (display below 10, so vo=x11 keeps MIT-SHM). A
# second build of the program (--base) can be measured beside it; every round
# runs its subjects interleaved, and the medians are compared.
#
#   run-startup-bench.sh [--app PATH] [--base PATH] [--probe PATH] [--rounds N]
#                        [--seconds N] [--warmup N] [--monitors N] [--check]
#
# It prints:
#   - launch to first frame (ms; read from the screen by the probe of
#     bench/playback), the median of --rounds launches per subject, on a
#     profile made by one run before and with the first-run hint turned off
#     (the catalog hosts closed): the program against bare mpv (target <=
#     bare mpv's + 100 ms);
#   - peak RSS (MB) of the program with its default settings (the default
#     video, a 1080p30 clip, and its still frame as the desktop picture, read
#     from the profile) after --warmup + --seconds, against bare `mpv
#     --vo=x11 --vd-lavc-threads=4` on the same video: the median of
#     --rounds runs (target <= 1.0 x).
# Machines are noisy: the script reports and exits 0; with --check it exits 1
# when a target is missed.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
app="$root/build-release/parvonel"
base=""
probe="$root/build-release/bench/playback/parvonel-first-frame-probe"
rounds=5
seconds=6
warmup=4
monitors=1
check=0
while [ $# -gt 0 ]; do
  case "$1" in
    --app) app=$2; shift 2 ;;
    --base) base=$2; shift 2 ;;
    --probe) probe=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --warmup) warmup=$2; shift 2 ;;
    --monitors) monitors=$2; shift 2 ;;
    --check) check=1; shift ;;
    --inside) inside=1; shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
[ -x "$app" ] || { echo "no program at $app (build it first)" >&2; exit 2; }
[ -x "$probe" ] || { echo "no first-frame probe at $probe (build it first)" >&2; exit 2; }

if [ -z "${inside:-}" ]; then
  args=(--app "$app" --probe "$probe" --rounds "$rounds" --seconds "$seconds"
        --warmup "$warmup" --inside)
  [ -n "$base" ] && args+=(--base "$base")
  [ "$check" = 1 ] && args+=(--check)
  exec "$root/tests/integration/support/headless-desktop.sh" --monitors "$monitors" -- \
    "$0" "${args[@]}"
fi

w=$HEADLESS_DESKTOP_WIDTH
h=$HEADLESS_DESKTOP_HEIGHT
video="$root/resources/1_154884390000161.mp4"
export PARVONEL_MPV_VO=x11

# The catalog hosts closed, so no launch waits on (or gets) a network answer.
mkdir -p "$XDG_CONFIG_HOME/Parvonel"
cat >"$XDG_CONFIG_HOME/Parvonel/settings.json" <<'JSON'
{"regions": {"hongkong": {"endpoint": "http://127.0.0.1:9", "https_base": "http://127.0.0.1:9/",
                          "acceleration_base": "http://127.0.0.1:9/"},
             "mainland": {"endpoint": "http://127.0.0.1:9", "https_base": "http://127.0.0.1:9/",
                          "acceleration_base": "http://127.0.0.1:9/"}}}
JSON

subjects=(app mpv)
[ -n "$base" ] && subjects=(app base mpv)
command_of() {  # command_of SUBJECT: the command in the array cmd
  case $1 in
    app) cmd=("$app") ;;
    base) cmd=("$base") ;;
    mpv) cmd=(mpv --no-config --really-quiet --loop-file=inf --vo=x11 --fs
              --geometry="${w}x${h}+0+0" --vd-lavc-threads=4 "$video") ;;
  esac
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
order() {  # order ROUND: the subjects, turned by one place per round
  local n=${#subjects[@]} i
  for ((i = 0; i < n; i++)); do echo "${subjects[$(((i + $1) % n))]}"; done
}

launch() {  # launch COMMAND...: milliseconds to the first frame
  xsetroot -solid black  # the program leaves its desktop picture behind
  "$probe" $((w / 2 - 100)) $((h / 2 - 100)) 200 200 "$@" 2>/dev/null || echo timeout
}
resident() {  # resident COMMAND...: peak RSS in MB after the warm-up and the measurement
  "$@" >/dev/null 2>&1 &
  local pid=$!
  sleep $((warmup + seconds))
  awk '/^VmHWM:/ { printf "%.0f\n", $2 / 1024 }' "/proc/$pid/status" 2>/dev/null || echo 0
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}

# A user who has run the program before: the first-run hint is turned off,
# and one run of each build makes the profile (the default video copied, its
# still frame written, the catalog read from the built-in copy).
echo '{"kViewShowOnceKey": 2}' >"$XDG_CONFIG_HOME/Parvonel/defaults.json"
for s in "${subjects[@]}"; do
  [ "$s" = mpv ] && continue
  command_of "$s"
  "${cmd[@]}" >/dev/null 2>&1 &
  pid=$!
  sleep 5
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
done

results="$HEADLESS_DESKTOP_TMP/startup.txt"
: >"$results"
for ((r = 0; r < rounds; r++)); do
  for s in $(order "$r"); do
    command_of "$s"
    echo "launch $s $(launch "${cmd[@]}")" >>"$results"
  done
done
for ((r = 0; r < rounds; r++)); do
  for s in $(order "$r"); do
    command_of "$s"
    echo "rss $s $(resident "${cmd[@]}")" >>"$results"
  done
done

failed=0
pick() { awk -v k="$1" -v s="$2" '$1 == k && $2 == s { print $3 }' "$results"; }
mpv_launch=$(pick launch mpv | median)
mpv_rss=$(pick rss mpv | median)
printf '%-8s %-28s %-28s\n' subject "launch ms (median; all)" "peak RSS MB (median; all)"
for s in "${subjects[@]}"; do
  printf '%-8s %-28s %-28s\n' "$s" "$(pick launch "$s" | median); $(pick launch "$s" | tr '\n' ' ')" \
    "$(pick rss "$s" | median); $(pick rss "$s" | tr '\n' ' ')"
done
for s in "${subjects[@]}"; do
  [ "$s" = mpv ] && continue
  awk -v s="$s" -v t="$(pick launch "$s" | median)" -v m="$mpv_launch" \
      -v r="$(pick rss "$s" | median)" -v mr="$mpv_rss" 'BEGIN {
    printf "%s: launch %+d ms against bare mpv (target <= +100), RSS %.2f x bare mpv (target <= 1.0)\n", s, t - m, r / mr
    exit !(t - m <= 100 && r <= mr)
  }' || { [ "$s" = app ] && failed=1; }
done

if [ "$check" = 1 ] && [ "$failed" = 1 ]; then exit 1; fi
exit 0
