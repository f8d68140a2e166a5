# Helpers for the module's desktop tests (sourced): screenshots of the root
# window and pixel checks. Needs $work, a folder of the test's own.

shot() {  # shot NAME: the whole screen now
    import -window root "$work/$1.png"
}

pixel() {  # pixel NAME X Y: prints "R G B" (0-255)
    local at="p{$2,$3}"
    convert "$work/$1.png" \
        -format "%[fx:int(255*$at.r+0.5)] %[fx:int(255*$at.g+0.5)] %[fx:int(255*$at.b+0.5)]" info:
}

# A pixel of the video: neither the red of the test window nor black.
is_video_pixel() {  # is_video_pixel NAME X Y
    local r g b
    read -r r g b < <(pixel "$@")
    [ $((r + g + b)) -gt 30 ] && ! { [ "$r" -gt 200 ] && [ "$g" -lt 40 ] && [ "$b" -lt 40 ]; }
}

# The sum over POINTS ("x,y x,y ...") of the colour differences of two shots.
difference() {  # difference NAME1 NAME2 POINTS...
    local a=$1 b=$2 total=0 p r1 g1 b1 r2 g2 b2
    shift 2
    for p in "$@"; do
        read -r r1 g1 b1 < <(pixel "$a" "${p%,*}" "${p#*,}")
        read -r r2 g2 b2 < <(pixel "$b" "${p%,*}" "${p#*,}")
        local d=$(( (r1 > r2 ? r1 - r2 : r2 - r1) + (g1 > g2 ? g1 - g2 : g2 - g1) + (b1 > b2 ? b1 - b2 : b2 - b1) ))
        total=$((total + d))
    done
    echo "$total"
}

# Waits up to SECONDS until every point shows video.
wait_for_video() {  # wait_for_video SECONDS POINTS...
    local tries=$(( $1 * 4 )) p ok
    shift
    for _ in $(seq "$tries"); do
        shot waiting
        ok=1
        for p in "$@"; do is_video_pixel waiting "${p%,*}" "${p#*,}" || { ok=0; break; }; done
        [ "$ok" = 1 ] && return 0
        sleep 0.25
    done
    return 1
}

# Waits up to SECONDS for a process to end; prints how long it took.
wait_gone() {  # wait_gone PID SECONDS
    local start end
    start=$(date +%s%N)
    for _ in $(seq $(( $2 * 50 ))); do
        kill -0 "$1" 2>/dev/null || { end=$(date +%s%N); echo $(( (end - start) / 1000000 )); return 0; }
        sleep 0.02
    done
    return 1
}
