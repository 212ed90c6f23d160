#!/usr/bin/env python3
"""The Linux player's start-up beside a program that does nothing, linked with the same libraries.

The player runs the demo show on the headless screen and ends after its first presented frame
(QB_HOST_FRAMES=1), so its whole run, exec to exit, bounds the time to the first frame from above;
the peer (build/host/bench/qb_peer_nothing) loads the same libraries and returns. The two run in
turn, many times, and the medians are compared.

    bench/startup_cost.py [--build build/host] [--runs 60]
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
    parser.add_argument("--runs", type=int, default=60)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    env = dict(os.environ, QB_HOST_SCREEN="headless", QB_HOST_FRAMES="1")
    player = [os.path.join(build, "demo-show"), "/s"]
    nothing = [os.path.join(build, "bench", "qb_peer_nothing")]
    for argv in (player, nothing):  # the files into the page cache
        run(argv, env)
    times = {"player": [], "nothing": []}
    for _ in range(args.runs):
        times["player"].append(run(player, env))
        times["nothing"].append(run(nothing, env))
    p, n = statistics.median(times["player"]) * 1000, statistics.median(times["nothing"]) * 1000
    print("player to its first frame (headless): %.1f ms" % p)
    print("do-nothing program, same libraries:   %.1f ms" % n)
    print("ratio: %.2f" % (p / n))


main()
