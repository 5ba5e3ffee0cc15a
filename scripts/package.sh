#!/usr/bin/env bash
# Builds a Debian package of Tarnwick: out/tarnwick_VERSION_ARCH.deb (or OUT_DIR), its dependencies taken
# from the libraries the programs link (dpkg-shlibdeps), then runs lintian on it when it is installed.
# Usage: [JOBS=N] scripts/package.sh [BUILD_DIR [OUT_DIR]]
#   Without BUILD_DIR a release build without tests is made in build-package/; with it, that built tree
#   is installed as it is (the tests package the tree they were built in).
set -euo pipefail
cd "$(dirname "$0")/.."
umask 022
build=${1:-}
out=$(realpath -m "${2:-out}")
if [ -z "$build" ]; then
  build=build-package
  bash scripts/install-deps.sh program package
  # Debian's build flags for packages. The build hardens by itself as well (stack protector, relro and
  # bindnow, PIE) and raises their fortify level 2 to 3 where the toolchain has it.
  export DEB_BUILD_MAINT_OPTIONS=${DEB_BUILD_MAINT_OPTIONS:-hardening=+all}
  CPPFLAGS=$(dpkg-buildflags --get CPPFLAGS) CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
    LDFLAGS=$(dpkg-buildflags --get LDFLAGS) \
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARNWICK_TESTS=OFF -DTARNWICK_BENCH=OFF >/dev/null
  ninja -C "$build" ${JOBS:+-j "$JOBS"}
fi
build=$(realpath "$build")

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
homepage=$(sed -n 's/^CMAKE_PROJECT_HOMEPAGE_URL:STATIC=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)
[ -n "$version" ] || { echo "package.sh: no project version in $build/CMakeCache.txt" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root
DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null
# Stripped as Debian strips: no symbols, no compiler notes.
strip --strip-unneeded --remove-section=.comment --remove-section=.note "$root"/usr/bin/*

# Debian's documentation rules: a copyright file naming the licence, no second copy of the GPL, a
# compressed changelog and man pages.
doc=$root/usr/share/doc/tarnwick
rm -f "$doc/LICENSE"
cat >"$doc/copyright" <<COPYRIGHT
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Tarnwick
Source: $homepage

Files: *
Copyright: 2024-2026 The Tarnwick developers
License: GPL-3.0+
 This program is free software: you can redistribute it and/or modify it under the terms of the GNU
 General Public License as published by the Free Software Foundation, either version 3 of the License,
 or (at your option) any later version.
 .
 On Debian systems, the complete text of the GNU General Public License version 3 can be found in
 /usr/share/common-licenses/GPL-3.
COPYRIGHT
date=$(date -u -R -d "@${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}")
cat >"$work/changelog" <<CHANGELOG
tarnwick ($version) unstable; urgency=medium

  * Release $version.

 -- Tarnwick developers <packages@tarnwick.org>  $date
CHANGELOG
gzip -9n <"$work/changelog" >"$doc/changelog.gz"
gzip -9n "$root"/usr/share/man/man1/*.1

# Dependencies from the libraries the two programs link.
mkdir -p "$work/shlibs/debian"
printf 'Source: tarnwick\n\nPackage: tarnwick\nArchitecture: any\n' >"$work/shlibs/debian/control"
binaries=()
for program in "$root"/usr/bin/*; do binaries+=("-e$program"); done
depends=$(cd "$work/shlibs" && dpkg-shlibdeps -O "${binaries[@]}" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { echo "package.sh: dpkg-shlibdeps found no dependencies" >&2; exit 1; }

mkdir -p "$root/DEBIAN"
cat >"$root/DEBIAN/control" <<CONTROL
Package: tarnwick
Version: $version
Architecture: $arch
Maintainer: Tarnwick developers <packages@tarnwick.org>
Installed-Size: $(du -sk --exclude=DEBIAN "$root" | cut -f1)
Depends: $depends
Recommends: wamerican
Suggests: wl-clipboard | xclip
Section: utils
Priority: optional
Homepage: $homepage
Description: password manager with encrypted password bases
 Tarnwick keeps any number of password bases, each a tree of folders and
 password records encrypted under its own master password. Records hold a
 caption, user name, password, description and a history of earlier
 passwords. The package holds the window program tarnwick and the command
 line tool tarnwick-cli.
CONTROL
find "$root" -type d -exec chmod 0755 {} +
(cd "$root" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum >DEBIAN/md5sums)
mkdir -p "$out"
deb=$out/tarnwick_${version}_${arch}.deb
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
echo "$deb ($(du -k "$deb" | cut -f1) KiB)"
if command -v lintian >/dev/null; then
  echo "lintian:"
  lintian --tag-display-limit 0 "$deb" 2>&1 | grep -v "running with root privileges" || true
fi
