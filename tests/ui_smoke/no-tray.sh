#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Without a notification area the window stays reachable: it shows at start although every watcher runs,
# minimising leaves it iconic, and when a notification area goes away while it is hidden it comes back.
source "$(dirname "$0")/smoke-lib.sh" "$1" "$2" no-tray
start_x
mkdir -p "$WORK/in"
write_watcher "Incoming text" "$WORK/in" "*.txt" 0 "touch %s.seen"
start_program
wait_until '[ -n "$(main_window)" ]' || fail "no window at start without a notification area"
W=$(main_window)
xdotool windowminimize "$W"
wait_until '[ "$(window_state "$W")" = Iconic ]' || fail "the minimised window is not iconic"
sleep 1.5
[ "$(window_state "$W")" = Iconic ] || fail "the minimised window was hidden with no way back"
xdotool windowactivate "$W"
wait_until '[ "$(window_state "$W")" = Normal ]' || fail "the window could not be restored"

start_tray
wait_until '[ -n "$(tray_icon_centre)" ]' 20 || fail "no tray icon once the notification area came"
xdotool windowminimize "$W"
wait_until '[ -z "$(main_window)" ] && [ -z "$(window_state "$W")" ]' || fail "not hidden to the new tray"
stop_tray
wait_until '[ "$(window_state "$W")" = Normal ]' 20 || fail "the window did not come back when the tray went"
shot back-without-tray
echo "PASS: no-tray"
