#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer targets with clang (AddressSanitizer + UndefinedBehaviorSanitizer) and runs each
# for FUZZ_SECONDS (30 by default), starting from its seed corpus and the regression cases kept in
# fuzz/. A finding fails the run; its input lands in build-fuzz/findings/<target>/ — fix the fault and
# keep the input under fuzz/corpus/<target>/ as a regression case.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh clang

seconds=${FUZZ_SECONDS:-30}
targets=(profile_file file_mask command_words instance_message)
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUORANDEL_FUZZ=ON -DQUORANDEL_SANITIZE=address,undefined \
  -DQUORANDEL_BUILD_APP=OFF -DQUORANDEL_BUILD_TESTS=OFF >/dev/null
cmake --build build-fuzz --target "${targets[@]/#/fuzz_}"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1
status=0
for t in "${targets[@]}"; do
  # New inputs go to a scratch corpus; the seeds in the repository stay as they are.
  work=build-fuzz/corpus/$t
  findings=build-fuzz/findings/$t
  mkdir -p "$work" "$findings"
  echo "fuzz_$t: ${seconds}s"
  if ! build-fuzz/fuzz/fuzz_"$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -artifact_prefix="$findings/" -print_final_stats=0 "$work" "fuzz/corpus/$t" 2>build-fuzz/"$t".log; then
    tail -n 40 build-fuzz/"$t".log
    echo "fuzz_$t found a fault: see $findings/" >&2
    status=1
  fi
done
exit $status
