#!/usr/bin/env python3
"""The Linux player's start-up beside a program that does nothing, linked with the same libraries.

The player runs the demo show on the headless screen and ends after its first presented frame
(QB_HOST_FRAMES=1), so its whole run, exec to exit, bounds the time to the first frame from above;
the peer (build/host/bench/qb_peer_nothing) loads the same libraries and returns. The two run in
turn, many times, and the medians are compared.

    bench/startup_cost.py [--build build/host] [--before build/base] [--runs 60]

--before names a second build whose player runs in the same turns, for a figure from before a change.
"""
import argparse
import os
import statistics
import subprocess
import time


def run(argv, env):
    start = time.perf_counter()
    subprocess.run(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(os.path.dirname(__file__), "..", "build", "host"))
    parser.add_argument("--before", help="a second build's directory (its demo-show), measured beside")
    parser.add_argument("--runs", type=int, default=60)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    env = dict(os.environ, QB_HOST_SCREEN="headless", QB_HOST_FRAMES="1")
    programs = {"player": [os.path.join(build, "demo-show"), "/s"],
                "nothing": [os.path.join(build, "bench", "qb_peer_nothing")]}
    if args.before:
        programs["before"] = [os.path.join(os.path.abspath(args.before), "demo-show"), "/s"]
    for argv in programs.values():  # the files into the page cache
        run(argv, env)
    times = {name: [] for name in programs}
    print("load average before: %.2f %.2f %.2f" % os.getloadavg())
    for _ in range(args.runs):
        for name, argv in programs.items():
            times[name].append(run(argv, env))
    print("load average after:  %.2f %.2f %.2f" % os.getloadavg())
    medians = {name: statistics.median(t) * 1000 for name, t in times.items()}
    n = medians["nothing"]
    print("player to its first frame (headless): %.1f ms" % medians["player"])
    if args.before:
        print("the same, the build before:           %.1f ms (ratio %.2f)" % (medians["before"], medians["before"] / n))
    print("do-nothing program, same libraries:   %.1f ms" % n)
    print("ratio: %.2f" % (medians["player"] / n))

main()
