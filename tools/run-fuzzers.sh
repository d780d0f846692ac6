#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz and runs each for a while
# on a copy of its seed corpus (the seeds in the tree stay as they are).
#   BUILD_DIR=build-fuzz  FUZZ_SECONDS=30  JOBS=<nproc>  tools/run-fuzzers.sh
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${BUILD_DIR:-build-fuzz}
seconds=${FUZZ_SECONDS:-30}
CC=clang CXX=clang++ cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFENDARO_FUZZ=ON
cmake --build "$build_dir" -j "${JOBS:-$(nproc)}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for seeds in tests/fuzz/corpus/*/; do
  target=$(basename "$seeds")
  cp -r "$seeds" "$work/$target"
  log="$work/$target.log"
  # stderr of the code under test is closed (-close_fd_mask=2): the JSON reader
  # logs a line for every unreadable input, which would slow the run to a crawl.
  if ! "$build_dir/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -close_fd_mask=2 \
       -artifact_prefix="$work/$target-" "$work/$target" >"$log" 2>&1; then
    cat "$log"
    echo "fuzz_$target: FAILED" >&2
    exit 1
  fi
  echo "fuzz_$target: $(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "$log")"
done
