#!/usr/bin/env bash
# Runs every fuzz target of BUILD_DIR for SECONDS each, starting from its seed corpus.
# A crash stops the run with the target's report and a non-zero status.
set -uo pipefail
build=${1:-build/fuzz}
seconds=${2:-60}
root="$(cd "$(dirname "$0")/.." && pwd)"
status=0
for bin in "$build"/fuzz/fuzz_*; do
  [ -x "$bin" ] || continue
  name=$(basename "$bin"); name=${name#fuzz_}
  seeds="$root/fuzz/corpus/$name"
  work=$(mktemp -d)
  [ -d "$seeds" ] && cp -r "$seeds"/. "$work"/ 2>/dev/null
  echo "fuzz $name: ${seconds}s"
  if ! "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$build/fuzz/crash-$name-" "$work" > "$build/fuzz/$name.log" 2>&1; then
    echo "fuzz $name: FAILED"; tail -40 "$build/fuzz/$name.log"; status=1
  else
    grep -E "^stat::number_of_executed_units|^Done" "$build/fuzz/$name.log" | head -2
  fi
  rm -rf "$work"
done
exit $status
