#!/bin/sh
# Builds everything (the tests, benchmarks and tools too, which
# scripts/play.sh leaves out) and runs the whole test suite.
set -eu
cd "$(dirname "$0")/.."
scripts/build.sh
BUILD_DIR=${BUILD_DIR:-build}
ctest --test-dir "$BUILD_DIR" --output-on-failure --parallel "$(nproc)" "$@"
