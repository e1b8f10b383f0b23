#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Where no notification server answers, a failure shows as the tray icon's own message, and no box opens.
# Also the pictures for README: that message, the list sorted by caption, and Save greyed with its reason.
source "$(dirname "$0")/smoke-lib.sh" "$1" "$2" failure-balloon
start_x
start_tray
command -v dbus-daemon >/dev/null || { echo "SKIP: dbus-daemon is not installed (tools/setup.sh installs it)"; exit 77; }
# A session bus that has no notification server.
dbus-daemon --session --nofork --print-address=1 >"$WORK/bus-address" 2>"$WORK/dbus.log" &
PIDS+=($!)
wait_until '[ -s "$WORK/bus-address" ]' 20 || fail "dbus-daemon did not start"
export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$WORK/bus-address")
mkdir -p "$WORK/in" "$WORK/photos" "$WORK/scans"
write_watcher "Incoming-1" "$WORK/in" "*.txt" 0 "nosuchprogram %s"
write_watcher "photos-10" "$WORK/photos" "*.jp*g" 0 "convert %s -resize 50% %fpsmall-%fn"
write_watcher "photos-2" "$WORK/photos" "*.png" 0 "optipng %s"
write_watcher "Photos-1" "$WORK/photos" "*.raw" 0 "darktable-cli %s %fp%fn.jpg"
write_watcher "scans" "$WORK/scans" "*.pdf" 0 "lp %s"
start_program
wait_until '[ -n "$(tray_icon_centre)" ]' || fail "no tray icon"

echo a >"$WORK/in/a.txt"
wait_until 'grep -q "Incoming-1: cannot start - nosuchprogram" "$WORK/prog1.log"' 30 || fail "the failure was not logged"
sleep 1.5
shot message
[ -z "$(main_window)" ] || fail "a window opened for the failure"

read -r x y < <(tray_icon_centre)
xdotool mousemove "$x" "$y" click 1
wait_until '[ -n "$(main_window)" ]' || fail "a click on the tray icon did not bring the window"
W=$(main_window)
xdotool windowsize --sync "$W" 580 520
shot_window sorted-list "$W"
xdotool windowactivate --sync "$W"
# The add row is last: from the keyboard, End and Enter.
xdotool key End Return
wait_until '[ -n "$(window_named "Edit Action")" ]' || fail "the add row did not open the editor"
EDIT=$(window_named "Edit Action")
xdotool windowactivate --sync "$EDIT"
xdotool key --delay 80 Tab Tab Tab
xdotool type --delay 15 "$WORK/no such folder"
shot_window save-refused "$EDIT"
echo "PASS: failure-balloon"
