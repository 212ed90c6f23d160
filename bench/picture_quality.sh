#!/usr/bin/env bash
# The show tool's reduction to 256 colours beside ImageMagick's "-colors 256", on the same pictures:
# mean colour difference (CIE76 ΔE, lower is better) and PSNR (higher is better), with and without
# dithering. Run from the repository after building the host preset: bench/picture_quality.sh
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/host
tool=$build/quillbrook-show
measure=$build/bench/measure-picture-quality
work=$(mktemp -d "$build/picture-quality.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Photos and drawings ImageMagick carries or makes, each within the player's 619 x 479.
declare -A pictures=(
  [rose]="rose: -filter Lanczos -resize 400%"
  [wizard]="wizard: -resize 359x479"
  [logo]="logo: -resize 600x450"
  [granite]="granite: -resize 350%"
  [plasma]="-seed 7 -size 600x450 plasma:fractal -blur 0x1"
  [netscape]="netscape: -resize 250%"
)
printf "%-9s %-22s %-22s %-22s %-22s\n" picture "tool, dithered" "ImageMagick, dithered" "tool, flat" "ImageMagick, flat"
for name in rose wizard logo granite plasma netscape; do
  # shellcheck disable=SC2086
  convert ${pictures[$name]} -strip "$work/$name.png"
  "$tool" pack --template $build/QuillbrookAnimator --image "$work/$name.png" -o "$work/$name-show" >/dev/null 2>&1
  "$tool" pack --template $build/QuillbrookAnimator --image "$work/$name.png" --dither off \
    -o "$work/$name-flat-show" >/dev/null 2>&1
  convert "$work/$name.png" -colors 256 "$work/$name-im.gif"
  convert "$work/$name.png" +dither -colors 256 "$work/$name-im-flat.gif"
  row=()
  for reduced in "$name-show" "$name-im.gif" "$name-flat-show" "$name-im-flat.gif"; do
    read -r delta psnr < <("$measure" "$work/$name.png" "$work/$reduced")
    row+=("ΔE $delta, $psnr dB")
  done
  printf "%-9s %-22s %-22s %-22s %-22s\n" "$name" "${row[@]}"
done
