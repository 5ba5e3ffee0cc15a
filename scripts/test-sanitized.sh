#!/usr/bin/env bash
# Builds the program and every test with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ and runs the whole test suite there. Any finding fails its test. JOBS=N bounds the jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh program test
# The benchmarks are no test and would only lengthen the build.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNWICK_SANITIZE=ON -DTARNWICK_TESTS=ON \
  -DTARNWICK_BENCH=OFF -DTARNWICK_WERROR=ON >/dev/null
ninja -C build-asan ${JOBS:+-j "$JOBS"}
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=abort_on_error=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/sanitizer/lsan.supp:print_suppressions=0
ctest --test-dir build-asan --output-on-failure -j "${JOBS:-$(nproc)}" --timeout 900
