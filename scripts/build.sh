#!/bin/sh
# Configures and builds the demo, its tests and benchmarks in build/, with
# warnings as errors. BUILD_DIR picks another build directory, BUILD_TYPE
# another build type (default Release: what a user's own
# cmake -DCMAKE_BUILD_TYPE=Release makes; the sanitizer and fuzzing builds
# cover RelWithDebInfo).
#
#   scripts/build.sh              every target
#   scripts/build.sh TARGET...    only those targets and what they need
#                                 (scripts/play.sh builds just the run directory)
set -eu
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-Release} -DAMBER_WERROR=ON \
  ${CMAKE_ARGS:-} >/dev/null
if [ $# -gt 0 ]; then
  cmake --build "$BUILD_DIR" --parallel --target "$@"
else
  cmake --build "$BUILD_DIR" --parallel
fi
