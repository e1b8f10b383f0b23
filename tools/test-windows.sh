#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Windows program and test executables (tools/build-windows.sh) and runs them under Wine, in a
# fresh Wine prefix that is removed afterwards. Extra arguments go to ctest (-R, -L, ...).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/build-windows.sh

prefix=$(mktemp -d /tmp/quorandel-wine.XXXXXX)
export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko installer, no window: nothing may wait for a person.
export WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
unset WAYLAND_DISPLAY
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$prefix"
}
trap cleanup EXIT

# One server for the whole run, and the prefix made before ctest: otherwise the first test pays for it
# and Wine's own services inherit (and hold open) the output pipe of whichever test started them.
wineserver -p
wine cmd /c exit </dev/null >/dev/null 2>&1
# N: is a drive that Wine reports as a network drive, for the tests of folders that are compared as a
# whole now and then. Wine reads the drive types when its server starts.
mkdir "$prefix/network-drive"
ln -s "$prefix/network-drive" "$prefix/dosdevices/n:"
wine reg add 'HKLM\Software\Wine\Drives' /v n: /d network /f </dev/null >/dev/null 2>&1
wineserver -k
wineserver -w
wineserver -p
wine cmd /c exit </dev/null >/dev/null 2>&1
# A Wine process now and then fails to start at all (no output, within milliseconds): such a test gets
# one more try. A test that fails on its own merits fails twice.
ctest --test-dir build-windows --output-on-failure -j"${JOBS:-2}" --timeout 300 --repeat until-pass:2 "$@"
