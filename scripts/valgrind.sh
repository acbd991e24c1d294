#!/bin/sh
# Runs the demo under Valgrind's Memcheck from a copy of its run directory:
#   1. the whole demo, headless, as it is (no option that shortens it);
#   2. if Xvfb is installed, the spectrum scene in a window on a private X
#      server, with sound through SDL's dummy audio device, so that the
#      window front-end and its audio run as well.
# Fails on any memory error, on any block definitely or indirectly lost, on
# any file descriptor the program opened and left open at its exit, and on a
# run that does not end with exit code 0. Third-party noise is suppressed in
# scripts/valgrind/third_party.supp, each entry with its reason.
#
#   scripts/valgrind.sh        BUILD_DIR picks the build (default build)
set -eu
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD_DIR=${BUILD_DIR:-build}
case "$BUILD_DIR" in /*) ;; *) BUILD_DIR="$ROOT/$BUILD_DIR" ;; esac

if ! command -v valgrind >/dev/null 2>&1; then
  echo "valgrind: valgrind is not installed (Debian: valgrind)" >&2
  exit 1
fi
if [ -f "$BUILD_DIR/build.ninja" ] || [ -f "$BUILD_DIR/Makefile" ]; then
  cmake --build "$BUILD_DIR" --target amber-horizon run-dir >/dev/null
else
  BUILD_DIR="$BUILD_DIR" scripts/build.sh
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/amber-valgrind-XXXXXX")
xvfb=""
Cleanup() {
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap Cleanup EXIT INT TERM

start=$(date +%s)
status=0

# Runs the program under Memcheck in a fresh copy of the run directory.
# $1: name of the run; the rest: the program's options.
Memcheck() {
  name=$1
  shift
  rm -rf "$work/run"
  cp -a "$BUILD_DIR/run" "$work/run"
  mkdir -p "$work/$name"
  code=0
  (
    cd "$work/run"
    COMSPEC="$work/run/COMMAND" valgrind --tool=memcheck --leak-check=full \
      --errors-for-leak-kinds=definite,indirect --error-exitcode=99 --track-fds=yes \
      --keep-debuginfo=yes --num-callers=40 --suppressions="$ROOT/scripts/valgrind/third_party.supp" \
      --log-file="$work/$name/memcheck.%p.log" ./amber-horizon "$@" --trace "$work/$name/trace.jsonl" \
      >"$work/$name/output.txt" 2>&1
  ) || code=$?
  failed=0
  if [ "$code" -ne 0 ]; then
    echo "valgrind: $name: exit code $code (99: Memcheck found errors)" >&2
    failed=1
  fi
  if ! grep -q '"ev":"exit","code":0' "$work/$name/trace.jsonl" 2>/dev/null; then
    echo "valgrind: $name: the run did not reach its end" >&2
    failed=1
  fi
  for log in "$work/$name"/memcheck.*.log; do
    # A log without a summary is a child's that went on to run another
    # program (the interpreter, the viewer), which Memcheck does not follow.
    grep -q "ERROR SUMMARY" "$log" || continue
    # Every descriptor open at the exit must be one the program was given.
    if awk '/Open (file descriptor|AF_)/ { pending = $0; next }
            pending != "" { if ($0 !~ /inherited from parent/) { print pending; bad = 1 } pending = "" }
            END { exit bad }' "$log" >"$work/$name/fds.txt"; then :; else
      echo "valgrind: $name: descriptors left open at exit:" >&2
      cat "$work/$name/fds.txt" >&2
      failed=1
    fi
    grep -q "ERROR SUMMARY: 0 errors" "$log" || failed=1
  done
  if [ "$failed" -ne 0 ]; then
    for log in "$work/$name"/memcheck.*.log; do
      grep -q "ERROR SUMMARY" "$log" || continue
      echo "--- $log" >&2
      cat "$log" >&2
    done
    echo "--- program output" >&2
    tail -n 20 "$work/$name/output.txt" >&2
    status=1
  else
    echo "valgrind: $name: no errors, nothing lost, no descriptor left open"
  fi
}

Memcheck headless --headless --seed 1

if command -v Xvfb >/dev/null 2>&1; then
  # Xvfb picks a free display itself and says which (-displayfd).
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
  xvfb=$!
  tries=0
  while [ ! -s "$work/display" ] && [ "$tries" -lt 100 ]; do
    sleep 0.1
    tries=$((tries + 1))
  done
  if [ -s "$work/display" ]; then
    DISPLAY=":$(head -n 1 "$work/display")" SDL_AUDIODRIVER=dummy \
      Memcheck window --seed 1 --from SpectrumScene --to SpectrumScene
  else
    echo "valgrind: Xvfb did not start; the window run is left out" >&2
    status=1
  fi
else
  echo "valgrind: Xvfb is not installed; the window run is left out"
fi

echo "valgrind: $(($(date +%s) - start)) s"
exit "$status"
