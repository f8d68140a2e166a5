#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need.
# Idempotent and quiet; runs as root or through sudo.
set -euo pipefail

packages=(
  # toolchain
  cmake ninja-build g++ pkg-config clang-format clang-tidy git ca-certificates clang libclang-rt-14-dev
  # libraries
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
  libssl-dev libcurl4-openssl-dev libcpp-httplib-dev
  qt6-base-dev libgl-dev libx11-dev libx11-xcb-dev libxss-dev libxrandr-dev
  libxcb1-dev libxcb-screensaver0-dev libxcb-randr0-dev libxcb-xkb-dev libxcb-xinput-dev libxcb-dpms0-dev libxcb-shm0-dev
  libmpv-dev libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
  libturbojpeg0-dev qt6-tools-dev libpugixml-dev libqt6opengl6-dev libsimdjson-dev
  # tools used by the build scripts and the tests
  ffmpeg mpv python3 python3-gi gir1.2-atspi-2.0 at-spi2-core xvfb openbox x11-utils x11-xserver-utils xdotool wmctrl
  imagemagick xclip dbus-daemon dbus-bin trayer xterm fonts-dejavu-core procps curl
  xdg-utils desktop-file-utils appstream
  xscreensaver openssl
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
