#!/usr/bin/env bash
# Configures and builds the given presets (default: host and windows).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(windows host)
for preset in "${presets[@]}"; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
done
