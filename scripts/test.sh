#!/usr/bin/env bash
# Sets everything up, builds and runs every test. The benchmarks are built too, so CI sees them compile;
# warnings are errors here (TARNWICK_WERROR), as in CI.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh program test bench
bash scripts/build.sh -DTARNWICK_TESTS=ON -DTARNWICK_WERROR=ON
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j "$(nproc)" --timeout 600
