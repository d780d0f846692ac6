#!/usr/bin/env bash
# Installs what is missing, configures, builds and starts the application on
# the package that the build makes.
#   BUILD_DIR=build  tools/run-app.sh [--bundle DIR]
# With a display the application runs until its window is closed. Without one
# it runs on a virtual display, waits for the start page, saves a screenshot of
# the window to $BUILD_DIR/fendaro-screenshot.png and ends.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${BUILD_DIR:-build}
program="$build_dir/fendaro"

capture_start_page() {
  local log="$build_dir/fendaro-run.log" screenshot="$build_dir/fendaro-screenshot.png"
  : >"$log"
  "$program" "$@" >"$log" 2>&1 &
  local app=$!
  local waited=0
  until grep -q "^Page loaded: " "$log"; do
    if ! kill -0 "$app" 2>/dev/null || [ "$waited" -ge 600 ]; then
      cat "$log" >&2
      echo "run-app: the start page did not load" >&2
      kill "$app" 2>/dev/null || true
      return 1
    fi
    sleep 0.1
    waited=$((waited + 1))
  done
  sleep 1  # let the first frame reach the screen
  import -window root "$screenshot"
  kill -TERM "$app"
  wait "$app" || true
  cat "$log"
  echo "run-app: screenshot saved to $screenshot"
}

if [ "${FENDARO_RUN_APP_CAPTURE:-}" = 1 ]; then
  capture_start_page "$@"
  exit
fi

tools/install-deps.sh
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build_dir" --target fendaro -j "$(nproc)"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$program" "$@"
fi
# The virtual screen is the window's size, so the screenshot is the window.
FENDARO_RUN_APP_CAPTURE=1 NO_AT_BRIDGE=1 exec xvfb-run -a -s "-screen 0 375x667x24 -nolisten tcp" \
  dbus-run-session -- "$0" "$@"
