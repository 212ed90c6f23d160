#!/usr/bin/env python3
"""Benchmarks of qb_bench side by side on a shared machine: each round runs every pair's two benchmarks
back to back (each in a process of its own, the pairs and binaries in turn), and the figures are the
medians over the rounds of each time and of the per-round ratio first / second.

  bench/side_by_side.py [-r ROUNDS] [-t SECONDS] [-b BIN]... FIRST:SECOND...
  e.g. bench/side_by_side.py BM_RenderFrame:BM_SameTrafficBound DecodeGif/noise_256_colours/project:DecodeGif/noise_256_colours/wuffs

BIN defaults to build/host/bench/qb_bench; given twice or more (a build before and after a change), each
binary takes its turn within every round.
"""
import argparse
import os
import statistics
import subprocess


def run(binary, name, seconds):
    out = subprocess.run([binary, "--benchmark_filter=^%s$" % name, "--benchmark_min_time=%g" % seconds,
                          "--benchmark_format=csv"], capture_output=True, text=True, check=True).stdout
    for line in out.splitlines():
        if line.startswith('"'):
            return float(line.split(",")[2])
    raise SystemExit("%s: no benchmark %s" % (binary, name))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("-r", "--rounds", type=int, default=9)
    parser.add_argument("-t", "--seconds", type=float, default=0.2, help="minimum time of each run")
    parser.add_argument("-b", "--binary", action="append")
    parser.add_argument("pairs", nargs="+")
    args = parser.parse_args()
    binaries = args.binary or ["build/host/bench/qb_bench"]
    pairs = [tuple(p.split(":", 1)) for p in args.pairs]
    times, ratios = {}, {}
    with open("/proc/loadavg") as f:
        print("load average at the start:", " ".join(f.read().split()[:3]))
    for _ in range(args.rounds):
        for first, second in pairs:
            for binary in binaries:
                a, b = run(binary, first, args.seconds), run(binary, second, args.seconds)
                key = (first, second, binary)
                times.setdefault(key, ([], []))
                times[key][0].append(a)
                times[key][1].append(b)
                ratios.setdefault(key, []).append(a / b)
    with open("/proc/loadavg") as f:
        print("load average at the end:", " ".join(f.read().split()[:3]))
    for (first, second, binary), r in ratios.items():
        a, b = times[(first, second, binary)]
        label = "" if len(binaries) == 1 else " [%s]" % os.path.relpath(binary)
        print("%s / %s%s: %.1f / %.1f us, ratio %.3f (range %.3f to %.3f, %d rounds)" %
              (first, second, label, statistics.median(a), statistics.median(b), statistics.median(r), min(r),
               max(r), len(r)))


if __name__ == "__main__":
    main()
