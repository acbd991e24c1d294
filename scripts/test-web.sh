#!/bin/sh
# Builds the web page (scripts/build-web.sh) and runs its tests in headless
# Chromium (tests/web/, node's test runner), against the native program of
# build/ (built first if it is not there).
set -eu
cd "$(dirname "$0")/.."
scripts/build-web.sh
[ -x "${BUILD_DIR:-build}/run/amber-horizon" ] || scripts/build.sh
AMBER_RUN_DIR=${BUILD_DIR:-build}/run node --test tests/web/
