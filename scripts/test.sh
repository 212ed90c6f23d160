#!/usr/bin/env bash
# Runs every test: set-up, both builds, the host tests (with the Windows player under Wine),
# the unit tests under the sanitizers, and a short fuzzing run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh windows host sanitize
jobs=$(nproc)

status=0
echo "== host tests (including the Windows player under Wine)"
ctest --preset host -j "$jobs" || status=1
echo "== unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
ctest --preset sanitize -j "$jobs" -LE wine || status=1
if [ -x scripts/fuzz.sh ]; then
  echo "== fuzzing the show file reader, decoder and palette loader"
  scripts/fuzz.sh "${QB_FUZZ_SECONDS:-60}" || status=1
fi
exit $status
