#!/usr/bin/env bash
# The desktop host's benchmarks, on a virtual display: (a) page-call round trip
# in calls per second and (b) launch to start page loaded (second launch),
# each against a bare WebKitGTK program in the same run; then (c) page calls
# while an update downloads and installs, against idle
# (bench/update/during-install.sh, which takes BENCH_DATA and ARCHIVE).
# Prints the figures.
#   BUILD_DIR=build-bench  ROUNDS=7  bench/run.sh
# (bench/update/run.sh holds the update installer's benchmark.)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"

build=${BUILD_DIR:-build-bench}
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target fendaro fendaro_echo_host bench_bare_webkit_echo bench_bare_webkit_window >/dev/null

xvfb-run -a -s "-screen 0 375x667x24 -nolisten tcp" dbus-run-session -- \
  python3 bench/desktop/drive.py \
    --fendaro "$build/fendaro" \
    --echo-host "$build/tests/e2e/fendaro_echo_host" \
    --bare-echo "$build/bench/desktop/bench_bare_webkit_echo" \
    --bare-window "$build/bench/desktop/bench_bare_webkit_window" \
    --package "$build/package" \
    --page bench/desktop/roundtrip.html \
    --rounds "${ROUNDS:-7}" 2> >(grep -v -e '^dbus-daemon' -e 'a11y' -e 'SpiRegistry' >&2) |
  grep -v '^SpiRegistry'  # the accessibility registry of the private D-Bus session announces itself

echo
echo "Page calls during an update:"
BUILD_DIR=$build ROUNDS=${ROUNDS:-7} bench/update/during-install.sh
