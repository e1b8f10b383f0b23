#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts Quorandel with the desktop session: the program writes its autostart entry itself
# ($XDG_CONFIG_HOME/autostart/com.dastmoor.Quorandel.desktop, replacing the quorandel.desktop that
# earlier versions of this script wrote), as the item "Start with the desktop session" of its tray menu
# does.
#   tools/install-autostart.sh [program]            (default: build/app/quorandel of this checkout)
#   tools/install-autostart.sh --remove [program]
set -euo pipefail
option=--autostart
if [ "${1:-}" = "--remove" ]; then
  option=--no-autostart
  shift
fi
program=${1:-"$(cd "$(dirname "$0")/.." && pwd)/build/app/quorandel"}
[ -x "$program" ] || { echo "No program at $program: build it first (tools/run.sh)" >&2; exit 1; }
exec "$program" "$option"
