#!/usr/bin/env bash
# Configures and builds Tarnwick (program, help.chm and tarnwick-cli in BUILD_DIR/program/).
# Usage: [BUILD_DIR=DIR] [JOBS=N] scripts/build.sh [CMAKE_OPTION...]   (BUILD_DIR defaults to build/)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
ninja -C "$build" ${JOBS:+-j "$JOBS"}
