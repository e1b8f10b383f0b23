#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real quorandel.exe under Wine, driven from the Linux side: two watchers on folders under a temporary
# folder; files with hostile names dropped from Linux run their command once each with their exact path; a
# file held open without sharing (only a Windows program can hold one) is waited for; a second start hands
# over; a missing folder and a missing drive are told apart; a command that cannot start is logged with
# Windows' own text; Ctrl+C runs what is queued and ends
# with status 0.
#   end-to-end.sh <quorandel.exe> <quorandel_probe.exe> <quorandel_hold_file.exe>
set -euo pipefail
exe=$1 probe=$2 hold=$3
export LANG=C.UTF-8
root=$(mktemp -d /tmp/quorandel-e2e.XXXXXX)
held_pid="" pid=""
cleanup() {
  [ -n "$held_pid" ] && kill "$held_pid" 2>/dev/null
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  rm -rf "$root"
}
trap cleanup EXIT
fail() {
  echo "end to end: $*" >&2
  echo "--- program's standard error:" >&2
  cat "$root/stderr" >&2 || true
  echo "--- probe log:" >&2
  cat "$root/probe.log" >&2 || true
  exit 1
}
win() { winepath -w "$1" 2>/dev/null; }
# Waits up to 60 s for a condition (a command); nothing here asserts on a duration.
wait_for() {
  for _ in $(seq 600); do
    if eval "$1"; then return 0; fi
    sleep 0.1
  done
  fail "gave up waiting for: $1"
}
# How often the probe received exactly this one argument, on a line of its own.
runs_with() {
  local count
  count=$(grep -Fxc -- "$1" "$root/probe.log" 2>/dev/null) || true
  echo "${count:-0}"
}

app=$root/app
in1="$root/in one"
in2="$root/in Жук 日本"
in3="$root/in three"
mkdir -p "$app" "$in1" "$in2" "$in3"
cp "$exe" "$app/quorandel.exe"
cp "$probe" "$app/probe tool.exe"
# A portable copy, with a long unlock wait and a short quiet time.
printf '[EXECUTE_SETTINGS]\r\nNOLOCK_WAIT_MS=60000\r\nEXECUTE_QUEUE_DELAY=300\r\nRETRY_TIME_MS=1000\r\n' >"$app/quorandel.exe.ini"
probe_win=$(win "$app/probe tool.exe")
# A value that begins and ends with a quote loses that pair on reading, as in any profile file: wrapped.
printf '[FolderInfo]\ntxtFolder=%s\ncbxType=*.*\n[Event]\ncbxEvent=0\n[Action]\ncbxAction=0\ntxtCommand=""%s" "%%s""\n' \
  "$(win "$in1")" "$probe_win" >"$app/one.qd.ini"
printf '[FolderInfo]\ntxtFolder=%s\ncbxType=*.txt\n[Event]\ncbxEvent=2\n[Action]\ncbxAction=0\ntxtCommand="%s" %%s\n' \
  "$(win "$in2")" "$probe_win" >"$app/two.qd.ini"
printf '[FolderInfo]\ntxtFolder=%s\ncbxType=*.*\n[Event]\ncbxEvent=0\n[Action]\ncbxAction=0\ntxtCommand=qd-no-such-tool %%s\n' \
  "$(win "$in3")" >"$app/three.qd.ini"
# Two that cannot start: a folder that is missing, and one on a drive letter that Wine does not have.
for letter in q r s t u v w x y; do
  [ -e "${WINEPREFIX:-$HOME/.wine}/dosdevices/$letter:" ] || break
done
for watcher in "missing=$(win "$root")\\not here" "offline=$letter:\\photos"; do
  printf '[FolderInfo]\ntxtFolder=%s\ncbxType=*.*\n[Event]\ncbxEvent=0\n[Action]\ncbxAction=0\ntxtCommand=x %%s\n' \
    "${watcher#*=}" >"$app/${watcher%%=*}.qd.ini"
done
# A watcher on a network drive, where the prefix has one (tools/test-windows.sh makes N: one): its folder
# is also compared as a whole every POLL_INTERVAL_MS, and the log says so.
network=""
running=3
if [ -e "${WINEPREFIX:-$HOME/.wine}/dosdevices/n:" ]; then
  network="$(readlink -f "${WINEPREFIX:-$HOME/.wine}/dosdevices/n:")/e2e-$$"
  mkdir -p "$network"
  running=4
  printf '[FolderInfo]\ntxtFolder=N:\\e2e-%s\ncbxType=*.*\n[Event]\ncbxEvent=0\n[Action]\ncbxAction=0\ntxtCommand="%s" %%s\n' \
    "$$" "$probe_win" >"$app/four.qd.ini"
fi

