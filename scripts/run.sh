#!/usr/bin/env bash
# Sets everything up and starts Tarnwick.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
if [ -x build/program/tarnwick ]; then
  exec build/program/tarnwick
fi
exec build/program/tarnwick-cli --help
