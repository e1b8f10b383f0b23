#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A new watcher made through the editor with the keyboard alone: the add row opens it, Tab walks to the
# folder and the command, Alt+S saves, and the new watcher runs its command on a new file.
source "$(dirname "$0")/smoke-lib.sh" "$1" "$2" editor
start_x
mkdir -p "$WORK/drop" "$WORK/out"
start_program
wait_until '[ -n "$(main_window)" ]' || fail "no window at start without watchers"
W=$(main_window)

xdotool mousemove --window "$W" 200 30 click 1
wait_until '[ -n "$(window_named "Edit Action")" ]' || fail "the add row did not open the editor"
EDIT=$(window_named "Edit Action")
xdotool windowactivate --sync "$EDIT"
# The event list has the focus; the mask, the file types button, then the folder; Browse, the run mode,
# Test, then the command.
xdotool key --delay 80 Tab Tab Tab
xdotool type --delay 15 "$WORK/drop"
xdotool key --delay 80 Tab Tab Tab Tab
xdotool type --delay 15 "cp %s $WORK/out/"
shot_window editor "$EDIT"
xdotool key alt+s
wait_until '[ -z "$(window_named "Edit Action")" ]' || fail "Alt+S did not save and close the editor"
wait_until 'ls "$WORK/app"/*.qd.ini >/dev/null 2>&1' || fail "no definition file was written"
wait_until 'grep -q "Starting Monitor: drop-1" "$WORK/prog1.log"' || fail "the new watcher was not started"
shot_window main-window-with-new-watcher "$W"

echo hello >"$WORK/drop/hello.txt"
wait_until '[ -f "$WORK/out/hello.txt" ]' 30 || fail "the new watcher did not run its command"
echo "PASS: editor"
