#!/usr/bin/env bash
# Installs what is needed, builds the program and starts it on the current X
# display with the embedded defaults (the default video, the built-in catalog).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"

if [ -z "${DISPLAY:-}" ]; then
    cat <<'MSG'
Parvonel needs an X11 desktop: no DISPLAY is set.
Run it from a desktop session, or start a headless one first, for example:
  Xvfb :5 -screen 0 1920x1080x24 -nolisten tcp -noreset &
  DISPLAY=:5 openbox --sm-disable &
  DISPLAY=:5 bash scripts/run.sh
MSG
    exit 1
fi
exec build/parvonel "$@"
