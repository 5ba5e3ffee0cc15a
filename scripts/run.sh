#!/usr/bin/env bash
# Installs what the program needs, builds it and starts Tarnwick from build/program/. That folder is
# portable (it holds the marker file "portable"), so the bases are kept there: `rm -rf build` or
# `git clean -xdf` deletes them. Give a folder outside the tree to keep them safe:
#   TARNWICK_DIR=~/tarnwick-data bash scripts/run.sh      (or: bash scripts/run.sh --dir ~/tarnwick-data)
# JOBS=N bounds the compiler's parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh program
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build ${JOBS:+-j "$JOBS"} tarnwick tarnwick-cli tarnwick_help
if [ -x build/program/tarnwick ]; then
  exec build/program/tarnwick "$@"
fi
exec build/program/tarnwick-cli --help
