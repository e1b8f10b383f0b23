#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a core file includes anything but the standard library and the layers below its own:
# the core must build for any platform and without Qt.
#   base/ (text rules)  <-  platform/ (the ports)  <- engine/, config/, shell/  <- pipeline/  <- host/ (start-up without Qt)
# engine/, config/ and shell/ never include pipeline/; config/ and shell/ never include engine/.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

standard='algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv chrono
cinttypes climits clocale cmath codecvt compare complex concepts condition_variable coroutine csetjmp
csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype deque exception
execution filesystem format forward_list fstream functional future initializer_list iomanip ios iosfwd
iostream istream iterator latch limits list locale map memory memory_resource mutex new numbers numeric
optional ostream queue random ranges ratio regex scoped_allocator semaphore set shared_mutex source_location
span sstream stack stdexcept stop_token streambuf string string_view syncstream system_error thread tuple
type_traits typeindex typeinfo unordered_map unordered_set utility valarray variant vector version'

allowed_layers() {
  case $1 in
    base) echo "base" ;;
    platform) echo "platform base" ;;
    engine) echo "engine platform base" ;;
    config) echo "config platform base" ;;
    shell) echo "shell platform base" ;;
    pipeline) echo "pipeline engine config shell platform base" ;;
    host) echo "host pipeline engine config shell platform base" ;;
  esac
}

failures=0
report() {
  echo "$1:$2: $3" >&2
  failures=$((failures + 1))
}

for layer in base platform engine config shell pipeline host; do
  allowed=" $(allowed_layers "$layer") "
  # The ports are platform/*.h and *.cpp; platform/<system>/ is a backend, outside the core.
  for file in "$layer"/*.h "$layer"/*.cpp; do
    [ -e "$file" ] || continue
    lineno=0
    while IFS= read -r line; do
      lineno=$((lineno + 1))
      [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*([\<\"])([^\>\"]+) ]] || continue
      kind=${BASH_REMATCH[1]} header=${BASH_REMATCH[2]}
      if [ "$kind" = "<" ]; then
        [[ " $(echo $standard) " == *" $header "* ]] ||
          report "$file" "$lineno" "<$header> is not a standard C++ header; the core includes no OS, Qt or GIO header"
        continue
      fi
      top=${header%%/*}
      if [ "$top" = "$header" ]; then
        report "$file" "$lineno" "\"$header\": include project files by their path from the root"
      elif [[ $header == platform/*/* ]]; then
        report "$file" "$lineno" "\"$header\": the core reaches a backend only through the ports in platform/"
      elif [[ $allowed != *" $top "* ]]; then
        report "$file" "$lineno" "\"$header\": $layer/ may include only $(allowed_layers "$layer")"
      fi
    done <"$file"
  done
done

if ((failures)); then
  echo "layer rule: $failures include(s) break it" >&2
  exit 1
fi
echo "layer rule: core includes are clean"
