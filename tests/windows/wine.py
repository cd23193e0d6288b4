"""Windows programs under Wine on a private Xvfb, for the Windows tests, and
the one place that makes a Wine prefix.

The prefix is made once (wineboot) and kept in the folder given, so that
every test after the first starts at once. Programs run through wine with
their output to files (harness.Program): Wine's services inherit the
descriptors, and a pipe from them would never reach its end. They share one
group with Wine's server and services, which outlive any one program and
are ended with the prefix's server (wineserver -k).

As a program, for the shell scripts and CTest:
    wine.py prefix DIR   makes the prefix DIR unless it is there (on a
                         private Xvfb of its own) and prints the shell
                         commands that export the Wine settings for it
    wine.py run DIR COMMAND [ARG...]
                         the same, then runs COMMAND with those settings
and in the prefix and on the display these settings and $DISPLAY name,
with window-texts.exe from the folder TOOLS:
    wine.py take-keys TOOLS TITLE
                         gives the shown window whose title starts with
                         TITLE the keyboard focus and waits until keys
                         reach it (Wine's foreground window, the focus in it)
    wine.py wait-ticked TOOLS TITLE TEXT
                         waits until the check box saying TEXT in that
                         window is ticked
"""
import ntpath
import os
import re
import select
import shlex
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from harness import (Display, Failure, Program, check, focus, has_focus, run, wait_for_window,  # noqa: E402
                     wait_until)

# Every program of a prefix runs with these; no Mono or Gecko: their install
# prompts would wait for a click.
SETTINGS = {"WINEDEBUG": "-all", "WINEARCH": "win64", "WINEDLLOVERRIDES": "mscoree,mshtml="}


def settings(prefix):
    return dict(SETTINGS, WINEPREFIX=prefix)


def make_prefix(env):
    """Makes the prefix env names unless it is there already."""
    if os.path.exists(os.path.join(env["WINEPREFIX"], "system.reg")):
        return
    boot = Program(["wineboot", "-i"], env, own_group=False)
    try:
        boot.wait(300)
        run(env, "wineserver", "-w", seconds=300)
    finally:
        boot.close()


def _unescaped(text):
    out, i = [], 0
    while i < len(text):
        if text[i] == "\\" and i + 1 < len(text):
            out.append({"n": "\n", "r": "\r", "t": "\t"}.get(text[i + 1], text[i + 1]))
            i += 2
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


class WindowState:
    """A top-level window as its own thread holds it (window-texts --watch):
    hwnd (0 when none is shown), the system's foreground window and its
    title, the thread's active and focused windows, and controls: by hwnd,
    (id, check state or -1, visible, class, text, an edit box's selection
    (start, end) or (-1, -1))."""

    def __init__(self, lines):
        self.hwnd = self.foreground = self.active = self.focus = 0
        self.foreground_title = ""
        self.controls = {}
        for line in lines:
            word, _, rest = line.partition(" ")
            if word == "window":
                self.hwnd = int(rest)
            elif word == "foreground":
                number, _, title = rest.partition(" ")
                self.foreground, self.foreground_title = int(number), _unescaped(title)
            elif word in ("active", "focus"):
                setattr(self, word, int(rest))
            elif word == "control":
                fields, _, text = rest.partition("\t")
                hwnd, ident, state, visible, start, end, cls = fields.split(" ", 6)
                self.controls[int(hwnd)] = (int(ident), int(state), visible == "1", cls, _unescaped(text),
                                            (int(start), int(end)))

    def __bool__(self):
        return self.hwnd != 0

    def takes_keys(self):
        """Whether keys now reach this window: it is the foreground window and
        its thread's focus is in it (an owned box shown over it is not)."""
        return bool(self) and self.foreground == self.hwnd == self.active and (
            self.focus == self.hwnd or self.focus in self.controls)

    def control(self, ident):
        found = [c for c in self.controls.values() if c[0] == ident]
        check(len(found) == 1, "%d controls with id %d" % (len(found), ident))
        return found[0]

    def text(self, ident):
        return self.control(ident)[4]

    def checked(self, ident):
        return self.control(ident)[1] == 1

    def focused_id(self):
        """The control id of the window with the focus; None for none of them."""
        return self.controls[self.focus][0] if self.focus in self.controls else None

    def focused_text(self):
        return self.controls[self.focus][4] if self.focus in self.controls else None

    def typing_replaces_all(self):
        """Whether the focus is in an edit box whose whole text is selected
        (or empty), so that typed text becomes its whole text."""
        if self.focus not in self.controls:
            return False
        _, _, _, cls, text, (start, end) = self.controls[self.focus]
        return cls.lower() == "edit" and (start, end) == (0, len(text))

    def __repr__(self):
        return "window %d foreground %d (%s) active %d focus %d %s" % (
            self.hwnd, self.foreground, self.foreground_title, self.active, self.focus,
            {c[0]: (c[1], c[4][:40]) for c in self.controls.values() if c[2]})


