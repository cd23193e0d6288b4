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

for place in ("../support", "../config", "."):
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), place))
from harness import (Failure, check, close_window, focus, keys, run_case, screenshot, type_text,  # noqa: E402
                     wait_for_window, wait_until, wait_window_gone, window_geometry, window_names, windows_named)
import dialog_edits  # noqa: E402
import hostile_folders  # noqa: E402
from hostile_folders import CFG, DEFAULTS, FOLDERS, GOOD  # noqa: E402
from wine import Wine  # noqa: E402

SCREEN = (1024, 768)
TITLE = "3D Voxtra Screen Saver Settings"
ERROR_TITLE = TITLE + ": not saved"
CHOOSER_TITLE = "Choose the picture"
SAVER = "3dvoxtrass.scr"
SAVER_TITLE = "3D Voxtra Screen Saver by"
# How long a key's effect may take to show on a busy machine.
EFFECT_SECONDS = 30

# The dialog's controls by the names the steps use (config/win32/resource.h).
IDS = {"pause": 1002, "period": 1006, "grid": 1010, "x": 1011, "y": 1012, "z": 1013, "textures": 1014,
       "picture": 1021, "defaults": 1030, "settings file": 1040}
SWITCHES = ("grid", "x", "y", "z", "textures")
KEYS = dialog_edits.KEYS["win32"]


def shown(wine, title):
    """The visible windows titled title."""
    return windows_named(wine.env, "^%s$" % title)


def find(wine, program, title, seconds=60.0):
    """The window titled title, shown while program runs, once keys reach
    it: the X server has given it the keyboard focus and Wine has made it
    the foreground window."""
    window = wait_for_window(wine.env, "^%s$" % title, seconds, program)
    focus(wine.env, window)
    wine.wait_for_keys(title, window)
    return window


def shows(state, effect):
    """Whether the dialog's state shows every item of effect: a switch's
    name and whether it is ticked, a field's name and its text, "focus" and
    the name of the control with the keyboard focus, "focused_text" and the
    text of the box with the focus."""
    for name, wanted in effect.items():
        if name == "focus":
            found = state.focused_id() == IDS[wanted]
        elif name == "focused_text":
            found = state.focused_text() == wanted
        elif name in SWITCHES:
            found = state.checked(IDS[name]) == wanted
        else:
            found = state.text(IDS[name]) == wanted
        if not found:
            return False
    return True


def press(key, **effect):
    """A step: a key, and what the dialog then shows (see shows)."""
    return ("keys", key, effect)


def typed(text, **effect):
    """A step: text typed, and what the dialog then shows."""
    return ("type", text, effect)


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

    @classmethod
    def attach(cls, wine, process):
        """The dialog that process (running) shows."""
        run = cls.__new__(cls)
        run.wine, run.process = wine, process
        run.window = run.find(TITLE)
        return run

    def find(self, title):
        """Waits for the window titled title until keys reach it."""
        found = find(self.wine, self.process, title)
        if title == TITLE:
            self.window = found
        return found

    def gone(self, title):
        wait_window_gone(self.wine.env, "^%s$" % title, EFFECT_SECONDS)
        wait_until(lambda: not self.wine.state(title), EFFECT_SECONDS, "Wine still shows %r" % title)

    def state(self, title=TITLE):
        return self.wine.state(title)

    def step(self, kind, what, effect, title=TITLE):
        """Sends a key or types text once keys reach the window titled
        title, then waits until it shows effect. A step whose effect was
        already shown (an arrow at the end of its range) cannot be waited
        for: the dialog takes keys in order, so the next step's effect, or
        the file saved, shows that it was taken."""
        window = self.window if title == TITLE else wait_for_window(self.wine.env, "^%s$" % title)
        self.wine.wait_for_keys(title, window)
        if kind == "keys":
            keys(self.wine.env, what)
        else:
            type_text(self.wine.env, what)
        if effect:
            seen = [None]

            def effect_shown():
                seen[0] = self.state(title)
                return shows(seen[0], effect)
            wait_until(effect_shown, EFFECT_SECONDS, lambda: "after %s %r the dialog does not show %s: %r"
                       % (kind, what, effect, seen[0]), self.process)

    def steps(self, steps):
        for step in steps:
            self.step(*step)

    def keys(self, *names):
        """Keys whose effect is the dialog's end or another window: the
        caller waits for it."""
        self.wine.wait_for_keys(TITLE, self.window)
        keys(self.wine.env, *names)

    def ended_with(self, status, what):
        self.process.ended_with(status, what, 30)

    def close(self):
        self.process.close()


