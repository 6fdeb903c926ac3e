#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for the given number of seconds.
# A target's seeds are in fuzz/corpus/<name>/; libFuzzer options of its own (one a line, such as
# -max_len=16384) in fuzz/corpus/<name>.options. Each run has its own temporary folder as HOME, XDG
# folders and TMPDIR.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
seconds="${1:-60}"
build="${ORBILEX_FUZZ_BUILD:-build-fuzz}"

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORBILEX_FUZZ=ON -DORBILEX_SANITIZE=ON -DORBILEX_TESTS=OFF -DORBILEX_BENCH=OFF
# Build jobs: ORBILEX_JOBS, else every core.
. tools/build.sh
orbilex_build "$build" "${ORBILEX_JOBS:-$(nproc)}" --target $(cd fuzz && ls fuzz_*.cpp | sed 's/\.cpp$//')

export ASAN_OPTIONS="detect_leaks=1"
export LSAN_OPTIONS="suppressions=$here/tools/lsan.supp:print_suppressions=0"
export QT_QPA_PLATFORM=offscreen
for src in fuzz/fuzz_*.cpp; do
  name="$(basename "$src" .cpp)"
  corpus="fuzz/corpus/${name#fuzz_}"
  options=()
  if [ -f "$corpus.options" ]; then
    while read -r option; do
      [ -n "$option" ] && [ "${option:0:1}" != "#" ] && options+=("$option")
    done < "$corpus.options"
  fi
  run="$(mktemp -d)"
  work="$run/corpus"
  mkdir -p "$work" "$run/home" "$run/tmp"
  [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/
  log="$build/$name.log"
  echo "fuzzing $name for ${seconds}s ${options[*]:-} (log: $log)"
  if ! (cd "$run" && HOME="$run/home" XDG_CONFIG_HOME="$run/home/.config" XDG_DATA_HOME="$run/home/.local/share" \
      XDG_CACHE_HOME="$run/home/.cache" XDG_STATE_HOME="$run/home/.local/state" XDG_RUNTIME_DIR="$run/tmp" TMPDIR="$run/tmp" \
      "$here/$build/fuzz/$name" -max_total_time="$seconds" -print_final_stats=1 "${options[@]}" "$work" \
      > "$here/$log" 2>&1); then
    tail -n 60 "$log"
    echo "fuzz: $name found a fault (inputs kept in $run)"
    exit 1
  fi
  grep -E '^stat::number_of_executed_units' "$log" || true
  rm -rf "$run"
done
echo "fuzz: every target ran clean"
