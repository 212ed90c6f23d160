#!/usr/bin/env python3
"""The Linux player's present at 1920 x 1080 beside its bound, and its frames a second, in one run.

Candidates, each on a 24-bit Xvfb of its own, one after another in every round (interleaved):
the player (the demo show) drawing on the root window (-root, as a display mode) and full screen
(/s) at 1920 x 1080, and full screen at 640 x 480; the same from a second build (--before), when
given; and the minimal MIT-SHM client (bench/peers/peer_shm.cpp: the best loop, the picture's
rectangle put and waited for, a sleep to each due time). Each runs for 3 s to settle and is then
sampled over --seconds: its own CPU (% of one core) and the X server's, and its frames a second,
counted as the XShmPutImage calls it makes (each frame puts one image: SDL's framebuffer and the peer
alike) through a uprobe on libXext (perf, as root; without it the rate is not given). Medians over
the rounds; the load average before and after.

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
from show_cost import Xvfb, cpu_seconds, end, screen_environment  # noqa: E402

LIBXEXT = "/usr/lib/x86_64-linux-gnu/libXext.so.6"
PROBE = "probe_libXext:XShmPutImage"


def add_probe():
    """The uprobe that counts presents; false when perf cannot place it."""
    if os.geteuid() != 0 or not os.path.exists(LIBXEXT):
        return False
    subprocess.run(["perf", "probe", "-q", "-d", PROBE], stderr=subprocess.DEVNULL, check=False)
    return subprocess.run(["perf", "probe", "-q", "-x", LIBXEXT, "--add", "XShmPutImage"],
                          stderr=subprocess.DEVNULL, check=False).returncode == 0


def remove_probe():
    subprocess.run(["perf", "probe", "-q", "-d", PROBE], stderr=subprocess.DEVNULL, check=False)


def measure(argv, env_settings, size, seconds, probe):
    """Frames a second (None without the probe), own CPU %, X server CPU % over seconds."""
    server = Xvfb(*size)
    process = None
    try:
        env = dict(screen_environment(server), **env_settings)
        process = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(3)
        t0, c0, s0 = time.monotonic(), cpu_seconds(process.pid), cpu_seconds(server.process.pid)
        rate = None
        if probe:
            counted = subprocess.run(["perf", "stat", "-x", ",", "-e", PROBE, "-p", str(process.pid), "--",
                                      "sleep", str(seconds)], capture_output=True, text=True, check=False)
            t1 = time.monotonic()
            # Counted from perf's attaching, before its sleep starts, to the sleep's end.
            for line in counted.stderr.splitlines():
                if PROBE in line and line.split(",")[0].isdigit():
                    rate = int(line.split(",")[0]) / seconds
        else:
            time.sleep(seconds)
            t1 = time.monotonic()
        c1, s1 = cpu_seconds(process.pid), cpu_seconds(server.process.pid)
        return rate, 100 * (c1 - c0) / (t1 - t0), 100 * (s1 - s0) / (t1 - t0)
    finally:
        if process:
            end(process)
        server.stop()


def main():
    parser = argparse.ArgumentParser()
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--build", default=os.path.join(here, "..", "build", "host"))
    parser.add_argument("--before", help="a second build's directory (its demo-show), measured beside")
    parser.add_argument("--seconds", type=float, default=20)
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()
    frames = str(int(60 * (args.seconds + 10)))  # more than the sampling sees
    hd, vga = (1920, 1080), (640, 480)
    builds = [("", os.path.abspath(args.build))]
    if args.before:
        builds.append(("before: ", os.path.abspath(args.before)))
    candidates = []
    for label, build in builds:
        show = os.path.join(build, "demo-show")
        candidates += [(label + "player -root", [show, "-root"], {"QB_HOST_FRAMES": frames}, hd),
                       (label + "player /s", [show, "/s"], {"QB_HOST_FRAMES": frames}, hd),
                       (label + "player /s", [show, "/s"], {"QB_HOST_FRAMES": frames}, vga)]
    peer = os.path.join(os.path.abspath(args.build), "bench", "qb_peer_shm")
    candidates.append(("peer: best loop, MIT-SHM", [peer, frames], {}, hd))
    probe = add_probe()
    if not probe:
        print("no uprobe on XShmPutImage (perf, as root): frames a second not counted")
    print("load average before: %.2f %.2f %.2f" % os.getloadavg())
    results = {i: [] for i in range(len(candidates))}
    try:
        for _ in range(args.rounds):
            for i, (_, argv, settings, size) in enumerate(candidates):
                results[i].append(measure(argv, settings, size, args.seconds, probe))
    finally:
        if probe:
            remove_probe()
    print("load average after:  %.2f %.2f %.2f" % os.getloadavg())
    print("%-30s %10s %9s %9s %11s" % ("", "size", "frames/s", "own CPU %", "X server %"))
    for i, (name, _, _, size) in enumerate(candidates):
        rows = results[i]
        rates = [r[0] for r in rows if r[0] is not None]
        print("%-30s %10s %9s %9.2f %11.2f   (frames/s: %s; own CPU: %s)" % (
            name, "%dx%d" % size, "%.2f" % statistics.median(rates) if rates else "-",
            statistics.median(r[1] for r in rows), statistics.median(r[2] for r in rows),
            " ".join("%.2f" % r for r in rates), " ".join("%.2f" % r[1] for r in rows)))


main()
