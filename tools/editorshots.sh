#!/usr/bin/env bash
# Saves a screenshot of each editor window (trace viewer, shape editor, both drill-hole editors,
# digitizer, chart window) under a virtual X server on a display it finds free itself.
#   tools/editorshots.sh [output folder]   (default: build/editorshots)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
build="${ORBILEX_BUILD:-build}"
out="$(realpath -m "${1:-$build/editorshots}")"
cmake --build "$build" --target editorshots

work="$(mktemp -d)"
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
exec {fd}>"$work/display"
# No reset when a client leaves (see tools/run.sh).
Xvfb -displayfd "$fd" -noreset -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
# Ready when it has written its number, however long a loaded machine takes.
while [ ! -s "$work/display" ]; do
  if ! kill -0 "$xvfb" 2>/dev/null; then
    echo "The virtual X server did not start." >&2
    exit 1
  fi
  sleep 0.05
done
display=":$(head -n1 "$work/display")"
mkdir -p "$work/home" "$work/config" "$work/data" "$work/runtime"
chmod 700 "$work/runtime"
HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/runtime" \
  DISPLAY="$display" QT_QPA_PLATFORM=xcb "$build/tools/editorshots/editorshots" "$out"
echo "Screenshots in $out"
