#!/usr/bin/env python3
"""The real screen saver binary, started the way the desktop's host starts it
and driven by real X input events (xdotool) on a private Xvfb display, so
that tests running side by side never share a screen or the keyboard focus.

usage: saver_e2e.py SAVER PICTURE CASE
  SAVER    the 3dvoxtrass binary
  PICTURE  default.JPG, copied into each run's folder when it exists
  CASE     one of the functions named in CASES
"""
import os
import shutil
import signal
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import harness  # noqa: E402
from harness import Display, check, run_case  # noqa: E402

TITLE = "3D Voxtra Screen Saver"
SCREEN = (1024, 768)


class Saver(harness.Program):
    """One run of the saver in a fresh folder; as the user of the given
    (uid, gid) when there is one."""

    def __init__(self, saver, picture, args, env, user=None):
        self.folder = tempfile.mkdtemp(prefix="voxtra-e2e-")
        if os.path.isfile(picture):
            shutil.copy(picture, os.path.join(self.folder, "default.JPG"))
        as_user = {}
        if user:
            for path in (self.folder, os.path.join(self.folder, "default.JPG")):
                if os.path.exists(path):
                    os.chown(path, *user)
            as_user = dict(user=user[0], group=user[1], extra_groups=[])
        super().__init__([saver] + args, env, cwd=self.folder, name="the saver", **as_user)

    def close(self):
        super().close()
        shutil.rmtree(self.folder, ignore_errors=True)


def wait_for_picture(env, timeout=20.0):
    """Waits until the screen shows a picture: lit pixels in more than one colour
    besides black (grid lines and a piece at least)."""
    found = {}

    def shown():
        pixels = list(harness.screenshot(env["DISPLAY"]).pixels(step=7))  # every 7th across and down is plenty
        found.update(lit=sum(1 for p in pixels if harness.lit(p)), colours=len(set(pixels)))
        return found["lit"] > len(pixels) // 500 and found["colours"] >= 3

    harness.wait_until(shown, timeout, lambda: "the screen stayed dark: %(lit)d lit samples, %(colours)d colours"
                       % found, interval=0.2)


def window_size(env, window):
    return harness.window_geometry(env, window)[2:]


def still_running(saver, seconds):
    """What is checked is time itself: input that must not end the saver
    has not ended it this long after."""
    time.sleep(seconds)
    check(saver.running(), "the saver ended (status %s)\n%s" % (saver.status(), saver.output_tail()))


# --- cases -------------------------------------------------------------------

def preview_ends_at_once(saver, picture):
    """"/p", with or without the window number after it, ends at once with 0
    before touching the display: with no DISPLAY at all a window could not even
    be tried without an error."""
    env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    for args in (["/p"], ["/p", "1234"]):
        with Saver(saver, picture, args, env) as run:
            started = time.monotonic()
            code, output = run.wait(10), run.output()
            check(code == 0 and output == "", "%r: status %d, output %r" % (args, code, output))
            check(time.monotonic() - started < 5, "%r took too long" % (args,))


def configure_switches(saver, picture):
    """Switches that sort before "/p" run the configuration program found on
    PATH and end with its status; 127 when there is none."""
    tools = tempfile.mkdtemp(prefix="voxtra-config-")
    try:
        program = os.path.join(tools, "3DVoxtraSSConfig.exe")
        cases = [
            ('echo ran >configured; exit 7', ["/c"], 7),
            ('echo ran >configured; exit 7', ["/c:1234"], 7),
            ('echo ran >configured; exit 7', ["/a"], 7),
            ('echo ran >configured; exit 7', ["/S"], 7),
            ('echo ran >configured; exit 7', ["/P"], 7),
            ('echo ran >configured; exit 7', ["-s"], 7),
            ('echo ran >configured; exit 7', [""], 7),
            ('echo ran >configured; exit 0', ["/c"], 0),
            ('echo ran >configured; kill -TERM $$', ["/c"], 128 + signal.SIGTERM),
            (None, ["/c"], 127),
        ]
        base = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        for script, args, expected in cases:
            if script is None:
                os.path.exists(program) and os.remove(program)
            else:
                with open(program, "w") as f:
                    f.write("#!/bin/sh\n" + script + "\n")
                os.chmod(program, 0o755)
            env = dict(base, PATH=tools + os.pathsep + "/usr/bin:/bin")
            with Saver(saver, picture, args, env) as run:
                code = run.wait(10)
                check(code == expected, "%r with %r: status %d, expected %d\n%s"
                      % (args, script, code, expected, run.output()))
                ran = os.path.exists(os.path.join(run.folder, "configured"))
                check(ran == (script is not None), "%r: configuration program ran: %s" % (args, ran))
    finally:
        shutil.rmtree(tools, ignore_errors=True)


def saver_shows_full_screen(saver, picture):
    """No argument, "/s" and "/p:1234" run the saver full screen; letters,
    Escape and space end it with status 0."""
    with Display(SCREEN) as display:
        env = display.env()
        for args, key in (([], "q"), (["/s"], "Escape"), (["/p:1234"], "space")):
            with Saver(saver, picture, args, env) as run:
                window = harness.wait_for_window(env, TITLE, program=run)
                harness.wait_until(lambda: window_size(env, window) == SCREEN, 10,
                                   lambda: "%r: window %s, screen %s" % (args, window_size(env, window), SCREEN))
                wait_for_picture(env)
                harness.wait_for_focus(env, window, program=run)
                harness.keys(env, key)
                run.ended_with(0, "%r then key %s" % (args, key), 10)


def view_keys_and_mouse(saver, picture):
    """Keys '1' to '4' and mouse motion keep the saver running; a mouse button
    ends it with status 0, as does closing its window."""
    with Display() as display:
        env = display.env()
        for button in ("1", "3"):
            with Saver(saver, picture, [], env) as run:
                window = harness.wait_for_window(env, TITLE, program=run)
                wait_for_picture(env)
                harness.wait_for_focus(env, window, program=run)
                harness.keys(env, "1", "2", "3", "4", "4", "3", "1")
                harness.xdotool(env, "mousemove", "200", "200", "mousemove", "600", "400")
                still_running(run, 1.0)
                harness.xdotool(env, "click", button)
                run.ended_with(0, "mouse button " + button, 10)
        with Saver(saver, picture, [], env) as run:
            window = harness.wait_for_window(env, TITLE, program=run)
            harness.close_window(display.name, window)
            run.ended_with(0, "window closed", 10)


CASES = {f.__name__: f for f in (preview_ends_at_once, configure_switches,
                                 saver_shows_full_screen, view_keys_and_mouse)}


if __name__ == "__main__":
    run_case(__doc__, CASES, 2)
