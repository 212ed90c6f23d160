#!/bin/sh
# Prepares the end-to-end suite of the Windows player under Wine: the packages (scripts/setup.sh
# lists them: wine, wine32:i386, xvfb, xdotool, x11-apps, x11-utils, the MinGW-w64 compiler and
# binutils, the font packages), both players, and the suite itself.
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset windows
cmake --build build/windows -j"$(nproc)"
cmake --preset host
cmake --build build/host -j"$(nproc)" --target qb_wine_e2e
echo "wine-setup: ready; run the suite alone with: ctest --test-dir build/host -L wine --output-on-failure"
