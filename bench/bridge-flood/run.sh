#!/usr/bin/env bash
# The application while a frame of another origin floods the bridge with
# messages that carry no token (bench/bridge-flood/flood.py), on a virtual
# display: memory of the UI process, the page's longest wait for an answer,
# and the log lines left. ECHO_HOST runs another build of the echo host.
#   BUILD_DIR=build-bench  ROUNDS=3  SMALL=100000  LARGE=20  LARGE_MB=64  bench/bridge-flood/run.sh
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
cd "$repo"

build=${BUILD_DIR:-build-bench}
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target fendaro_echo_host fendaro_package >/dev/null

xvfb-run -a -s "-screen 0 375x667x24 -nolisten tcp" dbus-run-session -- \
  python3 bench/bridge-flood/flood.py \
    --echo-host "${ECHO_HOST:-$build/tests/e2e/fendaro_echo_host}" \
    --package "$build/package" \
    --page bench/bridge-flood/page.html \
    --frame bench/bridge-flood/frame.html \
    --rounds "${ROUNDS:-3}" --small "${SMALL:-100000}" --large "${LARGE:-20}" \
    --large-megabytes "${LARGE_MB:-64}" 2> >(grep -v -e '^dbus-daemon' -e 'a11y' -e 'SpiRegistry' >&2) |
  grep -v '^SpiRegistry'
