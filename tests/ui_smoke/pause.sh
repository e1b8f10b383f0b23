#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Pause from the tray menu: no command runs while paused, the files that arrive run once on resume.
source "$(dirname "$0")/smoke-lib.sh" "$1" "$2" pause
start_x
start_tray
mkdir -p "$WORK/in" "$WORK/out"
write_watcher "copies" "$WORK/in" "*.txt" 0 "cp %s $WORK/out/"
start_program
wait_until '[ -n "$(tray_icon_centre)" ]' || fail "no tray icon"

tray_menu_key() {
  read -r x y < <(tray_icon_centre)
  xdotool mousemove "$x" "$y" click 3
  sleep 0.8
  xdotool key "$1"
}
tray_menu_key p
wait_until 'grep -q "All watchers paused" "$WORK/prog1.log"' || fail "the tray menu did not pause"
echo a >"$WORK/in/a.txt"
echo b >"$WORK/in/b.txt"
wait_until 'grep -q "new file(s): " "$WORK/prog1.log"' 30 || fail "the files were not seen"
sleep 2.5
[ -z "$(ls "$WORK/out")" ] || fail "a command ran while paused: $(ls "$WORK/out")"
shot paused
tray_menu_key p
wait_until 'grep -q "All watchers resumed" "$WORK/prog1.log"' || fail "the tray menu did not resume"
wait_until '[ -f "$WORK/out/a.txt" ] && [ -f "$WORK/out/b.txt" ]' 30 || fail "the held files did not run on resume"
[ "$(grep -c "Multiple Execute - cp" "$WORK/prog1.log")" -eq 2 ] || fail "a held file ran more than once"
echo "PASS: pause"
