#!/usr/bin/env python3
"""The real saver inside a host's window: plain X windows of our own as the
host (tests/support/xhost.py), each case on a private Xvfb. Every case also watches the
top level of the screen and fails if the saver ever creates, maps or
reparents a window there.

usage: host_e2e.py SAVER PICTURE CASE
  SAVER    the 3dvoxtrass binary
  PICTURE  default.JPG, copied into each run's folder
  CASE     one of the functions named in CASES
"""
import os
import signal
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import harness  # noqa: E402
import xhost  # noqa: E402
from harness import Display, check, run_case  # noqa: E402
from saver_e2e import Saver  # noqa: E402

VARIABLE = "XSCREENSAVER_WINDOW"


class Session(harness.Closing):
    """A private display, a watcher of its top level and the hosts made on it."""

    def __init__(self):
        self.display = Display()
        self.watcher = xhost.TopLevelWatcher(self.display.name)
        self.hosts = []
        self.savers = []

    def host(self, x, y, width, height, **kind):
        host = xhost.HostWindow(self.display.name, x, y, width, height, **kind)
        host.place = (x, y)
        self.hosts.append(host)
        return host

    def saver(self, saver, picture, window_value, args=()):
        """The saver, given window_value in XSCREENSAVER_WINDOW (None: not
        set) and args on its command line."""
        env = dict(self.display.env())
        if window_value is not None:
            env[VARIABLE] = window_value
        run = Saver(saver, picture, list(args), env)
        self.savers.append(run)
        return run

    def check_top_level(self):
        ours = {host.window for host in self.hosts}
        strangers = [(what, hex(window)) for what, window in self.watcher.top_level_events()
                     if window not in ours]
        check(not strangers, "windows at the top level of the screen: %s" % strangers)

    def close(self):
        for run in self.savers:
            run.close()
        for host in self.hosts:
            host.close()
        self.watcher.close()
        self.display.close()


def saver_child(host, run, size=None, timeout=20.0):
    """The saver's window: the one child of the host window, once it has the
    given size (default: the host's)."""
    def one_child():
        children = host.children()
        if len(children) == 1 and host.size(children[0]) == (size or host.size(host.window)):
            return children[0]
        return None

    def problem():
        return ("the host window's children %s never became one window of %s"
                % ([(hex(c), host.size(c)) for c in host.children()], size or host.size(host.window)))

    return harness.wait_until(one_child, timeout, problem, run)


def lit_box(display_name, host, size):
    """(lit pixel count, bounding box x0, y0, x1, y1 of lit pixels) inside the
    host window's area of the screen, in the host's coordinates. The ticker's
    pure white text is left out: OpenGL does not clip bitmaps to the
    viewport, so its descenders may reach a row or two below the square."""
    return harness.screenshot(display_name).bounds(lambda pixel: harness.lit(pixel) and pixel != b"\xff\xff\xff",
                                                   host.place + tuple(size))


