#!/usr/bin/env bash
# Installs what is needed, builds the program and the tracer simulator, and starts Orbilex connected
# to the simulator over a pseudo-terminal, so traces arrive without hardware. Without a display it
# runs under a virtual X server (Xvfb). ORBILEX_NO_SIMULATOR=1 starts the program alone.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"

bash tools/setup.sh
build="${ORBILEX_BUILD:-build}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORBILEX_WERROR=OFF -DORBILEX_SANITIZE=OFF -DORBILEX_TESTS=OFF -DORBILEX_BENCH=OFF >/dev/null
# Build jobs: ORBILEX_JOBS, else every core.
cmake --build "$build" -j "${ORBILEX_JOBS:-$(nproc)}" --target orbilex tracersim

launcher=()
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display: running under a virtual X server (xvfb-run)."
  launcher=(xvfb-run -a)
fi

if [ "${ORBILEX_NO_SIMULATOR:-0}" = "1" ]; then
  exec "${launcher[@]}" "$build/bin/orbilex" "$@"
fi

# A demo set-up beside the build: the program's ini points the serial tracer at port 9, port 9 is
# mapped to the simulator's pseudo-terminal, and a LAN laboratory ("Demo Lab") copies the jobs sent
# to it into $demo/lab. Files that exist are kept (tools/demosetup.sh).
demo="$here/$build/demo"
bash tools/demosetup.sh "$demo"
rm -f "$demo/tracer"
"$build/tools/tracersim/tracersim" --link "$demo/tracer" --jobs 3 --job-interval 3000 --quiet &
sim=$!
trap 'kill $sim 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -e "$demo/tracer" ] && break; sleep 0.1; done

echo "Traces land in $demo/data (the trace folder Quarendeltraces below it); jobs sent to Demo Lab in $demo/lab."
# Every file of the demo stays in $demo: the data folder, the local data folder (measurements, the
# FTP and HTTP day logs, screenshots, editor layouts) and the trace list's cache.
ORBILEX_PORTS="9=$demo/tracer" XDG_CACHE_HOME="$demo/cache" "${launcher[@]}" "$build/bin/orbilex" \
  INIFOLDER="$demo" FOLDER="$demo/data" LOCALFOLDER="$demo/" "$@"
