#!/usr/bin/env bash
# Installs what is needed, builds the program and the tracer simulator, and starts Orbilex connected
# to the simulator over a pseudo-terminal, so traces arrive without hardware. Without a display it
# runs under a virtual X server (Xvfb) and says which display that is. ORBILEX_NO_SIMULATOR=1 starts
# the program alone; ORBILEX_NO_BUILD=1 starts what was built before, without installing or building.
# The program's temporary files go to a folder of this run, removed when it ends, as is the
# simulator's link: nothing of the run is left outside the demo folder.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"

build="${ORBILEX_BUILD:-build}"
case "$build" in
  /*) ;;
  *) build="$here/$build" ;;
esac
if [ "${ORBILEX_NO_BUILD:-0}" != "1" ]; then
  bash tools/setup.sh
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORBILEX_WERROR=OFF -DORBILEX_SANITIZE=OFF -DORBILEX_TESTS=OFF -DORBILEX_BENCH=OFF >/dev/null
  # Build jobs: ORBILEX_JOBS, else every core.
  cmake --build "$build" -j "${ORBILEX_JOBS:-$(nproc)}" --target orbilex tracersim
fi

# A demo set-up beside the build: the program's ini points the serial tracer at port 9, port 9 is
# mapped to the simulator's pseudo-terminal, and a LAN laboratory ("Demo Lab") copies the jobs sent
# to it into $demo/lab. Files that exist are kept (tools/demosetup.sh). ORBILEX_DEMO names another
# demo folder.
demo="${ORBILEX_DEMO:-$build/demo}"
if [ "${ORBILEX_NO_SIMULATOR:-0}" != "1" ]; then
  # One run a demo folder: a second would take the simulator's link from the first. The lock goes
  # with the last process of the run that holds it (the program, should this script be killed).
  mkdir -p "$demo"
  exec {demolock}>>"$demo/.run.lock"
  if ! flock -n "$demolock"; then
    echo "The demo in $demo is in use by another run of tools/run.sh. End that run first, or give this one a folder of its own: ORBILEX_DEMO=<folder> bash tools/run.sh" >&2
    exit 1
  fi
fi
runtmp="$(mktemp -d "${TMPDIR:-/tmp}/orbilex-run.XXXXXXXX")"
sim=
xvfb=
cleanup() {
  if [ -n "$sim" ]; then
    kill "$sim" 2>/dev/null || true
    wait "$sim" 2>/dev/null || true
  fi
  # A simulator that was killed leaves its link to a pseudo-terminal that is gone.
  if [ -L "$demo/tracer" ] && [ ! -e "$demo/tracer" ]; then
    rm -f "$demo/tracer"
  fi
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
  fi
  rm -rf "$runtmp"
}
trap cleanup EXIT
# Ctrl-C or a kill ends the run through the same clean-up.
trap 'exit 130' INT
trap 'exit 143' TERM

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  # A virtual X server on a display it finds free itself (-displayfd), so two runs, or a run beside
  # the tests' own servers, never take the same one. The server takes every key in its file whatever
  # its display number; the clients look the key up under the number the server picked.
  # It never resets when its last client leaves: a server of another network namespace (a container)
  # on the same number shares /tmp/.X11-unix and removes the socket file there when it ends, and a
  # server that resets makes that file again and then leaves the next client it accepts unanswered.
  export XAUTHORITY="$runtmp/Xauthority"
  : >"$XAUTHORITY"
  cookie="$(mcookie)"
  xauth -q -f "$XAUTHORITY" add :0 . "$cookie"
  Xvfb -displayfd 3 -auth "$XAUTHORITY" -noreset -nolisten tcp -screen 0 1280x1024x24 3>"$runtmp/display" \
    >"$runtmp/xvfb.log" 2>&1 &
  xvfb=$!
  # Ready when it has written its number, however long a loaded machine takes: only a server that
  # ended first did not start.
  until [ -s "$runtmp/display" ]; do
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.1
  done
  if [ ! -s "$runtmp/display" ]; then
    echo "The virtual X server did not start:" >&2
    cat "$runtmp/xvfb.log" >&2
    exit 1
  fi
  export DISPLAY=":$(head -n 1 "$runtmp/display")"
  xauth -q -f "$XAUTHORITY" add "$DISPLAY" . "$cookie"
  echo "No display: the window is on the virtual X display $DISPLAY (Xvfb); to look at it: DISPLAY=$DISPLAY XAUTHORITY=$XAUTHORITY import -window root window.png"
fi

if [ "${ORBILEX_NO_SIMULATOR:-0}" = "1" ]; then
  TMPDIR="$runtmp" "$build/bin/orbilex" "$@"
  exit
fi

bash tools/demosetup.sh "$demo"
rm -f "$demo/tracer"
"$build/tools/tracersim/tracersim" --link "$demo/tracer" --jobs 3 --job-interval 3000 --quiet &
sim=$!
# The program opens the port at its start: wait for the simulator's link as long as the simulator
# runs (a loaded machine may take longer than any fixed time).
until [ -e "$demo/tracer" ]; do
  if ! kill -0 "$sim" 2>/dev/null; then
    echo "The tracer simulator ended before it made its link $demo/tracer." >&2
    exit 1
  fi
  sleep 0.1
done

echo "Traces land in $demo/data (the trace folder Quarendeltraces below it); jobs sent to Demo Lab in $demo/lab."
# Every file of the demo stays in $demo: the data folder, the local data folder (measurements, the
# FTP and HTTP day logs, screenshots, editor layouts) and the trace list's cache.
ORBILEX_PORTS="9=$demo/tracer" XDG_CACHE_HOME="$demo/cache" TMPDIR="$runtmp" "$build/bin/orbilex" \
  INIFOLDER="$demo" FOLDER="$demo/data" LOCALFOLDER="$demo/" "$@"
