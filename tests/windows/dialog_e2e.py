#!/usr/bin/env python3
"""The Windows settings dialog under Wine on a private Xvfb display, driven by
real key events (xdotool) in folders holding good, odd and hostile settings
files.

usage: dialog_e2e.py DIALOG READBACK PICTURE CASE
  DIALOG    3DVoxtraSSConfig.exe (the saver 3dvoxtrass.scr lies beside it)
  READBACK  a Windows program printing what the saver's loader reads from
            the settings file in the working directory
  PICTURE   default.JPG
  CASE      one of the functions named in CASES

Wine's prefix is $WINEPREFIX, else wineprefix beside DIALOG (made when
missing). Wine's output goes to files, never to a pipe: its background
services inherit the descriptors, and a pipe from them never ends.
"""
import functools
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "config"))
import xclient  # noqa: E402
from saver_e2e import SCREEN, Display, Failure, check, run_case  # noqa: E402
import hostile_folders  # noqa: E402
from hostile_folders import CFG, DEFAULTS, FOLDERS, GOOD  # noqa: E402

TITLE = "3D Voxtra Screen Saver Settings"
ERROR_TITLE = TITLE + ": not saved"
CHOOSER_TITLE = "Choose the picture"
SAVER = "3dvoxtrass.scr"


class Wine:
    """Runs Windows programs on one display with one prefix."""

    def __init__(self, dialog, display):
        self.env = dict(display.env(), WINEDEBUG="-all", WINEARCH="win64",
                        WINEDLLOVERRIDES="mscoree,mshtml=")
        self.env.setdefault("WINEPREFIX", os.path.join(os.path.dirname(dialog), "wineprefix"))
        self.logs = tempfile.mkdtemp(prefix="voxtra-wine-logs-")
        if not os.path.exists(os.path.join(self.env["WINEPREFIX"], "system.reg")):
            self.wait(self.start(["wineboot", "-i"], "/"), 300)
            subprocess.run(["wineserver", "-w"], env=self.env, timeout=300)

    def start(self, command, folder, extra_env=None):
        self.runs = getattr(self, "runs", 0) + 1
        log = os.path.join(self.logs, "run%d" % self.runs)
        with open(log + ".out", "wb") as out, open(log + ".err", "wb") as err:
            process = subprocess.Popen(command if command[0] == "wineboot" else ["wine"] + command, cwd=folder,
                                       env=dict(self.env, **(extra_env or {})), stdin=subprocess.DEVNULL,
                                       stdout=out, stderr=err)
        process.log = log
        return process

    def wait(self, process, timeout):
        try:
            return process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
            raise Failure("%s did not end within %d s; windows shown: %s"
                          % (process.args[-1], timeout, self.window_names()))

    def output(self, command, folder):
        """Standard output of a program run to its end, line ends as on Linux."""
        process = self.start(command, folder)
        check(self.wait(process, 60) == 0, "%s failed" % command)
        return open(process.log + ".out", "rb").read().decode("latin-1").replace("\r\n", "\n")

    def xdotool(self, *args):
        result = subprocess.run(["xdotool"] + list(args), env=self.env, capture_output=True, text=True, timeout=20)
        return result.stdout.split() if result.returncode == 0 else []

    def windows(self, title):
        return self.xdotool("search", "--onlyvisible", "--name", "^%s$" % title)

    def window_names(self):
        return [" ".join(self.xdotool("getwindowname", w)) for w in self.xdotool("search", "--onlyvisible",
                                                                                 "--name", ".")]

    def close(self):
        subprocess.run(["wineserver", "-k"], env=self.env, timeout=60)
        shutil.rmtree(self.logs, ignore_errors=True)


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def Folder(picture, kind):
    """A working folder made from one of FOLDERS."""
    return hostile_folders.Folder(picture, kind, "voxtra-windlg-")


