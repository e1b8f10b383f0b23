#!/usr/bin/env bash
# Installs what building, running and testing need on a Debian machine, and the packages named as
# arguments (tools that only a bench or the fuzzers use); quiet when all is there.
set -euo pipefail
packages=(cmake ninja-build g++ pkg-config
          qt6-base-dev libglib2.0-dev libgtest-dev libgmock-dev libbenchmark-dev
          shared-mime-info desktop-file-utils xvfb xauth
          openbox trayer xdotool x11-utils imagemagick fonts-dejavu-core bindfs "$@")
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
