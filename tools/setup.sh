#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what building and running the program need on a Debian machine; with --tests also what the
# test suites need (tools/test.sh); then the packages named as arguments (tools that only a bench, the
# fuzzers or the package use). Quiet when all is there.
#   tools/setup.sh [--tests] [package...]
set -euo pipefail
packages=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-svg-dev libglib2.0-dev libxcb1-dev
          shared-mime-info fonts-dejavu-core qt6-l10n-tools qt6-tools-dev qt6-translations-l10n)
# The suites, the validators of the installed tree, and the virtual desktop of the smoke tests.
test_packages=(libgtest-dev libgmock-dev libbenchmark-dev
               desktop-file-utils appstream systemd man-db
               xvfb xauth openbox trayer xdotool x11-utils imagemagick bindfs dbus-daemon
               at-spi2-core python3-pyatspi)
if [ "${1:-}" = "--tests" ]; then
  shift
  packages+=("${test_packages[@]}")
fi
packages+=("$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q "${missing[@]}"
fi