def session(case):
    """Runs case(wine, dialog, readback, picture) on its own display."""
    @functools.wraps(case)
    def run(dialog, readback, picture):
        wine = Wine(os.environ.get("WINEPREFIX", os.path.join(os.path.dirname(dialog), "wineprefix")), SCREEN,
                    tools=os.path.dirname(readback))
        try:
            case(wine, dialog, readback, picture)
        finally:
            wine.close()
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
            ticked = run.state().checked(IDS["x"])
            run.steps([press("alt+x", x=not ticked), press(KEYS["pause"], focus="pause"), typed("777", pause="777"),
                       press("alt+d", pause="50", x=True, focus="defaults")])
            if way == "close box":
                close_window(wine.display.name, run.window)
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


@session
def edits_read_back(wine, dialog, readback, picture):
    """The shared edits (dialog_edits.EDITS): typed values, arrow steps,
    switches toggled with their keys and the space bar, and Defaults are
    written as shown and read back the same."""
    for kind, steps, strokes, expected in dialog_edits.edits("win32"):
        def work(run, folder):
            run.steps([(stroke.kind, stroke.what, stroke.shows) for stroke in strokes])
            run.keys(KEYS["save"])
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
            run.steps([press(KEYS["pause"], focus="pause"), typed("90", pause="90")])
            run.keys("ctrl+s")
            run.find(ERROR_TITLE)
            check(folder.snapshot() == before, "the failed save changed the folder: %s" % folder.snapshot())
            run.step("keys", "Return", {}, ERROR_TITLE)
            run.gone(ERROR_TITLE)
            check(run.process.running() and shown(wine, TITLE), "the dialog did not stay")
            run.find(TITLE)
            check(run.state().text(IDS["pause"]) == "90", "the dialog lost the pause typed: %r" % run.state())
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


def colour_rows(wine, red):
    """Mean screen row of the pixels near pure red (or blue)."""
    shot = screenshot(wine.display.name)

    def near(p):
        r, g, b = p
        return g < 70 and ((r > 170 and b < 70) if red else (b > 170 and r < 70))
    counts = [(y, shot.count(near, (0, y, shot.width, 1), step=2)) for y in range(0, shot.height, 2)]
    total = sum(n for _, n in counts)
    return sum(y * n for y, n in counts) / total if total else None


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
                # The file box starts with the current picture's name: typing
                # must replace it whole.
                wait_until(lambda: run.state(CHOOSER_TITLE).typing_replaces_all(), EFFECT_SECONDS,
                           lambda: "the file box is not ready to take a name: %r" % run.state(CHOOSER_TITLE))
                run.step("type", full, {"focused_text": full}, CHOOSER_TITLE)
                run.step("keys", "Return", {}, CHOOSER_TITLE)
                run.gone(CHOOSER_TITLE)
                run.find(TITLE)
                wait_until(lambda: shows(run.state(), {"picture": saved}), EFFECT_SECONDS,
                           lambda: "the dialog does not show %s: %r" % (saved, run.state()))
                # The decoder stores the bottom row first; the thumbnail must not.
                rows = wait_until(lambda: (lambda r, b: r is not None and b is not None and (r, b))(
                    colour_rows(wine, True), colour_rows(wine, False)), EFFECT_SECONDS,
                    "no thumbnail of %s on screen" % chosen)
                check(rows[0] < rows[1], "the thumbnail of %s is upside down" % chosen)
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
    users = os.path.join(wine.drive_c, "users", "*")
    return (glob.glob(os.path.join(users, "Temp", "3dvoxtra-preview-*")) +
            glob.glob(os.path.join(users, "AppData", "Local", "Temp", "3dvoxtra-preview-*")))


