#!/bin/sh
# Prepares a Debian 12 machine for the end-to-end suite of the Windows player under Wine:
# installs what is missing (as root), builds both players, and says how to run the suite.
set -eu
cd "$(dirname "$0")/.."

packages="wine wine32:i386 xvfb xdotool x11-apps x11-utils g++-mingw-w64-i686-win32 binutils-mingw-w64-i686
          fonts-liberation fonts-liberation2 fonts-comic-neue"
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  if [ "$(id -u)" != 0 ]; then
    echo "wine-setup: missing packages:$missing (run this script as root to install them)" >&2
    exit 1
  fi
  dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
fi

cmake --preset windows
cmake --build build/windows -j"$(nproc)"
cmake --preset host
cmake --build build/host -j"$(nproc)" --target qb_wine_e2e
echo "wine-setup: ready; run the suite with: ctest --test-dir build/host -L wine --output-on-failure"
