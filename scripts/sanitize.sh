#!/bin/sh
# Builds the demo with AddressSanitizer and UndefinedBehaviorSanitizer in
# build-asan/, runs the whole test suite there and one complete headless run
# of the demo from build-asan/run. Any sanitizer report fails the script, also
# one from a child process whose exit code a test expected to be non-zero:
# every report goes to a file of its own, and a single such file is a failure.
#
#   scripts/sanitize.sh [ctest arguments...]
#
# BUILD_DIR picks another build directory (default build-asan).
set -eu
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD_DIR=${BUILD_DIR:-build-asan}
case "$BUILD_DIR" in /*) ;; *) BUILD_DIR="$ROOT/$BUILD_DIR" ;; esac

REPORTS="$BUILD_DIR/sanitizer-reports"
SUPPRESSIONS="$ROOT/scripts/sanitizer"

cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DAMBER_SANITIZE=ON -DAMBER_WERROR=ON -DAMBER_BUILD_BENCH=OFF ${CMAKE_ARGS:-} >/dev/null

# The build itself runs the demo (the viewer's stills), so the options apply
# from here on.
rm -rf "$REPORTS"
mkdir -p "$REPORTS"
common="halt_on_error=1:abort_on_error=0:print_stacktrace=1:log_path=$REPORTS/report"

# LeakSanitizer stops the world with ptrace; where that is refused (some
# containers), it cannot run at all, and leaks are left to scripts/valgrind.sh.
leaks=1
probe="$BUILD_DIR/lsan-probe"
mkdir -p "$probe"
printf 'int main(){return 0;}\n' >"$probe/probe.c"
if cc -fsanitize=address "$probe/probe.c" -o "$probe/probe" 2>/dev/null; then
  if ! ASAN_OPTIONS=detect_leaks=1 "$probe/probe" >/dev/null 2>"$probe/err" || [ -s "$probe/err" ]; then
    leaks=0
  fi
else
  leaks=0
fi
if [ "$leaks" -eq 0 ]; then
  echo "sanitize: LeakSanitizer cannot run here; leak checks are off" >&2
fi

# Test processes that drew with Mesa's OpenGL skip the leak check (see
# tests/support/leak_check_gl.cpp); scripts/valgrind.sh covers them.
ASAN_OPTIONS="$common:detect_leaks=$leaks:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1"
UBSAN_OPTIONS="$common:suppressions=$SUPPRESSIONS/ubsan.supp"
LSAN_OPTIONS="suppressions=$SUPPRESSIONS/lsan.supp:print_suppressions=0"
export ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS

Reports() {
  found=0
  for f in "$REPORTS"/report*; do
    [ -e "$f" ] || continue
    found=1
    echo "sanitize: report $f:" >&2
    cat "$f" >&2
  done
  return $found
}

start=$(date +%s)
status=0
cmake --build "$BUILD_DIR" --parallel || status=$?
if [ "$status" -ne 0 ]; then
  Reports || true
  echo "sanitize: the build failed" >&2
  exit "$status"
fi

ctest --test-dir "$BUILD_DIR" --output-on-failure --parallel "$(nproc)" "$@" || status=$?

# One whole run from a copy of the run directory, as a user starts it.
run="$BUILD_DIR/sanitize-run"
rm -rf "$run"
cp -a "$BUILD_DIR/run" "$run"
(
  cd "$run"
  COMSPEC="$run/COMMAND" ./amber-horizon --headless --seed 1 --trace "$run/trace.jsonl" >"$run/output.txt" 2>&1
) || {
  echo "sanitize: the demo run failed, output in $run/output.txt" >&2
  status=1
}
if [ "$status" -eq 0 ] && ! tail -n 1 "$run/trace.jsonl" | grep -q '"ev":"exit","code":0'; then
  echo "sanitize: the demo run did not reach its end" >&2
  status=1
fi

if ! Reports; then
  echo "sanitize: sanitizer reports above" >&2
  status=1
fi
echo "sanitize: $(($(date +%s) - start)) s (tests and demo run)" >&2
exit "$status"
