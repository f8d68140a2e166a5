#!/usr/bin/env bash
# Makes the default wallpaper video "1_154884390000161.mp4": slow colour waves
# drifting over a deep blue-green field, 1920x1080, 30 fps, H.264 in MP4.
# Every term of the picture is periodic in the clip's length, so the last frame
# leads straight into the first and the loop shows no seam.
#
# Usage: make-default-video.sh [OUTPUT]   (default: resources/1_154884390000161.mp4)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
out=${1:-"$here/../../resources/1_154884390000161.mp4"}
seconds=16
fps=30
# The waves are drawn at a quarter of the size and scaled up: the picture is
# smooth, so nothing is lost, and drawing takes seconds instead of minutes.
w=480
h=270

# p = phase of the loop, 0..2π over the clip; the waves travel whole periods.
p="(2*PI*T/${seconds})"
wave1="sin(2*PI*X/${w}*1.5+${p})"
wave2="sin(2*PI*Y/${h}*1.0-2*${p}+1.3)"
wave3="sin(2*PI*(X/${w}+Y/${h})*0.8+${p}+0.7)"
r="clip(30+14*${wave1}+10*${wave3},0,255)"
g="clip(70+26*${wave2}+16*${wave1},0,255)"
b="clip(112+30*${wave3}+20*${wave2},0,255)"

ffmpeg -nostdin -hide_banner -loglevel error -y \
  -f lavfi -i "color=c=black:s=${w}x${h}:r=${fps}:d=${seconds}" \
  -vf "geq=r='${r}':g='${g}':b='${b}',scale=1920:1080:flags=bicubic,noise=alls=3:allf=t,format=yuv420p,setsar=1" \
  -c:v libx264 -preset slow -profile:v high -crf 23 -g $((fps * 2)) -pix_fmt yuv420p \
  -color_primaries bt709 -color_trc bt709 -colorspace bt709 \
  -movflags +faststart -an "$out"

echo "wrote $out ($(stat -c %s "$out") bytes)"