class Watcher:
    """window-texts --watch running in the prefix: a question a line, an
    answer ending with "end". Its output is a pipe all the same: the
    answers never wait for the pipe's end, which Wine's services, inheriting
    it, may keep open."""

    def __init__(self, env, program):
        self.errors = tempfile.TemporaryFile()
        self.process = subprocess.Popen(["wine", program, "--watch"], env=env, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=self.errors)
        self.pending = b""

    def ask(self, request, seconds=60):
        self.process.stdin.write(request.encode("utf-8") + b"\n")
        self.process.stdin.flush()
        lines = []
        deadline = time.monotonic() + seconds
        while True:
            while b"\n" in self.pending:
                line, self.pending = self.pending.split(b"\n", 1)
                line = line.decode("utf-8", "replace").rstrip("\r")
                if line == "end":
                    return lines
                lines.append(line)
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.process.stdout], [], [], left)[0]:
                raise Failure("window-texts --watch did not answer %r within %g s" % (request, seconds))
            data = os.read(self.process.stdout.fileno(), 65536)
            if not data:
                self.errors.seek(0)
                raise Failure("window-texts --watch ended: %s" % self.errors.read()[-2000:].decode(errors="replace"))
            self.pending += data

    def state(self, title, whole=True):
        lines = self.ask(("=" if whole else "^") + title)
        check(not any(line.startswith("error") for line in lines), "window-texts --watch: %s" % lines)
        return WindowState(lines)

    def close(self):
        try:
            self.process.stdin.close()
            self.process.wait(10)
        except (OSError, subprocess.TimeoutExpired):
            self.process.kill()
            self.process.wait()
        self.process.stdout.close()
        self.errors.close()


