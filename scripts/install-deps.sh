#!/usr/bin/env bash
# Installs what Tarnwick needs on Debian 12, by purpose, when it is missing.
# Usage: scripts/install-deps.sh [PURPOSE...]   (default: all of them)
#   program  building and running the window and tarnwick-cli
#   test     the test suite: GoogleTest, a second Blowfish for the file checks, a screen for the window,
#            an accessibility client, and the validators of the installed files and the package
#   package  building the .deb and checking it
#   bench    the benchmarks and the libraries they compare with (the program links none of them)
#   fuzz     the fuzz targets and sanitizers
set -euo pipefail

purposes=("$@")
((${#purposes[@]})) || purposes=(program test package bench fuzz)
packages=()
for purpose in "${purposes[@]}"; do
  case $purpose in
    program)
      packages+=(cmake ninja-build g++ pkg-config
        qt6-base-dev libgl-dev # the window
        qt6-base-private-dev   # the accessibility bridge, reached behind the filter of secret fields
        libchm-dev fp-utils    # help.chm: read with chmlib, compiled with chmcmd
        libsodium-dev          # the strong base format; keyed hashes that compare passwords
        libxml2-dev            # reading KeePass 2 XML exports
        libzxcvbn-dev          # password health: strength estimates
        wamerican)             # the word list of generated passphrases
      ;;
    test)
      packages+=(libgtest-dev
        openssl                            # a second Blowfish-CBC implementation the tests check files against
        xvfb xauth                         # running the window without a screen
        at-spi2-core dbus-daemon python3-pyatspi # dbus-run-session: the screen-lock watch on a session bus of its own; the window read by an accessibility client on a private bus
        desktop-file-utils appstream       # validators of the installed desktop entry and metainfo
        dpkg-dev lintian)                  # the package test
      ;;
    package) packages+=(dpkg-dev lintian) ;;
    bench) packages+=(libbenchmark-dev libssl-dev libbotan-2-dev libcrypto++-dev
      keepassxc) ;; # keepassxc-cli analyze, the peer of the health report's benchmark
    fuzz) packages+=(clang libclang-rt-14-dev) ;;
    *)
      echo "install-deps.sh: unknown purpose $purpose (program, test, package, bench, fuzz)" >&2
      exit 2
      ;;
  esac
done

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
