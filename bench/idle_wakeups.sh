#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Wake-ups of the real program when idle, headless and with windows, in the same run. Each run is a
# portable copy in a folder of its own with one idle watcher; it is left to settle, then its context
# switches (voluntary and not, of all its threads, from /proc/PID/task/*/status) are counted over the
# idle seconds. The windowed runs are under Xvfb with a window manager and a session bus of their own:
# once without a notification area (the window shows), once with a StatusNotifierItem host on the bus
# (the smoke tests' fake watcher, when built), once with an XEmbed tray (trayer, when installed). Peer in
# the same run: a process that sleeps one second at a time, to show what a once-a-second poll costs.
# Usage: bench/idle_wakeups.sh [PROGRAM] [SECONDS] [SETTLE_SECONDS] [FAKE_SNI_WATCHER]
#   (build/app/quorandel, 10, 5, build/tests/ui_smoke/quorandel_fake_status_notifier_watcher)
set -euo pipefail
cd "$(dirname "$0")/.."
program=$(realpath "${1:-build/app/quorandel}")
seconds=${2:-10}
settle=${3:-5}
sni_watcher=${4:-build/tests/ui_smoke/quorandel_fake_status_notifier_watcher}

for tool in Xvfb openbox dbus-daemon; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: tools/setup.sh --tests installs it" >&2; exit 1; }
done

root=$(mktemp -d /tmp/quorandel-idle.XXXXXX)
pids=()
cleanup() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  rm -rf "$root"
}
trap cleanup EXIT

wait_until() {
  local condition=$1 deadline=$((SECONDS + ${2:-20}))
  until eval "$condition"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.2
  done
}

# "TID NAME SWITCHES" for every thread of a process: its voluntary and involuntary context switches so far.
thread_switches() {
  local task
  for task in /proc/"$1"/task/*; do
    awk -v tid="${task##*/}" -v name="$(tr ' ' _ <"$task/comm" 2>/dev/null)" \
      '/^(voluntary|nonvoluntary)_ctxt_switches:/ { n += $2 } END { print tid, name, n + 0 }' \
      "$task/status" 2>/dev/null
  done
}

# Wake-ups between two snapshots, per thread name and in all: a thread there at both ends counts its
# difference, a thread that started between counts all of its own; one that ended between is counted
# out (its last figures are gone with it) and named.
wake_ups() {
  awk -v total_only="$3" '
    FNR == NR { before[$1] = $3; name[$1] = $2; next }
    { n = ($1 in before) ? $3 - before[$1] : $3; seen[$1] = 1; total += n; by[$2] += n }
    END {
      for (t in before) if (!(t in seen)) ended = ended " " name[t]
      if (total_only) { print total; exit }
      for (b in by) if (by[b] > 0) printf "    %-24s %d\n", b, by[b]
      if (ended != "") printf "    threads that ended meanwhile:%s\n", ended
    }' <(echo "$1") <(echo "$2")
}

# The peer: a process that wakes once a second.
measure_peer() {
  python3 -c 'import time
while True: time.sleep(1)' &
  local pid=$!
  pids+=("$pid")
  sleep 1
  local before after
  before=$(thread_switches "$pid")
  sleep "$seconds"
  after=$(thread_switches "$pid")
  printf '%-28s %6d wake-ups in %ss\n' "peer: a 1 s sleep loop" "$(wake_ups "$before" "$after" 1)" "$seconds"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
}

# A file type of our own whose desktop application touches "<file>.opened", for a run that opens one
# document through the desktop's launcher before it idles (GIO then has its own threads).
desktop_data() {
  local work=$1
  mkdir -p "$work/data/mime/packages" "$work/data/applications"
  cat >"$work/data/mime/packages/quorandel-idle.xml" <<'XML'
<?xml version="1.0"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="application/x-quorandel-idle"><comment>idle</comment><glob pattern="*.qidle"/></mime-type>
</mime-info>
XML
  printf '[Desktop Entry]\nType=Application\nName=Idle Opener\nExec=sh -c '"'"'touch "$0.opened"'"'"' %%f\nMimeType=application/x-quorandel-idle;\n' \
    >"$work/data/applications/idle-opener.desktop"
  printf '[Default Applications]\napplication/x-quorandel-idle=idle-opener.desktop\n' >"$work/config/mimeapps.list"
  update-mime-database "$work/data/mime" >/dev/null 2>&1
  update-desktop-database "$work/data/applications" >/dev/null 2>&1 || true
}

