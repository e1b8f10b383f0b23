#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what the Windows build needs (Debian's MinGW-w64 with POSIX threads, Wine, GoogleTest's
# sources) and builds build-windows/app/quorandel.exe and the Windows test executables. Run the tests
# with tools/test-windows.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh g++-mingw-w64-x86-64-posix wine wine64 googletest
cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=tools/windows-toolchain.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-windows -j"${JOBS:-2}" "$@"
