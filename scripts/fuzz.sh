#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one for a fixed time.
# Usage: scripts/fuzz.sh [TARGET...]        (default: every target in fuzz/)
# Environment:
#   QUORVEL_FUZZ_BUILD_DIR  build directory (default: build-fuzz in the repository)
#   QUORVEL_FUZZ_SECONDS    seconds per target (default: 20)
# Each target's corpus lives in <build>/fuzz/corpus/<target>, seeded from
# examples/*.json and fuzz/seeds/<target>/. Exits non-zero when a target crashes,
# times out or a sanitizer reports; the input that did it is kept in
# <build>/fuzz/artifacts/ and the run's output in <build>/fuzz/logs/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
scripts/install-deps.sh test

build=${QUORVEL_FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${QUORVEL_FUZZ_SECONDS:-20}

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g" \
  -DQUORVEL_FUZZ=ON -DQUORVEL_BUILD_TESTS=OFF -DQUORVEL_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target quorvel_fuzz

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

fuzz_dir=$build/fuzz
mkdir -p "$fuzz_dir/artifacts" "$fuzz_dir/logs"
failed=()
ran=0
while read -r name binary; do
  if [ $# -gt 0 ] && [[ ! " $* " == *" $name "* ]]; then continue; fi
  corpus=$fuzz_dir/corpus/$name
  mkdir -p "$corpus"
  for seed in examples/*.json "fuzz/seeds/$name"/*; do
    [ -f "$seed" ] && cp -n "$seed" "$corpus/" 2>/dev/null || true
  done
  log=$fuzz_dir/logs/$name.log
  echo "fuzzing $name for ${seconds}s"
  status=0
  "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$fuzz_dir/artifacts/$name-" "$corpus" >"$log" 2>&1 || status=$?
  tail -n 3 "$log"
  if [ "$status" -ne 0 ] || grep -qE "ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:|broken promise" "$log"; then
    echo "FAILED: $name (exit $status), see $log" >&2
    grep -E "ERROR:|runtime error:|broken promise|SUMMARY:" "$log" | head -n 20 >&2 || true
    failed+=("$name")
  fi
  ran=$((ran + 1))
done <"$fuzz_dir/targets.txt"

if [ "$ran" -eq 0 ]; then
  echo "no fuzz target ran" >&2
  exit 1
fi
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing failed: ${failed[*]}" >&2
  exit 1
fi
echo "fuzzing passed: $ran target(s), ${seconds}s each"
