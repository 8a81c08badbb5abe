#!/usr/bin/env bash
# Installs what the build, the tests and the examples need (Debian 12), as root or through sudo.
set -euo pipefail
PACKAGES=(
  g++ clang cmake make pkgconf git
  libclang-rt-dev python3
  libgtest-dev libjsoncpp-dev rapidjson-dev libkissfft-dev libspeexdsp-dev
  sox espeak-ng
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