def full_screen_windows(wine):
    """The saver's window: the square in the middle of the screen (the rest
    is covered in black)."""
    side = min(SCREEN)
    found = []
    for window in windows_named(wine.env, "^3D Voxtra Screen Saver by"):
        try:
            if window_geometry(wine.env, window)[2:] == (side, side):
                found.append(window)
        except Failure:
            pass  # gone since the search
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
        run.steps([press(KEYS["pause"], focus="pause"), typed("77", pause="77"), press("alt+g", grid=True)])
        run.keys("alt+p")
        wait_until(lambda: full_screen_windows(wine), 60,
                   lambda: "no full-screen saver; shown: %s" % window_names(wine.env), interval=0.3)
        drafts = sorted(set(preview_folders(wine)) - earlier)
        check(len(drafts) == 1, "new preview folders: %s" % drafts)
        draft = open(os.path.join(drafts[0], CFG), "rb").read().decode("latin-1")
        expected = "77\n30\n1\n1\n0\n1\n1\n%s\n" % windows_path(os.path.join(folder.path, "pic.jpg"))
        check(draft.lower() == expected.lower(), "the draft holds %r, expected %r" % (draft, expected))
        # With no window manager, the keyboard focus moves only when told to.
        square = full_screen_windows(wine)[0]
        focus(wine.env, square)
        wine.wait_for_keys(SAVER_TITLE, square, whole=False)
        keys(wine.env, "space")
        wait_until(lambda: not full_screen_windows(wine) and not os.path.exists(drafts[0]), 30,
                   lambda: "after a key: full-screen windows %s, the folder %s"
                   % (full_screen_windows(wine), "stays" if os.path.exists(drafts[0]) else "is gone"), interval=0.3)
        run.find(TITLE)
        run.keys("Escape")
        run.ended_with(0, "Escape after the preview")
    folder = in_folder(wine, dialog, picture, kind, work)
    try:
        check(folder.snapshot() == before, "the preview changed the folder")
    finally:
        folder.close()


def settings_file_shown(wine, readback):
    """The settings file the open dialog says it edits."""
    line = wine.state(TITLE).text(IDS["settings file"])
    check(line.startswith("Settings file: "), "the dialog shows no settings file: %r" % line)
    return line[len("Settings file: "):]


def open_through_switch(wine, saver, switch, folder, extra_env=None):
    """Starts the saver's configure switch in folder and waits for the dialog."""
    process = wine.start([saver, switch], folder, extra_env)
    find(wine, process, TITLE)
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
            # The dialog has taken the foreground: a console window, made
            # with the process between the saver and the dialog, would be
            # there before it.
            names = window_names(wine.env)
            check(names == [TITLE], "%s: the windows shown are %s, not the dialog's alone" % (switch, names))
            check(settings_file_shown(wine, readback).lower() == windows_path(folder.cfg).lower(),
                  "%s: the dialog says it edits %s" % (switch, settings_file_shown(wine, readback)))
            keys(wine.env, "Escape")
            check(process.wait(30) == 0, "%s %s: status %s" % (SAVER, switch, process.status()))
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
            run = Dialog.attach(wine, process)
            run.steps([press(KEYS["pause"], focus="pause"), typed("90", pause="90")])
            run.keys("ctrl+s")
            # The dialog ends (True), or an error box comes (its windows).
            outcome = wait_until(lambda: shown(wine, ERROR_TITLE) or not process.running(), 30,
                                 "%s: the dialog neither ended nor showed an error" % what, interval=0.2)
            refused = outcome is not True
            if refused:
                run.find(ERROR_TITLE)
                run.step("keys", "Return", {}, ERROR_TITLE)
                run.gone(ERROR_TITLE)
                check(process.running() and shown(wine, TITLE), "%s: the dialog did not stay" % what)
                run.find(TITLE)
                run.keys("Escape")
            check(process.wait(30) == 0, "%s: status %s" % (what, process.status()))
        finally:
            process.close()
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
                run.steps([press(KEYS["pause"], focus="pause"), typed(str(60 + i), pause=str(60 + i))])
                run.keys("ctrl+s")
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
