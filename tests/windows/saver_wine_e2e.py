#!/usr/bin/env python3
"""The Windows saver (3dvoxtrass.scr) end to end under Wine on a private
Xvfb, driven with real key and mouse events (xdotool).

    saver_wine_e2e.py BUILD_WINDOWS_DIR CASE

BUILD_WINDOWS_DIR holds 3dvoxtrass.scr, 3DVoxtraSSConfig.exe and default.JPG
(packaging/build-windows.sh leaves them there). Each case makes its own Wine
prefix folder state: programs run from copies in a fresh folder of drive C.
"""
import os
import pwd
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import (Failure, check, focus, keys, lit, run_case, screenshot, wait_until,  # noqa: E402
                     window_geometry, window_names, windows_named, xdotool)
from wine import Wine  # noqa: E402

SCREEN = (1280, 1024)
SAVER_TITLE = "3D Voxtra Screen Saver by"


class SaverWine(Wine):
    """The Wine prefix kept beside the build (made once), on a private Xvfb;
    the saver runs from copies in fresh folders of drive C."""

    def __init__(self, build, screen=SCREEN):
        self.build = os.path.abspath(build)
        super().__init__(os.path.join(self.build, "wineprefix"), screen, tools=os.path.join(self.build, "build"))

    def folder(self):
        """A fresh folder on drive C with the programs and the picture."""
        path = tempfile.mkdtemp(prefix="voxtra-", dir=os.path.join(self.drive_c, "users", "Public"))
        for name in ("3dvoxtrass.scr", "default.JPG"):
            shutil.copy(os.path.join(self.build, name), path)
        return path

    def saver(self, folder, args=(), program=None, env=None):
        """Starts the saver (the copy in folder unless program) in folder."""
        return self.start([program or os.path.join(folder, "3dvoxtrass.scr")] + list(args), folder, env)

    def screen(self):
        return screenshot(self.display.name)


def lit_fraction(wine, box=None):
    """The share of box (x, y, width, height) that is lit."""
    return wine.screen().share(lit, box, step=8)


def wait_for_drawing(wine, saver, seconds=40, box=None):
    wait_until(lambda: lit_fraction(wine, box) > 0.01, seconds, "nothing drawn", saver, interval=0.5)


def wait_for_next_frame(wine, saver, box=None, seconds=40):
    """Waits until what box shows changes: the saver draws on (it spins)."""
    first = wine.screen().crop(box).digest() if box else wine.screen().digest()
    wait_until(lambda: (wine.screen().crop(box).digest() if box else wine.screen().digest()) != first, seconds,
               "the picture does not change", saver, interval=0.2)


def saver_windows(wine):
    return windows_named(wine.env, "^%s" % SAVER_TITLE)


def give_keys(wine, window=None):
    """Gives the saver's window (the first shown, or window) the keyboard
    focus and waits until Wine has made a window of the saver the
    foreground one, so that a key goes to it."""
    window = window or wait_until(lambda: saver_windows(wine), 30,
                                  lambda: "no window of the saver; shown: %s" % window_names(wine.env))[0]
    focus(wine.env, window)
    wine.wait_for_keys(SAVER_TITLE, window, whole=False)


def ended_by(wine, saver, what, *ending, window=None):
    """Sends ending (an xdotool command; before a key the saver's window,
    or window, is given the keyboard focus) and waits until the saver has
    ended with 0 and its windows are gone, the screen black again."""
    if ending[0] == "key":
        give_keys(wine, window)
    xdotool(wine.env, *ending)
    status = saver.wait(20)
    check(status == 0, "%s: %s ended it with %s" % (what, " ".join(ending), status))
    wait_until(lambda: not saver_windows(wine) and lit_fraction(wine) == 0, 20,
               lambda: "%s: after the saver ended, shown: %s" % (what, window_names(wine.env)))


def colours(wine, box):
    """Counts of pixels by their dominant colour channel in box."""
    counts = {"red": 0, "green": 0, "blue": 0, "grey": 0}
    for r, g, b in wine.screen().pixels(box, step=3):
        if max(r, g, b) < 40:
            continue
        if max(r, g, b) - min(r, g, b) < 24:
            counts["grey"] += 1
        elif r >= g and r >= b:
            counts["red"] += 1
        elif g >= b:
            counts["green"] += 1
        else:
            counts["blue"] += 1
    return counts


# ---- cases --------------------------------------------------------------------


