#!/bin/sh
# Installs every Debian package that building, testing and playing the demo
# need. Safe to run again: it installs only what is missing.
#
#   scripts/install-deps.sh          the native program, its tests and tools
#   scripts/install-deps.sh --web    and the web build and its browser tests
#                                    (emscripten; chromium, firefox-esr and
#                                    WebKitGTK's MiniBrowser with its WebDriver;
#                                    node-ws for Firefox's WebDriver BiDi,
#                                    pulseaudio for a null sound device)
set -eu

PACKAGES="
  cmake ninja-build g++ pkg-config
  libsdl2-dev libadplug-dev libcli11-dev libpng-dev zlib1g-dev libx11-dev
  hershey-fonts-data console-setup-linux
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth ffmpeg sox adplay
  clang libclang-rt-14-dev valgrind time dpkg-dev
"
WEB_PACKAGES="
  emscripten
  chromium firefox-esr webkit2gtk-driver libwebkit2gtk-4.1-0 node-ws pulseaudio
"
for option in "$@"; do
  case $option in
    --web) PACKAGES="$PACKAGES $WEB_PACKAGES" ;;
    *) echo "install-deps: unknown option $option (--web is the only one)" >&2; exit 2 ;;
  esac
done

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done

if [ -z "$missing" ]; then
  echo "install-deps: everything is installed"
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    exec sudo "$0" "$@"
  fi
  echo "install-deps: run as root to install:$missing" >&2
  exit 1
fi

echo "install-deps: installing$missing"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
# shellcheck disable=SC2086
apt-get install -y -q --no-install-recommends $missing
