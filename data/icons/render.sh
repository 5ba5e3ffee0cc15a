#!/usr/bin/env bash
# Renders the icon's PNGs from its SVG (needs rsvg-convert, Debian: librsvg2-bin). Run after editing the SVG
# and commit the PNGs with it; the build installs both and needs no SVG renderer.
set -euo pipefail
cd "$(dirname "$0")"
id=org.tarnwick.Tarnwick
for size in 16 22 24 32 48 64 128 256; do
  mkdir -p "${size}x${size}"
  rsvg-convert -w "$size" -h "$size" "$id.svg" -o "${size}x${size}/$id.png"
done
