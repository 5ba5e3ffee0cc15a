#!/usr/bin/env bash
# Runs a test program as an ordinary user: permission checks do not stop root, so the read-only
# cases skip themselves under root and are run here as "nobody" instead.
# Usage: run_unprivileged.sh [--with FILE]... PROGRAM [ARGS]...
# The build tree may lie where nobody cannot reach (a clone in root's 0700 home), so the program and
# the programs it starts (--with) are copied to a folder of their own; TARNWICK_TEST_BIN_DIR names it.
set -euo pipefail
companions=()
while [ "${1:-}" = --with ]; do
  companions+=("$2")
  shift 2
done
program=$1
shift
if [ "$(id -u)" -ne 0 ]; then
  exec "$program" "$@"
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
chmod 1777 "$scratch"
mkdir -m 0755 "$scratch/bin"
for file in "$program" "${companions[@]}"; do
  install -m 0755 "$file" "$scratch/bin/"
done
cd "$scratch"
TARNWICK_TEST_BIN_DIR=$scratch/bin TMPDIR=$scratch setpriv --reuid=65534 --regid=65534 --clear-groups -- \
  "$scratch/bin/$(basename "$program")" "$@"
