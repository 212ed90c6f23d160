#!/usr/bin/env bash
# Instructions per iteration of each benchmark, counted by callgrind inside its Measured* function:
# steadier than times on a shared machine. Usage: bench/instructions.sh [BUILD_DIR] [FILTER]
# (BUILD_DIR defaults to build/host; FILTER is a benchmark filter, default all).
set -euo pipefail
build=${1:-build/host}
filter=${2:-.}
bench="$build/bench/qb_bench"
[ -x "$bench" ] || { echo "no $bench: build the benchmarks first" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "valgrind is not installed" >&2; exit 1; }
work="$build/bench/instructions"
mkdir -p "$work"
printf '%-45s %15s\n' benchmark instructions
for name in $("$bench" --benchmark_list_tests --benchmark_filter="$filter"); do
  # One iteration after the set-up; the count covers only what the iteration measures.
  valgrind --tool=callgrind --toggle-collect='*Measured*' --callgrind-out-file="$work/out" \
    "$bench" --benchmark_filter="^$name\$" --benchmark_min_time=0.000001 --benchmark_format=json \
    >"$work/json" 2>"$work/log" || { echo "$name: callgrind failed (see $work/log)" >&2; continue; }
  iterations=$(sed -n 's/.*"iterations": \([0-9]*\),.*/\1/p' "$work/json" | head -1)
  total=$(sed -n 's/^summary: \([0-9]*\).*/\1/p' "$work/out")
  printf '%-45s %15d\n' "$name" $((total / ${iterations:-1}))
done
rm -rf "$work"
