#!/usr/bin/env python3
"""The Linux player's start-up to its first frame on an X screen, beside a program that only shows one.

Both run full screen on a 640 x 480 x 24 Xvfb of their own with a black root, in turn, many times, and
the medians are compared. Xvfb keeps its screen in a file (-fbdir), which is watched here without a
request to the server: a program's first frame is the moment a twentieth of the screen's samples have
turned from black (the pointer, which a program may hide, is far smaller). The player runs the demo
show, whose first frame is mostly not black, and ends after it (QB_HOST_FRAMES=1). The peer
(build/host/bench/qb_peer_first_frame) is linked with every library the player loads there (SDL, X11,
fontconfig, FreeType) and shows one grey frame in its window's framebuffer through SDL, the simplest
way; so the difference is what the player does of its own before its first frame: the show's read,
the picture's decode, the fonts' matching and loading, the scene's surfaces. Exec to exit is given
too, where the ending (SDL leaving full screen) counts as well.

    bench/startup_cost.py [--build build/host] [--before build/base] [--runs 40]

--before names a second build whose player runs in the same turns, for a figure from before a change.
Neither program starts a session bus (DBUS_SESSION_BUS_ADDRESS reaches nothing). The X display
number is the first free one of QB_TEST_DISPLAYS (FIRST-LAST, default 20-59).
"""
import argparse
import mmap
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from show_cost import Xvfb, screen_environment  # noqa: E402

WIDTH, HEIGHT = 640, 480
STEP = 64  # bytes between samples: every sixteenth pixel


class Screen:
    """The server's screen as its file holds it: 32-bit pixels at the end of an XWD image."""

    def __init__(self, directory):
        self.file = open(os.path.join(directory, "Xvfb_screen0"), "rb")
        self.map = mmap.mmap(self.file.fileno(), 0, access=mmap.ACCESS_READ)
        self.start = len(self.map) - WIDTH * HEIGHT * 4
        self.samples = WIDTH * HEIGHT * 4 // STEP

    def lit(self):
        """Samples that are not black."""
        return self.samples - self.map[self.start::STEP].count(0)

    def close(self):
        self.map.close()
        self.file.close()


def run(argv, env, screen, deadline=10):
    """Seconds from the start to the first frame, and to the end."""
    dark = screen.lit()
    start = time.perf_counter()
    process = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    shown = None
    while shown is None and time.perf_counter() < start + deadline:
        if screen.lit() - dark >= screen.samples // 20:
            shown = time.perf_counter() - start
        elif process.poll() is not None:
            break
    status = process.wait()
    ended = time.perf_counter() - start
    if status != 0 or shown is None:
        sys.exit("%s %s" % (argv[0], "ended with status %d" % status if status else "showed no frame"))
    # The next run starts on a black screen again.
    while screen.lit() > dark and time.perf_counter() < start + ended + deadline:
        time.sleep(0.001)
    return shown, ended


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(os.path.dirname(__file__), "..", "build", "host"))
    parser.add_argument("--before", help="a second build's directory (its demo-show), measured beside")
    parser.add_argument("--runs", type=int, default=40)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    programs = {"player": [os.path.join(build, "demo-show"), "/s"],
                "peer": [os.path.join(build, "bench", "qb_peer_first_frame")]}
    if args.before:
        programs["before"] = [os.path.join(os.path.abspath(args.before), "demo-show"), "/s"]
    directory = tempfile.mkdtemp(prefix="qb-startup-")
    server = Xvfb(WIDTH, HEIGHT, ["-br", "-fbdir", directory])
    screen = Screen(directory)
    try:
        env = dict(screen_environment(server), QB_HOST_FRAMES="1", DBUS_SESSION_BUS_ADDRESS="disabled:")
        for argv in programs.values():  # the files into the page cache
            run(argv, env, screen)
        times = {name: [] for name in programs}
        print("load average before: %.2f %.2f %.2f" % os.getloadavg())
        for _ in range(args.runs):
            for name, argv in programs.items():
                times[name].append(run(argv, env, screen))
        print("load average after:  %.2f %.2f %.2f" % os.getloadavg())
    finally:
        screen.close()
        server.stop()
        shutil.rmtree(directory, ignore_errors=True)
    first = {name: statistics.median(t[0] for t in runs) * 1000 for name, runs in times.items()}
    whole = {name: statistics.median(t[1] for t in runs) * 1000 for name, runs in times.items()}
    print("%-40s %14s %14s" % ("median of %d runs" % args.runs, "first frame", "exec to exit"))
    labels = {"player": "player (demo show)", "before": "player, the build before", "peer": "peer: one frame, same libraries"}
    for name in programs:
        print("%-40s %8.1f ms %5.2f× %8.1f ms" % (labels[name], first[name], first[name] / first["peer"], whole[name]))


main()
