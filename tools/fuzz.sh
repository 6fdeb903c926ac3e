#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for the given number of seconds.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
seconds="${1:-60}"
build="${ORBILEX_FUZZ_BUILD:-build-fuzz}"

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORBILEX_FUZZ=ON -DORBILEX_SANITIZE=ON -DORBILEX_TESTS=OFF -DORBILEX_BENCH=OFF
# Build jobs: ORBILEX_JOBS, else every core.
cmake --build "$build" -j "${ORBILEX_JOBS:-$(nproc)}" --target $(cd fuzz && ls fuzz_*.cpp | sed 's/\.cpp$//')

export ASAN_OPTIONS="detect_leaks=1"
export LSAN_OPTIONS="suppressions=$here/tools/lsan.supp:print_suppressions=0"
for src in fuzz/fuzz_*.cpp; do
  name="$(basename "$src" .cpp)"
  corpus="fuzz/corpus/${name#fuzz_}"
  # Each run has a home, XDG folders and a temporary folder of its own, removed afterwards.
  work="$(mktemp -d)"
  mkdir -p "$work/corpus" "$work/home" "$work/tmp"
  [ -d "$corpus" ] && cp -r "$corpus"/. "$work/corpus"/
  log="$build/$name.log"
  echo "fuzzing $name for ${seconds}s (log: $log)"
  if ! HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
    XDG_CACHE_HOME="$work/home/.cache" XDG_STATE_HOME="$work/home/.local/state" TMPDIR="$work/tmp" \
    "$build/fuzz/$name" -max_total_time="$seconds" -print_final_stats=1 "$work/corpus" > "$log" 2>&1; then
    tail -n 60 "$log"
    echo "fuzz: $name found a fault (inputs kept in $work)"
    exit 1
  fi
  grep -E '^stat::number_of_executed_units' "$log" || true
  rm -rf "$work"
done
echo "fuzz: every target ran clean"
