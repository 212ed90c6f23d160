#!/usr/bin/env bash
# Builds the Linux player, the show tool and the demo show, and plays the demo full screen
# ("scripts/play.sh ws" plays it in a window). Installs only what those need: no tests, no Windows
# player. A build tree made before (by scripts/test.sh, say) keeps its settings.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh play
if [ ! -f build/host/CMakeCache.txt ]; then cmake --preset host -DQB_TESTS=OFF >/dev/null; fi
cmake --build build/host -j "$(nproc)" --target demo
mode="${1:-/s}"
exec build/host/demo-show "$mode"
