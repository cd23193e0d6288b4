#!/usr/bin/env python3
"""CPU use and pace of the real saver at default settings on a virtual
display (1920 x 1080 unless --size says otherwise), side by side for one or
more builds and one or more screen sizes.

usage: measure_cpu.py [--runs N] [--seconds S] [--warmup W] [--size WxH ...] [--seed N] [--probe PATH]
                      NAME=SAVER ...

    measure_cpu.py --size 1920x1080 --size 3840x2160 now=build/3dvoxtrass

With --seed every run plays the same game (the probe fixes the seed of the
random generator), so that differences between runs in how full the well is
do not hide a change.

Each run starts the saver in a fresh folder holding only default.JPG (so
every setting is its default), lets it warm up for W seconds, then measures
S seconds: the saver's CPU time (user + system of all its threads, from
/proc/PID/stat) as a share of one core, that of the X server likewise, the
frames it shows, its idle calls, and the autoplayer's and the spin's steps
(counted by measure/saver/PaceProbe.cpp, preloaded). Then it presses a key
and times how long the saver takes to end. Runs of the builds and sizes
alternate, so a change in the machine's load falls on all of them alike;
the medians of the runs are printed, one row for each build and size. CPU time, unlike wall time, hardly depends on what
else the machine is doing, but a busy machine still makes it somewhat
larger (shared caches and cores).

With one size it uses the display in DISPLAY when it answers (its server's
CPU is measured when VOXTRA_X_SERVER_PID names it), else starts its own
Xvfb; with several it starts an Xvfb of each size.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))
sys.path.insert(0, os.path.join(ROOT, "measure", "saver"))
import harness  # noqa: E402
from pace_probe import FIELDS, probe_env, read_counters  # noqa: E402


def start_display(size, shared):
    """(environment, our own Xvfb or None): the display in DISPLAY when
    shared is true and it answers, else a private one of size WxH."""
    env = dict(os.environ, LIBGL_ALWAYS_SOFTWARE="1")
    if shared and env.get("DISPLAY") and \
            subprocess.run(["xdpyinfo"], env=env, capture_output=True).returncode == 0:
        return env, None
    display = harness.Display(tuple(int(v) for v in size.split("x")))
    return dict(env, DISPLAY=display.name), display


def server_pid(own):
    """The X server's process: our own, or the one VOXTRA_X_SERVER_PID names."""
    if own is not None:
        return own.server.pid
    named = os.environ.get("VOXTRA_X_SERVER_PID", "")
    return int(named) if named.isdigit() else None


def find_probe(given, saver):
    """The pace probe the build made: --probe, else test-helpers/ in the
    first saver's build folder."""
    probe = given or os.path.join(os.path.dirname(os.path.abspath(saver)), "test-helpers", "pace_probe.so")
    if not os.path.exists(probe):
        sys.exit("no pace probe at %s: build the voxtra_pace_probe target (a build with tests), "
                 "or give --probe" % probe)
    return os.path.abspath(probe)


def one_run(saver, probe, env, xserver, args, work):
    folder = tempfile.mkdtemp(prefix="run-", dir=work)
    shutil.copy(os.path.join(ROOT, "default.JPG"), folder)
    counters = os.path.join(folder, "counters")
    try:
        run_env = probe_env(env, probe, saver, counters, args.seed)
    except RuntimeError as problem:
        sys.exit(str(problem))
    process = subprocess.Popen([saver], cwd=folder, env=run_env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(args.warmup)
        if process.poll() is not None:
            sys.exit("%s ended during the warm-up" % saver)
        t0, c0, s0 = time.monotonic(), read_counters(counters), harness.cpu_seconds(process.pid)
        x0 = harness.cpu_seconds(xserver) if xserver else float("nan")
        time.sleep(args.seconds)
        t1, c1, s1 = time.monotonic(), read_counters(counters), harness.cpu_seconds(process.pid)
        x1 = harness.cpu_seconds(xserver) if xserver else float("nan")
        span = t1 - t0
        result = {"cpu": 100 * (s1 - s0) / span, "xcpu": 100 * (x1 - x0) / span}
        for name, a, b in zip(FIELDS, c0, c1):
            result[name] = (b - a) / span
        pressed = time.monotonic()
        harness.xdotool(env, "key", "q", required=False)
        try:
            process.wait(timeout=20)
            result["key_ms"] = 1000 * (time.monotonic() - pressed)
        except subprocess.TimeoutExpired:
            result["key_ms"] = float("nan")
        return result
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
        shutil.rmtree(folder, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--seconds", type=float, default=30.0)
    parser.add_argument("--warmup", type=float, default=5.0)
    parser.add_argument("--size", action="append", metavar="WxH",
                        help="a screen size; give it again for more (default 1920x1080)")
    parser.add_argument("--seed", type=int)
    parser.add_argument("--probe", help="the pace probe (default: test-helpers/pace_probe.so beside the first saver)")
    parser.add_argument("builds", nargs="+", metavar="NAME=SAVER")
    args = parser.parse_args()
    builds = [b.split("=", 1) for b in args.builds]

    sizes = args.size or ["1920x1080"]
    work = tempfile.mkdtemp(prefix="voxtra-cpu-")
    displays = {}
    try:
        for size in sizes:
            displays[size] = start_display(size, len(sizes) == 1)
        probe = find_probe(args.probe, builds[0][1])
        cases = [(name, saver, size) for size in sizes for name, saver in builds]
        results = {(name, size): [] for name, _, size in cases}
        for run in range(args.runs):
            for name, saver, size in cases:
                env, server = displays[size]
                r = one_run(os.path.abspath(saver), probe, env, server_pid(server), args, work)
                results[(name, size)].append(r)
                print("run %d %-12s %-9s cpu %5.1f%%  X server %5.1f%%  frames/s %6.1f  idle calls/s %8.1f  "
                      "autoplayer steps/s %5.2f  spin steps/s %5.2f  key to exit %4.0f ms"
                      % (run + 1, name, size, r["cpu"], r["xcpu"], r["frames"], r["idle"], r["autoplay"],
                         r["spin"], r["key_ms"]), flush=True)
        print("\nmedians of %d runs of %.0f s, default settings%s:"
              % (args.runs, args.seconds, "" if args.seed is None else ", seed %d" % args.seed))
        print("| build | screen | saver CPU (% of one core) | X server CPU | frames/s | idle calls/s | "
              "autoplayer steps/s | spin steps/s | key to exit (ms) |")
        print("|---|---|---|---|---|---|---|---|---|")
        for name, _, size in cases:
            rows = results[(name, size)]
            m = {k: statistics.median(r[k] for r in rows) for k in rows[0]}
            print("| %s | %s | %.1f | %.1f | %.1f | %.0f | %.2f | %.2f | %.0f |"
                  % (name, size.replace("x", " x "), m["cpu"], m["xcpu"], m["frames"], m["idle"],
                     m["autoplay"], m["spin"], m["key_ms"]))
    finally:
        for _, server in displays.values():
            if server is not None:
                server.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
