"""What every end-to-end script does, written once: its failure and command
line, waiting for a condition, a private Xvfb, programs started with their
output to files and ended by us alone, the processes they start, X windows,
keys and buttons (xdotool), and screenshots with their pixel counts.

As a program, for the shell scripts:
    harness.py display WIDTHxHEIGHT starts a private Xvfb (Display) that
                                    outlives this command and prints its
                                    name and the server's process id,
                                    ":N PID"; the caller ends it
and on the screen of $DISPLAY:
    harness.py screenshot OUT.png   saves the screen as a PNG
    harness.py pixels X,Y [X,Y...]  prints R,G,B at each point, one a line
    harness.py state                prints a digest of the screen's pixels
                                    and the percentage of them not black
    harness.py wait-colour SECONDS X,Y R,G,B [PID]
                                    waits until the point has the colour,
                                    failing when PID, if given, ends first
    harness.py window NAME OUT.ppm  for the first shown window whose name
                                    matches NAME: prints X Y WIDTH HEIGHT
                                    and saves what the server holds of it;
                                    prints nothing when none is shown
"""
import ctypes
import hashlib
import os
import pwd
import resource
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xlib  # noqa: E402


# --- failures, cases and waiting ---------------------------------------------

class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


class Skip(Exception):
    """Raised by a case that cannot run here (what it needs is missing)."""


# The status that CTest counts as a skipped test (SKIP_RETURN_CODE).
SKIPPED = 77


def run_case(usage, cases, argument_count):
    """The command line of every case runner: argument_count paths, then the
    name of a case, which is called with the paths made absolute. Prints PASS
    or FAIL with the reason; a failure exits with 1, a skip with SKIPPED.
    `--list` prints the names of the cases, one a line: the build registers
    one test for each."""
    if sys.argv[1:] == ["--list"]:
        print("\n".join(cases))
        return
    if len(sys.argv) != argument_count + 2 or sys.argv[-1] not in cases:
        sys.exit(usage)
    case = sys.argv[-1]
    try:
        cases[case](*(os.path.abspath(a) for a in sys.argv[1:-1]))
    except Skip as reason:
        print("SKIP %s: %s" % (case, reason))
        sys.exit(SKIPPED)
    except Failure as failure:
        print("FAIL %s: %s" % (case, failure))
        sys.exit(1)
    print("PASS " + case)


def wait_until(condition, seconds, what, program=None, interval=0.1):
    """Polls condition() until it gives something true, and returns that.
    what is the failure's text, or a function making it, called only on
    failure. A program given must keep running meanwhile."""
    deadline = time.monotonic() + seconds
    while True:
        found = condition()
        if found:
            return found
        if program is not None and not program.running():
            raise Failure("%s ended (status %s) while waiting: %s\n%s"
                          % (program.name, program.status(), _text(what), program.output_tail()))
        if time.monotonic() >= deadline:
            raise Failure("%s (waited %g s)" % (_text(what), seconds))
        time.sleep(interval)


def _text(what):
    return what() if callable(what) else what


class Closing:
    """What a test starts and must end however the test ends: usable as
    `with Thing(...) as thing:`, which closes it."""

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()


# --- displays ----------------------------------------------------------------

class Display(Closing):
    """A private Xvfb; the server picks a free display number itself
    (-displayfd), so that tests running side by side never share a screen or
    the keyboard focus. It does not reset when its last client leaves: a
    program started right after the previous one ended would otherwise meet
    a server in the middle of its reset and fail to open the display."""

    def __init__(self, screen=(1024, 768)):
        self.screen = tuple(screen)
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "%dx%dx24" % self.screen,
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), env=plain_env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end, "rb") as pipe:
            number = pipe.readline().decode().strip()
        if not number:
            self.close()
            raise Failure("Xvfb did not start")
        self.name = ":" + number
        # The number can come before the server takes clients.
        try:
            wait_until(lambda: subprocess.run(["xdpyinfo"], env=dict(plain_env(), DISPLAY=self.name),
                                              capture_output=True).returncode == 0,
                       10, "Xvfb %s does not answer" % self.name, interval=0.05)
        except Failure:
            self.close()
            raise

    def env(self):
        return program_env(os.environ, self.name)

    def close(self):
        end(self.server)


