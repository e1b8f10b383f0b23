#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package into dist/: a release build without the tests and without the update check
# (the distribution brings updates), compiled and linked with Debian's hardening flags from
# dpkg-buildflags, installed under /usr by CPack from the same install rules as `cmake --install`
# (stripped, .comment included), its library dependencies found by dpkg-shlibdeps.
# tools/check-package.sh checks it.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh dpkg-dev file
# Stack protector, _FORTIFY_SOURCE, RELRO and -z now; GCC on Debian makes every executable PIE.
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
# The flags are given on every configure: a cache from an earlier run would keep its own.
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORANDEL_BUILD_TESTS=OFF \
      -DCMAKE_INSTALL_PREFIX=/usr -DQUORANDEL_COMPRESS_MANPAGE=ON -DQUORANDEL_UPDATE_CHECK=OFF \
      -DCMAKE_CXX_FLAGS="$CPPFLAGS $CXXFLAGS" -DCMAKE_CXX_FLAGS_RELEASE="-DNDEBUG" \
      -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" -DCMAKE_POSITION_INDEPENDENT_CODE=ON >/dev/null
cmake --build build-package -j2
rm -f dist/quorandel_*.deb
(cd build-package && cpack -G DEB >/dev/null)
ls dist/quorandel_*.deb
