# SPDX-License-Identifier: GPL-3.0-or-later
# Shared steps of the smoke tests: a virtual X server with a window manager (and, when asked, a
# notification area), the real program as a portable copy in a folder of its own, and screenshots.
# Every process started here is stopped by its pid when the test ends; every wait has a deadline.
# Usage from a test: source smoke-lib.sh <program> <screenshot folder> <test name>
set -euo pipefail

EXE=$1
SHOTS=$2
NAME=$3
mkdir -p "$SHOTS"

for tool in Xvfb openbox xdotool xwininfo xprop import; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (tools/setup.sh installs it)"; exit 77; }
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/quorandel-smoke.XXXXXX")
PIDS=()
PROG=""
export XDG_RUNTIME_DIR=$WORK/run XDG_CONFIG_HOME=$WORK/config
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir -p "$WORK/app" "$XDG_CONFIG_HOME"
cp "$EXE" "$WORK/app/quorandel"
# A portable copy: its watchers and settings stay beside it.
: >"$WORK/app/quorandel.ini"
unset WAYLAND_DISPLAY

stop_pid() {
  local pid=$1
  kill -0 "$pid" 2>/dev/null || { wait "$pid" 2>/dev/null || true; return 0; }
  kill "$pid" 2>/dev/null || true
  for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

cleanup() {
  local status=$?
  if ((status != 0 && status != 77)); then
    echo "--- program output ---" >&2
    cat "$WORK"/prog*.log >&2 2>/dev/null || true
  fi
  for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do
    stop_pid "${PIDS[i]}"
  done
  rm -rf "$WORK"
  exit "$status"
}
trap cleanup EXIT

fail() {
  echo "FAIL ($NAME): $*" >&2
  [ -n "${DISPLAY:-}" ] && import -window root "$SHOTS/$NAME-failure.png" 2>/dev/null || true
  exit 1
}

# Runs the condition until it holds or the deadline (seconds, default 20) passes.
wait_until() {
  local condition=$1 deadline=$((SECONDS + ${2:-20}))
  until eval "$condition"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.2
  done
}

start_x() {
  Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
  PIDS+=($!)
  wait_until '[ -s "$WORK/display" ]' 20 || fail "Xvfb did not start"
  export DISPLAY=":$(head -n1 "$WORK/display")"
  openbox >"$WORK/openbox.log" 2>&1 &
  PIDS+=($!)
  wait_until '[[ $(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null) == *"window id"* ]]' 20 ||
    fail "openbox did not start"
}

TRAYER=""
start_tray() {
  trayer --edge bottom --align right --widthtype request --height 32 --SetDockType true \
    --transparent false >"$WORK/trayer.log" 2>&1 &
  TRAYER=$!
  PIDS+=($TRAYER)
  # Whole output first: with pipefail, grep -q leaving early would fail the pipe through SIGPIPE.
  wait_until '[[ $(xwininfo -root -tree) == *\"panel\"* ]]' 20 || fail "trayer did not start"
}
stop_tray() {
  stop_pid "$TRAYER"
}

# A watcher definition beside the program: caption folder mask event command [enabled]
write_watcher() {
  printf '[FolderInfo]\ntxtFolder=%s\ncbxType=%s\n[Event]\ncbxEvent=%s\n[Action]\ncbxAction=0\ntxtCommand=%s\n[Misc]\nenabled=%s\n' \
    "$2" "$3" "$4" "$5" "${6:-1}" >"$WORK/app/$1.qd.ini"
}

RUNS=0
start_program() {
  RUNS=$((RUNS + 1))
  "$WORK/app/quorandel" "$@" >"$WORK/prog$RUNS.log" 2>&1 &
  PROG=$!
  PIDS+=($PROG)
  wait_until 'grep -q "Started" "$WORK/prog$RUNS.log"' 30 || fail "the program did not start"
}

# Waits for the program to end by itself and sets EXIT_STATUS to its exit status ("timeout" after the
# deadline). Not in a subshell: only this shell can collect its child.
EXIT_STATUS=""
wait_for_program_exit() {
  EXIT_STATUS=timeout
  wait_until '[ -z "$(ps -o stat= -p "$PROG" | grep -v Z)" ]' "${1:-20}" ||
    return 0
  EXIT_STATUS=0
  wait "$PROG" || EXIT_STATUS=$?
}

# The main window's id, when it is mapped (the tray icon has the same title but is small).
main_window() {
  local id
  for id in $(xdotool search --onlyvisible --name '^Quorandel$' 2>/dev/null); do
    if [ "$(xwininfo -id "$id" | awk '/Width:/ {print $2}')" -gt 200 ]; then
      echo "$id"
      return
    fi
  done
}
window_named() {
  xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1
}
window_state() {
  xprop -id "$1" WM_STATE 2>/dev/null | awk '/window state:/ {print $3}'
}

# Absolute centre of the tray icon inside trayer's panel: "x y", or nothing.
tray_icon_centre() {
  xwininfo -root -tree | awk '/"Quorandel": \("quorandel"/ {
      split($(NF-1), size, /[x+]/); split($NF, at, /\+/);
      if (size[1] <= 64 && size[2] <= 64) { print at[2] + int(size[1] / 2), at[3] + int(size[2] / 2); exit } }'
}

# A point of a window given from its bottom-right corner.
click_from_bottom_right() {
  local id=$1 dx=$2 dy=$3 width height
  width=$(xwininfo -id "$id" | awk '/Width:/ {print $2}')
  height=$(xwininfo -id "$id" | awk '/Height:/ {print $2}')
  xdotool mousemove --window "$id" $((width - dx)) $((height - dy)) click "${4:-1}"
}

shot() {
  sleep 0.3
  import -window root "$SHOTS/$NAME-$1.png"
}
shot_window() {
  sleep 0.3
  import -window "$2" "$SHOTS/$NAME-$1.png"
}

# A session bus of the test's own, in DBUS_SESSION_BUS_ADDRESS.
start_session_bus() {
  command -v dbus-daemon >/dev/null || { echo "SKIP: dbus-daemon is not installed (tools/setup.sh installs it)"; exit 77; }
  dbus-daemon --session --nofork --print-address=1 >"$WORK/bus-address" 2>"$WORK/dbus.log" &
  PIDS+=($!)
  wait_until '[ -s "$WORK/bus-address" ]' 20 || fail "dbus-daemon did not start"
  export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$WORK/bus-address")
}

# A session bus of the test's own with a notification server that records each notification in
# $NOTIFIED ("summary | body" lines). Argument: the fake server program.
NOTIFIED=""
start_notification_server() {
  start_session_bus
  NOTIFIED=$WORK/notified.txt
  "$1" "$NOTIFIED" >"$WORK/notifications.log" 2>&1 &
  PIDS+=($!)
  wait_until 'grep -q ready "$WORK/notifications.log"' 20 || fail "the notification server did not start"
}

# The program's log as text: SIGUSR1 saves it as Debug.txt (UTF-16) in the data folder.
saved_log() {
  rm -f "$WORK/app/Debug.txt"
  kill -USR1 "$PROG"
  wait_until '[ -s "$WORK/app/Debug.txt" ]' 20 || fail "SIGUSR1 saved no log"
  sleep 0.3
  iconv -f UTF-16 -t UTF-8 "$WORK/app/Debug.txt"
}