def plain_env(env=None):
    """env (default this process's) without what a sanitized test or a probe
    preloads, for the X server and the X tools."""
    return {k: v for k, v in (os.environ if env is None else env).items() if k != "LD_PRELOAD"}


def program_env(base, display_name):
    """base with the display and the software renderer set, for a program
    under test."""
    env = dict(base, DISPLAY=display_name, LIBGL_ALWAYS_SOFTWARE="1")
    # A sanitized build: Mesa's driver leaks and is unloaded at exit before
    # the leak check, even in a bare GLUT program, so its blocks cannot be
    # told from ours here. The unit tests check the saver's own code for
    # leaks; memory errors and undefined behaviour are still caught here.
    asan = env.get("ASAN_OPTIONS", "")
    env["ASAN_OPTIONS"] = (asan + ":" if asan else "") + "detect_leaks=0"
    return env


# --- programs ----------------------------------------------------------------

class Program(Closing):
    """A program we start, its standard output and error to files of its own
    (a pipe would never reach its end when the program's children inherit
    it, as Wine's services do), without core files, in a process group of
    its own so that ending it ends what it started (own_group=False: for
    Wine, whose server and services outlive one program and are ended with
    the prefix). name is what failures call it; popen passes on (user,
    group, extra_groups, ...)."""

    def __init__(self, argv, env, cwd=None, name=None, own_group=True, **popen):
        self.name = name or os.path.basename(argv[0])
        self.own_group = own_group
        self.logs = tempfile.mkdtemp(prefix="voxtra-output-")
        self.out_path = os.path.join(self.logs, "out")
        self.err_path = os.path.join(self.logs, "err")
        with open(self.out_path, "wb") as out, open(self.err_path, "wb") as err:
            self.process = subprocess.Popen(list(argv), env=env, cwd=cwd, stdin=subprocess.DEVNULL,
                                            stdout=out, stderr=err, start_new_session=own_group,
                                            preexec_fn=_no_core_files, **popen)
        self.pid = self.process.pid

    def running(self):
        return self.process.poll() is None

    def status(self):
        return self.process.poll()

    def wait(self, seconds):
        """The exit status; a program still running after seconds is ended
        and is a Failure."""
        try:
            return self.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            self.kill()
            raise Failure("%s did not end within %.0f s\n%s" % (self.name, seconds, self.output_tail()))

    def ended_with(self, status, what, seconds=15):
        try:
            code = self.wait(seconds)
        except Failure as failure:
            raise Failure("%s: %s" % (what, failure))
        check(code == status, "%s: exit status %s, expected %d\n%s" % (what, code, status, self.output_tail()))

    def stdout(self):
        with open(self.out_path, "rb") as f:
            return f.read().decode(errors="replace")

    def stderr(self):
        with open(self.err_path, "rb") as f:
            return f.read().decode(errors="replace")

    def output(self):
        return self.stdout() + self.stderr()

    def output_tail(self, size=3000):
        return self.output()[-size:]

    def end(self, seconds=10):
        """SIGTERM to the program's process group; SIGKILL after seconds."""
        if self.running():
            self._signal(15)
            try:
                self.process.wait(timeout=seconds)
            except subprocess.TimeoutExpired:
                pass
        self.kill()

    def kill(self):
        if self.running():
            self._signal(9)
        self.process.wait()

    def close(self):
        self.end()
        shutil.rmtree(self.logs, ignore_errors=True)

    def _signal(self, number):
        try:
            if self.own_group:
                os.killpg(self.pid, number)
            else:
                self.process.send_signal(number)
        except ProcessLookupError:
            pass


def _no_core_files():
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