class Dialog:
    """One run of the dialog in a folder."""

    def __init__(self, wine, program, folder):
        self.wine = wine
        self.process = wine.start([program], folder)
        self.window = self.find(TITLE)

    def find(self, title, timeout=60.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            check(self.process.poll() is None, "the dialog ended early with %s" % self.process.poll())
            found = self.wine.windows(title)
            if found:
                self.wine.xdotool("windowfocus", "--sync", found[0])
                time.sleep(0.3)
                return found[0]
            time.sleep(0.2)
        raise Failure("no window named %r within %.0f s; shown: %s" % (title, timeout, self.wine.window_names()))

    def gone(self, title, timeout=15.0):
        deadline = time.monotonic() + timeout
        while self.wine.windows(title):
            check(time.monotonic() < deadline, "the window %r stays" % title)
            time.sleep(0.1)
        time.sleep(0.3)

    def keys(self, *keys):
        for key in keys:
            self.wine.xdotool("key", "--clearmodifiers", key)
            time.sleep(0.15)

    def type(self, text):
        self.wine.xdotool("type", "--delay", "40", "--", text)
        time.sleep(0.2)

    def steps(self, steps):
        """("keys", key...) or ("type", text), in order."""
        for step in steps:
            if step[0] == "keys":
                self.keys(*step[1:])
            else:
                self.type(step[1])

    def ended_with(self, status, what):
        code = self.wine.wait(self.process, 30)
        check(code == status, "%s: exit status %d, expected %d" % (what, code, status))

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def session(case):
    """Runs case(wine, dialog, readback, picture) on its own display."""
    @functools.wraps(case)
    def run(dialog, readback, picture):
        display = Display()
        wine = Wine(dialog, display)
        try:
            case(wine, dialog, readback, picture)
        finally:
            wine.close()
            display.close()
    return run


def in_folder(wine, dialog, picture, kind, work):
    """Runs the dialog in a new folder of kind; work(run, folder) drives it."""
    folder = Folder(picture, kind)
    try:
        run = Dialog(wine, dialog, folder.path)
        try:
            work(run, folder)
        finally:
            run.close()
        return folder
    except BaseException:
        folder.close()
        raise


# --- cases ----------------------------------------------------------------------

@session
def cancel_writes_nothing(wine, dialog, readback, picture):
    """Escape, Cancel (Alt+C), Alt+F4 and the close box end with 0 and leave
    every file byte for byte as it was, edits made before included."""
    ways = ["Escape", "alt+c", "alt+F4", "close box"]
    kinds = ["good", "crlf", "grid lines -2", "garbage", "no file", "out of range"]
    for i, kind in enumerate(kinds):
        way = ways[i % len(ways)]
        before = Folder(picture, kind).snapshot()

        def work(run, folder):
            run.steps([("keys", "alt+x", "alt+m"), ("type", "777"), ("keys", "alt+d")])
            if way == "close box":
                xclient.close_window(int(run.window), wine.env["DISPLAY"])
            else:
                run.keys(way)
            run.ended_with(0, "%s: %s" % (kind, way))
        folder = in_folder(wine, dialog, picture, kind, work)
        try:
            check(folder.snapshot() == before, "%s: %s changed the folder" % (kind, way))
        finally:
            folder.close()


@session
def save_keeps_what_the_loader_reads(wine, dialog, readback, picture):
    """Ctrl+S writes the eight canonical lines holding what the saver's loader
    read, whatever the folder held, and nothing else."""
    for kind in FOLDERS:
        folder = Folder(picture, kind)
        try:
            shown = wine.output([readback], folder.path)
            names = set(os.listdir(folder.path)) | {CFG}
            run = Dialog(wine, dialog, folder.path)
            try:
                run.keys("ctrl+s")
                run.ended_with(0, "%s: Ctrl+S" % kind)
            finally:
                run.close()
            written = folder.written()
            check(written == shown, "%s: wrote %r, the loader had read %r" % (kind, written, shown))
            check(wine.output([readback], folder.path) == shown, "%s: reads back differently" % kind)
            check(set(os.listdir(folder.path)) == names, "%s: stray files %s" % (kind, os.listdir(folder.path)))
            expected = {"good": GOOD, "crlf": GOOD, "no file": DEFAULTS, "empty file": DEFAULTS}.get(kind)
            check(expected is None or written == expected, "%s: wrote %r" % (kind, written))
        finally:
            folder.close()


# (settings file, keys and text, what is written)
EDITS = [
    ("good", [("keys", "alt+m"), ("type", "120"), ("keys", "alt+e"), ("type", "-7"),
              ("keys", "alt+g", "alt+x", "Tab", "space", "alt+t")],
     "120\n-7\n1\n0\n1\n1\n0\npic.jpg\n"),
    # The arrows step by one; stepping the period from 1 passes over 0 to -1,
    # and from -1 over 0 to 1; a typed 0 spins as 25 does.
    ("no file", [("keys", "alt+e"), ("type", "1"), ("keys", "Down", "alt+m", "Up", "Up")],
     "52\n-1\n1\n1\n1\n1\n1\ndefault.JPG\n"),
    ("no file", [("keys", "alt+e"), ("type", "-1"), ("keys", "Tab", "alt+e", "Up")],
     "50\n1\n1\n1\n1\n1\n1\ndefault.JPG\n"),
    ("no file", [("keys", "alt+e"), ("type", "0"), ("keys", "Tab")], DEFAULTS),
    ("no file", [("keys", "alt+e"), ("type", "0")], DEFAULTS),
    # The pause takes no negative value unless the file held one.
    ("no file", [("keys", "alt+m"), ("type", "-9"), ("keys", "Tab")], "0" + DEFAULTS[2:]),
    ("negative pause", [("keys", "alt+m"), ("type", "-30"), ("keys", "Tab")], "-20" + DEFAULTS[2:]),
    # Switches the file holds as -2, 7 and 3 stay so unless toggled.
    ("grid lines -2", [("keys", "alt+z", "alt+y")], "50\n25\n-2\n7\n0\n0\n3\ndefault.JPG\n"),
    ("grid lines -2", [("keys", "alt+d")], DEFAULTS),
    # The whole 32-bit range, typed and stepped, with the arrows stopping at its ends.
    ("out of range", [("keys", "alt+m"), ("type", "2147483646"), ("keys", "Up", "Up", "alt+e", "Down", "Up")],
     "2147483647\n-2147483647\n1\n1\n1\n1\n1\ndefault.JPG\n"),
    ("no file", [("keys", "alt+m"), ("type", "99999999999"), ("keys", "alt+e"), ("type", "-3000000000")],
     "2147483647\n-2147483648\n1\n1\n1\n1\n1\ndefault.JPG\n"),
    ("no file", [("keys", "alt+m"), ("type", "30ms"), ("keys", "alt+e"), ("type", "abc")],
     "30\n25\n1\n1\n1\n1\n1\ndefault.JPG\n"),
]


@session
def edits_read_back(wine, dialog, readback, picture):
    """Typed values, arrow steps, switches toggled with their keys and the
    space bar, and Defaults are written as shown and read back the same."""
    for kind, steps, expected in EDITS:
        def work(run, folder):
            run.steps(steps)
            run.keys("ctrl+s")
            run.ended_with(0, "%s, %r" % (kind, steps))
        folder = in_folder(wine, dialog, picture, kind, work)
        try:
            written = folder.written()
            check(written == expected, "%s, %r: wrote %r, expected %r" % (kind, steps, written, expected))
            check(wine.output([readback], folder.path) == expected, "%s: reads back differently" % kind)
        finally:
            folder.close()


@session
def save_failure_keeps_the_dialog(wine, dialog, readback, picture):
    """With a folder where the settings file should be, Ctrl+S shows an error
    box, leaves the folder as it was with no temporary file, and the dialog
    stays open until cancelled."""
    folder = Folder(picture, "no file")
    try:
        os.mkdir(folder.cfg)
        before = folder.snapshot()
        run = Dialog(wine, dialog, folder.path)
        try:
            run.steps([("keys", "alt+m"), ("type", "90"), ("keys", "ctrl+s")])
            run.find(ERROR_TITLE)
            check(folder.snapshot() == before, "the failed save changed the folder: %s" % folder.snapshot())
            run.keys("Return")
            run.gone(ERROR_TITLE)
            check(run.process.poll() is None and run.wine.windows(TITLE), "the dialog did not stay")
            run.find(TITLE)
            run.keys("Escape")
            run.ended_with(0, "Escape after a failed save")
        finally:
            run.close()
        check(folder.snapshot() == before, "the folder changed: %s" % folder.snapshot())
    finally:
        folder.close()


def two_colour_jpeg(path):
    """A picture red in its top half and blue in its bottom half."""
    width, height = 64, 64
    rows = [bytes((220, 20, 20) if y < height // 2 else (20, 20, 220)) * width for y in range(height)]
    ppm = b"P6\n%d %d\n255\n" % (width, height) + b"".join(rows)
    with open(path, "wb") as f:
        subprocess.run(["cjpeg", "-quality", "95"], input=ppm, stdout=f, check=True)


def colour_rows(env, red):
    """Mean screen row of the pixels near pure red (or blue)."""
    width, height, rgb = xclient.capture(env["DISPLAY"])
    ys = []
    for y in range(0, height, 2):
        row = rgb[y * width * 3:(y + 1) * width * 3]
        for x in range(0, width, 2):
            r, g, b = row[x * 3:x * 3 + 3]
            if g < 70 and ((r > 170 and b < 70) if red else (b > 170 and r < 70)):
                ys.append(y)
    return sum(ys) / len(ys) if ys else None


@session
def choose_picture(wine, dialog, readback, picture):
    """A picture chosen with Browse (Alt+B, its path typed into the file
    box) is saved by a relative name inside the working directory and by its
    whole path outside it, and its thumbnail stands the right way up. (Wine's
    file box cannot take the paths the settings file refuses: longer ones
    crash it, and xdotool cannot type the letters that make a short path
    long in UTF-8.)"""
    outside = tempfile.mkdtemp(prefix="voxtra-windlg-outside-")
    try:
        two_colour_jpeg(os.path.join(outside, "outside.jpg"))
        # (file to choose, relative to the folder or absolute; name saved)
        cases = [("sub\\my pic.jpg", "sub\\my pic.jpg"),
                 (windows_path(os.path.join(outside, "outside.jpg")),
                  windows_path(os.path.join(outside, "outside.jpg")))]
        for chosen, saved in cases:
            def work(run, folder):
                os.mkdir(os.path.join(folder.path, "sub"))
                two_colour_jpeg(os.path.join(folder.path, "sub", "my pic.jpg"))
                full = chosen if chosen.startswith("Z:") else windows_path(folder.path) + "\\" + chosen
                run.keys("alt+b")
                run.find(CHOOSER_TITLE)
                run.type(full)
                run.keys("Return")
                run.gone(CHOOSER_TITLE)
                run.find(TITLE)
                # The decoder stores the bottom row first; the thumbnail must not.
                red, blue = colour_rows(wine.env, True), colour_rows(wine.env, False)
                check(red is not None and blue is not None, "no thumbnail of %s on screen" % chosen)
                check(red < blue, "the thumbnail of %s is upside down" % chosen)
                run.keys("ctrl+s")
                run.ended_with(0, "chose %s" % chosen[-30:])
            folder = in_folder(wine, dialog, picture, "good", work)
            try:
                expected = GOOD.replace("pic.jpg", saved)
                check(folder.written() == expected,
                      "chose %s: wrote %r, expected %r" % (chosen, folder.written(), expected))
                check(wine.output([readback], folder.path) == folder.written(), "%s reads back differently" % chosen)
            finally:
                folder.close()
    finally:
        shutil.rmtree(outside, ignore_errors=True)


def preview_folders(wine):
    # Wine's %TEMP% is users/NAME/Temp; Windows' is under AppData\\Local.
    users = os.path.join(wine.env["WINEPREFIX"], "drive_c", "users", "*")
    return (glob.glob(os.path.join(users, "Temp", "3dvoxtra-preview-*")) +
            glob.glob(os.path.join(users, "AppData", "Local", "Temp", "3dvoxtra-preview-*")))


def full_screen_windows(wine):
    """The saver's window: the square in the middle of the screen (the rest
    is covered in black)."""
    side = min(SCREEN)
    found = []
    for window in wine.xdotool("search", "--onlyvisible", "--name", "^3D Voxtra Screen Saver by"):
        geometry = " ".join(wine.xdotool("getwindowgeometry", window))
        if "Geometry: %dx%d" % (side, side) in geometry:
            found.append(window)
    return found


@session
def preview_runs_full_screen_and_ends(wine, dialog, readback, picture):
    """Alt+P runs the saver beside the dialog on the whole screen in a private
    folder whose settings hold the values shown (the picture by its whole
    path); a key ends it, the dialog is back and answers, the folder is gone,
    and the preview changed nothing in the working folder."""
    if not os.path.exists(os.path.join(os.path.dirname(dialog), SAVER)):
        raise Failure("no %s beside the dialog" % SAVER)
    kind = "good"
    before = Folder(picture, kind).snapshot()
    earlier = set(preview_folders(wine))  # those of killed dialogs

    def work(run, folder):
        run.steps([("keys", "alt+m"), ("type", "77"), ("keys", "alt+g", "alt+p")])
        deadline = time.monotonic() + 60
        while not full_screen_windows(wine):
            check(time.monotonic() < deadline, "no full-screen saver; shown: %s" % wine.window_names())
            time.sleep(0.3)
        drafts = sorted(set(preview_folders(wine)) - earlier)
        check(len(drafts) == 1, "new preview folders: %s" % drafts)
        draft = open(os.path.join(drafts[0], CFG), "rb").read().decode("latin-1")
        expected = "77\n30\n1\n1\n0\n1\n1\n%s\n" % windows_path(os.path.join(folder.path, "pic.jpg"))
        check(draft.lower() == expected.lower(), "the draft holds %r, expected %r" % (draft, expected))
        time.sleep(1)
        # With no window manager, the keyboard focus moves only when told to.
        wine.xdotool("windowfocus", "--sync", full_screen_windows(wine)[0])
        run.keys("space")
        deadline = time.monotonic() + 30
        while full_screen_windows(wine) or os.path.exists(drafts[0]):
            check(time.monotonic() < deadline, "after a key: full-screen windows %s, the folder %s"
                  % (full_screen_windows(wine), "stays" if os.path.exists(drafts[0]) else "is gone"))
            time.sleep(0.3)
        run.find(TITLE)
        run.keys("Escape")
        run.ended_with(0, "Escape after the preview")
    folder = in_folder(wine, dialog, picture, kind, work)
    try:
        check(folder.snapshot() == before, "the preview changed the folder")
    finally:
        folder.close()


def window_texts(wine, readback, title):
    """The "class: text" lines of the shown window titled title and of every
    window inside it (window-texts.exe, built beside READBACK)."""
    program = os.path.join(os.path.dirname(readback), "window-texts.exe")
    process = wine.start([program, title], "/")
    check(wine.wait(process, 60) == 0, "no window %r to read" % title)
    return open(process.log + ".out", "rb").read().decode("utf-8").replace("\r\n", "\n").splitlines()


def settings_file_shown(wine, readback):
    """The settings file the open dialog says it edits."""
    shown = [line.split(": ", 1)[1] for line in window_texts(wine, readback, TITLE)
             if line.startswith("Static: Settings file: ")]
    check(len(shown) == 1, "the dialog shows no settings file: %s" % window_texts(wine, readback, TITLE))
    return shown[0][len("Settings file: "):]


def open_through_switch(wine, saver, switch, folder, extra_env=None):
    """Starts the saver's configure switch in folder and waits for the dialog."""
    process = wine.start([saver, switch], folder, extra_env)
    deadline = time.monotonic() + 60
    while not wine.windows(TITLE):
        check(process.poll() is None, "%s %s ended with %s and no dialog" % (SAVER, switch, process.poll()))
        check(time.monotonic() < deadline, "%s did not open the dialog" % switch)
        time.sleep(0.3)
    wine.xdotool("windowfocus", "--sync", wine.windows(TITLE)[0])
    time.sleep(0.3)
    return process


@session
def configure_switch_opens_the_dialog(wine, dialog, readback, picture):
    """The saver's configure switch /c starts the dialog, found on the path,
    with no window but the dialog's (no console window), and ends with its
    status when the dialog is cancelled."""
    saver = os.path.join(os.path.dirname(dialog), SAVER)
    if not os.path.exists(saver):
        raise Failure("no %s beside the dialog" % SAVER)
    for switch in ["/c", "/c:1234"]:
        folder = Folder(picture, "good")
        try:
            before = folder.snapshot()
            process = open_through_switch(wine, saver, switch, folder.path,
                                          {"WINEPATH": windows_path(os.path.dirname(dialog))})
            time.sleep(1)
            shown = wine.window_names()
            check(shown == [TITLE], "%s: the windows shown are %s, not the dialog's alone" % (switch, shown))
            check(settings_file_shown(wine, readback).lower() == windows_path(folder.cfg).lower(),
                  "%s: the dialog says it edits %s" % (switch, settings_file_shown(wine, readback)))
            wine.xdotool("key", "--clearmodifiers", "Escape")
            check(wine.wait(process, 30) == 0, "%s %s: status %s" % (SAVER, switch, process.returncode))
            check(folder.snapshot() == before, "%s changed the folder" % switch)
        finally:
            folder.close()


def save_attempt(wine, dialog, picture, how, read_only):
    """Types a new pause and presses Ctrl+S in a dialog started `how`
    ("directly" or a configure switch of the saver beside it) in a folder
    holding a settings file; answers an error box if one comes. Returns what
    the file then holds and whether the error box came."""
    what = "%s settings file, started %s" % ("a read-only" if read_only else "a", how)
    folder = Folder(picture, "good")
    try:
        if read_only:
            os.chmod(folder.cfg, 0o444)
        if how == "directly":
            process = wine.start([dialog], folder.path)
        else:
            process = open_through_switch(wine, os.path.join(os.path.dirname(dialog), SAVER), how, folder.path)
        try:
            deadline = time.monotonic() + 60
            while not wine.windows(TITLE):
                check(time.monotonic() < deadline, "%s: no dialog" % what)
                time.sleep(0.2)
            wine.xdotool("windowfocus", "--sync", wine.windows(TITLE)[0])
            time.sleep(0.3)
            for key in ("alt+m", "9", "0", "ctrl+s"):
                wine.xdotool("key", "--clearmodifiers", key)
                time.sleep(0.15)
            refused = False
            deadline = time.monotonic() + 30
            while process.poll() is None and time.monotonic() < deadline:
                if wine.windows(ERROR_TITLE):
                    refused = True
                    wine.xdotool("windowfocus", "--sync", wine.windows(ERROR_TITLE)[0])
                    wine.xdotool("key", "--clearmodifiers", "Return")
                    time.sleep(1)
                    check(process.poll() is None and wine.windows(TITLE), "%s: the dialog did not stay" % what)
                    wine.xdotool("windowfocus", "--sync", wine.windows(TITLE)[0])
                    wine.xdotool("key", "--clearmodifiers", "Escape")
                    break
                time.sleep(0.2)
            check(wine.wait(process, 30) == 0, "%s: status %s" % (what, process.returncode))
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
        check(sorted(os.listdir(folder.path)) == sorted(["default.JPG", "pic.jpg", CFG]),
              "%s: stray files %s" % (what, os.listdir(folder.path)))
        return folder.written(), refused
    finally:
        if os.path.exists(folder.cfg):
            os.chmod(folder.cfg, 0o644)
        folder.close()


@session
def save_through_the_configure_switch(wine, dialog, readback, picture):
    """Save does through the saver's /c and /c:HWND, which wait for the
    dialog, what it does with the dialog started directly: a settings file is
    replaced; a read-only one meets the same fate either way (the saver holds
    no handle on it)."""
    edited = "90" + GOOD[2:]
    for read_only in (False, True):
        direct = save_attempt(wine, dialog, picture, "directly", read_only)
        if not read_only:
            check(direct == (edited, False), "started directly: %r" % (direct,))
        for switch in ("/c", "/c:1234"):
            through = save_attempt(wine, dialog, picture, switch, read_only)
            check(through == direct, "%s a %ssettings file: %r, started directly %r"
                  % (switch, "read-only " if read_only else "", through, direct))


@session
def installed_programs_share_one_file(wine, dialog, readback, picture):
    """Installed in the system folder, the dialog edits the user's
    %APPDATA%\\3D Voxtra\\3dvoxtrass.cfg whatever folder it is started in
    (the system folder, the Windows folder, the profile folder), and says
    so; a copy elsewhere edits the file of its working folder."""
    drive_c = os.path.join(wine.env["WINEPREFIX"], "drive_c")
    user = next(n for n in os.listdir(os.path.join(drive_c, "users")) if n != "Public")
    profile = os.path.join(drive_c, "users", user)
    settings = os.path.join(profile, "AppData", "Roaming", "3D Voxtra")
    system32 = os.path.join(drive_c, "windows", "system32")
    installed = os.path.join(system32, "3DVoxtraSSConfig.exe")
    shutil.copy(dialog, installed)
    try:
        for i, start in enumerate([system32, os.path.join(drive_c, "windows"), profile]):
            shutil.rmtree(settings, ignore_errors=True)
            names = set(os.listdir(start))
            run = Dialog(wine, "C:\\windows\\system32\\3DVoxtraSSConfig.exe", start)
            try:
                shown = settings_file_shown(wine, readback)
                expected = "C:\\users\\%s\\AppData\\Roaming\\3D Voxtra\\%s" % (user, CFG)
                check(shown.lower() == expected.lower(), "started in %s: shows %s" % (start, shown))
                run.steps([("keys", "alt+m"), ("type", str(60 + i)), ("keys", "ctrl+s")])
                run.ended_with(0, "started in %s" % start)
            finally:
                run.close()
            written = open(os.path.join(settings, CFG), "rb").read().decode("latin-1")
            check(written == "%d\n25\n1\n1\n1\n1\n1\ndefault.JPG\n" % (60 + i),
                  "started in %s: the user's file holds %r" % (start, written))
            check(set(os.listdir(start)) == names, "started in %s: the folder changed" % start)
    finally:
        os.remove(installed)
        shutil.rmtree(settings, ignore_errors=True)
    # A portable copy keeps to its working folder.
    folder = Folder(picture, "good")
    try:
        run = Dialog(wine, dialog, folder.path)
        try:
            check(settings_file_shown(wine, readback).lower() == windows_path(folder.cfg).lower(),
                  "a portable copy shows %s" % settings_file_shown(wine, readback))
            run.keys("Escape")
            run.ended_with(0, "portable copy")
        finally:
            run.close()
    finally:
        folder.close()


CASES = {f.__name__: f for f in [cancel_writes_nothing, save_keeps_what_the_loader_reads, edits_read_back,
                                  save_failure_keeps_the_dialog, choose_picture,
                                  preview_runs_full_screen_and_ends, configure_switch_opens_the_dialog,
                                  save_through_the_configure_switch, installed_programs_share_one_file]}

if __name__ == "__main__":
    run_case(__doc__, CASES, 3)
