#!/usr/bin/env bash
# Installs what is needed, builds with warnings as errors under AddressSanitizer and
# UndefinedBehaviorSanitizer, runs the fuzz targets for a short while and then every test.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"

bash tools/setup.sh

build="${ORBILEX_TEST_BUILD:-build-test}"
# Build and test jobs: ORBILEX_JOBS, else every core.
jobs="${ORBILEX_JOBS:-$(nproc)}"

# Debug information: ORBILEX_DEBUG_FLAGS, else full (CI keeps line tables only, enough for the
# sanitizers' stack traces, to spare its disk).
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_FLAGS_DEBUG="${ORBILEX_DEBUG_FLAGS:--g}" -DCMAKE_CXX_FLAGS_DEBUG="${ORBILEX_DEBUG_FLAGS:--g}" \
  -DORBILEX_WERROR=ON -DORBILEX_SANITIZE=ON -DORBILEX_BENCH=ON
. tools/build.sh
orbilex_build "$build" "$jobs"

# No strict_string_checks: libcurl reads numbers out of its own receive buffer with strtol, which
# stops at the first non-digit but has no terminator inside the buffer to show the checker.
# No interception of __tls_get_addr: this compiler's sanitizer misreads the C library's table of
# dynamic thread-local blocks, and its leak check then crashes on a made-up range ("Tracer caught
# signal 11") in a run where nothing leaked. The leak check still scans every thread's stack and
# static thread-local block.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0"
export LSAN_OPTIONS="suppressions=$here/tools/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen

# Fuzz targets: a short run of each under the sanitizers (clang build).
if [ "${ORBILEX_SKIP_FUZZ:-0}" != "1" ] && ls fuzz/fuzz_*.cpp >/dev/null 2>&1; then
  bash tools/fuzz.sh "${ORBILEX_FUZZ_SECONDS:-10}"
fi

ctest --test-dir "$build" --output-on-failure -j "$jobs"
