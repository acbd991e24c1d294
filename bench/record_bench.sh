#!/bin/sh
# Host speed and memory of headless runs of the whole demo:
#
#   a full recording to video (--record), wall time as a multiple of the
#   demo's virtual length                                  target >= 10x
#   a plain headless run with no outputs                   target >= 100x,
#                                                          peak memory < 64 MB
#
# Each is run RUNS times (default 3) and the best is kept, as other work on a
# shared machine only ever slows a run down. Exits non-zero when a target is
# missed.
#
#   bench/record_bench.sh [BUILD_DIR]        (default: build)
#
# Runs in a scratch copy of the build's run directory, with COMSPEC unset so
# that the interlude starts no picture viewer (which would wait for a key).
# Needs ffmpeg/ffprobe and GNU time (/usr/bin/time).
set -eu

cd "$(dirname "$0")/.."
BUILD_DIR=${1:-${BUILD_DIR:-build}}
RUNS=${RUNS:-3}
RUN_DIR="$BUILD_DIR/run"
TIME=/usr/bin/time

for tool in ffmpeg ffprobe; do
  command -v "$tool" >/dev/null 2>&1 || { echo "record_bench: $tool is missing" >&2; exit 2; }
done
[ -x "$TIME" ] || { echo "record_bench: GNU time ($TIME, package time) is missing" >&2; exit 2; }
[ -x "$RUN_DIR/amber-horizon" ] || { echo "record_bench: no $RUN_DIR/amber-horizon: build first" >&2; exit 2; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/amber-record-bench-XXXXXX")
trap 'rm -rf -- "$WORK"' EXIT INT TERM
cp -R -- "$RUN_DIR/." "$WORK/run"
rm -f -- "$WORK/run/gifs.exe" "$WORK/run/amber-horizon.mp4"

# Runs the demo once under GNU time; prints "wall_seconds peak_kilobytes".
Measure() {
  (cd "$WORK/run" && env -u COMSPEC "$TIME" -f '%e %M' -o "$WORK/time.txt" ./amber-horizon "$@" >/dev/null 2>"$WORK/stderr.txt") || {
    echo "record_bench: amber-horizon $* failed:" >&2
    cat "$WORK/stderr.txt" >&2
    exit 1
  }
  tail -n 1 "$WORK/time.txt"
}

# The best (shortest) of RUNS runs: "wall_seconds peak_kilobytes".
Best() {
  best=""
  i=0
  while [ "$i" -lt "$RUNS" ]; do
    result=$(Measure "$@")
    echo "  run $((i + 1)): ${result% *} s, ${result#* } KB peak" >&2
    if [ -z "$best" ] || awk -v a="${result% *}" -v b="${best% *}" 'BEGIN { exit !(a < b) }'; then
      best=$result
    fi
    i=$((i + 1))
  done
  echo "$best"
}

VIDEO="$WORK/bench.mp4"
echo "Full recording (--headless --record):" >&2
recording=$(Best --headless --quiet --seed 1 --record "$VIDEO")
virtual=$(ffprobe -v error -show_entries format=duration -of default=noprint_wrappers=1:nokey=1 "$VIDEO")
echo "Plain headless run (no outputs):" >&2
plain=$(Best --headless --quiet --seed 1)

awk -v virtual="$virtual" -v rec="$recording" -v plain="$plain" -v cores="$(nproc)" 'BEGIN {
  split(rec, r, " "); split(plain, p, " ")
  recX = virtual / r[1]; plainX = virtual / p[1]; plainMB = p[2] / 1024
  printf "demo virtual length     %.2f s (%d cores here)\n", virtual, cores
  printf "recording               %.2f s wall = %.1fx real time   (target >= 10x)  %s\n", r[1], recX, (recX >= 10 ? "ok" : "MISSED")
  printf "plain headless          %.3f s wall = %.0fx real time   (target >= 100x) %s\n", p[1], plainX, (plainX >= 100 ? "ok" : "MISSED")
  printf "plain headless memory   %.1f MB peak                    (target < 64 MB) %s\n", plainMB, (plainMB < 64 ? "ok" : "MISSED")
  exit !(recX >= 10 && plainX >= 100 && plainMB < 64)
}'
