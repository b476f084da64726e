#!/usr/bin/env bash
# Runs every benchmark program of BUILD_DIR in turn; each prints its results as ratios to a
# limit measured in the same run.
set -uo pipefail
build=${1:-build/release}
status=0
for bin in "$build"/bench/bench_*; do
  [ -x "$bin" ] || continue
  echo "== $(basename "$bin")"
  "$bin" || { echo "$(basename "$bin") failed"; status=1; }
done
exit $status
