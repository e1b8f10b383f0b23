#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# With a notification area: tray only when every watcher runs, back by a click on the icon, minimise to
# the tray, the second start, About and Ctrl+About, and the close question.
source "$(dirname "$0")/smoke-lib.sh" "$1" "$2" tray
start_x
start_tray
mkdir -p "$WORK/in"
write_watcher "Incoming text" "$WORK/in" "*.txt" 0 "touch %s.seen"
write_watcher "Scans" "$WORK/in" "*.pdf" 2 "lp %s" 0
mkdir -p "$WORK/photos"
write_watcher "Photos" "$WORK/photos" "*.jp*g" 2 "convert %s -resize 50% /home/me/Pictures/Small/%fn"
start_program

wait_until '[ -n "$(tray_icon_centre)" ]' || fail "no tray icon"
sleep 1
[ -z "$(main_window)" ] || fail "the window shows although every enabled watcher runs"
shot tray-only

read -r x y < <(tray_icon_centre)
xdotool mousemove "$x" "$y" click 1
wait_until '[ -n "$(main_window)" ]' || fail "a click on the tray icon did not bring the window"
W=$(main_window)
shot_window main-window "$W"

xdotool windowminimize "$W"
wait_until '[ -z "$(main_window)" ] && [[ $(xwininfo -id "$W") == *IsUnMapped* ]]' ||
  fail "the minimised window did not go to the tray"
[ -z "$(window_state "$W")" ] || fail "the hidden window keeps a taskbar state: $(window_state "$W")"
read -r x y < <(tray_icon_centre)
xdotool mousemove "$x" "$y" click 1
wait_until '[ "$(window_state "$W")" = Normal ]' || fail "the tray click did not restore the window"

# A second start hands over and ends; the running copy's window comes back.
xdotool windowminimize "$W"
wait_until '[ -z "$(main_window)" ]' || fail "not hidden before the second start"
timeout 30 "$WORK/app/quorandel" >"$WORK/prog-second.log" 2>&1 || fail "the second start failed: $?"
wait_until '[ "$(window_state "$W")" = Normal ]' || fail "the second start did not bring the window back"
kill -0 "$PROG" || fail "the first copy ended"

# About, then Ctrl+About: the log window and the About box.
click_from_bottom_right "$W" 65 21
wait_until '[ -n "$(window_named "About - Dastmoor.s Quorandel")" ]' || fail "About did not open"
ABOUT=$(window_named "About - Dastmoor.s Quorandel")
shot_window about "$ABOUT"
xdotool windowactivate --sync "$ABOUT" key Escape
wait_until '[ -z "$(window_named "About - Dastmoor.s Quorandel")" ]' || fail "Esc did not close About"
xdotool windowactivate --sync "$W"
xdotool keydown ctrl
click_from_bottom_right "$W" 65 21
xdotool keyup ctrl
wait_until '[ -n "$(window_named "Debug Window")" ] && [ -n "$(window_named "About - Dastmoor.s Quorandel")" ]' ||
  fail "Ctrl+About did not open both the log and About"
LOG=$(window_named "Debug Window")
shot about-and-log
xdotool windowactivate --sync "$LOG"
shot_window log-window "$LOG"
xdotool windowactivate --sync "$LOG" key alt+F4
wait_until '[ -z "$(window_named "Debug Window")" ]' || fail "the log window did not close"
ABOUT=$(window_named "About - Dastmoor.s Quorandel")
xdotool windowactivate --sync "$ABOUT" key Escape
wait_until '[ -z "$(window_named "About - Dastmoor.s Quorandel")" ]' || fail "About did not close"
sleep 0.5
kill -0 "$PROG" || fail "closing the log or About ended the program"

# The close question: Enter takes Cancel, Yes ends the program with exit code 0.
question_open() {
  local id
  for id in $(xdotool search --onlyvisible --name '^Quorandel$' 2>/dev/null); do
    [ "$id" != "$W" ] && [ "$(xwininfo -id "$id" | awk '/Width:/ {print $2}')" -gt 64 ] && return 0
  done
  return 1
}
xdotool windowactivate --sync "$W" key alt+F4
wait_until question_open || fail "no close question"
shot close-question
xdotool key Return
wait_until '! question_open' || fail "Enter did not answer the question"
sleep 0.5
kill -0 "$PROG" || fail "Enter at the close question ended the program"
[ "$(window_state "$W")" = Normal ] || fail "the window went away after Cancel"
xdotool windowactivate --sync "$W" key alt+F4
wait_until question_open || fail "no close question the second time"
xdotool key alt+y
wait_for_program_exit 30
[ "$EXIT_STATUS" = 0 ] || fail "Yes at the close question ended with status $EXIT_STATUS"
echo "PASS: tray"
