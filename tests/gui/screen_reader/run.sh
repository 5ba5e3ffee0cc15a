#!/usr/bin/env bash
# The window under an accessibility client, on a private session bus and a screen of its own.
# Usage: run.sh CLIENT.py ARGS... (a client of this folder). A missing prerequisite fails: the test is never
# skipped.
set -euo pipefail
here=$(dirname "$0")
for tool in dbus-run-session xvfb-run /usr/bin/python3 /usr/libexec/at-spi-bus-launcher; do
  command -v "$tool" >/dev/null || { echo "run.sh: $tool is missing (scripts/install-deps.sh test)" >&2; exit 1; }
done
/usr/bin/python3 -c 'import pyatspi' || { echo "run.sh: python3-pyatspi is missing" >&2; exit 1; }
# Nothing of the desktop this runs on: its own settings, runtime folder and bus.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -m 700 "$tmp/runtime"
export XDG_RUNTIME_DIR="$tmp/runtime" XDG_CONFIG_HOME="$tmp/config" NO_AT_BRIDGE=0
unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS
# Under the sanitizers, this test's own leak suppressions (see lsan.supp).
if [[ -n ${LSAN_OPTIONS:-} ]]; then export LSAN_OPTIONS="suppressions=$(cd "$here" && pwd)/lsan.supp:print_suppressions=0"; fi
client=$1
shift
exec dbus-run-session -- xvfb-run -a -s "-screen 0 1024x768x24" /usr/bin/python3 "$here/$client" "$@"
