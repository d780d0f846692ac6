#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs every test.
#   BUILD_DIR=build  FENDARO_WERROR=OFF  FENDARO_SANITIZE=OFF  tools/run-tests.sh
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh

build_dir=${BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DFENDARO_WERROR="${FENDARO_WERROR:-OFF}" -DFENDARO_SANITIZE="${FENDARO_SANITIZE:-OFF}"
cmake --build "$build_dir" -j "$(nproc)"
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)"
