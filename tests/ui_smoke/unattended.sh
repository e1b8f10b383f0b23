#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Unattended: a command that cannot start shows no box, stops no other watcher, goes to the log and to a
# desktop notification, and the tray icon asks for attention; with the editor open and minimised, a tray
# click and a second start bring it back and the second start ends at once; SIGTERM with the editor open
# ends the program with status 0 after running what is queued; a second start whose hand-over fails
# ends on SIGTERM.
source "$(dirname "$0")/smoke-lib.sh" "$1" "$2" unattended
FAKE_NOTIFICATIONS=$3
start_x
start_tray
start_notification_server "$FAKE_NOTIFICATIONS"
mkdir -p "$WORK/in" "$WORK/ok" "$WORK/out"
write_watcher "Incoming-1" "$WORK/in" "*.txt" 0 "nosuchprogram %s"
write_watcher "copies" "$WORK/ok" "*.txt" 0 "cp %s $WORK/out/"
start_program
wait_until '[ -n "$(tray_icon_centre)" ]' || fail "no tray icon"

# Two failing files and a good one: the good one runs, no box opens, one notification says it.
echo a >"$WORK/in/a.txt"
echo b >"$WORK/in/b.txt"
echo c >"$WORK/ok/c.txt"
wait_until '[ -f "$WORK/out/c.txt" ]' 30 || fail "a failing watcher held up the others"
wait_until '[ -s "$NOTIFIED" ]' 30 || fail "no desktop notification of the failure"
sleep 1.5
[ -z "$(xdotool search --onlyvisible --name '^Quorandel$' 2>/dev/null | while read -r id; do
  [ "$(xwininfo -id "$id" | awk '/Width:/ {print $2}')" -gt 64 ] && echo "$id"; done)" ] ||
  fail "a window or box opened for the failure"
grep -q "^Quorandel: Incoming-1 | cannot start - nosuchprogram .*/in/[ab].txt'\?: No such file or directory$" "$NOTIFIED" ||
  fail "the notification does not name the watcher, command and error: $(cat "$NOTIFIED")"
[ "$(wc -l <"$NOTIFIED")" -eq 1 ] || fail "more than one notification a minute: $(cat "$NOTIFIED")"
LOGTEXT=$(saved_log)
grep -qF "Incoming-1: cannot start - nosuchprogram $WORK/in/a.txt: No such file or directory" <<<"$LOGTEXT" ||
  fail "the log has no line for the failure"
grep -qF "Incoming-1: cannot start - nosuchprogram $WORK/in/b.txt: No such file or directory" <<<"$LOGTEXT" ||
  fail "the log has no line for the second file"

# The editor, minimised: the tray icon and a second start bring it back; the second start ends at once.
read -r x y < <(tray_icon_centre)
xdotool mousemove "$x" "$y" click 1
wait_until '[ -n "$(main_window)" ]' || fail "a click on the tray icon did not bring the window"
W=$(main_window)
xdotool windowactivate --sync "$W"
xdotool mousemove --window "$W" 200 150 click 1
wait_until '[ -n "$(window_named "Edit Action")" ]' || fail "the add row did not open the editor"
EDIT=$(window_named "Edit Action")
xdotool windowminimize "$EDIT"
wait_until '[ "$(window_state "$EDIT")" = Iconic ]' || fail "the editor did not minimise"
read -r x y < <(tray_icon_centre)
xdotool mousemove "$x" "$y" click 1
wait_until '[ "$(window_state "$EDIT")" = Normal ]' || fail "the tray click did not bring the editor back"
xdotool windowminimize "$EDIT"
wait_until '[ "$(window_state "$EDIT")" = Iconic ]' || fail "the editor did not minimise again"
timeout 10 "$WORK/app/quorandel" >"$WORK/prog-second.log" 2>&1 || fail "the second start hung or failed: $?"
wait_until '[ "$(window_state "$EDIT")" = Normal ]' || fail "the second start did not bring the editor back"
shot editor-brought-back

# SIGTERM with the editor open: what is queued still runs, and the program ends with status 0.
kill -TERM "$PROG"
wait_for_program_exit 30
[ "$EXIT_STATUS" = 0 ] || fail "SIGTERM with the editor open ended with status $EXIT_STATUS"

printf '[EXECUTE_SETTINGS]\nEXECUTE_QUEUE_DELAY=60000\n' >>"$WORK/app/quorandel.ini"
start_program
echo d >"$WORK/ok/d.txt"
wait_until 'grep -q "MonitorName: copies" "$WORK/prog2.log"' 30 || fail "the new file was not seen"
read -r x y < <(tray_icon_centre)
xdotool mousemove "$x" "$y" click 1
wait_until '[ -n "$(main_window)" ]' || fail "no window after the restart"
W=$(main_window)
xdotool windowactivate --sync "$W"
xdotool mousemove --window "$W" 200 150 click 1
wait_until '[ -n "$(window_named "Edit Action")" ]' || fail "the editor did not open after the restart"
[ ! -f "$WORK/out/d.txt" ] || fail "the queue delay did not hold the file"

# A second start whose hand-over fails says why in a box, and SIGTERM still ends it (status 1).
mv "$XDG_RUNTIME_DIR/Quorandel.FrmInstance" "$XDG_RUNTIME_DIR/moved-away"
"$WORK/app/quorandel" >"$WORK/prog-failed.log" 2>&1 &
FAILED=$!
PIDS+=($FAILED)
box_open() {
  local id
  for id in $(xdotool search --onlyvisible --name '^Quorandel$' 2>/dev/null); do
    [ "$id" != "$W" ] && [ "$(xwininfo -id "$id" | awk '/Width:/ {print $2}')" -gt 64 ] && return 0
  done
  return 1
}
wait_until box_open || fail "the failed hand-over showed no box"
shot failed-hand-over
kill -TERM "$FAILED"
wait_until '[ -z "$(ps -o stat= -p "$FAILED" | grep -v Z)" ]' 10 || fail "the failed second start ignored SIGTERM"
STATUS=0
wait "$FAILED" || STATUS=$?
[ "$STATUS" = 1 ] || fail "the failed second start ended with status $STATUS"
mv "$XDG_RUNTIME_DIR/moved-away" "$XDG_RUNTIME_DIR/Quorandel.FrmInstance"
kill -TERM "$PROG"
wait_for_program_exit 30
[ "$EXIT_STATUS" = 0 ] || fail "SIGTERM with the editor open ended with status $EXIT_STATUS"
[ -f "$WORK/out/d.txt" ] || fail "the queued file did not run at the end"
echo "PASS: unattended"
