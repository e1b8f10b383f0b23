#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the core suites with AddressSanitizer + UndefinedBehaviorSanitizer and the threaded suites
# with ThreadSanitizer, and runs them.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh --tests
core_suites=(test_base test_engine test_config test_pipeline test_shell test_host test_platform)
threaded_suites=(test_engine test_pipeline test_platform)
build_and_run() {
  local dir=$1 sanitize=$2 exclude=$3; shift 3
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUORANDEL_BUILD_APP=OFF \
        -DQUORANDEL_SANITIZE="$sanitize" >/dev/null
  local targets=()
  for t in "$@"; do
    ninja -C "$dir" -t targets all 2>/dev/null | grep "^$t:" >/dev/null && targets+=("$t")
  done
  ((${#targets[@]})) || return 0
  cmake --build "$dir" --target "${targets[@]}"
  local regex
  regex=$(IFS='|'; echo "${targets[*]#test_}")
  ctest --test-dir "$dir" --output-on-failure -j2 -L "^(${regex})$" ${exclude:+-E "$exclude"}
}
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
build_and_run build-asan address,undefined "" "${core_suites[@]}"
# GLib is not built for ThreadSanitizer, so its own worker thread shows up as races: the GIO tests run
# under the address sanitizer only.
build_and_run build-tsan thread '^GioFileTypesTest\.' "${threaded_suites[@]}"
