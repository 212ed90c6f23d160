#!/usr/bin/env bash
# The size of the demo's preview GIF beside ImageMagick's own frame optimisation (-layers Optimize)
# of exactly the same frames. Run after building the host preset: bench/preview_size.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/host
seconds=${1:-2}
work=$(mktemp -d "$build/preview-size.XXXXXX")
trap 'rm -rf "$work"' EXIT
for rate in 60 25; do
  $build/quillbrook-show preview $build/demo-show -o "$work/tool.gif" --seconds "$seconds" --rate $rate --seed 1 \
    >/dev/null
  # The GIF's own frames, whole, with their delays: what ImageMagick is given to optimise.
  convert "$work/tool.gif" -coalesce "$work/frame-%05d.miff"
  convert "$work/frame-"*.miff -layers Optimize "$work/imagemagick.gif"
  printf "%s s at %2s frames a second: tool %9d bytes, ImageMagick -layers Optimize %9d bytes\n" "$seconds" $rate \
    "$(stat -c %s "$work/tool.gif")" "$(stat -c %s "$work/imagemagick.gif")"
  rm -f "$work/frame-"*.miff
done
