#!/bin/sh
# Builds the demo for web browsers with Debian's emscripten, into build-web/:
#
#   build-web/page/         the folder to serve: index.html, page.js,
#                           sound-worklet.js, amber-horizon.js and .wasm
#   build-web/host-tools/   a native build of the build's own generators
#   build-web/adplug/       AdPlug's Debian source package, for its FM emulators
#   build-web/cmake/        the emscripten build itself
#
# AdPlug's sources come from Debian's source package of the same version as
# the installed libadplug-dev (else the newest), through apt with a
# configuration of its own kept in build-web/adplug (the system's apt
# sources are not touched). scripts/serve-web.sh then serves the page.
set -eu
cd "$(dirname "$0")/.."
OUT=${BUILD_WEB_DIR:-build-web}
mkdir -p "$OUT"
OUT=$(cd "$OUT" && pwd)
JOBS=${JOBS:-$(nproc)}

# Debian's emscripten finds its node modules (acorn) only on NODE_PATH.
export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs
command -v emcmake >/dev/null || { echo "build-web: emscripten is not installed (scripts/install-deps.sh)" >&2; exit 1; }

# 1. AdPlug's sources.
adplug=$OUT/adplug
version=$(dpkg-query -W -f='${source:Version}' libadplug-dev 2>/dev/null || true)
stamp=$adplug/fetched
if [ ! -f "$stamp" ] || { [ -n "$version" ] && [ "$(cat "$stamp")" != "$version" ]; }; then
  rm -rf "$adplug"
  mkdir -p "$adplug/lists/partial" "$adplug/cache/archives/partial" "$adplug/unpacked"
  mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
  echo "deb-src $mirror $codename main" > "$adplug/sources.list"
  apt="-o Dir::Etc::SourceList=$adplug/sources.list -o Dir::Etc::SourceParts=/dev/null
       -o Dir::State::Lists=$adplug/lists -o Dir::Cache=$adplug/cache -o APT::Sandbox::User=root -q"
  echo "build-web: fetching AdPlug's source package ${version:-(newest)}"
  # shellcheck disable=SC2086
  apt-get $apt update >/dev/null
  (cd "$adplug/unpacked" && \
    # shellcheck disable=SC2086
    apt-get $apt source --download-only "adplug${version:+=$version}" >/dev/null && \
    dpkg-source --no-check -x ./*.dsc source >/dev/null)
  echo "${version:-newest}" > "$stamp"
fi
adplug_src=$adplug/unpacked/source/src

# 2. The generators, built natively.
cmake -S . -B "$OUT/host-tools" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DAMBER_BUILD_TESTS=OFF -DAMBER_BUILD_BENCH=OFF >/dev/null
cmake --build "$OUT/host-tools" --parallel "$JOBS" --target amber_fontgen amber_make_sbi orbix_painter

# 3. The demo and its page.
emcmake cmake -S . -B "$OUT/cmake" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DAMBER_ADPLUG_SOURCE_DIR="$adplug_src" \
  -DAMBER_HOST_TOOLS="$OUT/host-tools/amber-host-tools.cmake" >/dev/null
cmake --build "$OUT/cmake" --parallel "$JOBS"
rm -rf "$OUT/page"
# -p: the compressed twins keep their times, which say they are as new as their files.
cp -rp "$OUT/cmake/page" "$OUT/page"
echo "build-web: the page is in $OUT/page ($(du -sk "$OUT/page" | cut -f1) KiB); scripts/serve-web.sh serves it"