class Wine:
    """A Wine prefix on a private Xvfb of size screen."""

    def __init__(self, prefix, screen, tools=None):
        self.display = Display(screen)
        self.env = dict(self.display.env(), **settings(prefix))
        self.drive_c = os.path.join(prefix, "drive_c")
        self.programs = []
        # Where window-texts.exe lies: the cross build's program folder.
        self.tools = tools
        self.watcher = None
        try:
            make_prefix(self.env)
        except BaseException:
            self.close()
            raise

    def start(self, argv, cwd="/", env=None):
        """Starts the Windows program argv[0] (a Windows or a Unix path)."""
        return self._track(Program(["wine"] + list(argv), dict(self.env, **(env or {})), cwd=cwd,
                                   name=ntpath.basename(argv[0]), own_group=False))

    def run(self, argv, seconds=60, cwd="/", env=None):
        """Runs a Windows program to its end; the ended Program."""
        program = self.start(argv, cwd, env)
        program.wait(seconds)
        return program

    def output(self, argv, cwd="/", encoding="latin-1"):
        """Standard output of a program that must succeed, line ends as on Linux."""
        program = self.run(argv, cwd=cwd)
        check(program.status() == 0, "%s: status %s\n%s" % (program.name, program.status(), program.output_tail()))
        with open(program.out_path, "rb") as f:
            return f.read().decode(encoding).replace("\r\n", "\n")

    def server(self, *args, seconds=60):
        """wineserver with args: -k ends the prefix's server and every
        program of the prefix, so that the next program reads the registry
        afresh; -w waits until it has ended by itself."""
        if "-k" in args and self.watcher is not None:
            self.watcher.close()
            self.watcher = None
        return run(self.env, "wineserver", *args, seconds=seconds)[0]

    def state(self, title, whole=True):
        """The WindowState of the shown window titled title (whole=False:
        whose title starts with it)."""
        if self.watcher is None:
            check(self.tools is not None, "no folder of window-texts.exe given")
            self.watcher = Watcher(self.env, os.path.join(self.tools, "window-texts.exe"))
        return self.watcher.state(title, whole)

    def wait_for_keys(self, title, window, seconds=30, whole=True):
        """Waits until keys reach the window titled title, X window window:
        the X server has the keyboard focus in it and Wine has made it the
        foreground window with the focus inside it. Its WindowState."""
        seen = [None]

        def ready():
            seen[0] = self.state(title, whole)
            return has_focus(self.env, window) and seen[0].takes_keys() and seen[0]
        return wait_until(ready, seconds, lambda: "keys do not reach %r: X focus %s, %r"
                          % (title, "in it" if has_focus(self.env, window) else "elsewhere", seen[0]))

    def close(self):
        try:
            if self.watcher is not None:
                self.watcher.close()
            self.server("-k")
        finally:
            for program in self.programs:
                program.close()
            self.display.close()

    def _track(self, program):
        self.programs.append(program)
        return program


def _window_command(argv):
    """take-keys and wait-ticked, for the shell scripts; a Failure ends
    them with its text."""
    command, tools, title = argv[:3]
    env = dict(os.environ)
    watcher = Watcher(env, os.path.join(tools, "window-texts.exe"))
    try:
        if command == "take-keys":
            window = wait_for_window(env, "^" + re.escape(title), 60)
            focus(env, window)
            seen = [None]

            def ready():
                seen[0] = watcher.state(title, whole=False)
                return has_focus(env, window) and seen[0].takes_keys()
            wait_until(ready, 30, lambda: "keys do not reach %r: %r" % (title, seen[0]))
        else:
            text = argv[3]

            def ticked():
                state = watcher.state(title, whole=False)
                return any(c[4] == text and c[1] == 1 for c in state.controls.values())
            wait_until(ticked, 30, "the box %r is not ticked" % text)
    except Failure as failure:
        sys.exit(str(failure))
    finally:
        watcher.close()


def _main(argv):
    if (len(argv) == 3 and argv[0] == "take-keys") or (len(argv) == 4 and argv[0] == "wait-ticked"):
        return _window_command(argv)
    if not ((len(argv) == 2 and argv[0] == "prefix") or (len(argv) > 2 and argv[0] == "run")):
        sys.exit("usage:" + __doc__.split("As a program, for the shell scripts and CTest:", 1)[1])
    prefix = os.path.realpath(argv[1])
    if not os.path.exists(os.path.join(prefix, "system.reg")):
        print("Making the Wine prefix " + prefix, file=sys.stderr)
    display = Display()
    try:
        make_prefix(dict(display.env(), **settings(prefix)))
    except Failure as failure:
        sys.exit("cannot make the Wine prefix %s: %s" % (prefix, failure))
    finally:
        display.close()
    if argv[0] == "run":
        os.execvpe(argv[2], argv[2:], dict(os.environ, **settings(prefix)))
    for name, value in sorted(settings(prefix).items()):
        print("export %s=%s" % (name, shlex.quote(value)))


if __name__ == "__main__":
    _main(sys.argv[1:])
