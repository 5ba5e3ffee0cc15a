#!/usr/bin/env bash
# Sets everything up, builds and runs every test. The benchmarks are built too, so CI sees them compile;
# warnings are errors here (TARNWICK_WERROR), as in CI. The build has its own folder, build-test/, so
# these settings never reach the build/ that run.sh uses.
# Usage: [JOBS=N] scripts/test.sh   (N bounds the compiler and the tests run at once; default: every core)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh program test bench
BUILD_DIR=build-test bash scripts/build.sh -DTARNWICK_TESTS=ON -DTARNWICK_WERROR=ON
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build-test --output-on-failure -j "${JOBS:-$(nproc)}" --timeout 600
