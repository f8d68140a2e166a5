#!/usr/bin/env bash
# The layers by their includes: the system's own code (core/, library/ and
# the other subsystem folders, but for a module's own platform part in its
# linux/ folder and its tests) sees only the platform's interfaces, never a
# desktop library; core/ also no network library and nothing of the layers
# above it. Prints each offending line; exits non-zero when there is one.
set -uo pipefail
cd "$(dirname "$0")/../.."

desktop='Q[A-Za-z]*|Qt[A-Za-z]*/|X11/|xcb/|mpv/|libav[a-z]*/|libsw[a-z]*/|dbus/|turbojpeg\.h|jpeglib\.h'
network='curl/|openssl/'
upper='"(library|app|tools|tests|bench)/'
implementations='"platform/(linux|sim)/'

# Folders of the system's own code that exist in this checkout.
system=()
for dir in core library saver loginhelper; do
    [ -d "$dir" ] && system+=("$dir")
done

status=0
check() {  # description, extended regex after "#include", folders...
    local what=$1 pattern=$2
    shift 2
    local found
    found=$(grep -rnE --include='*.h' --include='*.hpp' --include='*.cpp' \
        --exclude-dir=linux --exclude-dir=tests \
        "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]?($pattern)" "$@" 2>/dev/null)
    if [ -n "$found" ]; then
        echo "$what:"
        echo "$found"
        status=1
    fi
}

check "desktop library headers in the system's code" "<($desktop)" "${system[@]}"
check "network library headers in core/" "<($network)" core
check "headers of the layers above core/" "$upper" core
check "platform implementations in the system's code" "$implementations" "${system[@]}"
check "desktop library headers in the platform's interfaces or the sim" \
    "<($desktop|$network)" platform/include/platform/*.h platform/foundation platform/sim \
    platform/include/platform/sim

[ "$status" -eq 0 ] && echo "layering: every include is in its layer"
exit "$status"
