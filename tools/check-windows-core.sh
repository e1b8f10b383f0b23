#!/usr/bin/env bash
# Fails when a core file does not compile for Windows: the core must stay free of the Linux layer so that a
# Windows backend can be put under it. Checks syntax only (nothing links): every core source, and every
# core header on its own, with the MinGW-w64 cross compiler (installed on first use).
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

compiler=${WINDOWS_CXX:-x86_64-w64-mingw32-g++-posix}
command -v "$compiler" >/dev/null || tools/setup.sh g++-mingw-w64-x86-64-posix

files=()
# The POSIX path and command-line rules are part of the core too: plain C++, they build anywhere.
for layer in base platform engine config pipeline shell platform/posix; do
  for file in "$layer"/*.cpp "$layer"/*.h; do
    [ -e "$file" ] && files+=("$file")
  done
done

# One compile per file, two at a time; a header goes through a one-line source so that it is checked
# on its own includes.
check() {
  local file=$1
  if [[ $file == *.h ]]; then
    printf '#include "%s"\n' "$file" | "$compiler" -std=c++20 -fsyntax-only -Wall -Wextra -I. -x c++ - 2>&1 ||
      echo "windows core check: $file failed"
  else
    "$compiler" -std=c++20 -fsyntax-only -Wall -Wextra -I. "$file" 2>&1 ||
      echo "windows core check: $file failed"
  fi
}
export -f check
export compiler
output=$(printf '%s\0' "${files[@]}" | xargs -0 -n 1 -P "${JOBS:-2}" bash -c 'check "$0"')
if [ -n "$output" ]; then
  echo "$output" >&2
fi
failed=$(grep -c '^windows core check: .* failed$' <<<"$output" || true)
if ((failed)); then
  echo "windows core check: $failed of ${#files[@]} file(s) do not compile" >&2
  exit 1
fi
echo "windows core check: ${#files[@]} core files compile for Windows"