# One measured run: NAME, then the program's arguments. With OPEN_DOCUMENT=1 the watcher opens each
# new *.qidle file with its desktop application, and one is opened before the program idles.
measure() {
  local name=$1
  shift
  local work=$root/$name
  mkdir -p "$work/app" "$work/in" "$work/run" "$work/config" "$work/data"
  chmod 700 "$work/run"
  cp "$program" "$work/app/quorandel"
  : >"$work/app/quorandel.ini"
  local mask='*.txt' command='true %s'
  if [ "${OPEN_DOCUMENT:-0}" = 1 ]; then
    desktop_data "$work"
    mask='*.qidle' command='%s'
  fi
  printf '[FolderInfo]\ntxtFolder=%s\ncbxType=%s\n[Event]\ncbxEvent=0\n[Action]\ncbxAction=0\ntxtCommand=%s\n[Misc]\nenabled=1\n' \
    "$work/in" "$mask" "$command" >"$work/app/idle.qd.ini"
  XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data \
    "$work/app/quorandel" "$@" >"$work/log" 2>&1 &
  local pid=$!
  pids+=("$pid")
  wait_until 'grep -qs "watcher(s) running" "$work/log"' 30 || { cat "$work/log" >&2; echo "$name: did not start" >&2; exit 1; }
  if [ "${OPEN_DOCUMENT:-0}" = 1 ]; then
    echo x >"$work/in/a.qidle"
    wait_until '[ -e "$work/in/a.qidle.opened" ]' 30 || { cat "$work/log" >&2; echo "$name: the document was not opened" >&2; exit 1; }
  fi
  sleep "$settle"
  local before after threads
  before=$(thread_switches "$pid")
  sleep "$seconds"
  after=$(thread_switches "$pid")
  threads=$(echo "$after" | wc -l)
  printf '%-28s %6d wake-ups in %ss (%d threads)\n' "$name" "$(wake_ups "$before" "$after" 1)" "$seconds" "$threads"
  wake_ups "$before" "$after" ""
  kill "$pid"
  wait "$pid" 2>/dev/null || true
}

measure headless --headless
OPEN_DOCUMENT=1 measure "headless, a document opened" --headless

# A display, a window manager and a session bus of our own.
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$root/display" >"$root/xvfb.log" 2>&1 &
pids+=($!)
wait_until '[ -s "$root/display" ]' || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$root/display")"
unset WAYLAND_DISPLAY
openbox >"$root/openbox.log" 2>&1 &
pids+=($!)
dbus-daemon --session --nofork --print-address=1 >"$root/bus-address" 2>"$root/dbus.log" &
pids+=($!)
wait_until '[ -s "$root/bus-address" ]' || { echo "dbus-daemon did not start" >&2; exit 1; }
export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$root/bus-address")
sleep 1

measure "windowed, no tray"
if [ -x "$sni_watcher" ]; then
  "$sni_watcher" "$root/items.txt" >"$root/sni.log" 2>&1 &
  sni=$!
  pids+=("$sni")
  wait_until 'grep -q ready "$root/sni.log"' || { echo "the StatusNotifierWatcher did not start" >&2; exit 1; }
  measure "windowed, SNI host"
  [ -s "$root/items.txt" ] || echo "    (no icon was registered with the host)"
  kill "$sni"
  wait "$sni" 2>/dev/null || true
fi
if command -v trayer >/dev/null; then
  trayer --edge bottom --align right --widthtype request --height 32 --SetDockType true \
    --transparent false >"$root/trayer.log" 2>&1 &
  pids+=($!)
  sleep 1
  measure "windowed, XEmbed tray"
  OPEN_DOCUMENT=1 measure "windowed, a document opened"
fi
measure_peer
