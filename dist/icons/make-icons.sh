#!/usr/bin/env bash
# Draws the program's icon as PNGs of the hicolor sizes with ImageMagick (the
# same shapes as parvonel.svg, at four times its scale, then reduced), since
# ImageMagick here reads no SVG. Run it after changing the icon.
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

mask() {  # mask OUT GEOMETRY RADIUS
    convert -size 512x512 xc:black -fill white -draw "roundrectangle $2 $3,$3" "$1"
}
mask "$tmp/bg-mask.png" "16,16 496,496" 104
convert -size 512x512 gradient:'#3a6fd8-#1b2f6b' "$tmp/bg-mask.png" -alpha off \
    -compose CopyOpacity -composite "$tmp/bg.png"
mask "$tmp/screen-mask.png" "72,104 440,352" 32
convert -size 512x512 gradient:'#ffb347-#e4507a' "$tmp/screen-mask.png" -alpha off \
    -compose CopyOpacity -composite "$tmp/screen.png"
convert "$tmp/bg.png" "$tmp/screen.png" -compose Over -composite \
    -fill none -stroke white -strokewidth 24 -draw "roundrectangle 72,104 440,352 32,32" \
    -fill white -stroke none -draw "polygon 216,168 320,228 216,288" \
    -draw "rectangle 232,364 280,404" -draw "roundrectangle 160,400 352,428 14,14" \
    "$tmp/icon.png"
for size in 16 24 32 48 64 128 256; do
    convert "$tmp/icon.png" -filter Lanczos -resize "${size}x${size}" -strip \
        "PNG32:parvonel-$size.png"
done
