#!/usr/bin/env bash
# Starts the program on the current X display with the embedded defaults (the
# default video, the built-in catalog): checks for the display first, installs
# what is missing (asking for sudo itself), builds only the program in the
# release preset and runs it as the calling user.
set -euo pipefail
cd "$(dirname "$0")/.."

headless_advice() {
    cat <<'MSG'
Run it from a desktop session, or start a headless desktop first (with a tray
for its icon and a session bus for its notifications), for example:
  bash scripts/install-deps.sh        # once: also installs Xvfb, openbox, trayer
  Xvfb :5 -screen 0 1920x1080x24 -nolisten tcp -noreset &
  export DISPLAY=:5
  openbox --sm-disable &
  trayer --edge top --align right --widthtype request --height 32 --SetDockType true &
  dbus-run-session -- bash scripts/run.sh
MSG
}

if [ -z "${DISPLAY:-}" ]; then
    echo "Parvonel needs an X11 desktop: no DISPLAY is set."
    headless_advice
    exit 1
fi
if command -v xdpyinfo >/dev/null && ! xdpyinfo >/dev/null 2>&1; then
    echo "Parvonel needs an X11 desktop: the display $DISPLAY does not answer."
    headless_advice
    exit 1
fi
if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ]; then
    # The wallpaper would run as root with root's settings; the install step
    # asks for sudo by itself.
    echo "Run this as your own user, not through sudo: bash scripts/run.sh"
    exit 1
fi

bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target parvonel -j "$(nproc)"

program=build-release/parvonel
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
    echo "No session bus: Parvonel runs in a bus of its own (no screen-lock events from the desktop)."
    exec dbus-run-session -- "$program" "$@"
fi
exec "$program" "$@"
