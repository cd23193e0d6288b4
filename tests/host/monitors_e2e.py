#!/usr/bin/env python3
"""The saver on its own, started with no host window as an idle launcher
starts it, on a private Xvfb whose root is painted magenta so that any part
of the desktop left uncovered shows in a read-back of the screen.

usage: monitors_e2e.py SAVER PICTURE CASE
  SAVER    the 3dvoxtrass binary
  PICTURE  default.JPG, copied into each run's folder
  CASE     one of the functions named in CASES
"""
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
import xclient  # noqa: E402
import xhost  # noqa: E402
from saver_e2e import Display, Failure, Saver, check, ended_with_zero, run_case, still_running, tool  # noqa: E402

MAGENTA = 0xFF00FF
# One wide screen cut in two monitors, neither of them primary.
WIDE = (2560, 720)
LEFT, RIGHT = (0, 0, 1280, 720), (1280, 0, 1280, 720)
# Display changes follow within this many seconds.
FOLLOW_SECONDS = 1.0


def centre(box):
    x, y, w, h = box
    return x + w // 2, y + h // 2


class Desk:
    """A private display with a magenta root, its monitors and, when named,
    a window manager."""

    def __init__(self, screen, manager=None):
        self.display = Display(screen)
        self.env = self.display.env()
        self.x = xhost.Connection(self.display.name)
        self.manager = None
        self.savers = []
        self.windows = []
        self.run("xsetroot", "-solid", "magenta")
        if manager:
            self.start_manager(manager)

    def run(self, *command):
        result = subprocess.run(list(command), env=self.env, capture_output=True, text=True, timeout=30)
        check(result.returncode == 0, "%s: status %d\n%s" % (" ".join(command), result.returncode,
                                                            result.stdout + result.stderr))
        return result.stdout

    def split(self, first, second, outputs=("screen", "none")):
        for name, box, output in (("left", first, outputs[0]), ("right", second, outputs[1])):
            x, y, w, h = box
            self.run("xrandr", "--setmonitor", name, "%d/%dx%d/%d+%d+%d" % (w, w // 4, h, h // 4, x, y), output)

    def start_manager(self, manager):
        # Each with its default settings, outside any session.
        command = {"openbox": ["openbox", "--sm-disable"],
                   "xfwm4": ["xfwm4", "--sm-client-disable"]}[manager]
        self.manager = subprocess.Popen(command, env=self.env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 20
        while "window id" not in subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                                                capture_output=True, text=True).stdout:
            check(self.manager.poll() is None, "%s ended with %s" % (manager, self.manager.returncode))
            check(time.monotonic() < deadline, "%s did not take the screen" % manager)
            time.sleep(0.1)

    def saver(self, saver, picture):
        run = Saver(saver, picture, [], self.env)
        self.savers.append(run)
        return run

    def window(self, box, background):
        """An ordinary window mapped over box, as an application maps one."""
        window = xhost.HostWindow(self.display.name, *box, background=background)
        self.windows.append(window)
        return window

    def close(self):
        for run in self.savers:
            run.close()
        for window in self.windows:
            window.close()
        if self.manager:
            self.manager.terminate()
            self.manager.wait(timeout=10)
        self.x.close()
        self.display.close()


def coverage(display_name, well):
    """(problem, lit bytes in the square): problem is None when the screen
    shows the well in the centred square of the well's monitor and is black
    everywhere else; else it says what is wrong."""
    width, height, rgb = xclient.capture(display_name)
    x, y, w, h = well
    side = min(w, h)
    left, top = x + (w - side) // 2, y + (h - side) // 2
    lit_outside = magenta = lit_inside = 0
    for row_number in range(height):
        row = rgb[row_number * width * 3:(row_number + 1) * width * 3]
        if top <= row_number < top + side:
            inside = row[left * 3:(left + side) * 3]
            lit_inside += len(inside) - inside.count(0)
            row = row[:left * 3] + row[(left + side) * 3:]
        lit_outside += len(row) - row.count(0)
        magenta += row.count(b"\xff\x00\xff")
    if lit_outside:
        return ("%d lit bytes (%d magenta pixels) on the %dx%d screen outside the square %dx%d+%d+%d"
                % (lit_outside, magenta, width, height, side, side, left, top)), lit_inside
    if lit_inside < side * side // 100:
        return ("the square %dx%d+%d+%d stays dark (%d lit bytes)" % (side, side, left, top, lit_inside),
                lit_inside)
    return None, lit_inside


def coverage_problem(display_name, well):
    return coverage(display_name, well)[0]


def wait_covered(desk, run, well, timeout, what):
    """Waits until the screen shows the well on the monitor well and black
    elsewhere; returns how long it took."""
    started = time.monotonic()
    problem = "not looked at"
    while time.monotonic() - started < timeout:
        if not run.running():
            raise Failure("%s: the saver ended: %s" % (what, run.wait(5),))
        looked = time.monotonic() - started
        problem = coverage_problem(desk.display.name, well)
        if problem is None:
            return looked
        time.sleep(0.05)
    raise Failure("%s: after %.1f s %s" % (what, timeout, problem))


def wait_grabs(desk, run):
    """The saver holds the keyboard and the pointer, and the pointer is
    invisible."""
    deadline = time.monotonic() + 10
    while desk.x.input_held_elsewhere() != (True, True):
        if not run.running():
            raise Failure("the saver ended: %s" % (run.wait(5),))
        check(time.monotonic() < deadline, "keyboard and pointer held by another client: %s"
              % (desk.x.input_held_elsewhere(),))
        time.sleep(0.1)


def xdotool(desk, *args):
    code, out = tool(desk.env, "xdotool", *args)
    check(code == 0, "xdotool %s: status %d %s" % (" ".join(args), code, out))


# Each run: where the pointer is at start (which puts the well there, there
# being no primary monitor), then where the input that ends it comes and
# what it is. Every monitor gets a click and a key; the right button is the
# one that opens a window manager's menu on the desktop.
RUNS = [
    (LEFT, RIGHT, ("click", "3")),
    (RIGHT, LEFT, ("click", "1")),
    (LEFT, RIGHT, ("key", "q")),
    (RIGHT, LEFT, ("key", "Escape")),
]


def covers_every_monitor(saver, picture, manager=None):
    desk = Desk(WIDE, manager)
    try:
        desk.split(LEFT, RIGHT)
        for number, (start, end, ending) in enumerate(RUNS):
            what = "run %d under %s" % (number + 1, manager or "no window manager")
            xdotool(desk, "mousemove", *map(str, centre(start)))
            run = desk.saver(saver, picture)
            wait_covered(desk, run, start, 30, what)
            wait_grabs(desk, run)
            if number == 0:
                # The view keys act (3 takes the grid lines away) and the
                # saver goes on; an application's window mapped meanwhile,
                # which a manager focuses and raises, neither shows nor takes
                # the keyboard away.
                for key in ("1", "2", "4", "4"):
                    xdotool(desk, "key", key)
                with_grid = coverage(desk.display.name, start)[1]
                xdotool(desk, "key", "3")
                time.sleep(0.5)
                without_grid = coverage(desk.display.name, start)[1]
                check(without_grid < with_grid * 0.8, "%s: key 3 left the grid lines (%d lit bytes, then %d)"
                      % (what, with_grid, without_grid))
                xdotool(desk, "key", "3")
                other = LEFT if end == RIGHT else RIGHT
                desk.window(other, MAGENTA)
                time.sleep(0.5)
                wait_covered(desk, run, start, 2, what + ", an application's window mapped")
            xdotool(desk, "mousemove", *map(str, centre(end)))
            still_running(run, 0.5)
            check(desk.x.pointer_is_invisible(), "%s: the pointer shows on the other monitor" % what)
            check(coverage_problem(desk.display.name, start) is None,
                  "%s: pointer moved: %s" % (what, coverage_problem(desk.display.name, start)))
            xdotool(desk, *ending)
            ended_with_zero(run, "%s: %s on the other monitor" % (what, " ".join(ending)))
    finally:
        desk.close()


def no_window_manager(saver, picture):
    """Without a window manager: the well in the square of the monitor the
    pointer is on, black over the rest of the screen, no offset; a click or
    a key on either monitor ends the saver with 0, keys 1-4 do not, and the
    pointer is hidden on both."""
    covers_every_monitor(saver, picture)


def openbox(saver, picture):
    """The same under openbox, whose right button on the desktop opens its
    menu and whose focus follows a newly mapped window."""
    covers_every_monitor(saver, picture, "openbox")


def xfwm4(saver, picture):
    """The same under xfwm4."""
    covers_every_monitor(saver, picture, "xfwm4")


def display_changes(saver, picture):
    """Mode switches between added modes (the screen shrinking and
    growing), monitors added and removed, without a window manager: within a
    second the well sits in the square of its monitor in the new layout, the
    rest is black, and the saver goes on drawing; a key still ends it."""
    desk = Desk((1920, 1080))
    try:
        desk.run("xrandr", "--newmode", "small", "0", "1280", "0", "0", "0", "720", "0", "0", "0")
        desk.run("xrandr", "--addmode", "screen", "small")
        xdotool(desk, "mousemove", "100", "100")
        run = desk.saver(saver, picture)
        wait_covered(desk, run, (0, 0, 1920, 1080), 30, "at start")
        wait_grabs(desk, run)
        half = (960, 1080)
        changes = [
            ("shrunk to 1280x720", [["--output", "screen", "--mode", "small"]], (0, 0, 1280, 720)),
            ("grown to 1920x1080", [["--output", "screen", "--mode", "1920x1080"]], (0, 0, 1920, 1080)),
            ("cut in two monitors",
             [["--setmonitor", "left", "960/240x1080/270+0+0", "screen"],
              ["--setmonitor", "right", "960/240x1080/270+960+0", "none"]], (0, 0) + half),
            ("two monitors, shrunk", [["--output", "screen", "--mode", "small"]], (0, 0, 960, 720)),
            ("the second monitor removed", [["--delmonitor", "right"]], (0, 0, 960, 720)),
            ("one monitor, grown", [["--output", "screen", "--mode", "1920x1080"]], (0, 0) + half),
            ("the first monitor removed too", [["--delmonitor", "left"]], (0, 0, 1920, 1080)),
        ]
        for what, commands, well in changes:
            for command in commands:
                desk.run("xrandr", *command)
            took = wait_covered(desk, run, well, FOLLOW_SECONDS, what)
            print("%s: followed within %.2f s" % (what, took))
            before = xclient.capture(desk.display.name)[2]
            time.sleep(0.5)
            check(xclient.capture(desk.display.name)[2] != before, "%s: the saver stopped drawing" % what)
        xdotool(desk, "key", "q")
        ended_with_zero(run, "a key after the display changes")
    finally:
        desk.close()


CASES = {f.__name__: f for f in (no_window_manager, openbox, xfwm4, display_changes)}


if __name__ == "__main__":
    run_case(__doc__, CASES, 2)
