#!/usr/bin/env python3
"""The Linux player's present at 1920 x 1080 beside its bound, and its frames a second, in one run.

Candidates, each on a 24-bit Xvfb of its own, one after another in every round (interleaved):
the player (the demo show) drawing on the root window (-root, as a display mode) and full screen
(/s) at 1920 x 1080, and full screen at 640 x 480; the same from a second build (--before), when
given; and the minimal MIT-SHM client (bench/peers/peer_shm.cpp: the best loop, the picture's
rectangle put and waited for, a sleep to each due time). Each runs once for one frame and once for
N; the difference gives N - 1 frames without the start-up: frames a second, the program's own CPU
(% of one core) and the X server's over the same time. Medians over the rounds; the load average
before and after.

    bench/present_cost.py [--build build/host] [--before build/base] [--seconds 20] [--rounds 3]

The X display numbers are the first free ones of QB_TEST_DISPLAYS (FIRST-LAST, default 20-59).
Not a test: the machine's load moves the figures, which is why each stands beside its bound's.
"""
import argparse
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from show_cost import Xvfb, cpu_seconds, screen_environment  # noqa: E402


def run(argv, env, server):
    """Runs to its end: wall seconds, own CPU seconds, the X server's CPU seconds."""
    served = cpu_seconds(server.process.pid)
    start = time.monotonic()
    process = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.monotonic() - start
    if status != 0:
        print("  %s ended with status %d" % (argv[0], status), file=sys.stderr)
    return wall, usage.ru_utime + usage.ru_stime, cpu_seconds(server.process.pid) - served


def measure(argv, player, size, frames):
    """Frames a second, own CPU %, X server CPU % over frames - 1 frames after the first."""
    width, height = size
    server = Xvfb(width, height)
    try:
        env = screen_environment(server)
        figures = []
        for n in (1, frames):
            if player:
                figures.append(run(argv, dict(env, QB_HOST_FRAMES=str(n)), server))
            else:
                figures.append(run(argv + [str(n)], env, server))
        (w1, c1, s1), (wn, cn, sn) = figures
        seconds = wn - w1
        return (frames - 1) / seconds, 100 * (cn - c1) / seconds, 100 * (sn - s1) / seconds
    finally:
        server.stop()


def main():
    parser = argparse.ArgumentParser()
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--build", default=os.path.join(here, "..", "build", "host"))
    parser.add_argument("--before", help="a second build's directory (its demo-show), measured beside")
    parser.add_argument("--seconds", type=float, default=20)
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()
    frames = int(60 * args.seconds)
    hd, vga = (1920, 1080), (640, 480)
    builds = [("", os.path.abspath(args.build))]
    if args.before:
        builds.append(("before: ", os.path.abspath(args.before)))
    candidates = []
    for label, build in builds:
        show = os.path.join(build, "demo-show")
        candidates += [(label + "player -root", [show, "-root"], True, hd),
                       (label + "player /s", [show, "/s"], True, hd),
                       (label + "player /s", [show, "/s"], True, vga)]
    peer = os.path.join(os.path.abspath(args.build), "bench", "qb_peer_shm")
    candidates.append(("peer: best loop, MIT-SHM", [peer], False, hd))
    print("load average before: %.2f %.2f %.2f" % os.getloadavg())
    results = {i: [] for i in range(len(candidates))}
    for _ in range(args.rounds):
        for i, (_, argv, player, size) in enumerate(candidates):
            results[i].append(measure(argv, player, size, frames))
    print("load average after:  %.2f %.2f %.2f" % os.getloadavg())
    print("%-30s %10s %9s %9s %11s" % ("", "size", "frames/s", "own CPU %", "X server %"))
    for i, (name, _, _, size) in enumerate(candidates):
        rows = results[i]
        print("%-30s %10s %9.2f %9.2f %11.2f   (own CPU: %s)" % (
            name, "%dx%d" % size, statistics.median(r[0] for r in rows), statistics.median(r[1] for r in rows),
            statistics.median(r[2] for r in rows), " ".join("%.2f" % r[1] for r in rows)))


main()
