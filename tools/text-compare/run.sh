#!/bin/sh
# Compares the host GDI stand-in's text with Wine's GDI on the same font files: builds the Win32 side
# with MinGW-w64 and the host side against build/host/libqb_host.a, runs the Win32 side under Wine in a
# fresh prefix of its own (font replacements set per face) on a private Xvfb, and prints the table.
# Usage: tools/text-compare/run.sh [DISPLAY_NUMBER]   (after cmake --build build/host)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
display=${1:-21}
work=$(mktemp -d /tmp/text-compare.XXXXXX)
xvfb_pid=
cleanup() {
  WINEPREFIX=$work/prefix wineserver -k 2>/dev/null || true
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT INT TERM

i686-w64-mingw32-g++-win32 -O1 -o "$work/compare_win.exe" "$here/compare_win.cpp" -lgdi32 -static-libgcc \
  -static-libstdc++
g++ -std=c++17 -O1 -I"$root" -o "$work/compare_host" "$here/compare_host.cpp" "$root/build/host/libqb_host.a" \
  $(pkg-config --cflags --libs freetype2 fontconfig sdl2) -ldl

Xvfb ":$display" -screen 0 640x480x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
tries=0
until xdpyinfo -display ":$display" >/dev/null 2>&1; do
  tries=$((tries + 1))
  if [ "$tries" -gt 100 ]; then echo "Xvfb :$display did not start" >&2; exit 1; fi
  sleep 0.1
done

export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=":$display"
wineboot -i </dev/null >/dev/null 2>&1
key='HKCU\Software\Wine\Fonts\Replacements'
wine reg add "$key" /v "Arial" /d "Liberation Sans" /f >/dev/null 2>&1
wine reg add "$key" /v "Times" /d "Liberation Serif" /f >/dev/null 2>&1
wine reg add "$key" /v "Courier New" /d "Liberation Mono" /f >/dev/null 2>&1
wine reg add "$key" /v "Comic Sans MS" /d "Comic Neue" /f >/dev/null 2>&1
wine reg add "$key" /v "Impact" /d "Liberation Sans Narrow" /f >/dev/null 2>&1
wineserver -w

mkdir -p "$work/wine" "$work/diff"
wine "$work/compare_win.exe" "Z:$(echo "$work/wine" | tr / '\\')" >"$work/wine.log"
"$work/compare_host" "$work/wine" "$work/diff"
echo "(renderings of differing cases: $work/diff)"
