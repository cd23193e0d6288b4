#!/usr/bin/env python3
"""The idle launcher's cost while it waits, and how soon it acts: on a
private Xvfb (the X server's IDLETIME counter), with the launcher and saver
of a build folder.

usage: measure_idle.py [--runs N] [--wait S] BUILD

For each of N runs (default 5):
  - waiting: the launcher at --after 1h, left alone for S seconds (default
    30): its CPU time and its wake-ups (context switches) meanwhile;
  - idle to first frame: a pointer movement, then the launcher at --after
    3s: from the moment the session became idle for 3 s to the saver's first
    frame on screen (the start-up probe, preloaded, reports the swap's time
    and ends the saver);
  - input to end: the launcher at --after 1s with the saver drawing; from a
    pointer movement to the moment the saver has gone.
Prints each run and the medians.
"""
import argparse
import ctypes
import ctypes.util
import os
import shutil
import statistics
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))
import harness  # noqa: E402
import xlib  # noqa: E402


class Pointer:
    """Moves the X pointer through XTEST from this process, so that the time
    taken is the moment the movement is sent, with no program to start."""

    def __init__(self, display_name):
        self.x, self.display = xlib.open_display(display_name)
        self.xtst = ctypes.CDLL(ctypes.util.find_library("Xtst"))
        self.xtst.XTestFakeMotionEvent.argtypes = [xlib.Display, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.step = 0

    def move(self):
        """Sends a movement; the monotonic time it left."""
        self.step = (self.step + 1) % 100
        self.xtst.XTestFakeMotionEvent(self.display, -1, 10 + self.step, 10, 0)
        self.x.XFlush(self.display)
        return time.monotonic()


def switches(pid):
    with open("/proc/%d/status" % pid) as f:
        fields = dict(line.split(":", 1) for line in f if ":" in line)
    return int(fields["voluntary_ctxt_switches"]) + int(fields["nonvoluntary_ctxt_switches"])


def launcher(build, env, home, after):
    return harness.Program([os.path.join(build, "3dvoxtrass-idle"), "--after", after], dict(env, HOME=home))


def saver_of(run):
    found = harness.children(run.pid)
    return found[0] if found else None


def waiting(build, env, home, seconds):
    with launcher(build, env, home, "1h") as run:
        # Past its start-up: the watch is in place once it sleeps.
        harness.wait_until(lambda: harness.cpu_seconds(run.pid) is not None, 5, "no launcher")
        time.sleep(1)
        c0, s0 = harness.cpu_seconds(run.pid), switches(run.pid)
        time.sleep(seconds)  # the time is what is measured
        c1, s1 = harness.cpu_seconds(run.pid), switches(run.pid)
    return 100 * (c1 - c0) / seconds, (s1 - s0) / seconds


def idle_to_frame(build, env, home, probe, pointer):
    probed = dict(env, LD_PRELOAD=probe)
    with launcher(build, probed, home, "3s") as run:
        became_active = pointer.move()
        harness.wait_until(lambda: "first frame" in run.stderr(), 30, lambda: run.output_tail())
        at = float(run.stderr().split("first frame after", 1)[1].split("at", 1)[1].split()[0])
    return 1000 * (at - (became_active + 3))


def input_to_end(build, env, home, pointer):
    with launcher(build, env, home, "1s") as run:
        saver = harness.wait_until(lambda: saver_of(run), 30, lambda: run.output_tail())
        harness.wait_for_window(env, "3D Voxtra", program=run)
        harness.check(harness.alive(saver), "the saver ended before the input: " + run.output_tail())
        moved = pointer.move()
        while harness.alive(saver):
            time.sleep(0.001)
        return 1000 * (time.monotonic() - moved)


def main():
    parser = argparse.ArgumentParser(usage=__doc__)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--wait", type=float, default=30)
    parser.add_argument("build")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    probe = os.path.join(build, "measure", "startup", "libvoxtra_first_frame_probe.so")
    home = tempfile.mkdtemp(prefix="voxtra-idle-home-")
    shutil.copy(os.path.join(ROOT, "default.JPG"), home)
    rows = []
    try:
        with harness.Display((1920, 1080)) as display:
            env = display.env()
            pointer = Pointer(display.name)
            for number in range(args.runs):
                row = waiting(build, env, home, args.wait) + (idle_to_frame(build, env, home, probe, pointer),
                                                              input_to_end(build, env, home, pointer))
                rows.append(row)
                print("run %d: waiting %.3f%% CPU, %.2f wake-ups/s; idle to first frame %.0f ms; "
                      "input to end %.0f ms" % ((number + 1,) + row), flush=True)
    finally:
        shutil.rmtree(home, ignore_errors=True)
    medians = [statistics.median(column) for column in zip(*rows)]
    print("medians: waiting %.3f%% CPU, %.2f wake-ups/s; idle to first frame %.0f ms; input to end %.0f ms"
          % tuple(medians))


if __name__ == "__main__":
    main()
