#!/usr/bin/env bash
# Installs from Debian 12's archive what the builds and the tests need, skipping apt-get when all is
# there. "scripts/setup.sh play" installs only what the Linux player, the show tool and the demo need.
set -euo pipefail

# The Linux player, the show tool and the demo show.
play=(
  cmake make g++ pkg-config
  libsdl2-dev libx11-dev libfreetype-dev libfontconfig-dev libgif-dev
  libpng-dev libjpeg-dev libwebp-dev libimagequant-dev libstb-dev
  fonts-liberation fonts-liberation2 fonts-comic-neue
)
# With the Windows player, the tests, the benchmarks and the fuzzer.
all=(
  "${play[@]}" git
  googletest libgtest-dev libbenchmark-dev
  g++-mingw-w64-i686-win32 binutils-mingw-w64-i686
  clang libclang-rt-14-dev
  xvfb xdotool x11-apps x11-utils xfonts-base
  xscreensaver xscreensaver-data
  wine wine32:i386
  imagemagick
)
case "${1:-all}" in
  play) packages=("${play[@]}") ;;
  all) packages=("${all[@]}") ;;
  *) echo "usage: scripts/setup.sh [play|all]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then missing+=("$p"); fi
done
if [ ${#missing[@]} -eq 0 ]; then exit 0; fi
# wine32 is an i386 package: its architecture must be known to dpkg first.
i386=""
case " ${missing[*]} " in *":i386 "*) dpkg --print-foreign-architectures | grep -qx i386 || i386=yes ;; esac

sudo=()
if [ "$(id -u)" != 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    {
      echo "setup: these Debian packages are missing: ${missing[*]}"
      echo "setup: installing them needs root, and sudo is not installed. As root, run:"
      [ -z "$i386" ] || echo "  dpkg --add-architecture i386"
      echo "  apt-get update && apt-get install --no-install-recommends ${missing[*]}"
      echo "setup: (or su -c 'apt-get install sudo', add yourself to the sudo group, and run this again)"
    } >&2
    exit 1
  fi
  sudo=(sudo)
fi

echo "Installing: ${missing[*]}"
[ -z "$i386" ] || "${sudo[@]}" dpkg --add-architecture i386
"${sudo[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
