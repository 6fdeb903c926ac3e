#!/usr/bin/env bash
# Installs what is needed, builds the program and starts it. Without a display it runs
# under a virtual X server (Xvfb).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"

bash tools/setup.sh
build="${ORBILEX_BUILD:-build}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORBILEX_TESTS=OFF -DORBILEX_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target orbilex

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display: running under a virtual X server (xvfb-run)."
  exec xvfb-run -a "$build/bin/orbilex" "$@"
fi
exec "$build/bin/orbilex" "$@"