def shows_well_centred(display_name, host, size, timeout=20.0):
    """Waits for the well to show in the host window, wholly inside the
    centred square viewport and clear of its edges, with the bands beside it
    black; then checks that three more frames, as the well spins, do too.
    (The first frames after a resize may still be laid out for the old size.)"""
    w, h = size
    side = min(w, h)
    square = ((w - side) // 2, (h - side) // 2, (w - side) // 2 + side - 1, (h - side) // 2 + side - 1)

    def problem():
        count, box = lit_box(display_name, host, size)
        if count <= side * side // 400:
            return "the host window stays dark (%d lit pixels)" % count
        if not (square[0] < box[0] and square[1] < box[1] and box[2] < square[2] and box[3] < square[3]):
            return "in a %dx%d host the lit pixels span %s, the square viewport is %s" % (w, h, box, square)
        return None

    problems = []

    def well_shown():
        problems.append(problem())
        return problems[-1] is None

    harness.wait_until(well_shown, timeout, lambda: problems[-1], interval=0.2)
    # And in each of the next frames.
    for _ in range(3):
        before = harness.screenshot(display_name).rgb
        harness.wait_until(lambda: harness.screenshot(display_name).rgb != before, 10, "the host window stays still")
        found = problem()
        check(found is None, found)


# --- cases -------------------------------------------------------------------

def preview_centred(saver, picture):
    """A 320 x 240 host, started as XScreenSaver's settings dialog starts its
    preview (the window id both in the variable and after --window-id): the
    saver's window fills it, the whole well shows centred in the 240 x 240
    square, and a mouse button in it still ends the saver with status 0."""
    with Session() as session:
        host = session.host(100, 50, 320, 240)
        run = session.saver(saver, picture, hex(host.window), ["--window-id", hex(host.window)])
        saver_child(host, run)
        shows_well_centred(session.display.name, host, (320, 240))
        harness.xdotool(session.display.env(), "mousemove", "260", "170", "click", "1")
        run.ended_with(0, "mouse button in the preview", 10)
        session.check_top_level()


def follows_resize(saver, picture):
    """The saver's window follows the host window to a larger and then a
    taller size, and the well stays centred in each."""
    with Session() as session:
        host = session.host(20, 20, 320, 240)
        run = session.saver(saver, picture, str(host.window))  # decimal this time
        saver_child(host, run)
        for size in ((640, 360), (300, 500)):
            host.resize(*size)
            saver_child(host, run, size)
            shows_well_centred(session.display.name, host, size)
        session.check_top_level()


def host_destroyed(saver, picture):
    """Destroying the host window ends the saver with status 0, no more than
    one line on standard error and no core dump."""
    with Session() as session:
        host = session.host(0, 0, 400, 300)
        run = session.saver(saver, picture, hex(host.window))
        saver_child(host, run)
        shows_well_centred(session.display.name, host, (400, 300))
        started = time.monotonic()
        host.destroy()
        code, output = run.wait(10), run.output()
        print("ended %.2f s after the host window was destroyed" % (time.monotonic() - started))
        check(code == 0, "status %d after the host window was destroyed\n%s" % (code, output))
        check(len(output.splitlines()) <= 1, "more than one line of output: %r" % output)
        session.check_top_level()


def sigterm(saver, picture):
    """SIGTERM, as the host sends it, ends the saver by that very signal."""
    with Session() as session:
        host = session.host(0, 0, 320, 240)
        run = session.saver(saver, picture, hex(host.window))
        saver_child(host, run)
        shows_well_centred(session.display.name, host, (320, 240))
        run.process.send_signal(signal.SIGTERM)
        code = run.wait(10)
        check(code == -signal.SIGTERM, "status %d after SIGTERM, expected death by the signal\n%s"
              % (code, run.output()))
        session.check_top_level()


def bad_values(saver, picture):
    """Window ids, in the variable or after the window-id switch, that name
    no window to draw in: status 1, one line on standard error that names the
    value, nothing on standard output, no window."""
    with Session() as session:
        gone = session.host(0, 0, 10, 10)
        gone_id = gone.window
        gone.destroy()
        input_only = session.host(0, 0, 50, 50, input_only=True)
        variable_cases = [
            ("", '""'),
            ("abc", '"abc"'),
            ("0", '"0"'),
            ("0x0", '"0x0"'),
            ("-5", '"-5"'),
            ("12abc", '"12abc"'),
            ("0x", '"0x"'),
            ("0x1g", '"0x1g"'),
            ("4294967296", '"4294967296"'),
            ("0x100000000", '"0x100000000"'),
            ("99999999999999999999", '"99999999999999999999"'),
            ("1\n2", '"1\\x0a2"'),
            (hex(gone_id), '"%s"' % hex(gone_id)),
            (str(gone_id), '"%d"' % gone_id),
            (hex(input_only.window), '"%s"' % hex(input_only.window)),
        ]
        cases = [([], value, VARIABLE + " " + shown) for value, shown in variable_cases] + [
            (["--window-id"], None, "--window-id is missing its window id"),
            (["--window-id", "abc"], "0x400001", '--window-id "abc"'),  # the switch wins
            (["-window-id", "0"], None, '-window-id "0"'),
            (["--window-id", hex(gone_id)], None, '--window-id "%s"' % hex(gone_id)),
        ]
        for args, value, shown in cases:
            run = session.saver(saver, picture, value, args)
            code, out, err = run.wait(10), run.stdout(), run.stderr()
            lines = err.splitlines()
            what = (args, value)
            check(code == 1, "%r: status %d, expected 1\n%r" % (what, code, err))
            check(len(lines) == 1 and shown in lines[0],
                  "%r: expected one line on standard error naming %s, got %r" % (what, shown, err))
            check(out == "", "%r: standard output %r" % (what, out))
        check(not input_only.children(), "a window was made inside the input-only host")
        session.check_top_level()


def two_savers(saver, picture):
    """Two savers, each in a host window of its own, run independently: each
    fills its own host, and ending one leaves the other drawing."""
    with Session() as session:
        first = session.host(0, 0, 320, 240)
        second = session.host(400, 300, 480, 360)
        run_first = session.saver(saver, picture, hex(first.window))
        run_second = session.saver(saver, picture, None, ["-window-id", str(second.window)])
        saver_child(first, run_first)
        saver_child(second, run_second)
        shows_well_centred(session.display.name, first, (320, 240))
        shows_well_centred(session.display.name, second, (480, 360))
        run_first.process.send_signal(signal.SIGTERM)
        code = run_first.wait(10)
        check(code == -signal.SIGTERM, "first saver: status %d" % code)
        check(not first.children(), "the ended saver's window is still in its host")
        before = lit_box(session.display.name, second, (480, 360))
        harness.wait_until(lambda: lit_box(session.display.name, second, (480, 360)) != before, 10,
                           lambda: "the second saver stopped drawing: %s" % (before,), run_second)
        session.check_top_level()


CASES = {f.__name__: f for f in (preview_centred, follows_resize, host_destroyed, sigterm,
                                 bad_values, two_savers)}


if __name__ == "__main__":
    run_case(__doc__, CASES, 2)
