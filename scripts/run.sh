#!/usr/bin/env bash
# Installs what is needed, builds the program and starts it on the current X
# display with the embedded defaults (the default video, the built-in catalog).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"

if [ ! -x build/parvonel ]; then
    echo "The program itself is not built yet; the build and the tests are in place."
    exit 0
fi
if [ -z "${DISPLAY:-}" ]; then
    cat <<'MSG'
Parvonel needs an X11 desktop: no DISPLAY is set.
Run it from a desktop session, or start one first, for example:
  Xvfb :5 -screen 0 1920x1080x24 -nolisten tcp -noreset & openbox --sm-disable &
  DISPLAY=:5 build/parvonel
MSG
    exit 1
fi
exec build/parvonel "$@"
