#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Startup notification: a watcher whose command is the verb open, on a type whose default application
# asks for it (StartupNotify=true), gives that application a startup id in DESKTOP_STARTUP_ID and
# announces the launch on the root window; the same program headless gives none.
source "$(dirname "$0")/smoke-lib.sh" "$1" "$2" startup-notify
command -v xev >/dev/null || { echo "SKIP: xev is not installed (tools/setup.sh installs x11-utils)"; exit 77; }
start_x

# The desktop's data: a type of our own whose default application writes its environment into the file.
export XDG_DATA_HOME=$WORK/data
mkdir -p "$XDG_DATA_HOME/mime/packages" "$XDG_DATA_HOME/applications" "$WORK/in"
cat >"$XDG_DATA_HOME/mime/packages/quorandel-notify.xml" <<'XML'
<?xml version="1.0"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="application/x-quorandel-notify"><comment>notify</comment><glob pattern="*.qsn"/></mime-type>
</mime-info>
XML
cat >"$XDG_DATA_HOME/applications/notify-viewer.desktop" <<'DESKTOP'
[Desktop Entry]
Type=Application
Name=Notify Viewer
Exec=/bin/sh -c 'env > "$0.part" && mv "$0.part" "$0"' %f
StartupNotify=true
MimeType=application/x-quorandel-notify;
DESKTOP
printf '[Default Applications]\napplication/x-quorandel-notify=notify-viewer.desktop\n' >"$XDG_CONFIG_HOME/mimeapps.list"
update-mime-database "$XDG_DATA_HOME/mime" >/dev/null 2>&1
update-desktop-database "$XDG_DATA_HOME/applications" >/dev/null 2>&1 || true

# What launch feedback listens to: ClientMessages to the root window.
stdbuf -oL xev -root -event property >"$WORK/xev.log" 2>&1 &
PIDS+=($!)
# Listening once it sees a property of the root window change.
wait_until 'xprop -root -format _QUORANDEL_PING 8s -set _QUORANDEL_PING x; grep -q PropertyNotify "$WORK/xev.log"' 20 ||
  fail "xev did not start"

write_watcher "notify" "$WORK/in" "*.qsn" 0 "Explorer: (open)"
start_program
: >"$WORK/in/a.qsn"
wait_until '[ -s "$WORK/in/a.qsn" ]' 30 || fail "the application did not run"
ID=$(sed -n 's/^DESKTOP_STARTUP_ID=//p' "$WORK/in/a.qsn")
[[ $ID =~ ^quorandel-$PROG-$(hostname)-notify-viewer-[0-9]+_TIME[0-9]+$ ]] ||
  fail "the application's startup id is not the program's: '$ID'"
echo "startup id: $ID"
wait_until 'grep -q "_NET_STARTUP_INFO_BEGIN" "$WORK/xev.log"' 20 || fail "no announcement on the root window"
stop_pid "$PROG"

# Headless: no notifier, no id.
start_program --headless
: >"$WORK/in/b.qsn"
wait_until '[ -s "$WORK/in/b.qsn" ]' 30 || fail "the application did not run headless"
! grep -q "^DESKTOP_STARTUP_ID=" "$WORK/in/b.qsn" || fail "a headless launch has a startup id"
echo "PASS startup-notify"
