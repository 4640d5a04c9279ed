#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer (AddressSanitizer and UndefinedBehaviorSanitizer
# on) and runs each for the given number of seconds, starting from its seed corpus in
# fuzz/corpus/<target>/. New inputs go to build/fuzz/corpus/<target>/, crashes to
# build/fuzz/crashes/. Exits non-zero when a target finds a fault.
#
#   bash scripts/fuzz.sh 30        the short run that the tests end with
#   bash scripts/fuzz.sh 3600      a long run: an hour for each target
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-30}
build=build/fuzz

CC=clang CXX=clang++ cmake -S fuzz -B "$build" >/dev/null
cmake --build "$build" -j 4 >/dev/null

mkdir -p "$build/crashes"
passed=0
failed=0
for seeds in fuzz/corpus/*/; do
  target=$(basename "$seeds")
  work="$build/corpus/$target"
  mkdir -p "$work"
  echo "== fuzz $target for ${seconds}s"
  # -timeout: an input that takes this long counts as a hang, a fault like a crash.
  if ! "$build/${target}_fuzzer" "$work" "$seeds" -max_total_time="$seconds" -timeout=10 -max_len=8192 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/crashes/$target-" \
      >"$build/$target.log" 2>&1; then
    tail -n 60 "$build/$target.log"
    echo "fuzz $target: FAULT FOUND (input in $build/crashes/)"
    failed=$((failed + 1))
    continue
  fi
  grep -E '^stat::number_of_executed_units|^Done' "$build/$target.log" || true
  echo "fuzz $target: no fault"
  passed=$((passed + 1))
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
