#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A burst of files worked through by the real program and by two peers, in the same run: an inotifywait
# pipe into a shell loop, and incrond. Each gets a fresh folder, runs the same command per file
# (stamp_tool appending one line to a log) and is timed from the first file created until every file's
# command has run. Usage: bench/burst.sh [BUILD_DIR] [FILES]   (build-bench, 20000)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
files=${2:-20000}

tools/setup.sh libbenchmark-dev inotify-tools incron python3

stamp=$(realpath "$build/bench/stamp_tool")
program=$(realpath "$build/app/quorandel")
root=$(mktemp -d /tmp/quorandel-burst.XXXXXX)
trap 'rm -rf "$root"' EXIT

now() { date +%s.%N; }

# Creates the files, each written and closed, as fast as one process can.
burst() {
  python3 - "$1" "$files" <<'PY'
import os, sys
folder, count = sys.argv[1], int(sys.argv[2])
for i in range(count):
    fd = os.open(os.path.join(folder, "f%06d.dat" % i), os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644)
    os.write(fd, b"x" * 64)
    os.close(fd)
PY
}

# Waits until the log holds a line for every file, or until it stops growing for 20 s.
# Prints: seconds since $1, lines, distinct files.
finish() {
  local start=$1 log=$2 last=-1 still=0 lines=0
  while :; do
    lines=$( [ -f "$log" ] && wc -l <"$log" || echo 0 )
    ((lines >= files)) && break
    if ((lines == last)); then
      ((++still >= 200)) && break
    else
      still=0
    fi
    last=$lines
    sleep 0.1
  done
  local end
  end=$(now)
  [ "$lines" -ge "$files" ] || end=$(python3 -c "print($end - 20)")
  local distinct
  distinct=$( [ -f "$log" ] && cut -d' ' -f2 "$log" | sort -u | wc -l || echo 0 )
  echo "$(python3 -c "print(round($end - $start, 2))") $lines $distinct"
}

results=()

run_quorandel() { # label, extra settings
  local dir=$root/quorandel-$1
  mkdir -p "$dir/app" "$dir/in" "$dir/run" && chmod 700 "$dir/run"
  cp "$program" "$dir/app/quorandel"
  printf '[EXECUTE_SETTINGS]\nNOLOCK_WAIT_MS=2000\nEXECUTE_QUEUE_DELAY=100\nRETRY_TIME_MS=30000\n%s' "$2" \
    >"$dir/app/quorandel.ini"
  printf '[FolderInfo]\ntxtFolder=%s\ncbxType=*.dat\n[Event]\ncbxEvent=0\n[Action]\ncbxAction=0\ntxtCommand=%s %s %%s\n[Misc]\nenabled=1\n' \
    "$dir/in" "$stamp" "$dir/log" >"$dir/app/burst.qd.ini"
  env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$dir/run" "$dir/app/quorandel" 2>"$dir/stderr" &
  local pid=$!
  until grep -q "watcher(s) running" "$dir/stderr"; do sleep 0.05; done
  local start
  start=$(now)
  burst "$dir/in"
  local figures
  figures=$(finish "$start" "$dir/log")
  kill -TERM "$pid"; wait "$pid" || true
  # What the log costs a run: every line the program wrote, per command that ran.
  local ran
  ran=$(wc -l <"$dir/log")
  results+=("quorandel$3|$figures $(python3 -c "print(round($(wc -l <"$dir/stderr") / max($ran, 1), 2))")")
}

run_inotifywait() {
  local dir=$root/inotifywait
  mkdir -p "$dir/in"
  (inotifywait -m -q -e close_write --format '%w%f' "$dir/in" 2>"$dir/ready" |
    while IFS= read -r f; do "$stamp" "$dir/log" "$f"; done) &
  local pid=$!
  sleep 1 # inotifywait prints nothing when quiet; give it time to set its watch
  local start
  start=$(now)
  burst "$dir/in"
  results+=("inotifywait + shell loop|$(finish "$start" "$dir/log")")
  pkill -P "$pid" inotifywait 2>/dev/null || true
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

run_incron() {
  local dir=$root/incron
  mkdir -p "$dir/in" "$dir/system" "$dir/user" "$dir/lock"
  printf 'system_table_dir = %s\nuser_table_dir = %s\nlockfile_dir = %s\nlockfile_name = incrond\n' \
    "$dir/system" "$dir/user" "$dir/lock" >"$dir/incron.conf"
  printf '%s IN_CLOSE_WRITE %s %s $@/$#\n' "$dir/in" "$stamp" "$dir/log" >"$dir/system/burst"
  incrond -n -f "$dir/incron.conf" 2>"$dir/stderr" &
  local pid=$!
  sleep 1
  local start
  start=$(now)
  burst "$dir/in"
  results+=("incron|$(finish "$start" "$dir/log")")
  kill -TERM "$pid"; wait "$pid" 2>/dev/null || true
}

# The generator alone: the floor every tool sits on.
mkdir -p "$root/floor"
start=$(now); burst "$root/floor"; floor=$(python3 -c "print(round($(now) - $start, 2))")

run_quorandel unbounded "" ""
run_quorandel bounded "MAX_RUNNING_COMMANDS=4
" ", MAX_RUNNING_COMMANDS=4"
[ -n "${QUORANDEL_ONLY:-}" ] || run_inotifywait
[ -n "${QUORANDEL_ONLY:-}" ] || run_incron

echo "files: $files; creating them alone: ${floor} s"
echo "| tool | seconds until every command ran | commands run | distinct files | log lines per run |"
echo "|---|---:|---:|---:|---:|"
for r in "${results[@]}"; do
  IFS='|' read -r label figures <<<"$r"
  read -r secs lines distinct loglines <<<"$figures"
  echo "| $label | $secs | $lines | $distinct | ${loglines:--} |"
done
