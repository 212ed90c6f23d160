#!/usr/bin/env bash
# The size of the preview GIF: the default one of a 2560 x 1600 photo show (packed with no options)
# against the 10 MB it must stay under for 10 seconds, and the demo's beside ImageMagick's own frame
# optimisation (-layers Optimize) of exactly the same frames.
# Run after building the host preset: bench/preview_size.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/host
seconds=${1:-2}
work=$(mktemp -d "$build/preview-size.XXXXXX")
trap 'rm -rf "$work"' EXIT

# A photo-like picture larger than the screen: fractal plasma, the same for every run. Packed with no
# options, and as sprites small enough to move apart (where the most of the screen changes).
convert -seed 3 -size 2560x1600 plasma:fractal -blur 0x1 "$work/photo.jpg"
for size in "" 300x188; do
  $build/quillbrook-show pack --template $build/QuillbrookAnimator --image "$work/photo.jpg" -o "$work/photo-show" \
    ${size:+--size $size} >/dev/null 2>&1
  for seed in 1 2 3; do
    $build/quillbrook-show preview "$work/photo-show" -o "$work/default.gif" --seed $seed >/dev/null
    $build/quillbrook-show preview "$work/photo-show" -o "$work/full.gif" --seed $seed --scale 1 --rate 60 >/dev/null
    printf "photo show %-14s 10 s, seed %s: default %9d bytes (bound 10000000), --scale 1 --rate 60 %10d bytes\n" \
      "${size:-(no options)}" $seed "$(stat -c %s "$work/default.gif")" "$(stat -c %s "$work/full.gif")"
  done
done

for rate in 60 25; do
  $build/quillbrook-show preview $build/demo-show -o "$work/tool.gif" --seconds "$seconds" --scale 1 --rate $rate \
    --seed 1 >/dev/null
  # The GIF's own frames, whole, with their delays: what ImageMagick is given to optimise.
  convert "$work/tool.gif" -coalesce "$work/frame-%05d.miff"
  convert "$work/frame-"*.miff -layers Optimize "$work/imagemagick.gif"
  printf "%s s at %2s frames a second: tool %9d bytes, ImageMagick -layers Optimize %9d bytes\n" "$seconds" $rate \
    "$(stat -c %s "$work/tool.gif")" "$(stat -c %s "$work/imagemagick.gif")"
  rm -f "$work/frame-"*.miff
done
