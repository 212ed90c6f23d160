#!/usr/bin/env bash
# Installs what the builds and the tests need on Debian 12 (skips apt-get when all is there).
set -euo pipefail

packages=(
  cmake make g++ pkg-config git
  libsdl2-dev libx11-dev libfreetype-dev libfontconfig-dev libgif-dev
  libpng-dev libjpeg-dev libwebp-dev libimagequant-dev libstb-dev
  googletest libgtest-dev libbenchmark-dev
  g++-mingw-w64-i686-win32 binutils-mingw-w64-i686
  clang libclang-rt-14-dev
  xvfb xdotool x11-apps x11-utils xfonts-base
  xscreensaver xscreensaver-data
  fonts-liberation fonts-liberation2 fonts-comic-neue
  wine wine32:i386
  imagemagick
)

sudo=""
if [ "$(id -u)" != 0 ]; then sudo="sudo"; fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then missing+=("$p"); fi
done
if [ ${#missing[@]} -eq 0 ]; then exit 0; fi

echo "Installing: ${missing[*]}"
if ! dpkg --print-foreign-architectures | grep -qx i386; then $sudo dpkg --add-architecture i386; fi
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
