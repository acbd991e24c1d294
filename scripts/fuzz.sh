#!/bin/sh
# Builds the libFuzzer targets (fuzz/*_fuzz.cpp) with clang in build-fuzz/
# and runs each for a fixed time, all at once, on its corpus in
# build-fuzz/corpus/NAME (kept between runs, seeded from fuzz/seeds/NAME).
# Any crash, sanitizer report, failed check, time-out (10 s for one input) or
# runaway memory fails the script; the input that did it is saved as
# build-fuzz/findings/NAME-crash-* (or -timeout-, -oom-) to replay with
#
#   build-fuzz/NAME build-fuzz/findings/NAME-crash-...
#
#   scripts/fuzz.sh --ci            20 s each (what CI runs)
#   scripts/fuzz.sh [SECONDS]       SECONDS each (default 60)
#
# FUZZ_TARGETS picks some of the targets (default: all); BUILD_DIR another
# build directory.
set -eu
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD_DIR=${BUILD_DIR:-build-fuzz}
case "$BUILD_DIR" in /*) ;; *) BUILD_DIR="$ROOT/$BUILD_DIR" ;; esac

seconds=60
case "${1:-}" in
  --ci) seconds=20 ;;
  '') ;;
  *[!0-9]*) echo "usage: scripts/fuzz.sh [--ci | SECONDS]" >&2; exit 2 ;;
  *) seconds=$1 ;;
esac

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ is not installed (Debian: clang, libclang-rt-dev)" >&2
  exit 1
fi

# cmake/Fuzz.cmake comes in through CMAKE_PROJECT_INCLUDE, whether or not the
# top-level CMakeLists includes it too (it guards itself).
CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_PROJECT_INCLUDE="$ROOT/cmake/Fuzz.cmake" -DAMBER_FUZZ=ON -DAMBER_WERROR=ON \
  -DAMBER_BUILD_TESTS=OFF -DAMBER_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD_DIR" --target fuzz-targets

targets=${FUZZ_TARGETS:-$(cd fuzz && ls *_fuzz.cpp | sed 's/\.cpp$//')}
mkdir -p "$BUILD_DIR/findings" "$BUILD_DIR/logs"
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

pids=""
for t in $targets; do
  corpus="$BUILD_DIR/corpus/$t"
  mkdir -p "$corpus"
  if [ -d "fuzz/seeds/$t" ]; then cp -n fuzz/seeds/"$t"/* "$corpus"/ 2>/dev/null || true; fi
  (
    cd "$BUILD_DIR/logs"
    "$BUILD_DIR/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 -print_final_stats=1 \
      -artifact_prefix="$BUILD_DIR/findings/$t-" "$corpus" >"$t.log" 2>&1
  ) &
  pids="$pids $!"
done

status=0
set -- $targets
for pid in $pids; do
  t=$1
  shift
  if wait "$pid"; then
    line=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$BUILD_DIR/logs/$t.log" | tail -n 1)
    echo "fuzz: $t ok: $line"
  else
    status=1
    echo "fuzz: $t FAILED, log $BUILD_DIR/logs/$t.log:" >&2
    grep -E 'ERROR|SUMMARY|_fuzz:|Test unit written|^ +#[0-9]+ ' "$BUILD_DIR/logs/$t.log" | head -n 40 >&2
  fi
done
exit "$status"
