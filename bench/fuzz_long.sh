#!/bin/sh
# Runs every fuzz target for longer than CI does (default 600 s each, all at
# once, one process per target) on its kept corpus, then reports for each:
# executions, executions per second, coverage (libFuzzer's cov: edges and
# ft: features), corpus size and peak memory. Fails like scripts/fuzz.sh
# when a target finds something.
#
#   bench/fuzz_long.sh [SECONDS]
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-600}
BUILD_DIR=${BUILD_DIR:-build-fuzz}
status=0
scripts/fuzz.sh "$seconds" >/dev/null || status=$?

printf '%-16s %12s %9s %7s %8s %8s %8s\n' target executions exec/s cov ft corpus rss_mb
for log in "$BUILD_DIR"/logs/*_fuzz.log; do
  t=$(basename "$log" .log)
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  rss=$(sed -n 's/^stat::peak_rss_mb: *//p' "$log")
  last=$(grep -E '^#[0-9]+[[:space:]]+(DONE|pulse|NEW|REDUCE|INITED)' "$log" | tail -n 1)
  cov=$(printf '%s\n' "$last" | sed -n 's/.* cov: \([0-9]*\).*/\1/p')
  ft=$(printf '%s\n' "$last" | sed -n 's/.* ft: \([0-9]*\).*/\1/p')
  corpus=$(printf '%s\n' "$last" | sed -n 's/.* corp: \([0-9]*\).*/\1/p')
  printf '%-16s %12s %9s %7s %8s %8s %8s\n' "$t" "${execs:--}" "${rate:--}" "${cov:--}" "${ft:--}" "${corpus:--}" "${rss:--}"
done
[ "$status" -eq 0 ] || echo "fuzz_long: a target found something: see $BUILD_DIR/findings and $BUILD_DIR/logs" >&2
exit "$status"
