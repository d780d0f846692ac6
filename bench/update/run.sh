#!/usr/bin/env bash
# Installs the shared benchmark archive (~3,000 files, 60 MB) over an existing
# WebContentCache and compares with Info-ZIP unzip and cp -r, on every core and
# on two (taskset -c 0,1); with FLOOR_EXTRACT (the built floor-extract.cpp beside
# the archive maker) also against that bare extractor. Put BENCH_DATA on the
# file system to measure: the work folder is made inside it.
#   BUILD_DIR=build-bench  BENCH_DATA=bench-data  ROUNDS=5  FLOOR_EXTRACT=  bench/update/run.sh
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
cd "$repo"

maker=${ARCHIVE_MAKER:-../shared/bench/make-archive.py}
if [ ! -f "$maker" ]; then
  echo "bench/update: the archive maker $maker (beside the repository) is missing" >&2
  exit 1
fi
data=${BENCH_DATA:-bench-data}
[ -f "$data/web.zip" ] && [ -d "$data/web-src" ] || python3 "$maker" --out "$data" --only big

build=${BUILD_DIR:-build-bench}
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target bench_update_install >/dev/null

# The file system of the measured folder: its type, and whether it keeps a
# journal. ext4 without a journal is slow to create files right after many were
# deleted (the kernel passes over recently freed inodes), so figures from such a
# folder are not comparable with others.
describe_file_system() {
  local folder=$1 type source device journal=unknown
  # Of mounts stacked on one point, the last is the one seen.
  read -r type source < <(findmnt -n -o FSTYPE,SOURCE --target "$folder" | tail -n 1)
  device=$(basename "$(readlink -f "$source")")
  case $type in
    ext3|ext4)
      if [ -r "/sys/fs/ext4/$device/journal_task" ]; then
        [ "$(cat "/sys/fs/ext4/$device/journal_task")" = "<none>" ] && journal=no || journal=yes
      else
        compgen -G "/proc/fs/jbd2/$device-*" >/dev/null && journal=yes || journal=no
      fi ;;
    ext2|tmpfs) journal=no ;;
    xfs) journal=yes ;;
  esac
  echo "file system: $type on $source, journal: $journal"
  if [ "$type" = ext4 ] && [ "$journal" = no ]; then
    echo "warning: ext4 without a journal; file creation after mass deletion is slow here, figures are not comparable"
  fi
}

work=$(mktemp -d "$data/work.XXXXXX")
trap 'rm -rf "$work"' EXIT
bench="$build/bench/update/bench_update_install"
echo "machine: $(nproc --all) cores"
describe_file_system "$work"
"$bench" "$data/web.zip" "$data/web-src" "$work" "${ROUNDS:-5}"
taskset -c 0,1 "$bench" "$data/web.zip" "$data/web-src" "$work" "${ROUNDS:-5}"
