#!/usr/bin/env bash
# Installs what the builds and the tests need on Debian 12 (skips apt-get when all is there): the
# packages, a source entry for the web build's FreeType, and the browser tests' npm packages.
set -euo pipefail
cd "$(dirname "$0")/.."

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
  emscripten node-acorn dpkg-dev chromium
)
# Node.js and npm may come from elsewhere than Debian (a newer Node.js brings its own npm).
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)

sudo=""
if [ "$(id -u)" != 0 ]; then sudo="sudo"; fi

# The web build compiles FreeType from Debian's source package: a deb-src entry for each archive the
# binary packages come from (deb822 or one-line form, whichever the machine uses).
sources=/etc/apt/sources.list.d/quillbrook-src.sources
update=0
if ! grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed -n '/^Types: deb$/,$p' /etc/apt/sources.list.d/debian.sources | sed 's/^Types: deb$/Types: deb-src/' |
      $sudo tee "$sources" >/dev/null
  else
    grep -hs '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' |
      $sudo tee /etc/apt/sources.list.d/quillbrook-src.list >/dev/null
  fi
  update=1
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then missing+=("$p"); fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  if ! dpkg --print-foreign-architectures | grep -qx i386; then $sudo dpkg --add-architecture i386; fi
  $sudo apt-get update -q
  update=0
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
if [ "$update" = 1 ]; then $sudo apt-get update -q; fi

# The browser tests' client (it drives the installed Chromium and downloads no browser), at the
# versions of the lock file, in the build tree.
node_dir=build/node
if ! cmp -s tests/browser/package-lock.json "$node_dir/package-lock.json" || [ ! -d "$node_dir/node_modules" ]; then
  mkdir -p "$node_dir"
  cp tests/browser/package.json tests/browser/package-lock.json "$node_dir/"
  (cd "$node_dir" && npm ci --no-audit --no-fund --loglevel=error)
fi
