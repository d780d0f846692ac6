#!/usr/bin/env bash
# Page calls per second while an update downloads and installs, against idle,
# in the same run (bench/update/during-install.py), on a virtual display. The
# archive is the shared benchmark archive unless ARCHIVE names another; the
# application's home (and so the installed cache) lies in TMPDIR.
#   BUILD_DIR=build-bench  BENCH_DATA=bench-data  ROUNDS=5  ARCHIVE=  bench/update/during-install.sh
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
cd "$repo"

data=${BENCH_DATA:-bench-data}
archive=${ARCHIVE:-$data/web.zip}
if [ ! -f "$archive" ]; then
  python3 "${ARCHIVE_MAKER:-../shared/bench/make-archive.py}" --out "$data" --only big
fi

build=${BUILD_DIR:-build-bench}
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target fendaro_echo_host fendaro_package >/dev/null

xvfb-run -a -s "-screen 0 375x667x24 -nolisten tcp" dbus-run-session -- \
  python3 bench/update/during-install.py \
    --echo-host "$build/tests/e2e/fendaro_echo_host" \
    --package "$build/package" \
    --page bench/update/during-install.html \
    --archive "$archive" \
    --rounds "${ROUNDS:-5}" 2> >(grep -v -e '^dbus-daemon' -e 'a11y' -e 'SpiRegistry' >&2) |
  grep -v '^SpiRegistry'
