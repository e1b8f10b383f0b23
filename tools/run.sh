#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets up what building and running need, builds the program (without the tests) and starts it. The
# build is no portable copy: its watchers and settings live in ~/.config/quorandel/, where deleting the
# build folder cannot take them.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORANDEL_BUILD_TESTS=OFF >/dev/null
cmake --build build --target quorandel
tools/move-build-data.sh build/app
exec build/app/quorandel "$@"