def end(process, seconds=10):
    """Asks a process we started with subprocess to end (SIGTERM), and kills
    it if it has not within seconds."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def run(env, *argv, seconds=30, **popen):
    """Runs a tool to its end: (status, standard output, standard error) as text."""
    result = subprocess.run(list(argv), env=env, capture_output=True, timeout=seconds, **popen)
    return result.returncode, result.stdout.decode(errors="replace"), result.stderr.decode(errors="replace")


def run_ok(env, *argv, seconds=30, **popen):
    """Runs a tool that must succeed; its standard output."""
    code, out, err = run(env, *argv, seconds=seconds, **popen)
    check(code == 0, "%s: status %d\n%s%s" % (" ".join(argv), code, out, err))
    return out


def start_daemon(argv, answers, log, name, seconds=20, **popen):
    """Starts a screen-saver daemon with its output to the open file log and
    waits until answers() (a query through its command program) is true.
    Returns the process; a daemon that ends or stays silent is a Failure
    that quotes the end of its log."""
    process = subprocess.Popen(argv, stdout=log, stderr=subprocess.STDOUT, **popen)
    deadline = time.monotonic() + seconds
    while not answers():
        if process.poll() is not None or time.monotonic() > deadline:
            end(process)
            raise Failure("%s does not answer:\n%s" % (name, log_tail(log)))
        time.sleep(0.2)
    return process


def log_tail(log, size=4000):
    """The last size characters of a log opened w+."""
    log.seek(0)
    return log.read()[-size:]


# --- processes ---------------------------------------------------------------

def _stat(pid):
    """(state, parent) of a process, or None when it is gone."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return fields[0], int(fields[1])
    except (OSError, ValueError, IndexError):
        return None


def _pids():
    return [int(entry) for entry in os.listdir("/proc") if entry.isdigit()]


def alive(pid):
    """Running and not a zombie."""
    stat = _stat(pid)
    return stat is not None and stat[0] != "Z"


def parent_of(pid):
    stat = _stat(pid)
    return stat[1] if stat else 0


def children(pid):
    """Living processes whose parent is pid."""
    return [p for p in _pids() if parent_of(p) == pid and alive(p)]


def descendants(ancestor):
    """Processes below ancestor, at any depth."""
    found = []
    for pid in _pids():
        up = pid
        while up > 1 and up != ancestor:
            up = parent_of(up)
        if up == ancestor and pid != ancestor:
            found.append(pid)
    return found


_TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    """User and system time a process has taken, all its threads; None when
    it is gone."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
    except OSError:
        return None
    return (int(fields[11]) + int(fields[12])) / _TICKS


def running_program(program):
    """Processes whose executable is program."""
    found = []
    for pid in _pids():
        try:
            if os.readlink("/proc/%d/exe" % pid) == program:
                found.append(pid)
        except OSError:
            pass
    return found


# The user that tests run daemons and savers as when they run as root:
# XScreenSaver and sway refuse root.
TEST_USER = "voxtratest"


def unprivileged_user():
    """(name, whether to switch to it). As root, TEST_USER, made if missing."""
    if os.geteuid() != 0:
        return pwd.getpwuid(os.geteuid()).pw_name, False
    try:
        pwd.getpwnam(TEST_USER)
    except KeyError:
        code, _, err = run(None, "useradd", "--system", "--user-group", "--no-create-home",
                           "--shell", "/usr/sbin/nologin", TEST_USER)
        check(code == 0, "running as root, and the unprivileged user %s cannot be made: %s"
              % (TEST_USER, err.strip()))
    return TEST_USER, True


# --- windows and input -------------------------------------------------------

def xdotool(env, *args, required=True, seconds=20, **popen):
    """xdotool's words of output; with required, a failing xdotool is a Failure."""
    code, out, err = run(plain_env(env), "xdotool", *args, seconds=seconds, **popen)
    check(code == 0 or not required, "xdotool %s: status %d %s" % (" ".join(args), code, err))
    return out.split() if code == 0 else []


