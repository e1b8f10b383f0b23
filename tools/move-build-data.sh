#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Earlier builds kept their watchers beside the executable (build/app/), where deleting the build deleted
# them. Moves the definitions and the settings file found there, once, into the data folder
# ($XDG_CONFIG_HOME/quorandel/), unless that already holds watchers: then both stay as they are, and
# this says so. Without the settings file beside it, the executable is no portable copy any more.
#   tools/move-build-data.sh <folder of the executable>
set -euo pipefail
app=${1%/}
settings=$app/quorandel.ini
config=${XDG_CONFIG_HOME:-}
[[ $config == /* ]] || config=$HOME/.config
data=$config/quorandel

shopt -s nullglob
definitions=("$app"/*.qd.ini)
[ -e "$settings" ] || ((${#definitions[@]})) || exit 0

existing=("$data"/*.qd.ini)
if ((${#existing[@]})); then
  echo "Quorandel: $app/ holds watchers of an earlier build, and $data/ holds watchers too;" >&2
  echo "  both are left as they are. Move the ones you want to keep into $data/ yourself." >&2
  if [ -e "$settings" ]; then
    echo "  While $settings is there, this build keeps using $app/ as a portable copy." >&2
  fi
  exit 0
fi

mkdir -p "$data"
for definition in "${definitions[@]}"; do
  mv -n "$definition" "$data/"
done
if [ -e "$settings" ]; then
  if [ -e "$data/quorandel.ini" ]; then
    # Settings that no watcher came with yet: kept aside, not overwritten.
    n=1
    while [ -e "$data/quorandel.ini.bak$n" ]; do n=$((n + 1)); done
    mv "$data/quorandel.ini" "$data/quorandel.ini.bak$n"
  fi
  mv "$settings" "$data/quorandel.ini"
fi
echo "Quorandel: moved ${#definitions[@]} watcher(s) and the settings of an earlier build from $app/ to $data/," \
     "where deleting the build cannot take them." >&2
