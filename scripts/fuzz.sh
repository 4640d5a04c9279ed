#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer (AddressSanitizer and UndefinedBehaviorSanitizer
# on) and runs each one, starting from its seed corpus in fuzz/corpus/<target>/. Crashes go to
# build/fuzz/crashes/. Exits non-zero when a target finds a fault.
#
#   bash scripts/fuzz.sh --fixed   the run that the tests end with: the seed corpus replayed, then
#                                  a fixed number of inputs from a fixed seed, so that the same
#                                  commit always gives the same result
#   bash scripts/fuzz.sh 3600      a long random run: an hour for each target; new inputs collect
#                                  in build/fuzz/corpus/<target>/ and are used again next time
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:-30}
build=build/fuzz

CC=clang CXX=clang++ cmake -S fuzz -B "$build" -DQOR_WERROR="${QOR_WERROR:-OFF}" >/dev/null
cmake --build "$build" -j 4 >/dev/null

# The inputs of the fixed run for each target: each target takes about twenty seconds here.
declare -A fixed_runs=([key_decoding]=100000 [launcher_environment]=30000 [line_entry]=8000
  [reader_file]=100000 [telnet]=200000 [drop_file]=100000 [terminal_probe]=200000)
fixed_seed=1

# With address-space randomisation on, libFuzzer's comparison tracing sees other pointer values in
# every run and the same seed takes other paths; the fixed run turns it off for its targets.
no_randomisation=()
if setarch -R true 2>/dev/null; then
  no_randomisation=(setarch -R)
elif [ "$mode" = --fixed ]; then
  echo "fuzz: cannot turn address-space randomisation off here; the fixed run may vary" >&2
fi

# Runs one target; its log goes to $build/<target>.log.
fuzz_target() {
  local target=$1 seeds=$2
  # -timeout: an input that takes this long counts as a hang, a fault like a crash.
  local common=(-timeout=10 -max_len=8192 -rss_limit_mb=2048 -print_final_stats=1
    -artifact_prefix="$build/crashes/$target-")
  if [ "$mode" = --fixed ]; then
    # A fresh, empty first directory (libFuzzer writes new inputs there), no reloading of it on
    # a timer: nothing but the seed and the count decides what is run.
    local work="$build/fixed/$target"
    rm -rf "$work"
    mkdir -p "$work"
    "${no_randomisation[@]}" "$build/${target}_fuzzer" "$work" "$seeds" "${common[@]}" \
      -seed="$fixed_seed" -runs="${fixed_runs[$target]}" -reload=0
  else
    local work="$build/corpus/$target"
    mkdir -p "$work"
    "$build/${target}_fuzzer" "$work" "$seeds" "${common[@]}" -max_total_time="$mode"
  fi
}

mkdir -p "$build/crashes"
targets=()
declare -A pids
for seeds in fuzz/corpus/*/; do
  target=$(basename "$seeds")
  targets+=("$target")
  if [ "$mode" = --fixed ]; then
    [ -n "${fixed_runs[$target]:-}" ] || { echo "fuzz: no fixed run count for $target" >&2; exit 1; }
    echo "== fuzz $target: the seed corpus, then ${fixed_runs[$target]} inputs from seed $fixed_seed"
  else
    echo "== fuzz $target for ${mode}s"
  fi
  # The targets are independent and single-threaded: they run side by side.
  fuzz_target "$target" "$seeds" >"$build/$target.log" 2>&1 &
  pids[$target]=$!
done

passed=0
failed=0
for target in "${targets[@]}"; do
  if ! wait "${pids[$target]}"; then
    tail -n 60 "$build/$target.log"
    echo "fuzz $target: FAULT FOUND (input in $build/crashes/)"
    failed=$((failed + 1))
    continue
  fi
  grep -E '^stat::number_of_executed_units|DONE' "$build/$target.log" || true
  echo "fuzz $target: no fault"
  passed=$((passed + 1))
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
