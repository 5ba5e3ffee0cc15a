#!/usr/bin/env bash
# Configures and builds Tarnwick into build/ (program, help.chm and tarnwick-cli in build/program/).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
ninja -C build