def windows_named(env, pattern):
    """Ids of the visible windows whose name matches the regular expression."""
    return xdotool(env, "search", "--onlyvisible", "--name", pattern, required=False)


def window_names(env):
    """Names of every visible window, for failures."""
    return [" ".join(xdotool(env, "getwindowname", w, required=False)) for w in windows_named(env, ".")]


def wait_for_window(env, pattern, seconds=20, program=None):
    """The first visible window whose name matches pattern."""
    found = wait_until(lambda: windows_named(env, pattern), seconds,
                       lambda: "no window named %r; shown: %s" % (pattern, window_names(env)), program)
    return found[0]


def wait_window_gone(env, pattern, seconds=10):
    wait_until(lambda: not windows_named(env, pattern), seconds,
               lambda: "the window %r stays" % pattern)


def focused_window(display_name):
    """The window that has the keyboard focus, as the X server says; 0 for
    none, 1 for the pointer's root."""
    lib, display = xlib.open_display(display_name)
    try:
        window, revert = xlib.Window(), ctypes.c_int()
        lib.XGetInputFocus(display, ctypes.byref(window), ctypes.byref(revert))
        return window.value
    finally:
        lib.XCloseDisplay(display)


def window_ancestors(display_name, window):
    """window and the windows it lies in, up to the root."""
    lib, display = xlib.open_display(display_name)
    found = []
    try:
        while window:
            found.append(window)
            root, parent = ctypes.c_ulong(), ctypes.c_ulong()
            kids, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
            if not lib.XQueryTree(display, window, ctypes.byref(root), ctypes.byref(parent),
                                  ctypes.byref(kids), ctypes.byref(count)):
                break
            if kids:
                lib.XFree(kids)
            window = parent.value if parent.value != root.value else 0
        return found
    finally:
        lib.XCloseDisplay(display)


def has_focus(env, window):
    """Whether the keyboard focus is in window or a window inside it."""
    focused = focused_window(env["DISPLAY"])
    return focused > 1 and int(window) in window_ancestors(env["DISPLAY"], focused)


def focus(env, window, seconds=20):
    """Gives window the keyboard focus (set directly: there is no window
    manager) and waits until the X server says it has it, so that the next
    key goes there."""
    def given():
        if not has_focus(env, window):
            xdotool(env, "windowfocus", str(window), required=False)
        return has_focus(env, window)
    wait_until(given, seconds, "window %s does not take the keyboard focus" % window, interval=0.1)


def wait_for_focus(env, window, seconds=20, program=None):
    """Waits until window, which takes the focus itself, has it."""
    wait_until(lambda: has_focus(env, window), seconds,
               lambda: "window %s does not have the keyboard focus (%s has)"
               % (window, hex(focused_window(env["DISPLAY"]))), program)


def keys(env, *names):
    """Real key events, one after another, with the modifiers held cleared.
    The X server delivers them in order to the window with the focus; a
    caller that needs one taken before the next waits for its effect."""
    for name in names:
        xdotool(env, "key", "--clearmodifiers", name)


def type_text(env, text, delay_ms=30):
    xdotool(env, "type", "--delay", str(delay_ms), "--", text)


def window_geometry(env, window):
    """(x, y, width, height) of a window, in screen coordinates."""
    values = dict(word.split("=", 1) for word in xdotool(env, "getwindowgeometry", "--shell", str(window))
                  if "=" in word)
    return tuple(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))


