#!/usr/bin/env python3
"""CPU use of the Windows saver under Wine beside the Linux saver, at default
settings on one private 1920 x 1080 Xvfb.

usage: measure_windows_cpu.py [--runs N] [--seconds S] [--warmup W] BUILD_WINDOWS_DIR LINUX_SAVER

BUILD_WINDOWS_DIR holds 3dvoxtrass.scr, default.JPG and the Wine prefix
"wineprefix". Runs alternate (Linux, Wine, Linux, ...), each from a fresh
folder holding only default.JPG. After W seconds of warm-up, S seconds are
measured from /proc/PID/stat (user + system time):
  - Linux: the saver process;
  - Wine: the saver (every process of our prefix whose command line names
    3dvoxtrass) plus wineserver; Wine's other processes (explorer, services)
    are shown apart;
  - the X server.
Screen updates per second are counted through the X Damage extension on the
root window (one count each time its damage turns from empty to non-empty),
the same way for both, so about the frames shown. A key then ends the saver;
after a Wine run the prefix's wineserver is stopped so the next run starts
from a quiet machine. Medians of the runs are printed, with the spread.
"""
import argparse
import ctypes
import os
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

for folder in ("support", "windows"):
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", folder))
import harness  # noqa: E402
import wine as wine_prefix  # noqa: E402
from harness import cpu_seconds  # noqa: E402


def wine_processes(prefix):
    """pid -> 'saver', 'wineserver' or 'other' for the processes of prefix."""
    found = {}
    marker = ("WINEPREFIX=" + prefix).encode()
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open("/proc/%s/environ" % name, "rb") as f:
                if marker not in f.read().split(b"\0"):
                    continue
            with open("/proc/%s/cmdline" % name, "rb") as f:
                cmdline = f.read()
        except OSError:
            continue
        if b"3dvoxtrass" in cmdline:
            found[int(name)] = "saver"
        elif b"wineserver" in cmdline.split(b"\0")[0]:
            found[int(name)] = "wineserver"
        else:
            found[int(name)] = "other"
    return found


def sample(groups):
    """CPU seconds per group, for the pids of groups (pid -> group)."""
    return {pid: cpu_seconds(pid) for pid in groups}


def spent(groups, before, after):
    total = {}
    for pid, group in groups.items():
        if before.get(pid) is not None and after.get(pid) is not None:
            total[group] = total.get(group, 0.0) + after[pid] - before[pid]
    return total


class DamageCounter(threading.Thread):
    """Counts the root window's damage turning non-empty, for S seconds."""

    def __init__(self, display, seconds):
        super().__init__(daemon=True)
        self.display, self.seconds, self.count = display, seconds, None

    def run(self):
        x11 = ctypes.CDLL("libX11.so.6")
        damage = ctypes.CDLL("libXdamage.so.1")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        for name in ("XPending", "XConnectionNumber", "XFlush", "XCloseDisplay"):
            getattr(x11, name).argtypes = [ctypes.c_void_p]
        x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        damage.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                                 ctypes.POINTER(ctypes.c_int)]
        damage.XDamageCreate.restype = ctypes.c_ulong
        damage.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]
        damage.XDamageSubtract.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]
        dpy = x11.XOpenDisplay(self.display.encode())
        base, error = ctypes.c_int(), ctypes.c_int()
        if not dpy or not damage.XDamageQueryExtension(dpy, ctypes.byref(base), ctypes.byref(error)):
            return
        handle = damage.XDamageCreate(dpy, x11.XDefaultRootWindow(dpy), 3)  # XDamageReportNonEmpty
        damage.XDamageSubtract(dpy, handle, 0, 0)
        x11.XFlush(dpy)
        event = ctypes.create_string_buffer(192)
        fd = x11.XConnectionNumber(dpy)
        count = 0
        deadline = time.monotonic() + self.seconds
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                break
            if not x11.XPending(dpy):
                select.select([fd], [], [], left)
            while x11.XPending(dpy):
                x11.XNextEvent(dpy, event)
                if ctypes.c_int.from_buffer(event).value == base.value:  # XDamageNotify
                    count += 1
                    damage.XDamageSubtract(dpy, handle, 0, 0)
            x11.XFlush(dpy)
        self.count = count
        x11.XCloseDisplay(dpy)


