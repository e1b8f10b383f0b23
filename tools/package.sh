#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package into dist/: a release build without the tests, installed under /usr by
# CPack from the same install rules as `cmake --install`, its library dependencies found by
# dpkg-shlibdeps. tools/check-package.sh checks it.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh dpkg-dev file
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORANDEL_BUILD_TESTS=OFF \
      -DCMAKE_INSTALL_PREFIX=/usr -DQUORANDEL_COMPRESS_MANPAGE=ON >/dev/null
cmake --build build-package -j2
rm -f dist/quorandel_*.deb
(cd build-package && cpack -G DEB >/dev/null)
ls dist/quorandel_*.deb