def switches(wine):
    """/p and /p 1234 end at once with 0 and open no window; /s, no
    argument and /p:1234 run the saver; the configure switches run the
    configuration program through system() and end with its status."""
    folder = wine.folder()
    for args in (["/p"], ["/p", "1234"]):
        started = time.monotonic()
        status = wine.saver(folder, args).wait(30)
        check(status == 0, "%s ended with %s" % (args, status))
        check(lit_fraction(wine) == 0, "%s drew something" % args)
        check(time.monotonic() - started < 30, "%s took too long" % args)
    for args in ([], ["/s"], ["/p:1234"]):
        saver = wine.saver(folder, args)
        wait_for_drawing(wine, saver)
        ended_by(wine, saver, " ".join(args), "key", "Escape")
    # A configuration program of our own making that answers with 7.
    dialog = os.path.join(folder, "3DVoxtraSSConfig.exe")
    shutil.copy(os.path.join(wine.build, "build", "exit-status.exe"), dialog)
    for args in (["/c"], ["/c:1234"], ["/a"], ["/S"], ["/P"]):
        status = wine.saver(folder, args).wait(60)
        check(status == 7, "%s ended with %s, not the program's 7" % (args, status))


def configuration_program_lookup(wine):
    """The configure switch starts the configuration program itself, no
    command processor: the one beside the saver first, else the one on the
    search path, and waits for its status; with none it ends with 9009, the
    command processor's status for a command it cannot find, and one line
    on standard error."""
    answering = os.path.join(wine.build, "build", "exit-status.exe")  # ends with 7
    real = os.path.join(wine.build, "3DVoxtraSSConfig.exe")
    saver_folder, path_folder, work = wine.folder(), wine.folder(), wine.folder()
    windows = lambda path: "C:\\" + os.path.relpath(path, wine.drive_c).replace("/", "\\")
    # (program beside the saver, program on the search path, status)
    cases = [(answering, real, 7), (None, answering, 7), (None, None, 9009)]
    for beside, on_path, status in cases:
        for folder, program in ((saver_folder, beside), (path_folder, on_path)):
            target = os.path.join(folder, "3DVoxtraSSConfig.exe")
            if os.path.exists(target):
                os.remove(target)
            if program:
                shutil.copy(program, target)
        what = "beside: %s, on the path: %s" % (beside and os.path.basename(beside),
                                                on_path and os.path.basename(on_path))
        process = wine.saver(work, ["/c"], os.path.join(saver_folder, "3dvoxtrass.scr"),
                             {"WINEPATH": windows(path_folder)})
        got = process.wait(60)
        # wine passes on the low eight bits of a Windows exit code.
        check(got == status % 256, "%s: ended with %s, not %s" % (what, got, status % 256))
        lines = [l for l in process.stderr().splitlines() if "3DVoxtraSSConfig" in l]
        check(len(lines) == (1 if status == 9009 else 0), "%s: standard error says %s" % (what, lines))


def keys_and_buttons(wine):
    """Full screen, the picture's colours on settled blocks; keys 1-4 and
    mouse motion keep it; another key or any mouse button ends it with 0."""
    for ending in (["key", "q"], ["key", "space"], ["click", "1"], ["click", "3"]):
        folder = wine.folder()
        # Moves on every frame: blocks settle within seconds.
        with open(os.path.join(folder, "3dvoxtrass.cfg"), "w", newline="\r\n") as f:
            f.write("-1\n25\n1\n1\n1\n1\n1\ndefault.JPG\n")
        saver = wine.saver(folder)
        wait_for_drawing(wine, saver)
        give_keys(wine)
        keys(wine.env, "1", "2", "3", "4", "4", "3")
        xdotool(wine.env, "mousemove", "100", "100")
        xdotool(wine.env, "mousemove", "600", "500")
        # Time itself is tested here: for a second the saver must go on.
        # Nothing it shows tells that it has taken these keys and motions,
        # so no effect can be waited for.
        time.sleep(1)
        check(saver.running(), "keys 1-4 or mouse motion ended the saver")
        ended_by(wine, saver, "after keys 1-4", *ending)


