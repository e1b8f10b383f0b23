#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the Debian package that tools/package.sh made, as a fresh system would take it: unpacked into an
# empty root folder (dpkg -x), its file list must be the expected one, every library the program links
# must come from a package it depends on, its recommendations must name the Wayland plugin, and the
# program must run from there. Debian's lintian must find no error.
#   tools/check-package.sh [package.deb]   (default: the one in dist/)
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh dpkg-dev file binutils lintian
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
echo "Depends: $depends"
echo "Recommends: $recommends"
grep -qw qt6-wayland <<<"$recommends" || fail "qt6-wayland is not recommended"
grep -qw qt6-qpa-plugins <<<"$depends" || fail "the X11 platform plugin (qt6-qpa-plugins) is not a dependency"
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

version=$("$exe" --version) || fail "the packaged program does not run"
[ "$version" = "quorandel $(dpkg-deb -f "$deb" Version)" ] || fail "the packaged program says \"$version\""
grep -qxF "ExecStart=/usr/bin/quorandel --headless" "$root/fs/usr/lib/systemd/user/quorandel.service" ||
  fail "the user unit does not start /usr/bin/quorandel"

if command -v lintian >/dev/null; then
  lintian --fail-on error "$deb" || fail "lintian reports errors"
fi
echo "package check: $deb installs ${#expected[@]} files; dependencies complete"
