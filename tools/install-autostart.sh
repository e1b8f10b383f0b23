#!/usr/bin/env bash
# Starts Quorandel with the desktop session: writes an XDG autostart entry for the built program.
#   tools/install-autostart.sh [program]   (default: build/app/quorandel of this checkout)
#   tools/install-autostart.sh --remove
set -euo pipefail
autostart="${XDG_CONFIG_HOME:-$HOME/.config}/autostart"
entry="$autostart/quorandel.desktop"

if [ "${1:-}" = "--remove" ]; then
  rm -f "$entry"
  echo "Removed $entry"
  exit 0
fi

program=${1:-"$(cd "$(dirname "$0")/.." && pwd)/build/app/quorandel"}
[ -x "$program" ] || { echo "No program at $program: build it first (tools/run.sh)" >&2; exit 1; }
program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program")
# Exec quotes the path as desktop entries want it: inside double quotes \ " ` $ are escaped with a
# backslash, and every backslash of the result is doubled once more for the entry's string value.
quoted=$(printf '%s' "$program" | sed -e 's/\\/\\\\\\\\/g' -e 's/["`$]/\\\\&/g')

mkdir -p "$autostart"
cat >"$entry.tmp" <<DESKTOP
[Desktop Entry]
Type=Application
Name=Quorandel
Comment=Watches folders and runs a command for new or changed files
Exec="$quoted"
Terminal=false
X-GNOME-Autostart-enabled=true
DESKTOP
mv "$entry.tmp" "$entry"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$entry"
fi
echo "Quorandel starts with your next desktop session: $entry"
