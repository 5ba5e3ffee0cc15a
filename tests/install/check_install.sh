#!/usr/bin/env bash
# Installs the built tree with cmake --install into a temporary DESTDIR and checks it.
# Usage: check_install.sh files|desktop|metainfo BUILD_DIR VERSION APP_ID WINDOW_CLASS
# Exit 77 (skipped) when the validator a check needs is not installed.
set -euo pipefail
mode=$1 build=$2 version=$3 id=$4 window_class=$5
case $mode in
  desktop) command -v desktop-file-validate >/dev/null || { echo "desktop-file-validate missing"; exit 77; } ;;
  metainfo) command -v appstreamcli >/dev/null || { echo "appstreamcli missing"; exit 77; } ;;
esac
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
DESTDIR=$dest cmake --install "$build" --prefix /usr/local >/dev/null
prefix=$dest/usr/local
fail() { echo "FAIL: $*" >&2; exit 1; }

case $mode in
  files)
    sizes=(16 22 24 32 48 64 128 256)
    expected=(bin/tarnwick bin/tarnwick-cli share/tarnwick/help.chm share/applications/$id.desktop
      share/metainfo/$id.metainfo.xml share/icons/hicolor/scalable/apps/$id.svg
      share/man/man1/tarnwick.1 share/man/man1/tarnwick-cli.1
      share/bash-completion/completions/tarnwick-cli share/doc/tarnwick/LICENSE)
    for size in "${sizes[@]}"; do expected+=("share/icons/hicolor/${size}x${size}/apps/$id.png"); done
    for file in "${expected[@]}"; do [ -s "$prefix/$file" ] || fail "missing $file"; done
    # Nothing else: no test program, benchmark or build tool is installed.
    actual=$(cd "$prefix" && find . -type f | sed 's|^\./||' | sort)
    [ "$actual" = "$(printf '%s\n' "${expected[@]}" | sort)" ] || fail "installed files differ: $actual"
    for program in tarnwick tarnwick-cli; do
      [ -x "$prefix/bin/$program" ] || fail "$program is not executable"
      [ "$("$prefix/bin/$program" --version)" = "$program $version" ] || fail "$program --version"
    done
    # Each PNG has the size of its folder (width and height from the IHDR chunk).
    for size in "${sizes[@]}"; do
      png=$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png
      read -r width height < <(od -An -tu1 -j16 -N8 "$png" |
        awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
      [ "$width $height" = "$size $size" ] || fail "$png is ${width}x$height"
    done
    grep -q "Tarnwick $version" "$prefix/share/man/man1/tarnwick-cli.1" || fail "man page without the version"
    bash -n "$prefix/share/bash-completion/completions/tarnwick-cli" || fail "completion does not parse"
    ;;
  desktop)
    entry=$prefix/share/applications/$id.desktop
    desktop-file-validate "$entry" | { grep -v ': hint: ' || true; }
    desktop-file-validate "$entry" | grep -q ': error: ' && fail "desktop-file-validate reports errors"
    # The launcher starts the installed program and shows the installed icon.
    exec_line=$(sed -n 's/^Exec=//p' "$entry")
    [ -x "$prefix/bin/${exec_line%% *}" ] || fail "Exec=$exec_line is not an installed program"
    [ "$(sed -n 's/^Icon=//p' "$entry")" = "$id" ] || fail "Icon is not $id"
    # Docks group the window with its launcher by the window's class.
    [ "$(sed -n 's/^StartupWMClass=//p' "$entry")" = "$window_class" ] || fail "StartupWMClass is not $window_class"
    ;;
  metainfo)
    appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml"
    grep -q "<id>$id</id>" "$prefix/share/metainfo/$id.metainfo.xml" || fail "metainfo id"
    grep -q '<project_license>GPL-3.0-or-later</project_license>' "$prefix/share/metainfo/$id.metainfo.xml" ||
      fail "metainfo licence"
    grep -q "<release version=\"$version\"" "$prefix/share/metainfo/$id.metainfo.xml" || fail "metainfo release"
    ;;
  *) fail "unknown check $mode" ;;
esac
echo "ok: $mode"
