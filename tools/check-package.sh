#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the Debian package that tools/package.sh made, as a fresh system would take it: unpacked into an
# empty root folder (dpkg -x), its file list must be the expected one, every library the program links
# must come from a package it depends on, its recommendations must name the Wayland plugin, and the
# program must run from there. The program must be built with Debian's hardening and stripped of its
# .comment section; the desktop entry and the metainfo must pass their validators; lintian --pedantic
# must report nothing.
#   tools/check-package.sh [package.deb]   (default: the one in dist/)
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh dpkg-dev file binutils lintian desktop-file-utils appstream
deb=${1:-$(ls dist/quorandel_*.deb | tail -n 1)}
root=$(mktemp -d "${TMPDIR:-/tmp}/quorandel-deb.XXXXXX")
trap 'rm -rf "$root"' EXIT
fail() {
  echo "package check: $*" >&2
  exit 1
}

dpkg -x "$deb" "$root/fs"
id=com.dastmoor.Quorandel
expected=(
  usr/bin/quorandel
  usr/lib/systemd/user/quorandel.service
  usr/share/applications/$id.desktop
  usr/share/doc/quorandel/changelog.gz
  usr/share/doc/quorandel/copyright
  usr/share/icons/hicolor/scalable/apps/$id.svg
  usr/share/man/man1/quorandel.1.gz
  usr/share/metainfo/$id.metainfo.xml
)
for size in 16 22 24 32 48 64 128 256; do
  expected+=("usr/share/icons/hicolor/${size}x${size}/apps/$id.png")
done
diff <(printf '%s\n' "${expected[@]}" | sort) <(cd "$root/fs" && find . -type f | sed 's|^\./||' | sort) ||
  fail "the package's files differ from the list above (< expected, > packaged)"
[ -z "$(cd "$root/fs" && find . ! -type f ! -type d)" ] || fail "the package holds links or special files"

depends=$(dpkg-deb -f "$deb" Depends)
recommends=$(dpkg-deb -f "$deb" Recommends)
suggests=$(dpkg-deb -f "$deb" Suggests)
echo "Depends: $depends"
echo "Recommends: $recommends"
echo "Suggests: $suggests"
grep -qw qt6-wayland <<<"$recommends" || fail "qt6-wayland is not recommended"
# The programs the editor's ready-made commands name (shell/ExamplesMenu.cpp): xdg-mime, gtk-launch, a
# terminal.
for suggested in xdg-utils libgtk-3-bin x-terminal-emulator; do
  grep -qw -- "$suggested" <<<"$suggests" || fail "$suggested is not suggested"
done
grep -qw qt6-qpa-plugins <<<"$depends" || fail "the X11 platform plugin (qt6-qpa-plugins) is not a dependency"
# Our texts are built in; Qt's own buttons and boxes take their translations from this package.
grep -qw qt6-translations-l10n <<<"$depends" || fail "Qt's translations (qt6-translations-l10n) are not a dependency"
# Each library the program links directly, found on this system, belongs to a package it depends on.
depended=$(sed -e 's/([^)]*)//g' -e 's/[|,]/\n/g' -e 's/ //g' <<<"$depends")
exe=$root/fs/usr/bin/quorandel
mapfile -t needed < <(readelf -d "$exe" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
((${#needed[@]})) || fail "the program links no library?"
for library in "${needed[@]}"; do
  # awk reads to the end: a reader that leaves early would kill ldconfig with SIGPIPE under pipefail.
  path=$(ldconfig -p | awk -v lib="$library" '!found && $1 == lib && /x86-64|x86_64/ {print $NF; found = 1}')
  [ -n "$path" ] || fail "$library is not found on this system"
  owner=""
  for candidate in "$path" "$(readlink -f "$path")"; do
    owner=$(dpkg -S "$candidate" 2>/dev/null | head -n 1 | cut -d: -f1 || true)
    [ -n "$owner" ] && break
  done
  [ -n "$owner" ] || fail "no package owns $path"
  grep -qxF "$owner" <<<"$depended" || fail "$library comes from $owner, which the package does not depend on"
done
echo "libraries: ${#needed[@]}, each from a package in Depends"

# Debian's hardening (dpkg-buildflags): PIE, RELRO with -z now, the stack protector and
# _FORTIFY_SOURCE's checked functions; and nothing left of the compilers' notes.
[ "$(readelf -h "$exe" | sed -n 's/^ *Type: *\([A-Z]*\).*/\1/p')" = DYN ] || fail "the program is not position independent"
readelf -d "$exe" | grep -q 'FLAGS_1.*PIE' || fail "the program is no PIE executable"
readelf -lW "$exe" | grep -q GNU_RELRO || fail "the program has no RELRO segment"
readelf -d "$exe" | grep -Eq 'BIND_NOW|FLAGS.* NOW' || fail "the program is not linked with -z now"
symbols=$(readelf --dyn-syms -W "$exe")
grep -q '__stack_chk_fail' <<<"$symbols" || fail "the program is built without the stack protector"
grep -Eq '__[a-z_]+_chk(@| )' <<<"$(grep -v __stack_chk_fail <<<"$symbols")" ||
  fail "the program calls none of _FORTIFY_SOURCE's checked functions"
if readelf -SW "$exe" | grep -q '\.comment'; then
  fail "the program keeps its .comment section"
fi
echo "hardening: PIE, RELRO, -z now, stack protector, _FORTIFY_SOURCE; no .comment"

desktop-file-validate "$root/fs/usr/share/applications/$id.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net --pedantic "$root/fs/usr/share/metainfo/$id.metainfo.xml" ||
  fail "appstreamcli validate"
grep -qxF "<project_license>GPL-3.0-or-later</project_license>" <(sed 's/^ *//' "$root/fs/usr/share/metainfo/$id.metainfo.xml") ||
  fail "the metainfo names no project licence"
grep -qxF "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" \
  "$root/fs/usr/share/doc/quorandel/copyright" || fail "the copyright file is not machine-readable"

version=$("$exe" --version) || fail "the packaged program does not run"
[ "$version" = "quorandel $(dpkg-deb -f "$deb" Version)" ] || fail "the packaged program says \"$version\""
grep -qxF "ExecStart=/usr/bin/quorandel --headless" "$root/fs/usr/lib/systemd/user/quorandel.service" ||
  fail "the user unit does not start /usr/bin/quorandel"

# Everything lintian reports counts, down to its pedantic tags; an override in the package needs a
# comment saying why.
lintian --pedantic --display-info --fail-on error,warning,info,pedantic "$deb" || fail "lintian reports the tags above"
echo "package check: $deb installs ${#expected[@]} files; dependencies complete"