def loadavg():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def measure(args, display, xserver, start, groups_of):
    """One run: start() gives the process; groups_of() its pids by group."""
    process = start()
    try:
        time.sleep(args.warmup)
        if process.poll() is not None:
            sys.exit("the saver ended during the warm-up")
        groups = groups_of(process)
        counter = DamageCounter(display, args.seconds)
        t0, b0, x0 = time.monotonic(), sample(groups), cpu_seconds(xserver)
        counter.start()
        time.sleep(args.seconds)
        t1, b1, x1 = time.monotonic(), sample(groups), cpu_seconds(xserver)
        counter.join(5)
        span = t1 - t0
        cpu = {g: 100 * s / span for g, s in spent(groups, b0, b1).items()}
        result = {"saver": cpu.get("saver", 0.0) + cpu.get("wineserver", 0.0),
                  "wineserver": cpu.get("wineserver", 0.0), "other": cpu.get("other", 0.0),
                  "x": 100 * (x1 - x0) / span,
                  "fps": counter.count / args.seconds if counter.count is not None else float("nan")}
        harness.xdotool(dict(os.environ, DISPLAY=display), "key", "q", required=False)
        try:
            process.wait(20)
        except subprocess.TimeoutExpired:
            pass
        return result
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--seconds", type=float, default=30.0)
    parser.add_argument("--warmup", type=float, default=8.0)
    parser.add_argument("build_windows")
    parser.add_argument("linux_saver")
    args = parser.parse_args()
    build = os.path.abspath(args.build_windows)
    linux_saver = os.path.abspath(args.linux_saver)
    prefix = os.path.join(build, "wineprefix")
    picture = os.path.join(build, "default.JPG")

    xvfb = harness.Display((1920, 1080))
    server, display = xvfb.server, xvfb.name
    logs = tempfile.mkdtemp(prefix="voxtra-measure-")
    env = dict(os.environ, DISPLAY=display, LIBGL_ALWAYS_SOFTWARE="1")
    wine_env = dict(env, **wine_prefix.settings(prefix))
    log = open(os.path.join(logs, "programs.log"), "ab")  # Wine's output goes to a file, never a pipe

    def linux():
        folder = tempfile.mkdtemp(prefix="run-", dir=logs)
        shutil.copy(picture, folder)
        return subprocess.Popen([linux_saver], cwd=folder, env=env, stdout=log, stderr=log,
                                stdin=subprocess.DEVNULL)

    def wine():
        folder = tempfile.mkdtemp(prefix="voxtra-run-", dir=os.path.join(prefix, "drive_c", "users", "Public"))
        shutil.copy(os.path.join(build, "3dvoxtrass.scr"), folder)
        shutil.copy(picture, folder)
        wine.folders.append(folder)
        return subprocess.Popen(["wine", os.path.join(folder, "3dvoxtrass.scr")], cwd=folder, env=wine_env,
                                stdout=log, stderr=log, stdin=subprocess.DEVNULL)
    wine.folders = []

    kinds = (("Linux", linux, lambda p: {p.pid: "saver"}),
             ("Wine", wine, lambda p: wine_processes(prefix)))
    results = {name: [] for name, _, _ in kinds}
    load_before = loadavg()
    print("load average before: %s (%d cores)" % (load_before, os.cpu_count()), flush=True)
    try:
        for run in range(args.runs):
            for name, start, groups_of in kinds:
                r = measure(args, display, server.pid, start, groups_of)
                if name == "Wine":
                    subprocess.run(["wineserver", "-k"], env=wine_env, stdout=log, stderr=log, timeout=60)
                    time.sleep(2)
                results[name].append(r)
                print("run %d %-5s saver %5.1f%% (wineserver %4.1f%%, other Wine %4.1f%%)  X server %5.1f%%  "
                      "screen updates/s %5.1f  load %s"
                      % (run + 1, name, r["saver"], r["wineserver"], r["other"], r["x"], r["fps"], loadavg()),
                      flush=True)
    finally:
        xvfb.close()
        for folder in wine.folders:
            shutil.rmtree(folder, ignore_errors=True)
        shutil.rmtree(logs, ignore_errors=True)

    print("load average before %s, after %s" % (load_before, loadavg()))
    print("\nmedians of %d runs of %.0f s (min-max), 1920 x 1080, default settings:" % (args.runs, args.seconds))
    print("| saver | CPU, % of one core | of it wineserver | other Wine processes | X server CPU | "
          "screen updates/s |")
    print("|---|---|---|---|---|---|")
    medians = {}
    for name, _, _ in kinds:
        cells = []
        for key in ("saver", "wineserver", "other", "x", "fps"):
            values = [r[key] for r in results[name]]
            medians[name, key] = statistics.median(values)
            cells.append("%.1f (%.1f-%.1f)" % (medians[name, key], min(values), max(values)))
        print("| %s | %s |" % (name, " | ".join(cells)))
    ratio = medians["Wine", "saver"] / medians["Linux", "saver"] if medians["Linux", "saver"] else float("inf")
    print("\nWine / Linux saver CPU: %.2fx (goal: at most 1.5x) -> %s"
          % (ratio, "within" if ratio <= 1.5 else "over"))


if __name__ == "__main__":
    main()
