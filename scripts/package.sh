#!/usr/bin/env bash
# Builds the Debian package and the Windows zip into build/package/ from the files git tracks or would (a clean
# copy of them, so that no build tree or stray file goes in), then checks the package with lintian.
#   build/package/quillbrook_VERSION_ARCH.deb
#   build/package/QuillbrookAnimator-VERSION-windows.zip
# Installs what it needs first (scripts/setup.sh package: the build's packages, debhelper, lintian, zip).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh package
version=$(sed -n 's/^project(QuillbrookAnimator VERSION \([0-9][0-9.]*\) .*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "package: no version in CMakeLists.txt's project()" >&2; exit 1; }
out=build/package
src=$out/quillbrook-$version
rm -rf "$out"
mkdir -p "$src"
git ls-files -z --cached --others --exclude-standard | tar --null -T - --ignore-failed-read -cf - | tar -xf - -C "$src"

# The package's changelog carries the one version, dated by the last commit.
cat > "$src/debian/changelog" <<END
quillbrook ($version) unstable; urgency=medium

  * QuillbrookAnimator $version.

 -- QuillbrookAnimator developers <dev@quillbrook.example>  $(git log -1 --format=%aD 2>/dev/null || date -R)
END

jobs=$(nproc)
[ "$jobs" -le 8 ] || jobs=8
(cd "$src" && DEB_BUILD_OPTIONS="parallel=$jobs noautodbgsym" dpkg-buildpackage -b -us -uc) > "$out/build.log" 2>&1 ||
  { tail -n 40 "$out/build.log" >&2; echo "package: dpkg-buildpackage failed; all of it in $out/build.log" >&2; exit 1; }
deb=$(ls "$out"/quillbrook_"$version"_*.deb)

# The Windows download: the demo show, the bare player and how to install them, with DOS line endings.
zipdir=$out/QuillbrookAnimator-$version-windows
mkdir -p "$zipdir"
cp "$src/build/deb/demo-show.scr" "$zipdir/QuillbrookAnimator-Demo.scr"
cp "$src/build/windows/QuillbrookAnimator.scr" "$zipdir/QuillbrookAnimator.scr"
sed "s/@VERSION@/$version/; s/\$/\r/" package/windows-install.txt > "$zipdir/Install.txt"
sed 's/$/\r/' LICENSE > "$zipdir/LICENSE.txt"
chmod 644 "$zipdir"/*
touch -d "@$(git log -1 --format=%at 2>/dev/null || date +%s)" "$zipdir"/*
(cd "$out" && rm -f "${zipdir##*/}.zip" && zip -q -X -r "${zipdir##*/}.zip" "${zipdir##*/}")

# lintian's errors fail the build; its warnings are shown.
lintian --fail-on error "$deb" | tee "$out/lintian.txt"
echo "$deb"
echo "$out/${zipdir##*/}.zip"
