#!/usr/bin/env bash
# Runs every test: set-up, both builds and the web page, the host tests (with the Windows player under
# Wine, the page in Chromium and the Debian package in a fresh Debian root), the unit and process tests
# under the sanitizers, and a short fuzzing run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh windows host sanitize
scripts/web.sh
jobs=$(nproc)
summary=$(mktemp)
trap 'rm -f "$summary"' EXIT

status=0
echo "== host tests (including the Windows player under Wine)"
ctest --preset host -j "$jobs" -LE 'browser|package' | tee -a "$summary" || status=1
# Apart from the others: three browsers at once would take the time that the pacing tests measure.
echo "== the web page in Chromium"
ctest --preset host -j "$jobs" -L browser | tee -a "$summary" || status=1
# Apart too: it builds the package with its own jobs and installs it into a fresh Debian root.
echo "== the Debian package, installed into a fresh Debian 12 root"
ctest --preset host -L package | tee -a "$summary" || status=1
echo "== unit and process tests under AddressSanitizer and UndefinedBehaviorSanitizer"
ctest --preset sanitize -j "$jobs" -LE 'wine|browser|package' | tee -a "$summary" || status=1
echo "== fuzzing the show file reader, decoder and palette loader"
# The fuzzer's progress lines go to a log: on a failure its last lines say what it found.
mkdir -p build/fuzz
if scripts/fuzz.sh "${QB_FUZZ_SECONDS:-60}" >build/fuzz/run.log 2>&1; then
  fuzz=passed
  grep -E '^(Done|stat::number_of_executed_units)' build/fuzz/run.log || true
else
  fuzz=failed
  status=1
  tail -n 40 build/fuzz/run.log
fi

# One closing line for all of it: the ctest totals, and the fuzzing run as one more test. A skipped
# test is neither passed nor failed: ctest lists it among the tests that did not run.
read -r total failed skipped < <(awk '
  /tests failed out of/ { f += $4; t += $NF }
  /^[ \t]+[0-9]+ - .*\((Skipped|Disabled)\)$/ { s++ }
  END { print t + 0, f + 0, s + 0 }' "$summary")
passed=$((total - failed - skipped))
case "$fuzz" in passed) passed=$((passed + 1)) ;; failed) failed=$((failed + 1)) ;; esac
[ "$status" = 0 ] || [ "$failed" -gt 0 ] || failed=1
# The failed tests again at the end, where a reader of a long log looks first.
if [ "$failed" -gt 0 ]; then
  echo "failed:"
  awk '/The following tests FAILED:/ { on = 1; next } on && /^[ \t]+[0-9]+ - / { print; next } { on = 0 }' "$summary"
  [ "$fuzz" = passed ] || echo "  fuzzing: see build/fuzz/run.log"
fi
echo "tests: $passed passed, $failed failed, $skipped skipped"
exit $status
