#!/usr/bin/env bash
# Wake-ups of the idle desktop host's main thread on its start page, against a
# bare WebKitGTK window showing the same page, on a virtual display.
#   BUILD_DIR=build-bench  ROUNDS=3  SETTLE=10  INTERVAL=20  bench/idle/run.sh
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
cd "$repo"

build=${BUILD_DIR:-build-bench}
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target fendaro bench_bare_webkit_window >/dev/null

xvfb-run -a -s "-screen 0 375x667x24 -nolisten tcp" dbus-run-session -- \
  python3 bench/idle/wakeups.py \
    --fendaro "$build/fendaro" \
    --bare-window "$build/bench/desktop/bench_bare_webkit_window" \
    --package "$build/package" \
    --rounds "${ROUNDS:-3}" --settle "${SETTLE:-10}" --interval "${INTERVAL:-20}" 2> >(grep -v -e '^dbus-daemon' -e 'a11y' -e 'SpiRegistry' >&2) |
  grep -v '^SpiRegistry'  # the accessibility registry of the private D-Bus session announces itself