export QUORANDEL_PROBE_OUT
QUORANDEL_PROBE_OUT=$(win "$root/probe.log")
(cd "$root" && exec wine "$app/quorandel.exe" --headless 2>"$root/stderr") &
pid=$!
wait_for 'grep -q "$running watcher(s) running" "$root/stderr"'
grep -q "Watcher: missing   \[PATH NOT FOUND\]" "$root/stderr" || fail "the missing folder is not marked so"
grep -q "Watcher: offline   \[DRIVE OFFLINE\]" "$root/stderr" || fail "the folder on no drive is not marked so"

names=("two words.txt" "it's.txt" "a & b ^ c.txt" "100% %PATH% !x!.txt" "(x) [y] {z}.txt"
       "Жук 日本 😀.txt" "-rf.txt" "trail ; semi,comma=eq.txt")
for name in "${names[@]}"; do
  printf 'x' >"$in1/$name"
  printf 'x' >"$in2/$name"
done
for name in "${names[@]}"; do
  wait_for "[ \"\$(runs_with \"\$(win \"\$in1/$name\")\")\" -ge 1 ] && [ \"\$(runs_with \"\$(win \"\$in2/$name\")\")\" -ge 1 ]"
done

# A writer that shares nothing: its file runs only once it lets go (well within NOLOCK_WAIT_MS).
hand_overs=$(grep -c "MonitorName: one" "$root/stderr" || true)
: >"$root/held.out"
wine "$hold" "$(win "$in1/held.bin")" "$(win "$root/release")" 120000 >"$root/held.out" 2>/dev/null &
held_pid=$!
wait_for 'grep -q held "$root/held.out"'
wait_for '[ "$(grep -c "MonitorName: one" "$root/stderr")" -gt "$hand_overs" ]'
sleep 3
[ "$(runs_with "$(win "$in1/held.bin")")" = 0 ] || fail "held.bin ran while its writer held it"
touch "$root/release"
wait "$held_pid" || true
held_pid=""
wait_for "[ \"\$(runs_with \"\$(win \"\$in1/held.bin\")\")\" -ge 1 ]"

if [ -n "$network" ]; then
  grep -q "four: polled every 2 s (network file system)" "$root/stderr" || fail "the network folder is not polled"
  printf 'x' >"$network/shared.txt"
  wait_for '[ "$(runs_with "N:\\e2e-$$\\shared.txt")" -ge 1 ]'
  echo "end to end: a folder on the network drive N: is polled"
fi

# A program that is not there: the log says why in Windows' words (FormatMessageW's, which Wine has too),
# not the C runtime's.
printf 'x' >"$in3/orphan.txt"
wait_for 'grep -q "cannot start - .*orphan.txt" "$root/stderr"'
reason=$(grep "cannot start - .*orphan.txt" "$root/stderr" | head -1 | sed 's/.*orphan\.txt[^:]*: //')
case "$reason" in
  "" | *"No such file"* | *"Unknown error"* | *.) fail "the failed start says \"$reason\"" ;;
esac

# A second start hands over and ends; the first lists its watchers.
(cd "$root" && wine "$app/quorandel.exe" --headless 2>"$root/second") || fail "the second start failed: $(cat "$root/second")"
wait_for 'grep -q "Watcher list requested" "$root/stderr"'

# Ctrl+C with a file still queued (a long quiet time now): it runs, and the program ends with 0.
hand_overs=$(grep -c "MonitorName: two" "$root/stderr" || true)
printf 'y' >>"$in2/two words.txt"
wait_for '[ "$(grep -c "MonitorName: two" "$root/stderr")" -gt "$hand_overs" ]'
kill -INT "$pid"
status=0
wait "$pid" || status=$?
pid=""
[ "$status" = 0 ] || fail "Ctrl+C ended it with status $status"

# Every file ran exactly once with its exact path (the changed one twice: once new, once changed), and
# every run got one argument.
for name in "${names[@]}"; do
  [ "$(runs_with "$(win "$in1/$name")")" = 1 ] || fail "$in1/$name ran $(runs_with "$(win "$in1/$name")") times"
  expected=1
  [ "$name" = "two words.txt" ] && expected=2
  [ "$(runs_with "$(win "$in2/$name")")" = "$expected" ] ||
    fail "$in2/$name ran $(runs_with "$(win "$in2/$name")") times, not $expected"
done
if [ -n "$network" ]; then
  [ "$(runs_with "N:\\e2e-$$\\shared.txt")" = 1 ] || fail "the file on the network drive did not run once"
  rm -rf "$network"
fi
if grep '^record ' "$root/probe.log" | grep -vqx 'record 2'; then
  fail "a run got other than one argument"
fi
echo "end to end: passed"
