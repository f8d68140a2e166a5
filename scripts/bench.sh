#!/usr/bin/env bash
# Builds the release preset and runs every benchmark once, printing figures and
# ratios. Machines are noisy, so this reports and never fails; each benchmark
# has a time limit so a stuck one cannot hold up the rest.
set -uo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh || exit 0
if ! { cmake --preset release >/dev/null && cmake --build --preset release -j "$(nproc)" >/dev/null; }; then
    echo "benchmarks: the release build failed"
    exit 0
fi

bench() {  # title, time limit in seconds, command...
    local title=$1 limit=$2
    shift 2
    echo "===== $title"
    timeout --kill-after=10 "$limit" "$@" 2>&1 || echo "(ended with status $?)"
}

out=build-release
b=$out/bench
quick=(--benchmark_min_time=0.2)
bench "catalog: load the built-in workshop list" 180 "$b/catalog/bench_catalog" "${quick[@]}"
bench "settings: JSON round trip, save, playlist write" 120 "$b/settings/bench_settings" "${quick[@]}"
bench "wallpaper: still-frame resize" 180 "$b/wallpaper/bench_wallpaper" "${quick[@]}"
bench "pause rules: one tick with 50 windows; CPU paused against playing" 300 \
    bash bench/pauserules/run-pauserules-bench.sh "$b/pauserules/bench_pauserules" "$out/parvonel"
playback=(bash bench/playback/run-playback-bench.sh --program "$b/playback/parvonel-playback-bench"
    --app "$out/parvonel")
bench "playback: one and two windows against bare mpv and each other" 900 "${playback[@]}" --only cpu
bench "playback: launch to first frame against bare mpv" 300 "${playback[@]}" --only launch
bench "playback: memory over many passes of a clip and of a playlist" 900 "${playback[@]}" --only rss
bench "gallery: rebuilding the Workshop tab over the built-in list" 180 "$b/gallery/bench_gallery" 100
bench "gallery: opening with 40 pictures, first and from the disk cache" 300 \
    bash bench/gallery/run-gallery-open-bench.sh "$out"
bench "start-up: launch to first frame and memory of the whole program against bare mpv" 400 \
    bash bench/startup/run-startup-bench.sh --app "$out/parvonel" --probe "$b/playback/parvonel-first-frame-probe"
bench "download: parvonel-storage against curl" 600 \
    bash bench/download/run-download-bench.sh "$out/tools"
exit 0
