#!/usr/bin/env bash
# Runs every test: set-up, both builds, the host tests (with the Windows player under Wine),
# the unit tests under the sanitizers, and a short fuzzing run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh windows host sanitize
jobs=$(nproc)
summary=$(mktemp)
trap 'rm -f "$summary"' EXIT

status=0
echo "== host tests (including the Windows player under Wine)"
ctest --preset host -j "$jobs" | tee -a "$summary" || status=1
echo "== unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
ctest --preset sanitize -j "$jobs" -LE wine | tee -a "$summary" || status=1
fuzz="none"
if [ -x scripts/fuzz.sh ]; then
  echo "== fuzzing the show file reader, decoder and palette loader"
  if scripts/fuzz.sh "${QB_FUZZ_SECONDS:-60}"; then fuzz=passed; else fuzz=failed; status=1; fi
fi

# One closing line for all of it: the ctest totals, and the fuzzing run as one more test.
read -r total failed < <(awk '/tests failed out of/ {f += $4; t += $NF} END {print t + 0, f + 0}' "$summary")
passed=$((total - failed))
case "$fuzz" in passed) passed=$((passed + 1)) ;; failed) failed=$((failed + 1)) ;; esac
[ "$status" = 0 ] || [ "$failed" -gt 0 ] || failed=1
echo "tests: $passed passed, $failed failed"
exit $status
