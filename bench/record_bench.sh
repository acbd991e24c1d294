#!/bin/sh
# Host speed and memory of headless runs of the whole demo (seed 7), each
# figure printed against its goal:
#
#   --record, pinned to two cores (taskset -c 0,1;   goal >= 10x real time
#     TWO_CORES=6,7 picks two others)
#   --record, on every core                          goal >= 25x real time
#   a plain headless run with no outputs             goal >= 1000x real time,
#                                                    peak memory <= 16 MB
#
# "x real time" is the demo's virtual length (the recording's duration) over
# the wall time. Each is run RUNS times (default 5); the figure held against
# the goal is the best run, as other work on a shared machine only ever slows
# a run down; the median is printed beside it, and the processor time the
# run took (the program and ffmpeg, user and system), which other work on
# the machine hardly changes: on two cores of their own, a recording takes
# at least half of it. Exits non-zero when a goal is missed.
#
#   bench/record_bench.sh [BUILD_DIR]        (default: build)
#
# Runs in a scratch copy of the build's run directory, with COMSPEC unset so
# that the interlude runs no picture viewer: the figures are those of the
# demo's own scenes, comparable from one version to the next.
# Needs ffmpeg/ffprobe, taskset and GNU time (/usr/bin/time).
set -eu

cd "$(dirname "$0")/.."
BUILD_DIR=${1:-${BUILD_DIR:-build}}
RUNS=${RUNS:-5}
TWO_CORES=${TWO_CORES:-0,1}
RUN_DIR="$BUILD_DIR/run"
TIME=/usr/bin/time

for tool in ffmpeg ffprobe taskset; do
  command -v "$tool" >/dev/null 2>&1 || { echo "record_bench: $tool is missing" >&2; exit 2; }
done
[ -x "$TIME" ] || { echo "record_bench: GNU time ($TIME, package time) is missing" >&2; exit 2; }
[ -x "$RUN_DIR/amber-horizon" ] || { echo "record_bench: no $RUN_DIR/amber-horizon: build first" >&2; exit 2; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/amber-record-bench-XXXXXX")
trap 'rm -rf -- "$WORK"' EXIT INT TERM
cp -R -- "$RUN_DIR/." "$WORK/run"
rm -f -- "$WORK/run/gifs.exe" "$WORK/run/amber-horizon.mp4"

# Runs the demo once under GNU time (peak memory, processor time) and the
# nanosecond clock (GNU time gives the wall time to 10 ms only); prints
# "wall_seconds peak_kilobytes cpu_seconds".
Measure() {
  start=$(date +%s%N)
  (cd "$WORK/run" && env -u COMSPEC "$TIME" -f '%M %U %S' -o "$WORK/time.txt" "$@" >/dev/null 2>"$WORK/stderr.txt") || {
    echo "record_bench: $* failed:" >&2
    cat "$WORK/stderr.txt" >&2
    exit 1
  }
  end=$(date +%s%N)
  tail -n 1 "$WORK/time.txt" | awk -v a="$start" -v b="$end" '{ printf "%.4f %d %.2f\n", (b - a) / 1e9, $1, $2 + $3 }'
}

# RUNS runs; prints "best_wall median_wall peak_kilobytes_of_the_best median_cpu".
Runs() {
  : >"$WORK/runs.txt"
  i=0
  while [ "$i" -lt "$RUNS" ]; do
    result=$(Measure "$@")
    echo "  run $((i + 1)): $result" | awk '{ printf "  run %s %s s, %s KB peak, %s s processor time\n", $2, $3, $4, $5 }' >&2
    echo "$result" >>"$WORK/runs.txt"
    i=$((i + 1))
  done
  cpu=$(sort -n -k 3 "$WORK/runs.txt" | awk '{ c[NR] = $3 } END { print (NR % 2) ? c[(NR + 1) / 2] : (c[NR / 2] + c[NR / 2 + 1]) / 2 }')
  sort -n "$WORK/runs.txt" | awk -v cpu="$cpu" '{ wall[NR] = $1; kb[NR] = $2 }
    END { m = (NR % 2) ? wall[(NR + 1) / 2] : (wall[NR / 2] + wall[NR / 2 + 1]) / 2; print wall[1], m, kb[1], cpu }'
}

VIDEO="$WORK/bench.mp4"
DEMO="./amber-horizon --headless --quiet --seed 7"
echo "Recording on two cores (taskset -c $TWO_CORES ... --record):" >&2
# shellcheck disable=SC2086
two=$(Runs taskset -c "$TWO_CORES" $DEMO --record "$VIDEO")
virtual=$(ffprobe -v error -show_entries format=duration -of default=noprint_wrappers=1:nokey=1 "$VIDEO")
echo "Recording on every core ($(nproc)):" >&2
# shellcheck disable=SC2086
all=$(Runs $DEMO --record "$VIDEO")
echo "Plain headless run (no outputs):" >&2
# shellcheck disable=SC2086
plain=$(Runs $DEMO)

awk -v virtual="$virtual" -v two="$two" -v all="$all" -v plain="$plain" -v cores="$(nproc)" 'BEGIN {
  split(two, t, " "); split(all, a, " "); split(plain, p, " ")
  twoX = virtual / t[1]; allX = virtual / a[1]; plainX = virtual / p[1]; plainMB = p[3] / 1024
  printf "demo virtual length        %.2f s (%d cores here)\n", virtual, cores
  printf "record, 2 cores            %6.1fx real time (median %.1fx)   goal >= 10x     %s   (%.1f s processor time)\n", twoX, virtual / t[2], (twoX >= 10 ? "ok" : "MISSED"), t[4]
  printf "record, %2d cores           %6.1fx real time (median %.1fx)   goal >= 25x     %s   (%.1f s processor time)\n", cores, allX, virtual / a[2], (allX >= 25 ? "ok" : "MISSED"), a[4]
  printf "plain headless             %6.0fx real time (median %.0fx)   goal >= 1000x   %s\n", plainX, virtual / p[2], (plainX >= 1000 ? "ok" : "MISSED")
  printf "plain headless memory      %6.1f MB peak                     goal <= 16 MB   %s\n", plainMB, (plainMB <= 16 ? "ok" : "MISSED")
  exit !(twoX >= 10 && allX >= 25 && plainX >= 1000 && plainMB <= 16)
}'
