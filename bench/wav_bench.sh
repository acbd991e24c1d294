#!/bin/sh
# Host speed of the whole demo written to WAV (--headless --wav), with each FM
# core, as a multiple of the demo's virtual length (read off the WAV itself):
#
#   --opl-core nuked (the default)     target >= 400x real time
#   --opl-core mame                    target >= 400x real time
#
# Each is run RUNS times (default 5) and the best is kept, as other work on a
# shared machine only ever slows a run down. CPUS (for example 0,1) pins the
# runs to those processors with taskset. Exits non-zero when a target is missed.
#
#   bench/wav_bench.sh [BUILD_DIR]        (default: build)
#
# Runs in a scratch copy of the build's run directory, with COMSPEC unset so
# that the interlude starts no picture viewer. Times with GNU date's nanoseconds.
set -eu

cd "$(dirname "$0")/.."
BUILD_DIR=${1:-${BUILD_DIR:-build}}
RUNS=${RUNS:-5}
CPUS=${CPUS:-}
RUN_DIR="$BUILD_DIR/run"
TARGET=400

[ -x "$RUN_DIR/amber-horizon" ] || { echo "wav_bench: no $RUN_DIR/amber-horizon: build first" >&2; exit 2; }
PIN=""
if [ -n "$CPUS" ]; then
  command -v taskset >/dev/null 2>&1 || { echo "wav_bench: taskset is missing (CPUS=$CPUS)" >&2; exit 2; }
  PIN="taskset -c $CPUS"
fi

WORK=$(mktemp -d "${TMPDIR:-/tmp}/amber-wav-bench-XXXXXX")
trap 'rm -rf -- "$WORK"' EXIT INT TERM
cp -R -- "$RUN_DIR/." "$WORK/run"

# Runs the demo once; prints its wall seconds.
Measure() {
  start=$(date +%s%N)
  (cd "$WORK/run" && env -u COMSPEC $PIN ./amber-horizon "$@" >/dev/null 2>"$WORK/stderr.txt") || {
    echo "wav_bench: amber-horizon $* failed:" >&2
    cat "$WORK/stderr.txt" >&2
    exit 1
  }
  end=$(date +%s%N)
  awk -v ns=$((end - start)) 'BEGIN { printf "%.4f", ns / 1e9 }'
}

# The best (shortest) wall time of RUNS runs.
Best() {
  best=""
  i=0
  while [ "$i" -lt "$RUNS" ]; do
    result=$(Measure "$@")
    echo "  run $((i + 1)): $result s" >&2
    if [ -z "$best" ] || awk -v a="$result" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$result; fi
    i=$((i + 1))
  done
  echo "$best"
}

# Seconds of sound in a 16-bit mono WAV written by the program (44-byte header).
WavSeconds() {
  bytes=$(wc -c <"$1")
  awk -v b="$bytes" 'BEGIN { printf "%.3f", (b - 44) / 2 / 49716 }'
}

status=0
echo "demo: --headless --seed 7 --wav, best of $RUNS${CPUS:+, pinned to CPUs $CPUS} ($(nproc) cores here)"
for core in nuked mame; do
  echo "--opl-core $core:" >&2
  wall=$(Best --headless --quiet --seed 7 --opl-core "$core" --wav "$WORK/bench.wav")
  virtual=$(WavSeconds "$WORK/bench.wav")
  awk -v core="$core" -v wall="$wall" -v virtual="$virtual" -v target="$TARGET" 'BEGIN {
    x = virtual / wall
    printf "--wav, %-6s %7.3f s wall for %.2f s of sound = %5.0fx real time   (target >= %dx) %s\n", core, wall, virtual, x, target, (x >= target ? "ok" : "MISSED")
    exit !(x >= target)
  }' || status=1
done
exit $status
