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
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import xclient  # noqa: E402
# The other end-to-end scripts take these from here too.
from harness import Display, Failure, check  # noqa: E402,F401

TITLE = "3D Voxtra Screen Saver"
SCREEN = (1024, 768)


class Saver:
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
        self.env = env
        self.process = subprocess.Popen([saver] + args, cwd=self.folder, env=env,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, **as_user)

    def wait(self, timeout):
        try:
            out, err = self.process.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure("the saver did not end within %.0f s" % timeout)
        return self.process.returncode, out.decode(errors="replace") + err.decode(errors="replace")

    def running(self):
        return self.process.poll() is None

    def close(self):
        if self.running():
            self.process.kill()
            self.process.wait()
        shutil.rmtree(self.folder, ignore_errors=True)


def tool(env, *args):
    result = subprocess.run(list(args), env=env, capture_output=True, text=True, timeout=15)
    return result.returncode, result.stdout


def find_window(saver, timeout=20.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if not saver.running():
            raise Failure("the saver ended before showing its window: %s" % (saver.wait(5),))
        code, out = tool(saver.env, "xdotool", "search", "--onlyvisible", "--name", TITLE)
        if code == 0 and out.split():
            return out.split()[0]
        time.sleep(0.1)
    raise Failure("no visible window named %r within %.0f s" % (TITLE, timeout))


def window_size(env, window):
    _, out = tool(env, "xwininfo", "-id", window)
    size = {}
    for line in out.splitlines():
        key, _, value = line.strip().partition(":")
        if key in ("Width", "Height"):
            size[key] = int(value)
    return size.get("Width"), size.get("Height")


def wait_for_picture(env, timeout=20.0):
    """Waits until the screen shows a picture: lit pixels in more than one colour
    besides black (grid lines and a piece at least)."""
    deadline = time.monotonic() + timeout
    lit = colours = 0
    while time.monotonic() < deadline:
        width, height, rgb = xclient.capture(env["DISPLAY"])
        pixels = [rgb[i:i + 3] for i in range(0, len(rgb), 3 * 7)]  # every 7th pixel is plenty
        lit = sum(1 for p in pixels if max(p) > 40)
        colours = len(set(pixels))
        if lit > len(pixels) // 500 and colours >= 3:
            return
        time.sleep(0.2)
    raise Failure("the screen stayed dark: %d lit samples, %d colours" % (lit, colours))


def still_running(saver, seconds):
    time.sleep(seconds)
    if not saver.running():
        raise Failure("the saver ended: %s" % (saver.wait(5),))


def ended_with_zero(saver, what):
    code, output = saver.wait(10)
    check(code == 0, "%s: exit status %d, expected 0\n%s" % (what, code, output))


# --- cases -------------------------------------------------------------------

def preview_ends_at_once(saver, picture):
    """"/p", with or without the window number after it, ends at once with 0
    before touching the display: with no DISPLAY at all a window could not even
    be tried without an error."""
    env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    for args in (["/p"], ["/p", "1234"]):
        run = Saver(saver, picture, args, env)
        try:
            started = time.monotonic()
            code, output = run.wait(10)
            check(code == 0 and output == "", "%r: status %d, output %r" % (args, code, output))
            check(time.monotonic() - started < 5, "%r took too long" % (args,))
        finally:
            run.close()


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
            run = Saver(saver, picture, args, env)
            try:
                code, output = run.wait(10)
                check(code == expected, "%r with %r: status %d, expected %d\n%s"
                      % (args, script, code, expected, output))
                ran = os.path.exists(os.path.join(run.folder, "configured"))
                check(ran == (script is not None), "%r: configuration program ran: %s" % (args, ran))
            finally:
                run.close()
    finally:
        shutil.rmtree(tools, ignore_errors=True)


def saver_shows_full_screen(saver, picture):
    """No argument, "/s" and "/p:1234" run the saver full screen; letters,
    Escape and space end it with status 0."""
    display = Display()
    try:
        env = display.env()
        for args, key in (([], "q"), (["/s"], "Escape"), (["/p:1234"], "space")):
            run = Saver(saver, picture, args, env)
            try:
                window = find_window(run)
                deadline = time.monotonic() + 10
                while window_size(env, window) != SCREEN and time.monotonic() < deadline:
                    time.sleep(0.1)
                check(window_size(env, window) == SCREEN,
                      "%r: window %s, screen %s" % (args, window_size(env, window), SCREEN))
                wait_for_picture(env)
                tool(env, "xdotool", "key", key)
                ended_with_zero(run, "%r then key %s" % (args, key))
            finally:
                run.close()
    finally:
        display.close()


def view_keys_and_mouse(saver, picture):
    """Keys '1' to '4' and mouse motion keep the saver running; a mouse button
    ends it with status 0, as does closing its window."""
    display = Display()
    try:
        env = display.env()
        for button in ("1", "3"):
            run = Saver(saver, picture, [], env)
            try:
                find_window(run)
                wait_for_picture(env)
                for key in ("1", "2", "3", "4", "4", "3", "1"):
                    tool(env, "xdotool", "key", key)
                tool(env, "xdotool", "mousemove", "200", "200", "mousemove", "600", "400")
                still_running(run, 1.0)
                tool(env, "xdotool", "click", button)
                ended_with_zero(run, "mouse button " + button)
            finally:
                run.close()
        run = Saver(saver, picture, [], env)
        try:
            window = find_window(run)
            xclient.close_window(int(window), env["DISPLAY"])
            ended_with_zero(run, "window closed")
        finally:
            run.close()
    finally:
        display.close()


CASES = {f.__name__: f for f in (preview_ends_at_once, configure_switches,
                                 saver_shows_full_screen, view_keys_and_mouse)}


def run_case(usage, cases, argument_count):
    """The command line of every case runner: argument_count paths, then the
    name of a case, which is called with the paths made absolute. Prints PASS
    or FAIL with the reason; a failure exits with 1."""
    if len(sys.argv) != argument_count + 2 or sys.argv[-1] not in cases:
        sys.exit(usage)
    case = sys.argv[-1]
    try:
        cases[case](*(os.path.abspath(a) for a in sys.argv[1:-1]))
    except Failure as failure:
        print("FAIL %s: %s" % (case, failure))
        sys.exit(1)
    print("PASS " + case)


if __name__ == "__main__":
    run_case(__doc__, CASES, 2)
