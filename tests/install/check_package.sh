#!/usr/bin/env bash
# Builds the .deb of the built tree with scripts/package.sh, unpacks it into a clean folder and runs the
# installed programs from there: --version, then list, import, export and show on a user data folder.
# Usage: check_package.sh BUILD_DIR SOURCE_DIR VERSION MAKE_CATALOGUE
# Exit 77 (skipped) when dpkg-deb or dpkg-shlibdeps is missing.
set -euo pipefail
build=$1 source=$2 version=$3 make_catalogue=$4
for tool in dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null || { echo "$tool missing"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

bash "$source/scripts/package.sh" "$build" "$work/out" | tee "$work/package.log"
debs=("$work"/out/tarnwick_"$version"_*.deb)
deb=${debs[0]}
[ -f "$deb" ] || fail "no package built"
if grep -q '^E: ' "$work/package.log"; then fail "lintian reports errors"; fi
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libqt6widgets6 libchm1 libxml2 libsodium23; do
  [[ $depends == *"$library "* ]] || fail "Depends lacks $library: $depends"
done
# Passphrases need a word list; the program says so when it is missing, so a recommendation is enough.
[[ $(dpkg-deb -f "$deb" Recommends) == *wamerican* ]] || fail "Recommends lacks wamerican"

dpkg-deb -x "$deb" "$work/root"
[ "$(ls "$work/root")" = usr ] || fail "files outside /usr"
cli=$work/root/usr/bin/tarnwick-cli
[ "$("$cli" --version)" = "tarnwick-cli $version" ] || fail "tarnwick-cli --version"
[ "$("$work/root/usr/bin/tarnwick" --version)" = "tarnwick $version" ] || fail "tarnwick --version"
"$cli" help import | grep -q '^Usage: tarnwick-cli .*import' || fail "tarnwick-cli help import"

# Installed, the bases go to the user's data folder, never beside the program.
export HOME=$work/home
unset TARNWICK_DIR XDG_DATA_HOME
mkdir -p "$HOME"
[ -z "$("$cli" list)" ] || fail "list of a new data folder is not empty"
data=$HOME/.local/share/tarnwick
[ -d "$data" ] || fail "no data folder $data"
[ "$(stat -c %a "$data")" = 700 ] || fail "data folder mode $(stat -c %a "$data")"
"$make_catalogue" "$data" Home tarnb0.dat
printf 'master\n' >"$work/pw"
printf '%s\r\n' '/optionviewmode 1' '/Folder 1 0 1' 'Name Mail' '/End' '' '/Item 2 1' 'Name Webmail' \
  'UserName alice' 'Password hunter2' 'ChangeDateTime 7 3 2004 9 5 0' '/End' >"$work/text"
"$cli" import Home --password-file "$work/pw" <"$work/text" || fail "import"
[ -s "$data/tarnb0.dat" ] || fail "import wrote no base"
[ "$("$cli" list)" = "$(printf 'Home\ttarnb0.dat')" ] || fail "list: $("$cli" list)"
"$cli" export Home --password-file "$work/pw" | cmp - "$work/text" || fail "export differs from the import"
[ "$("$cli" show Home --password-file "$work/pw" --show-passwords)" = \
  "$(printf '"Home"\n  Mail/\n    Webmail | alice | hunter2')" ] || fail "show"
[ -z "$(find "$work/root" -name '*.dat')" ] || fail "data written beside the installed program"
echo "ok: $(basename "$deb") $(du -k "$deb" | cut -f1) KiB"
