#!/usr/bin/env python3
"""What the running show costs on a 24-bit Xvfb, side by side with its peers in one run.

For each screen size the Linux player (the demo show, full screen) and two SDL peer programs run
in turn, several rounds interleaved: one that only fills and presents on SDL's default renderer,
and one that expands an 8-bit frame through a palette and presents it on SDL's software renderer,
sleeping to each deadline. Each runs once for one frame and once for N; the difference gives the
cost of N - 1 frames without the start-up: frames a second, CPU (% of one core) and peak RSS.
An XScreenSaver display mode started with -root on the same screen is sampled over the same time.

    bench/show_cost.py [--build build/host] [--seconds 20] [--rounds 3] [--sizes 640x480,1920x1080]

The X display number is the first free one of QB_TEST_DISPLAYS (FIRST-LAST, default 20-59).
Needs Xvfb; the display mode needs xscreensaver-data. Not a test: the machine's load moves the
figures, which is why every figure stands beside its peers' from the same rounds.
"""
import argparse
import os
import signal
import statistics
import subprocess
import sys
import time

HACK = "/usr/libexec/xscreensaver/fuzzyflakes"


def free_display():
    first, last = 20, 59
    setting = os.environ.get("QB_TEST_DISPLAYS")
    if setting:
        first, last = (int(v) for v in setting.split("-"))
    for n in range(first, last + 1):
        if not os.path.exists("/tmp/.X11-unix/X%d" % n) and not os.path.exists("/tmp/.X%d-lock" % n):
            return n
    sys.exit("no free X display in %d-%d" % (first, last))


class Xvfb:
    def __init__(self, width, height, options=()):
        self.number = free_display()
        read, write = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", ":%d" % self.number, "-screen", "0", "%dx%dx24" % (width, height), "-nolisten", "tcp",
             "-noreset", "-displayfd", str(write), *options], pass_fds=(write,), stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        os.close(write)
        answer = b""
        deadline = time.monotonic() + 20
        while b"\n" not in answer and time.monotonic() < deadline:
            chunk = os.read(read, 16)
            if not chunk:
                break
            answer += chunk
        os.close(read)
        if b"\n" not in answer:
            self.stop()
            sys.exit("Xvfb :%d did not start" % self.number)
        self.display = ":" + answer.decode().strip()

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def screen_environment(server):
    """This environment on the server's display, without the settings that would choose another screen."""
    env = dict(os.environ, DISPLAY=server.display)
    for name in ("QB_HOST_SCREEN", "QB_HOST_FRAMES", "SDL_VIDEODRIVER", "SDL_RENDER_DRIVER",
                 "SDL_FRAMEBUFFER_ACCELERATION"):
        env.pop(name, None)
    return env


def status_field(pid, name):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith(name + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def run_counted(argv, env, expected_seconds):
    """Runs to its end: wall seconds, CPU seconds, peak RSS in KiB, threads seen halfway."""
    start = time.monotonic()
    process = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    threads = 0
    halfway = start + expected_seconds / 2
    while process.poll() is None and time.monotonic() < halfway:
        time.sleep(0.05)
    if process.poll() is None:
        threads = status_field(process.pid, "Threads")
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.monotonic() - start
    process.returncode = status
    if status != 0:
        print("  %s ended with status %d" % (argv[0], status), file=sys.stderr)
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss, threads


def end(process):
    """Ends a program as a display mode is ended (SIGTERM), killing it if it will not go."""
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def run_sampled(argv, env, seconds):
    """Runs for 2 s to settle, then is sampled over seconds: CPU share, peak RSS in KiB, threads."""
    process = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(2)
    t0, c0 = time.monotonic(), cpu_seconds(process.pid)
    time.sleep(seconds)
    t1, c1 = time.monotonic(), cpu_seconds(process.pid)
    rss, threads = status_field(process.pid, "VmHWM"), status_field(process.pid, "Threads")
    end(process)
    return (c1 - c0) / (t1 - t0), rss, threads


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(os.path.dirname(__file__), "..", "build", "host"))
    parser.add_argument("--seconds", type=float, default=20)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--sizes", default="640x480,1920x1080")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    frames = int(60 * args.seconds)
    counted = [
        ("project", [os.path.join(build, "demo-show"), "/s"], lambda n: {"QB_HOST_FRAMES": str(n)}),
        ("peer: fill and present", [os.path.join(build, "bench", "qb_peer_fill")], None),
        ("peer: expand, sleeping", [os.path.join(build, "bench", "qb_peer_expand")], None),
    ]
    print("%-26s %10s %8s %9s %8s %10s" % ("", "size", "frames/s", "CPU %", "RSS MiB", "threads"))
    for size in args.sizes.split(","):
        width, height = (int(v) for v in size.split("x"))
        server = Xvfb(width, height)
        try:
            base = screen_environment(server)
            results = {name: [] for name, _, _ in counted}
            hack = []
            for _ in range(args.rounds):
                for name, argv, settings in counted:
                    figures = []
                    for n in (1, frames):
                        env = dict(base, **(settings(n) if settings else {}))
                        figures.append(run_counted(argv + ([] if settings else [str(n)]), env, n / 60))
                    (w1, c1, _, _), (wn, cn, rss, threads) = figures
                    results[name].append(((frames - 1) / (wn - w1), 100 * (cn - c1) / (wn - w1), rss, threads))
                if os.access(HACK, os.X_OK):
                    hack.append(run_sampled([HACK, "-root"], base, args.seconds))
            for name, _, _ in counted:
                rows = results[name]
                print("%-26s %10s %8.1f %9.1f %8.1f %10d" % (
                    name, size, statistics.median(r[0] for r in rows), statistics.median(r[1] for r in rows),
                    max(r[2] for r in rows) / 1024, max(r[3] for r in rows)))
            if hack:
                print("%-26s %10s %8s %9.1f %8.1f %10d" % (
                    "xscreensaver: " + os.path.basename(HACK), size, "-",
                    100 * statistics.median(h[0] for h in hack), max(h[1] for h in hack) / 1024,
                    max(h[2] for h in hack)))
            sys.stdout.flush()
        finally:
            server.stop()


if __name__ == "__main__":
    main()
