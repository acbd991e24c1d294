#!/bin/sh
# Builds the web page (scripts/build-web.sh) and runs its tests (tests/web/,
# node's test runner) in headless Chromium, Firefox ESR and WebKitGTK's
# MiniBrowser, against the native program of build/ (its run directory
# built first if it is not there). BUILD_DIR and BUILD_WEB_DIR pick other
# build directories, AMBER_ENGINES (say chromium,firefox) fewer engines; an
# engine that is not installed is skipped, saying why. The test files run
# one at a time: the browsers do not compete for the processor, so their
# pacing and the processor time they print are each browser's own.
set -eu
cd "$(dirname "$0")/.."
scripts/build-web.sh
[ -x "${BUILD_DIR:-build}/run/amber-horizon" ] || scripts/build.sh run-dir
started=$(date +%s)
status=0
AMBER_RUN_DIR=${AMBER_RUN_DIR:-${BUILD_DIR:-build}/run} \
AMBER_WEB_PAGE=${AMBER_WEB_PAGE:-${BUILD_WEB_DIR:-build-web}/page} \
  node --test --test-concurrency=1 tests/web/ || status=$?
echo "test-web: the browser tests took $(( $(date +%s) - started )) s"
exit $status
