#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A StatusNotifierItem host that comes after the program (autostart before the panel) still gets the
# tray icon, and the window that showed for want of one can then hide in it.
source "$(dirname "$0")/smoke-lib.sh" "$1" "$2" late-tray
FAKE_WATCHER=$4
start_x
command -v dbus-daemon >/dev/null || { echo "SKIP: dbus-daemon is not installed (tools/setup.sh installs it)"; exit 77; }
dbus-daemon --session --nofork --print-address=1 >"$WORK/bus-address" 2>"$WORK/dbus.log" &
PIDS+=($!)
wait_until '[ -s "$WORK/bus-address" ]' 20 || fail "dbus-daemon did not start"
export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$WORK/bus-address")
mkdir -p "$WORK/in"
write_watcher "Incoming text" "$WORK/in" "*.txt" 0 "touch %s.seen"
start_program
wait_until '[ -n "$(main_window)" ]' || fail "no window at start without a notification area"
W=$(main_window)

sleep 3
"$FAKE_WATCHER" "$WORK/items.txt" >"$WORK/watcher.log" 2>&1 &
PIDS+=($!)
wait_until 'grep -q ready "$WORK/watcher.log"' 20 || fail "the StatusNotifierWatcher did not start"
wait_until '[ -s "$WORK/items.txt" ]' 20 || fail "no tray icon registered with the late StatusNotifierItem host"
xdotool windowminimize "$W"
wait_until '[ -z "$(main_window)" ] && [ -z "$(window_state "$W")" ]' || fail "not hidden to the new tray"
echo "PASS: late-tray"
