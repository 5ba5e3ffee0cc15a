#!/usr/bin/env bash
# Installs what building, running and testing Tarnwick needs on Debian 12, when it is missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libgl-dev        # the window
  libchm-dev fp-utils           # help.chm: read with chmlib, compiled with chmcmd
  libgtest-dev libbenchmark-dev # tests and benchmarks
  openssl                       # a second Blowfish-CBC implementation the tests check files against
  libssl-dev libbotan-2-dev libcrypto++-dev  # benchmark peers only; the program links none of them
  clang libclang-rt-14-dev      # fuzz targets and sanitizers
  xvfb xauth                    # running the window without a screen
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
