#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a file of the project lacks its licence line: C++ sources and headers begin with
#   // SPDX-License-Identifier: GPL-3.0-or-later
# CMake files, the desktop entry and the unit template with the same line as a # comment, scripts with it
# right after the shebang, the manual page with it as a roff comment. Data (test corpora, pictures, the
# Debian changelog and copyright) and documentation carry none; the metainfo is CC0-1.0, as it says.
#   tools/check-licence.sh [source folder]   (-l lists the files it checks)
set -euo pipefail
list=false
if [ "${1:-}" = -l ]; then
  list=true
  shift
fi
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

id="SPDX-License-Identifier: GPL-3.0-or-later"
# The line each kind of file must carry, in $want; empty for a file that carries none.
expected_line() {
  case $1 in
    *.cpp | *.h | *.h.in | *.rc | *.rc.in) want="// $id" ;;
    CMakeLists.txt | */CMakeLists.txt | *.cmake | *.desktop | *.service.in | *.sh | *.py | .ci/run) want="# $id" ;;
    *.1.in) want=".\\\" $id" ;;
    *.metainfo.xml.in) want="<!-- SPDX-License-Identifier: CC0-1.0 -->" ;;
    *) want="" ;;
  esac
}

# The project's own files: what git tracks (and new files not yet added), else every file outside the
# build, package and cache folders.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files --cached --others --exclude-standard)
else
  mapfile -t files < <(find . -path ./.git -prune -o -path './build*' -prune -o -path ./dist -prune \
                         -o -path ./.cache -prune -o -type f -print | sed 's|^\./||')
fi

missing=0
checked=0
for file in "${files[@]}"; do
  [ -f "$file" ] || continue
  expected_line "$file"
  [ -n "$want" ] || continue
  checked=$((checked + 1))
  if $list; then echo "$file"; fi
  # Read here rather than with head: a process per file makes the check slow on a busy machine.
  first="" second=""
  { IFS= read -r first || true; IFS= read -r second || true; } <"$file"
  # A script's first line is its shebang, the metainfo's its XML declaration; the licence line follows.
  [[ $first == '#!'* || $first == '<?xml'* ]] && first=$second
  if [ "$first" != "$want" ]; then
    echo "$file: the first line is not \"$want\"" >&2
    missing=$((missing + 1))
  fi
done
if ((missing)); then
  echo "licence check: $missing of $checked files lack their licence line" >&2
  exit 1
fi
$list || echo "licence check: $checked files carry their licence line"
