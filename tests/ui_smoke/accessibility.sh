#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The windows as a screen reader reads them (AT-SPI): every control of every window has a name and a
# description, no two controls of one window share a name, the watcher rows say caption and state, the
# About box's link is reached by Tab; and the keys: Ctrl+N adds a watcher, Delete deletes the current one.
source "$(dirname "$0")/smoke-lib.sh" "$1" "$2" accessibility
HERE=$(dirname "$0")

LAUNCHER=""
for candidate in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
  [ -x "$candidate" ] && LAUNCHER=$candidate && break
done
[ -n "$LAUNCHER" ] || { echo "SKIP: at-spi-bus-launcher is not installed (tools/setup.sh installs at-spi2-core)"; exit 77; }
# Debian's own interpreter: pyatspi is a Debian package, not a pip one.
PY=/usr/bin/python3
"$PY" -c 'import pyatspi' 2>/dev/null ||
  { echo "SKIP: python3-pyatspi is not installed (tools/setup.sh installs it)"; exit 77; }

start_x
start_session_bus
"$LAUNCHER" --launch-immediately --a11y=1 >"$WORK/atspi.log" 2>&1 &
PIDS+=($!)
# The one reason to skip: this machine cannot give the session an accessibility bus.
wait_until '"$PY" "$HERE/accessibility.py" bus 2>>"$WORK/atspi.log"' 20 ||
  { cat "$WORK/atspi.log"; echo "SKIP: the AT-SPI bus did not start"; exit 77; }

# An update server that knows a newer version, so that the update dialog opens.
mkdir -p "$WORK/site/cms" "$WORK/drop" "$WORK/scans"
printf 'qrdv=99.99\r\n' >"$WORK/site/cms/update.php"
"$PY" -u -m http.server --bind 127.0.0.1 --directory "$WORK/site" 0 >"$WORK/http.log" 2>&1 &
PIDS+=($!)
wait_until 'grep -q "port [0-9]" "$WORK/http.log"' 20 || fail "the update server did not start"
PORT=$(grep -o 'port [0-9]*' "$WORK/http.log" | head -n1 | cut -d' ' -f2)
printf '[UI_SETTINGS]\nUPDATE_URL=http://127.0.0.1:%s\n' "$PORT" >"$WORK/app/quorandel.ini"

: >"$WORK/drop/a.txt"
# No watcher can start, so the window shows: one whose folder is missing, one disabled.
write_watcher photos "$WORK/missing" "*.jpg" 0 "echo %s"
write_watcher scans "$WORK/scans" "*.pdf" 0 "echo %s" 0
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
start_program
wait_until '[ -n "$(main_window)" ]' || fail "no window at start although no watcher runs"
W=$(main_window)

check() {
  "$PY" "$HERE/accessibility.py" check "$PROG" "$@" || fail "window '$1' is not readable as it should be"
}
focused() {
  "$PY" "$HERE/accessibility.py" focused "$PROG" "$1"
}
# Tab until the control "role: name" has the focus in the window.
tab_to() {
  local title=$1 control=$2
  local now
  for _ in $(seq 8); do
    now=$(focused "$title")
    [ "$now" = "$control" ] && return 0
    echo "  focus in '$title': $now" >&2
    xdotool key Tab
    sleep 0.2
  done
  [ "$(focused "$title")" = "$control" ]
}

check Quorandel "photos|[PATH NOT FOUND]" "scans|disabled" "[ Add new Watcher ]|Opens the editor"
shot_window main-window "$W"
# The row menu, with its underlined letters.
xdotool windowactivate --sync "$W"
xdotool key Home Menu
shot row-menu
xdotool key Escape

xdotool windowactivate --sync "$W"
xdotool key ctrl+l
check "Debug Window"

xdotool windowactivate --sync "$W"
tab_to Quorandel "push button: About" || fail "Tab does not reach About"
xdotool key space
ABOUT="About - Dastmoor's Quorandel"
check "$ABOUT"
shot_window about "$(window_named "$ABOUT")"
[ "$(focused "$ABOUT")" = "push button: Check for Update" ] || fail "the About box does not open on Check for Update"
tab_to "$ABOUT" "label: https://www.dastmoor.com/" || fail "Tab does not reach the About box's link"
tab_to "$ABOUT" "push button: Check for Update" || fail "Tab does not reach Check for Update"
xdotool key space
check "Check for Update"
xdotool windowactivate --sync "$(window_named "Check for Update")"
xdotool key Escape
wait_until '[ -z "$(window_named "Check for Update")" ]' || fail "Esc did not close the update dialog"

xdotool windowactivate --sync "$W"
xdotool key ctrl+n
wait_until '[ -n "$(window_named "Edit Action")" ]' || fail "Ctrl+N did not open the editor"
EDIT=$(window_named "Edit Action")
xdotool windowactivate --sync "$EDIT"
check "Edit Action"
# The mask, the file types button, then the folder; Browse, the run mode, Test, then the command.
xdotool key --delay 80 Tab Tab Tab
xdotool type --delay 15 "$WORK/drop"
xdotool key --delay 80 Tab Tab Tab Tab
xdotool type --delay 15 "echo %s"
shot_window editor "$EDIT"
xdotool key alt+t
check "Test Command"
xdotool windowactivate --sync "$(window_named "Test Command")"
xdotool key Escape
wait_until '[ -z "$(window_named "Test Command")" ]' || fail "Esc did not close the test dialog"
xdotool key alt+d
check "Desktop File Types"
xdotool windowactivate --sync "$(window_named "Desktop File Types")"
xdotool key Escape
wait_until '[ -z "$(window_named "Desktop File Types")" ]' || fail "Esc did not close the file types"
xdotool key alt+c
wait_until '[ -z "$(window_named "Edit Action")" ]' || fail "Alt+C did not close the editor"

# Delete on the current watcher asks first; Yes is the default.
xdotool windowactivate --sync "$W"
tab_to Quorandel "list: Watchers" || fail "Tab does not reach the watcher list"
windows() { xdotool search --onlyvisible --name '^Quorandel$' 2>/dev/null | wc -l; }
BEFORE=$(windows)
xdotool key Home Delete
wait_until '[ "$(windows)" -gt "$BEFORE" ]' || fail "Delete asked nothing"
xdotool key Return
wait_until '[ ! -e "$WORK/app/photos.qd.ini" ]' || fail "Delete did not delete the current watcher"
[ -e "$WORK/app/scans.qd.ini" ] || fail "Delete deleted another watcher"
echo "PASS: accessibility"
