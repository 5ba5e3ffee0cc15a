#!/usr/bin/env bash
# Runs a test program as an ordinary user: permission checks do not stop root, so the read-only
# cases skip themselves under root and are run here as "nobody" instead.
set -euo pipefail
program=$1
shift
if [ "$(id -u)" -ne 0 ]; then
  exec "$program" "$@"
fi
scratch=$(mktemp -d)
chmod 1777 "$scratch"
trap 'rm -rf "$scratch"' EXIT
TMPDIR=$scratch setpriv --reuid=65534 --regid=65534 --clear-groups -- "$program" "$@"
