#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for the given number of seconds.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
seconds="${1:-60}"
build="${ORBILEX_FUZZ_BUILD:-build-fuzz}"

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORBILEX_FUZZ=ON -DORBILEX_SANITIZE=ON -DORBILEX_TESTS=OFF -DORBILEX_BENCH=OFF
cmake --build "$build" -j "$(nproc)" --target $(cd fuzz && ls fuzz_*.cpp | sed 's/\.cpp$//')

export ASAN_OPTIONS="detect_leaks=1"
export LSAN_OPTIONS="suppressions=$here/tools/lsan.supp:print_suppressions=0"
for src in fuzz/fuzz_*.cpp; do
  name="$(basename "$src" .cpp)"
  corpus="fuzz/corpus/${name#fuzz_}"
  work="$(mktemp -d)"
  [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/
  log="$build/$name.log"
  echo "fuzzing $name for ${seconds}s (log: $log)"
  if ! "$build/fuzz/$name" -max_total_time="$seconds" -print_final_stats=1 "$work" > "$log" 2>&1; then
    tail -n 60 "$log"
    echo "fuzz: $name found a fault"
    exit 1
  fi
  grep -E '^stat::number_of_executed_units' "$log" || true
  rm -rf "$work"
done
echo "fuzz: every target ran clean"