def wears(wine, saver, colour, what):
    """Waits until the square in the middle shows settled blocks of colour."""
    wait_for_drawing(wine, saver)
    width, height = wine.display.screen
    side = min(width, height)
    box = ((width - side) // 2, (height - side) // 2, side, side)
    counts = [colours(wine, box)]

    def worn():
        counts[0] = colours(wine, box)
        return counts[0][colour] >= 200
    wait_until(worn, 40, lambda: "%s: no %s blocks: %s" % (what, colour, counts[0]), interval=1)
    ended_by(wine, saver, what, "key", "Escape")


def settings_where_windows_starts_it(wine):
    """Installed in the system folder, the saver reads the user's own
    settings (%APPDATA%\\3D Voxtra) whatever folder Windows starts it in: the
    system folder, the Windows folder, the profile folder; the picture named
    there is worn."""
    system32 = os.path.join(wine.drive_c, "windows", "system32")
    shutil.copy(os.path.join(wine.build, "3dvoxtrass.scr"), system32)
    profile = os.path.join(wine.drive_c, "users", pwd.getpwuid(os.getuid()).pw_name)
    settings = os.path.join(profile, "AppData", "Roaming", "3D Voxtra")
    os.makedirs(settings, exist_ok=True)
    # Green: neither the built-in default picture (red) nor grey cubes.
    make_jpeg(os.path.join(settings, "green.jpg"), (20, 210, 20))
    with open(os.path.join(settings, "3dvoxtrass.cfg"), "w", newline="\r\n") as f:
        f.write("-1\n25\n0\n0\n0\n0\n1\ngreen.jpg\n")
    try:
        for start in (system32, os.path.join(wine.drive_c, "windows"), profile):
            saver = wine.saver(start, program="C:\\windows\\system32\\3dvoxtrass.scr")
            wears(wine, saver, "green", "started in %s" % start)
    finally:
        os.remove(os.path.join(system32, "3dvoxtrass.scr"))
        shutil.rmtree(settings, ignore_errors=True)


def lone_saver_wears_its_picture(wine):
    """A saver copied alone into a folder, with no default.JPG anywhere,
    wears the default picture it carries inside (red blocks, not grey) and
    says nothing about a missing picture; so does the installed saver when
    another program's default.JPG (blue) lies beside it in the system
    folder."""
    folder = tempfile.mkdtemp(prefix="voxtra-lone-", dir=os.path.join(wine.drive_c, "users", "Public"))
    shutil.copy(os.path.join(wine.build, "3dvoxtrass.scr"), folder)
    with open(os.path.join(folder, "3dvoxtrass.cfg"), "w", newline="\r\n") as f:
        f.write("-1\n25\n0\n0\n0\n0\n1\ndefault.JPG\n")
    saver = wine.saver(folder)
    wears(wine, saver, "red", "a lone saver")
    said = saver.stderr()
    check("default.JPG" not in said and "picture" not in said, "a lone saver says: %s" % said)
    shutil.rmtree(folder, ignore_errors=True)

    system32 = os.path.join(wine.drive_c, "windows", "system32")
    settings = os.path.join(wine.drive_c, "users", pwd.getpwuid(os.getuid()).pw_name, "AppData", "Roaming",
                            "3D Voxtra")
    os.makedirs(settings, exist_ok=True)
    with open(os.path.join(settings, "3dvoxtrass.cfg"), "w", newline="\r\n") as f:
        f.write("-1\n25\n0\n0\n0\n0\n1\ndefault.JPG\n")
    theirs = os.path.join(system32, "default.JPG")
    check(not os.path.exists(theirs), "a default.JPG is left in system32")
    make_jpeg(theirs, (20, 20, 230))
    shutil.copy(os.path.join(wine.build, "3dvoxtrass.scr"), system32)
    try:
        saver = wine.saver(system32, program="C:\\windows\\system32\\3dvoxtrass.scr")
        wears(wine, saver, "red", "the installed saver beside another default.JPG")
    finally:
        os.remove(os.path.join(system32, "3dvoxtrass.scr"))
        os.remove(theirs)
        shutil.rmtree(settings, ignore_errors=True)


def hostile_files(wine):
    """Settings files and pictures that are devices, pipes, folders, huge or
    cut off: the saver starts, keeps drawing and ends cleanly."""
    cases = {
        "picture CON": ("50\n25\n1\n1\n1\n1\n1\nCON\n", None),
        "picture NUL": ("50\n25\n1\n1\n1\n1\n1\nNUL\n", None),
        "picture COM1": ("50\n25\n1\n1\n1\n1\n1\nCOM1\n", None),
        "picture aux.jpg": ("50\n25\n1\n1\n1\n1\n1\naux.jpg\n", None),
        "picture in a folder named aux": ("50\n25\n1\n1\n1\n1\n1\nsub\\aux.jpg\n", None),
        "picture a pipe": ("50\n25\n1\n1\n1\n1\n1\n\\\\.\\pipe\\voxtra\n", None),
        "picture a folder": ("50\n25\n1\n1\n1\n1\n1\npictures\n", "folder"),
        "picture the drive root": ("50\n25\n1\n1\n1\n1\n1\nC:\\\n", None),
        "picture cut off": ("50\n25\n1\n1\n1\n1\n1\ncut.jpg\n", "cut"),
        "picture huge": ("50\n25\n1\n1\n1\n1\n1\nhuge.jpg\n", "huge"),
        "settings file a folder": (None, "settings-folder"),
        # Read as lines of sevens: the largest pause and spin period, so the
        # well stands still by design.
        "settings file huge": ("7" * 5000000 + "\n", "still"),
    }
    for name, (text, extra) in cases.items():
        folder = wine.folder()
        if extra == "folder":
            os.mkdir(os.path.join(folder, "pictures"))
        if extra == "cut":
            data = open(os.path.join(wine.build, "default.JPG"), "rb").read()
            open(os.path.join(folder, "cut.jpg"), "wb").write(data[:len(data) // 3])
        if extra == "huge":
            data = open(os.path.join(wine.build, "default.JPG"), "rb").read()
            with open(os.path.join(folder, "huge.jpg"), "wb") as f:
                f.write(data[:600])
                f.truncate(300 * 1024 * 1024)
        if extra == "settings-folder":
            os.mkdir(os.path.join(folder, "3dvoxtrass.cfg"))
        if text is not None:
            with open(os.path.join(folder, "3dvoxtrass.cfg"), "w", newline="\r\n") as f:
                f.write(text)
        saver = wine.saver(folder)
        try:
            wait_for_drawing(wine, saver, 60)
            if extra == "still":
                # Nothing on screen need change: what is checked is time
                # itself, the saver still running a while later.
                time.sleep(1)
            else:
                wait_for_next_frame(wine, saver)
            check(saver.running(), "%s: the saver ended by itself" % name)
            ended_by(wine, saver, name, "key", "Escape")
        except Failure as failure:
            raise Failure("%s: %s" % (name, failure))
        shutil.rmtree(folder, ignore_errors=True)


def saver_squares(wine):
    """Geometry (x, y, width, height) of the saver's shown square windows."""
    return [window_geometry(wine.env, w) for w in windows_named(wine.env, "^3D Voxtra Screen Saver by")]


def sharp_at_144_dpi(wine):
    """The saver's manifest declares per-monitor DPI awareness, as the
    system's own reading of it finds; at 144 DPI (Wine's LogPixels) the saver
    draws its square in real pixels: as high as the screen and in its
    middle, the rest black."""
    reader = wine.run([os.path.join(wine.build, "build", "window-texts.exe"), "--manifest",
                       "Z:" + os.path.join(wine.build, "3dvoxtrass.scr").replace("/", "\\"), "dpiAware"])
    said = reader.output().strip()
    check(said == "true/pm", "the saver's manifest gives dpiAware %r, not per-monitor" % said)
    key = "HKCU\\Control Panel\\Desktop"
    check(wine.run(["reg", "add", key, "/v", "LogPixels", "/t", "REG_DWORD", "/d", "144", "/f"]).status() == 0,
          "cannot set LogPixels")
    wine.server("-k")
    try:
        folder = wine.folder()
        saver = wine.saver(folder)
        wait_for_drawing(wine, saver)
        width, height = wine.display.screen
        side = min(width, height)
        square = ((width - side) // 2, (height - side) // 2, side, side)
        # The saver places its windows in its own time: wait for the square.
        found = [None]

        def placed():
            found[0] = saver_squares(wine)
            return found[0] == [square]
        wait_until(placed, 30, lambda: "at 144 DPI the saver's square is %s on a %dx%d screen"
                   % (found[0], width, height), saver)
        check(lit_fraction(wine, ((width - side) // 2, 0, side, side)) > 0.01, "nothing drawn")
        check(lit_fraction(wine, (0, 0, (width - side) // 2, height)) == 0, "the left of the screen is not black")
        ended_by(wine, saver, "at 144 DPI", "key", "Escape")
    finally:
        wine.run(["reg", "delete", key, "/v", "LogPixels", "/f"])
        wine.server("-k")


def make_jpeg(path, colour):
    """A one-colour 64x64 JPEG through cjpeg, from a PPM we write."""
    ppm = path + ".ppm"
    with open(ppm, "wb") as f:
        f.write(b"P6 64 64 255\n" + bytes(colour) * 64 * 64)
    subprocess.run(["cjpeg", "-quality", "95", "-outfile", path, ppm], check=True)
    os.remove(ppm)


def in_prefix(case, screen=SCREEN):
    """case(wine) with the prefix beside the build, on its own display."""
    def run(build):
        wine = SaverWine(build, screen)
        try:
            case(wine)
        finally:
            wine.close()
    return run


CASES = {f.__name__: in_prefix(f) for f in (switches, configuration_program_lookup, keys_and_buttons,
                                             settings_where_windows_starts_it, lone_saver_wears_its_picture,
                                             hostile_files, sharp_at_144_dpi)}

if __name__ == "__main__":
    run_case(__doc__, CASES, 1)