def close_window(display_name, window):
    """Sends the window the WM_DELETE_WINDOW request that a window manager's
    close button sends."""
    lib, display = xlib.open_display(display_name)
    try:
        event = xlib.XEvent()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = int(window)
        event.xclient.message_type = lib.XInternAtom(display, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = lib.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        event.xclient.data[1] = 0  # CurrentTime
        lib.XSendEvent(display, int(window), 0, 0, ctypes.byref(event))
        lib.XFlush(display)
    finally:
        lib.XCloseDisplay(display)


# --- screenshots -------------------------------------------------------------

def lit(pixel):
    """Clearly brighter than black: what the well, its pieces and text show."""
    return max(pixel) > 40


class Screenshot:
    """The screen's pixels, three bytes (R, G, B) a pixel, row after row."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    def pixel(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.rgb[i:i + 3])

    def pixels(self, box=None, step=1, row_step=None):
        """The pixels of box (x, y, width, height; default the screen), every
        step-th across and down (every row_step-th down, given one)."""
        x0, y0, w, h = box or (0, 0, self.width, self.height)
        for y in range(y0, y0 + h, row_step or step):
            row = self.rgb[3 * (y * self.width + x0):3 * (y * self.width + x0 + w)]
            for x in range(0, w, step):
                yield row[3 * x:3 * x + 3]

    def count(self, test=lit, box=None, step=1, row_step=None):
        """How many pixels of box, sampled every step-th, pass test((r, g, b))."""
        return sum(1 for p in self.pixels(box, step, row_step) if test(p))

    def share(self, test=lit, box=None, step=1, row_step=None):
        """The fraction of the sampled pixels of box that pass test."""
        total = passed = 0
        for p in self.pixels(box, step, row_step):
            total += 1
            passed += bool(test(p))
        return passed / max(1, total)

    def bounds(self, test=lit, box=None):
        """(count, (x0, y0, x1, y1)) of the pixels of box that pass test, in
        box's coordinates; (0, None) when none does."""
        x0, y0, w, h = box or (0, 0, self.width, self.height)
        count, found = 0, None
        for y in range(h):
            row = self.rgb[3 * ((y0 + y) * self.width + x0):3 * ((y0 + y) * self.width + x0 + w)]
            for x in range(w):
                if test(row[3 * x:3 * x + 3]):
                    count += 1
                    found = (x, y, x, y) if found is None else (
                        min(found[0], x), min(found[1], y), max(found[2], x), max(found[3], y))
        return count, found

    def not_black(self):
        """How many pixels are not pure black; quick on a whole screen."""
        n = self.width * self.height
        channels = [int.from_bytes(self.rgb[c::3], "big") for c in range(3)]
        return n - (channels[0] | channels[1] | channels[2]).to_bytes(n, "big").count(0)

    def crop(self, box):
        """The part of the screen in box, as a Screenshot of its own."""
        x0, y0, w, h = box
        rows = (self.rgb[3 * ((y0 + y) * self.width + x0):3 * ((y0 + y) * self.width + x0 + w)] for y in range(h))
        return Screenshot(w, h, b"".join(rows))

    def digest(self):
        return hashlib.md5(self.rgb).hexdigest()[:12]

    def save_ppm(self, path):
        with open(path, "wb") as f:
            f.write(b"P6 %d %d 255\n" % (self.width, self.height) + self.rgb)

    def save_png(self, path):
        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        stride = self.width * 3
        rows = b"".join(b"\x00" + self.rgb[y * stride:(y + 1) * stride] for y in range(self.height))
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)))
            f.write(chunk(b"IDAT", zlib.compress(rows, 9)))
            f.write(chunk(b"IEND", b""))


def read_ppm(data, what):
    """A Screenshot from a plain 8-bit PPM's bytes."""
    magic, width, height, depth, rgb = data.split(maxsplit=4)
    check(magic == b"P6" and depth == b"255", "%s is no plain 8-bit PPM" % what)
    return Screenshot(int(width), int(height), rgb)


