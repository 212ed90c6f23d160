#!/usr/bin/env bash
# Builds the fuzz target (clang, libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) and runs it
# for SECONDS (default 60) from valid shows made by the show writer. Fails on any crash it finds.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=build/fuzz
cmake -S fuzz -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -j "$(nproc)"
mkdir -p "$build/seeds" "$build/corpus" "$build/artifacts"
"$build/make_fuzz_seeds" "$build/seeds"
QB_HOST_SCREEN=headless "$build/fuzz_show" -max_total_time="$seconds" -timeout=60 -print_final_stats=1 \
  -artifact_prefix="$build/artifacts/" "$build/corpus" "$build/seeds"
