#!/usr/bin/env bash
# Installs the shared benchmark archive (~3,000 files, 60 MB) over an existing
# WebContentCache and compares with Info-ZIP unzip and cp -r, on every core and
# on two (taskset -c 0,1).
#   BUILD_DIR=build-bench  BENCH_DATA=bench-data  ROUNDS=5  bench/update/run.sh
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
cd "$repo"

maker=../shared/bench/make-archive.py
if [ ! -f "$maker" ]; then
  echo "bench/update: the archive maker $maker (beside the repository) is missing" >&2
  exit 1
fi
data=${BENCH_DATA:-bench-data}
[ -f "$data/web.zip" ] && [ -d "$data/web-src" ] || python3 "$maker" --out "$data" --only big

build=${BUILD_DIR:-build-bench}
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target bench_update_install >/dev/null

work=$(mktemp -d "$data/work.XXXXXX")
trap 'rm -rf "$work"' EXIT
bench="$build/bench/update/bench_update_install"
echo "machine: $(nproc --all) cores"
"$bench" "$data/web.zip" "$data/web-src" "$work" "${ROUNDS:-5}"
taskset -c 0,1 "$bench" "$data/web.zip" "$data/web-src" "$work" "${ROUNDS:-5}"
