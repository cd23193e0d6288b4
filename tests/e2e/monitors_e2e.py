#!/usr/bin/env python3
"""The saver on its own, started with no host window as an idle launcher
starts it, on a private display whose desktop is painted magenta so that
any part of it left uncovered shows in a read-back of the screen: Xvfb cut
in two RandR monitors, bare or under a window manager, or sway's two
headless outputs through XWayland.

usage: monitors_e2e.py SAVER PICTURE CASE, with the 3dvoxtrass binary, the
default.JPG copied into each run's folder, and one of the cases in CASES.
"""
import os
import re
import shutil
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import desktops  # noqa: E402
import harness  # noqa: E402
import xhost  # noqa: E402
from desktops import Tools  # noqa: E402
from harness import Display, check, run_case, wait_until  # noqa: E402
from saver_e2e import TITLE, Saver, still_running  # noqa: E402

MAGENTA = 0xFF00FF
# One wide screen cut in two monitors, neither of them primary.
WIDE = (2560, 720)
LEFT, RIGHT = (0, 0, 1280, 720), (1280, 0, 1280, 720)
# Display changes follow within this many seconds.
FOLLOW_SECONDS = 1.0


def centre(box):
    x, y, w, h = box
    return x + w // 2, y + h // 2


class Desk(Tools):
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

    def monitor(self, name, box, output, primary=False):
        """Adds or replaces a RandR monitor; xrandr takes a star before the
        name for the primary one."""
        x, y, w, h = box
        self.run("xrandr", "--setmonitor", ("*" if primary else "") + name,
                 "%d/%dx%d/%d+%d+%d" % (w, w // 4, h, h // 4, x, y), output)

    def start_manager(self, manager):
        # Each with its default settings, outside any session.
        command = {"openbox": ["openbox", "--sm-disable"],
                   "xfwm4": ["xfwm4", "--sm-client-disable"]}[manager]
        self.manager = harness.Program(command, self.env)
        harness.wait_until(lambda: "window id" in harness.run(self.env, "xprop", "-root",
                                                              "_NET_SUPPORTING_WM_CHECK")[1],
                           20, "%s did not take the screen" % manager, self.manager)

    def saver(self, saver, picture):
        run = Saver(saver, picture, [], self.env)
        self.savers.append(run)
        return run

    def capture(self):
        return harness.screenshot(self.display.name)

    def window(self, box, background):
        """An ordinary window mapped over box, as an application maps one."""
        window = xhost.HostWindow(self.display.name, *box, background=background)
        self.windows.append(window)
        return window

    def managed(self, window):
        """Waits until the manager has had its say on the window (it sets
        WM_STATE on a window it manages, whether it shows it or not); with
        no manager, until the window is on the screen."""
        def state():
            if self.manager:
                return harness.run(self.env, "xprop", "-id", str(window.window), "WM_STATE")[1]
            return harness.run(self.env, "xwininfo", "-id", str(window.window))[1]
        harness.wait_until(lambda: ("window state" if self.manager else "IsViewable") in state(), 20,
                           lambda: "the window %s is not %s: %s"
                           % (hex(window.window), "managed" if self.manager else "mapped", state()))

    def close(self):
        for run in self.savers:
            run.close()
        for window in self.windows:
            window.close()
        if self.manager:
            self.manager.close()
        self.x.close()
        self.display.close()


class SwayDesk(desktops.SwayDesk):
    """sway's two headless outputs side by side, and the savers run there."""

    def __init__(self):
        self.savers = []
        super().__init__((("HEADLESS-1", LEFT), ("HEADLESS-2", RIGHT)))

    def saver(self, saver, picture):
        run = Saver(saver, picture, [], self.env, self.user)
        self.savers.append(run)
        return run

    def close(self):
        for run in self.savers:
            run.close()
        super().close()


def coverage(desk, well):
    """(problem, lit bytes in the square): problem is None when the screen
    shows the well in the centred square of the well's monitor and is black
    everywhere else; else it says what is wrong."""
    shot = desk.capture()
    width, height, rgb = shot.width, shot.height, shot.rgb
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


def coverage_problem(desk, well):
    return coverage(desk, well)[0]


def wait_covered(desk, run, well, timeout, what):
    """Waits until the screen shows the well on the monitor well and black
    elsewhere. run, when given, must not end meanwhile."""
    problems = []

    def covered():
        problems.append(coverage_problem(desk, well))
        return problems[-1] is None

    harness.wait_until(covered, timeout, lambda: "%s: %s" % (what, problems[-1]), run, interval=0.05)


def monitors(desk):
    """The X server's monitors, as (x, y, width, height), in its order."""
    found = re.findall(r"^\s*\d+: \S+ (\d+)/\d+x(\d+)/\d+\+(-?\d+)\+(-?\d+)",
                       desk.run("xrandr", "--listmonitors"), re.M)
    return [(int(x), int(y), int(w), int(h)) for w, h, x, y in found]


def wait_followed(desk, run, well, what, layout=None):
    """A display change followed: within FOLLOW_SECONDS the saver's window
    sits on the well's new monitor, and then the screen shows it. Returns
    how long that took. The time counts from now or, where a compositor
    takes time of its own to pass the change to its X server, from when the
    X server's monitors are layout. (A read-back of the screen can itself
    take longer than that on a busy machine.)"""
    deadline = time.monotonic() + 30
    started = None if layout else time.monotonic()
    while True:
        now = time.monotonic()
        if started is None and monitors(desk) == layout:
            started = now
        check(now < deadline, "%s: the X server's monitors are %s, not %s" % (what, monitors(desk), layout))
        asked = time.monotonic()
        found = re.search(r'"%s[^"]*": \(.*\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+)' % TITLE,
                          desk.run("xwininfo", "-root", "-tree"))
        place = found and tuple(map(int, found.group(3, 4, 1, 2)))
        if started is not None and place == well:
            break
        check(started is None or asked - started < FOLLOW_SECONDS,
              "%s: %.1f s after the change the saver's window is at %s, not %s"
              % (what, FOLLOW_SECONDS, place, well))
    # The window was in place when the server answered the question asked
    # then: the time of asking is what the saver took, give or take the
    # question's own time.
    took = asked - started
    wait_covered(desk, run, well, 10, what)
    return took


def wait_grabs(desk, run):
    """Waits until the saver holds the keyboard and the pointer."""
    harness.wait_until(lambda: desk.x.input_held_elsewhere() == (True, True), 10,
                       lambda: "keyboard and pointer held by another client: %s" % (desk.x.input_held_elsewhere(),),
                       run)


# Each run: where the pointer is at start, the primary monitor (None: none,
# and the well goes where the pointer is), then where the input that ends
# it comes and what it is. Every monitor gets a click and a key; the right
# button is the one that opens a window manager's menu on the desktop.
RUNS = [
    (LEFT, None, RIGHT, ("click", "3")),
    (RIGHT, None, LEFT, ("click", "1")),
    (LEFT, None, RIGHT, ("key", "q")),
    (RIGHT, None, LEFT, ("key", "Escape")),
    (LEFT, RIGHT, LEFT, ("click", "2")),
]


def covers_every_monitor(saver, picture, manager=None):
    with Desk(WIDE, manager) as desk:
        desk.monitor("left", LEFT, "screen")
        desk.monitor("right", RIGHT, "none")
        run_each(desk, saver, picture, RUNS, manager or "no window manager")


def run_each(desk, saver, picture, runs, where):
    """Each of runs (as in RUNS) on desk. Where the desk cannot be asked
    about grabs and the pointer (desk.x is None), the screen and the ending
    still tell."""
    for number, (pointer, primary, end, ending) in enumerate(runs):
        what = "run %d under %s" % (number + 1, where)
        if primary:
            # Only the monitor without the output can be made anew.
            check(primary == RIGHT, "the primary monitor of a run must be the right one")
            desk.run("xrandr", "--delmonitor", "right")
            desk.monitor("right", RIGHT, "none", primary=True)
        desk.xdotool("mousemove", *map(str, centre(pointer)))
        start = primary or pointer
        run = desk.saver(saver, picture)
        wait_covered(desk, run, start, 30, what)
        if desk.x:
            wait_grabs(desk, run)
        if number == 0:
            # The view keys act (3 takes the grid lines away) and the
            # saver goes on; an application's window mapped meanwhile
            # over the well, which a manager focuses and raises, neither
            # shows nor takes the keyboard away.
            for key in ("1", "2", "4", "4"):
                desk.xdotool("key", key)
            with_grid = coverage(desk, start)[1]
            desk.xdotool("key", "3")
            lit = [with_grid]
            wait_until(lambda: lit.append(coverage(desk, start)[1]) or lit[-1] < with_grid * 0.8, 10,
                       lambda: "%s: key 3 left the grid lines (%d lit bytes, then %d)" % (what, with_grid, lit[-1]))
            desk.xdotool("key", "3")
            if desk.x:
                desk.managed(desk.window(start, MAGENTA))
                wait_covered(desk, run, start, 2, what + ", an application's window mapped")
        desk.xdotool("mousemove", *map(str, centre(end)))
        still_running(run, 0.5)
        check(not desk.x or desk.x.pointer_is_invisible(), "%s: the pointer shows on the other monitor" % what)
        check(coverage_problem(desk, start) is None,
              "%s: pointer moved: %s" % (what, coverage_problem(desk, start)))
        desk.xdotool(*ending)
        run.ended_with(0, "%s: %s on the other monitor" % (what, " ".join(ending)), 10)


def no_window_manager(saver, picture):
    """Without a window manager: the well in the square of the primary
    monitor or else of the one the pointer is on, black over the rest of the
    screen, no offset; a click or a key on either monitor ends the saver
    with 0, keys 1-4 do not, and the pointer is hidden on both."""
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
    with Desk((1920, 1080)) as desk:
        desk.run("xrandr", "--newmode", "small", "0", "1280", "0", "0", "0", "720", "0", "0", "0")
        desk.run("xrandr", "--addmode", "screen", "small")
        desk.xdotool("mousemove", "100", "100")
        run = desk.saver(saver, picture)
        wait_covered(desk, run, (0, 0, 1920, 1080), 30, "at start")
        wait_grabs(desk, run)
        half = (960, 1080)
        # What changes, the xrandr commands and the well's monitor afterwards.
        changes = [
            ("shrunk to 1280x720", [["--output", "screen", "--mode", "small"]], (0, 0, 1280, 720)),
            ("grown to 1920x1080", [["--output", "screen", "--mode", "1920x1080"]], (0, 0, 1920, 1080)),
            ("cut in two monitors", [("left", (0, 0) + half, "screen"), ("right", (960, 0) + half, "none")],
             (0, 0) + half),
            ("two monitors, shrunk", [["--output", "screen", "--mode", "small"]], (0, 0, 960, 720)),
            ("the second monitor removed", [["--delmonitor", "right"]], (0, 0, 960, 720)),
            ("one monitor, grown", [["--output", "screen", "--mode", "1920x1080"]], (0, 0) + half),
            ("the first monitor removed too", [["--delmonitor", "left"]], (0, 0, 1920, 1080)),
        ]
        for what, commands, well in changes:
            for command in commands:
                if isinstance(command, tuple):
                    desk.monitor(*command)
                else:
                    desk.run("xrandr", *command)
            print("%s: followed within %.2f s" % (what, wait_followed(desk, run, well, what)))
            before = desk.capture().rgb
            wait_until(lambda: desk.capture().rgb != before, 10, "%s: the saver stopped drawing" % what)
        desk.xdotool("key", "q")
        run.ended_with(0, "a key after the display changes", 10)


def sway(saver, picture):
    """Under sway, through XWayland, with two headless outputs: the same
    runs, save the primary monitor (XWayland names none); then the second
    output taken away and given back and the first one's mode changed, each
    followed within a second, and a key still ends the saver with 0; then
    swayidle starts it, and a key ends it with 0."""
    with SwayDesk() as desk:
        saver, = desk.reachable(saver)
        run_each(desk, saver, picture, [r for r in RUNS if r[1] is None], "sway")
        desk.xdotool("mousemove", *map(str, centre(LEFT)))
        run = desk.saver(saver, picture)
        wait_covered(desk, run, LEFT, 30, "sway, at start")
        # What changes, the sway command, XWayland's monitors afterwards and
        # the well's. Under sway 1.7 XWayland keeps a disabled output's
        # monitor, and the saver covers it on; under 1.10 the monitor and
        # its part of the screen go. Either way the well stays on the first.
        small = (0, 0, 1024, 768)
        changes = [
            ("the second output disabled", ["output", "HEADLESS-2", "disable"], None, LEFT),
            ("the second output enabled", ["output", "HEADLESS-2", "enable"], None, LEFT),
            ("the first output at 1024x768", ["output", "HEADLESS-1", "mode", "--custom", "1024x768"],
             [small, RIGHT], small),
            ("the first output back at 1280x720", ["output", "HEADLESS-1", "mode", "--custom", "1280x720"],
             [LEFT, RIGHT], LEFT),
        ]
        for what, command, layout, well in changes:
            desk.run("swaymsg", "--", *command)
            print("%s: followed within %.2f s" % (what, wait_followed(desk, run, well, what, layout)))
        desk.xdotool("key", "q")
        run.ended_with(0, "a key after the outputs changed", 10)

        # The recipe in docs/linux.md: swayidle starts the saver once the
        # desktop has been idle (here for a second); a key ends it with 0.
        status, pid = os.path.join(desk.runtime, "status"), os.path.join(desk.runtime, "pid")
        shutil.copy(picture, desk.runtime)
        if desk.user:
            os.chown(os.path.join(desk.runtime, os.path.basename(picture)), *desk.user)
        idle = harness.Program(["swayidle", "-w", "timeout", "1", "%s & echo $! >%s; wait $!; echo $? >%s"
                                % (saver, pid, status)], desk.env, cwd=desk.runtime, **desk.as_user)
        try:
            wait_covered(desk, None, LEFT, 30, "started by swayidle")
            desk.xdotool("key", "Escape")
            harness.wait_until(lambda: os.path.exists(status) and open(status).read().endswith("\n"), 10,
                               "the saver swayidle started did not end at a key", idle)
            check(open(status).read().strip() == "0", "swayidle's saver ended with %s" % open(status).read())
        finally:
            if not os.path.exists(status) and os.path.exists(pid):
                os.kill(int(open(pid).read()), 9)
            idle.close()


CASES = {f.__name__: f for f in (no_window_manager, openbox, xfwm4, display_changes, sway)}


if __name__ == "__main__":
    run_case(__doc__, CASES, 2)