def screenshot(display_name=None, window=None):
    """The whole screen of display_name ($DISPLAY without one), or what the
    X server holds of one window, read over libX11: no capture tool is
    needed."""
    lib, display = xlib.open_display(display_name)
    try:
        if window is None:
            window = lib.XDefaultRootWindow(display)
            width, height = lib.XDisplayWidth(display, 0), lib.XDisplayHeight(display, 0)
        else:
            window = int(window)
            attributes = xlib.XWindowAttributes()
            check(lib.XGetWindowAttributes(display, window, ctypes.byref(attributes)),
                  "window %s is gone" % hex(window))
            width, height = attributes.width, attributes.height
        z_pixmap, all_planes = 2, 0xFFFFFFFF
        image = lib.XGetImage(display, window, 0, 0, width, height, all_planes, z_pixmap)
        check(bool(image), "XGetImage failed")
        img = image.contents
        if img.bits_per_pixel != 32:
            lib.XFree(img.data)
            lib.XFree(image)
            raise Failure("unsupported pixel size %d" % img.bits_per_pixel)
        stride = img.bytes_per_line
        raw = ctypes.string_at(img.data, stride * height)
        byte_order = img.byte_order
        lib.XFree(img.data)
        lib.XFree(image)
    finally:
        lib.XCloseDisplay(display)
    # 32-bit pixels 0x00RRGGBB: stored B, G, R, pad in LSB-first order,
    # pad, R, G, B in MSB-first order.
    r, g, b = (2, 1, 0) if byte_order == 0 else (1, 2, 3)
    rgb = bytearray(width * height * 3)
    for y in range(height):
        row = raw[y * stride:y * stride + width * 4]
        out = y * width * 3
        rgb[out + 0:out + width * 3:3] = row[r::4]
        rgb[out + 1:out + width * 3:3] = row[g::4]
        rgb[out + 2:out + width * 3:3] = row[b::4]
    return Screenshot(width, height, bytes(rgb))


def _point(text):
    return tuple(int(v) for v in text.split(","))


def _wait_colour(seconds, point, colour, pid=None):
    def seen():
        try:
            return ",".join(map(str, screenshot().pixel(*point)))
        except Failure as failure:  # a screen being set up may not answer yet
            return str(failure)

    wanted = ",".join(map(str, colour))
    where = "the point %d,%d" % point

    def matches():
        found = seen()
        if pid is not None and not alive(pid):
            raise Failure("process %d ended while %s was %s, not %s" % (pid, where, found, wanted))
        return found == wanted

    wait_until(matches, seconds, lambda: "%s is %s, not %s" % (where, seen(), wanted), interval=0.2)


def _main(argv):
    usage = __doc__.split("As a program", 1)[1]
    if len(argv) < 1:
        sys.exit("usage:" + usage)
    command, args = argv[0], argv[1:]
    try:
        if command == "display" and len(args) == 1:
            # The server is not ended here: it serves the calling script.
            display = Display(_point(args[0].replace("x", ",")))
            print(display.name, display.server.pid)
            return
        if command == "window" and len(args) == 2:
            # A window gone before XGetImage ends this process through
            # Xlib's error, which the caller takes as not shown.
            shown = windows_named(os.environ, args[0])
            if shown:
                print(*window_geometry(os.environ, shown[0]))
                screenshot(window=shown[0]).save_ppm(args[1])
            return
        if command == "wait-colour" and len(args) in (3, 4):
            _wait_colour(float(args[0]), _point(args[1]), _point(args[2]),
                         int(args[3]) if len(args) == 4 else None)
            return
    except Failure as failure:
        sys.exit(str(failure))
    shot = screenshot()
    if command == "screenshot" and len(args) == 1:
        shot.save_png(args[0])
        print(args[0])
    elif command == "pixels" and args:
        for point in args:
            x, y = (int(v) for v in point.split(","))
            if not (0 <= x < shot.width and 0 <= y < shot.height):
                sys.exit("%d,%d is off the %dx%d screen" % (x, y, shot.width, shot.height))
            print("%d,%d,%d" % shot.pixel(x, y))
    elif command == "state" and not args:
        print(shot.digest(), "%.1f" % (100.0 * shot.not_black() / max(1, shot.width * shot.height)))
    else:
        sys.exit("usage:" + usage)


if __name__ == "__main__":
    _main(sys.argv[1:])
