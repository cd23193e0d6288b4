#!/usr/bin/env python3
"""The Windows saver (3dvoxtrass.scr) under Wine with two monitors: one wide
Xvfb screen cut in a left (primary) and a right monitor with RandR monitor
objects, which Wine sees through Xinerama when its XRandR use is off.

    monitors_wine_e2e.py BUILD_WINDOWS_DIR two_monitors

The well is drawn on the left monitor; a mapped window of the saver covers
the right one; a click there, or a key pressed while the pointer is there,
ends the saver with 0.
"""
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from saver_wine_e2e import (check, ended_by, in_prefix, lit_fraction, run_case, wait_for_drawing,  # noqa: E402
                            wait_for_next_frame, wait_until, xdotool)
import harness  # noqa: E402

LEFT = (0, 0, 1280, 1024)
RIGHT = (1280, 0, 1280, 1024)


def run(wine, *command):
    return harness.run(wine.env, *command)[1]


def split_screen(wine):
    """Two monitors on the one screen, and Wine told to find them through
    Xinerama (XRandR would report the single output)."""
    run(wine, "xrandr", "--setmonitor", "left", "1280/340x1024/270+0+0", "screen")
    run(wine, "xrandr", "--setmonitor", "right", "1280/340x1024/270+1280+0", "none")
    monitors = run(wine, "xrandr", "--listmonitors")
    check("Monitors: 2" in monitors, "xrandr did not make two monitors: %r" % monitors)
    status = wine.run(["reg", "add", r"HKCU\Software\Wine\X11 Driver", "/v", "UseXRandR",
                       "/d", "N", "/f"], 120).status()
    check(status == 0, "reg add ended with %s" % status)
    wine.server("-k")


def covers(wine, pid, box):
    """The mapped windows of process pid whose area holds box."""
    found = []
    for line in run(wine, "xwininfo", "-root", "-tree").splitlines():
        window = re.match(r"\s*(0x[0-9a-f]+) .*\s(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)\s*$", line)
        if not window:
            continue
        wid, w, h, x, y = window.group(1), *map(int, window.groups()[1:])
        if not (x <= box[0] and y <= box[1] and x + w >= box[0] + box[2] and y + h >= box[1] + box[3]):
            continue
        owner = re.search(r"= (\d+)", run(wine, "xprop", "-id", wid, "_NET_WM_PID"))
        if owner and int(owner.group(1)) == pid and "IsViewable" in run(wine, "xwininfo", "-id", wid):
            found.append(wid)
    return found


def monitors_wine_reports(wine):
    """(left, top, right, bottom, "primary" or "secondary") of each monitor,
    as a Windows program is told."""
    program = wine.run([os.path.join(wine.build, "build", "window-texts.exe"), "--monitors"])
    check(program.status() == 0, "window-texts --monitors ended with %s" % program.status())
    found = []
    for line in program.stdout().replace("\r", "").split("\n"):
        if line.strip():
            corners, kind = line.split()
            found.append((*map(int, corners.split(",")), kind))
    return sorted(found)


def two_monitors(wine):
    split_screen(wine)
    reported = monitors_wine_reports(wine)
    if reported != [(0, 0, 1280, 1024, "primary"), (1280, 0, 2560, 1024, "secondary")]:
        # Wine 10 finds the two Xinerama heads but reports both at the
        # primary's place, so no Windows program can reach the right one;
        # Windows reports each monitor where it lies. What is left to see is
        # that a monitor reported over the primary leaves the well in sight.
        check(reported == [(0, 0, 1280, 1024, "primary"), (0, 0, 1280, 1024, "secondary")],
              "Wine reports the monitors as %s" % reported)
        print("Wine reports the right monitor over the left one (%s): only the left one is tested" % reported)
        saver = wine.saver(wine.folder())
        wait_for_drawing(wine, saver, box=LEFT)
        wait_for_next_frame(wine, saver, LEFT)
        check(lit_fraction(wine, LEFT) > 0.01, "the well is not in sight on the left monitor")
        check(lit_fraction(wine, RIGHT) == 0, "something lit on the right monitor")
        xdotool(wine.env, "mousemove", "640", "500")
        ended_by(wine, saver, "a key on the left monitor", "key", "q")
        return
    for name, ending in (("a click on the right monitor", ["click", "1"]),
                         ("a key with the pointer on the right monitor", ["key", "q"])):
        folder = wine.folder()
        saver = wine.saver(folder)
        wait_for_drawing(wine, saver, box=LEFT)
        right = wait_until(lambda: covers(wine, saver.pid, RIGHT), 30,
                           "no mapped window of the saver covers the right monitor", saver)
        wait_for_next_frame(wine, saver, LEFT)
        check(lit_fraction(wine, LEFT) > 0.01, "the well is not on the left monitor")
        check(lit_fraction(wine, RIGHT) == 0, "something lit on the right monitor")
        check(not covers(wine, saver.pid, (0, 0, 2560, 1024)), "one window spans both monitors")
        xdotool(wine.env, "mousemove", "1900", "500")
        # Time itself is tested here: for a second the saver must go on with
        # the pointer moved onto the right monitor; no effect of the motion
        # can be seen to wait for.
        time.sleep(1)
        check(saver.running(), "moving onto the right monitor ended the saver")
        ended_by(wine, saver, name, *ending, window=int(right[0], 16))


def two_monitors_then_one(wine):
    try:
        two_monitors(wine)
    finally:
        # The prefix is shared with the other Windows tests: leave it as found.
        wine.run(["reg", "delete", r"HKCU\Software\Wine\X11 Driver", "/v", "UseXRandR", "/f"], 120)


if __name__ == "__main__":
    run_case(__doc__, {"two_monitors": in_prefix(two_monitors_then_one, screen=(2560, 1024))}, 1)
