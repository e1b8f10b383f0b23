#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# With a notification area but no watcher that could start, the window shows at start; a second start
# only brings it forward; SIGTERM ends the program without a question.
source "$(dirname "$0")/smoke-lib.sh" "$1" "$2" start-window
start_x
start_tray
write_watcher "Gone" "$WORK/missing" "*.*" 0 "echo %s"
start_program
wait_until '[ -n "$(main_window)" ]' || fail "no window at start although no watcher runs"
W=$(main_window)
shot_window main-window-not-running "$W"
timeout 30 "$WORK/app/quorandel" >"$WORK/prog-second.log" 2>&1 || fail "the second start failed: $?"
[ "$(window_state "$W")" = Normal ] || fail "the window is not shown after the second start"
kill "$PROG"
wait_for_program_exit 20
[ "$EXIT_STATUS" = 0 ] || fail "SIGTERM ended the program with status $EXIT_STATUS"
echo "PASS: start-window"
