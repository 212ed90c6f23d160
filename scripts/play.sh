#!/usr/bin/env bash
# Builds the host player and plays the demo show full screen ("scripts/play.sh ws" plays it in a window).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh host
mode="${1:-/s}"
exec build/host/demo-show "$mode"
