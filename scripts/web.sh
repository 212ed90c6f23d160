#!/usr/bin/env bash
# Builds the web page, build/web/page: both players as WebAssembly (through Debian's emscripten), the
# page, its fonts and the demo show (the Windows player's, packed by the host build). "scripts/web.sh
# serve [PORT]" then serves it on 127.0.0.1 (port 8000 unless given) for a browser on this machine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# Debian's emscripten finds its JavaScript parser (node-acorn) only there.
export NODE_PATH=/usr/share/nodejs
jobs=$(nproc)
scripts/build.sh windows
cmake --preset host >/dev/null
cmake --build build/host -j "$jobs" --target demo-windows
emcmake cmake --preset web >/dev/null
cmake --build --preset web -j "$jobs"
echo "web: the page is build/web/page/index.html"
if [ "${1:-}" = serve ]; then exec node scripts/serve_page.mjs build/web/page "${2:-8000}"; fi
