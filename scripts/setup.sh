#!/usr/bin/env bash
# Installs from Debian 12's archive what the builds and the tests need, skipping apt-get when all is
# there. "scripts/setup.sh play" installs only what the Linux player, the show tool and the demo need,
# "scripts/setup.sh package" that and what scripts/package.sh needs besides; everything else also gets
# a source entry for the web build's FreeType and libimagequant and the browser tests' npm packages.
set -euo pipefail
cd "$(dirname "$0")/.."

# The Linux player, the show tool and the demo show.
play=(
  cmake make g++ pkg-config
  libsdl2-dev libx11-dev libfreetype-dev libfontconfig-dev libgif-dev
  libpng-dev libjpeg-dev libwebp-dev libimagequant-dev libstb-dev liblcms2-dev
  fonts-liberation fonts-liberation2 fonts-comic-neue
)
# The Debian package and the Windows zip: both players, debhelper, lintian and zip.
package=(
  "${play[@]}" git
  g++-mingw-w64-i686-win32 binutils-mingw-w64-i686
  debhelper lintian zip
)
# With the Windows player, the web page, the tests, the benchmarks and the fuzzer.
all=(
  "${package[@]}"
  googletest libgtest-dev libbenchmark-dev valgrind
  clang libclang-rt-14-dev
  xvfb xdotool x11-apps x11-utils xfonts-base openbox
  xscreensaver xscreensaver-data
  wine wine32:i386
  imagemagick
  emscripten node-acorn dpkg-dev chromium
  debootstrap
  libxext-dev linux-perf
)
# Node.js and npm may come from elsewhere than Debian (a newer Node.js brings its own npm).
command -v node >/dev/null || all+=(nodejs)
command -v npm >/dev/null || all+=(npm)
case "${1:-all}" in
  play) packages=("${play[@]}") ;;
  package) packages=("${package[@]}") ;;
  all) packages=("${all[@]}") ;;
  *) echo "usage: scripts/setup.sh [play|package|all]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then missing+=("$p"); fi
done
# The web build compiles FreeType and libimagequant from Debian's source packages: a deb-src entry for
# each archive the binary packages come from (deb822 or one-line form, whichever the machine uses).
sources=""
if [ "${1:-all}" = all ] && ! grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sources=$(sed -n '/^Types: deb$/,$p' /etc/apt/sources.list.d/debian.sources | sed 's/^Types: deb$/Types: deb-src/')
    sources_file=/etc/apt/sources.list.d/quillbrook-src.sources
  else
    sources=$(grep -hs '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /')
    sources_file=/etc/apt/sources.list.d/quillbrook-src.list
  fi
fi

if [ ${#missing[@]} -gt 0 ] || [ -n "$sources" ]; then
  # wine32 is an i386 package: its architecture must be known to dpkg first.
  i386=""
  case " ${missing[*]} " in *":i386 "*) dpkg --print-foreign-architectures | grep -qx i386 || i386=yes ;; esac

  sudo=()
  if [ "$(id -u)" != 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      {
        echo "setup: these Debian packages are missing: ${missing[*]}"
        [ -z "$sources" ] || echo "setup: and apt has no deb-src entry, which the web build's FreeType and libimagequant need"
        echo "setup: installing them needs root, and sudo is not installed. As root, run:"
        [ -z "$i386" ] || echo "  dpkg --add-architecture i386"
        [ -z "$sources" ] || echo "  $0    # this script, which also writes the deb-src entry"
        echo "  apt-get update && apt-get install --no-install-recommends ${missing[*]}"
        echo "setup: (or su -c 'apt-get install sudo', add yourself to the sudo group, and run this again)"
      } >&2
      exit 1
    fi
    sudo=(sudo)
  fi

  [ -z "$sources" ] || printf '%s\n' "$sources" | "${sudo[@]}" tee "$sources_file" >/dev/null
  [ -z "$i386" ] || "${sudo[@]}" dpkg --add-architecture i386
  "${sudo[@]}" apt-get update -q
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
fi

# The browser tests' client (it drives the installed Chromium and downloads no browser), at the
# versions of the lock file, in the build tree.
if [ "${1:-all}" = all ]; then
  node_dir=build/node
  if ! cmp -s tests/browser/package-lock.json "$node_dir/package-lock.json" || [ ! -d "$node_dir/node_modules" ]; then
    mkdir -p "$node_dir"
    cp tests/browser/package.json tests/browser/package-lock.json "$node_dir/"
    (cd "$node_dir" && npm ci --no-audit --no-fund --loglevel=error)
  fi
fi
