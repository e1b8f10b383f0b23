#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# tools/move-build-data.sh moves the watchers an earlier build left beside its executable into the data
# folder once, and only while that holds no watchers; otherwise it moves nothing and says so.
#   check-move-build-data.sh <tools/move-build-data.sh>
set -euo pipefail
MOVE=$1
WORK=$(mktemp -d "${TMPDIR:-/tmp}/quorandel-move.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# A fresh build folder and data folder: "<files beside the executable>" "<files in the data folder>".
setup() {
  rm -rf "$WORK/app" "$WORK/config"
  mkdir -p "$WORK/app" "$WORK/config/quorandel"
  local f
  for f in $1; do echo "$f from the build" >"$WORK/app/$f"; done
  for f in $2; do echo "$f from before" >"$WORK/config/quorandel/$f"; done
}
files() { (cd "$1" && ls | tr '\n' ' '); }
move() { XDG_CONFIG_HOME=$WORK/config bash "$MOVE" "$WORK/app" 2>"$WORK/said"; }

setup "quorandel quorandel.ini a-1.qd.ini b-1.qd.ini" ""
move
[ "$(files "$WORK/app")" = "quorandel " ] || fail "left in the build: $(files "$WORK/app")"
[ "$(files "$WORK/config/quorandel")" = "a-1.qd.ini b-1.qd.ini quorandel.ini " ] || fail "moved: $(files "$WORK/config/quorandel")"
grep -q "moved 2 watcher(s)" "$WORK/said" || fail "said: $(cat "$WORK/said")"
move
[ ! -s "$WORK/said" ] || fail "a second run said: $(cat "$WORK/said")"

setup "quorandel quorandel.ini a-1.qd.ini" "c-1.qd.ini quorandel.ini"
move
[ "$(files "$WORK/app")" = "a-1.qd.ini quorandel quorandel.ini " ] || fail "the build's files moved"
[ "$(files "$WORK/config/quorandel")" = "c-1.qd.ini quorandel.ini " ] || fail "the data folder changed"
grep -q "both are left as they are" "$WORK/said" || fail "said: $(cat "$WORK/said")"
grep -q "portable copy" "$WORK/said" || fail "said nothing of the portable copy: $(cat "$WORK/said")"

# Settings that came with no watcher are kept aside, never overwritten.
setup "quorandel quorandel.ini" "quorandel.ini"
move
[ "$(files "$WORK/config/quorandel")" = "quorandel.ini quorandel.ini.bak1 " ] || fail "kept: $(files "$WORK/config/quorandel")"
grep -q "from the build" "$WORK/config/quorandel/quorandel.ini" || fail "the build's settings were not moved"
grep -q "from before" "$WORK/config/quorandel/quorandel.ini.bak1" || fail "the earlier settings were lost"

setup "quorandel" ""
move
[ ! -s "$WORK/said" ] && [ "$(files "$WORK/config/quorandel")" = "" ] || fail "a clean build moved something"
echo "move-build-data: 4 cases passed"
