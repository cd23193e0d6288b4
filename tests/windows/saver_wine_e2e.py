#!/usr/bin/env python3
"""The Windows saver (3dvoxtrass.scr) end to end under Wine on a private
Xvfb, driven with real key and mouse events (xdotool).

    saver_wine_e2e.py BUILD_WINDOWS_DIR CASE

BUILD_WINDOWS_DIR holds 3dvoxtrass.scr, 3DVoxtraSSConfig.exe and default.JPG
(tools/build-windows.sh leaves them there). Each case makes its own Wine
prefix folder state: programs run from copies in a fresh folder of drive C.
"""
import os
import pwd
import shutil
import subprocess
import sys
import tempfile
import time

for folder in ("e2e", "support"):
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", folder))
import xclient  # noqa: E402
from harness import Display, Failure, check  # noqa: E402

SCREEN = (1280, 1024)


class Wine:
    """A private Xvfb and a Wine prefix kept beside the build (made once)."""

    def __init__(self, build, screen=SCREEN):
        self.build = os.path.abspath(build)
        self.logs = tempfile.mkdtemp(prefix="voxtra-wine-")
        self.xvfb = Display(screen)
        self.display = self.xvfb.name
        self.env = dict(os.environ, DISPLAY=self.display, WINEDEBUG="-all", WINEARCH="win64",
                        WINEPREFIX=os.path.join(self.build, "wineprefix"), LIBGL_ALWAYS_SOFTWARE="1",
                        WINEDLLOVERRIDES="mscoree,mshtml=")
        if not os.path.exists(os.path.join(self.env["WINEPREFIX"], "system.reg")):
            self.quiet(["wineboot", "-i"], 300)
            self.quiet(["wineserver", "-w"], 300)
        self.drive_c = os.path.join(self.env["WINEPREFIX"], "drive_c")

    def quiet(self, command, seconds, cwd=None):
        # Wine's output always goes to files: its services inherit the
        # descriptors, and a pipe would never reach its end.
        with open(os.path.join(self.logs, "quiet.log"), "ab") as log:
            return subprocess.run(command, env=self.env, cwd=cwd, stdout=log, stderr=log,
                                  stdin=subprocess.DEVNULL, timeout=seconds).returncode

    def folder(self):
        """A fresh folder on drive C with the programs and the picture."""
        path = tempfile.mkdtemp(prefix="voxtra-", dir=os.path.join(self.drive_c, "users", "Public"))
        for name in ("3dvoxtrass.scr", "default.JPG"):
            shutil.copy(os.path.join(self.build, name), path)
        return path

    def start(self, folder, args=(), program=None):
        program = program or os.path.join(folder, "3dvoxtrass.scr")
        out = open(os.path.join(self.logs, "saver.out"), "ab")
        return subprocess.Popen(["wine", program] + list(args), env=self.env, cwd=folder,
                                stdout=out, stderr=out, stdin=subprocess.DEVNULL)

    def xdotool(self, *args):
        subprocess.run(["xdotool"] + list(args), env=self.env, check=False,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def screen(self):
        width, height, rgb = xclient.capture(self.display)
        return width, height, rgb

    def close(self):
        self.quiet(["wineserver", "-k"], 60)
        self.xvfb.close()
        shutil.rmtree(self.logs, ignore_errors=True)


def lit_fraction(wine, box=None):
    width, height, rgb = wine.screen()
    x0, y0, x1, y1 = box or (0, 0, width, height)
    lit = total = 0
    for y in range(y0, y1, 8):
        for x in range(x0, x1, 8):
            i = 3 * (y * width + x)
            total += 1
            lit += max(rgb[i:i + 3]) > 40
    return lit / total


def wait_for_drawing(wine, process, seconds=40, box=None):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        check(process.poll() is None, "the saver ended by itself with %s" % process.returncode)
        if lit_fraction(wine, box) > 0.01:
            return
        time.sleep(0.5)
    raise Failure("nothing drawn within %d s" % seconds)


def wait_end(process, seconds=20):
    try:
        return process.wait(seconds)
    except subprocess.TimeoutExpired:
        process.kill()
        raise Failure("still running %d s after it should have ended" % seconds)


def colours(wine, box):
    """Counts of pixels by their dominant colour channel in box."""
    width, _, rgb = wine.screen()
    x0, y0, x1, y1 = box
    counts = {"red": 0, "green": 0, "blue": 0, "grey": 0}
    for y in range(y0, y1, 3):
        for x in range(x0, x1, 3):
            r, g, b = rgb[3 * (y * width + x):3 * (y * width + x) + 3]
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
        status = wait_end(wine.start(folder, args), 30)
        check(status == 0, "%s ended with %s" % (args, status))
        check(lit_fraction(wine) == 0, "%s drew something" % args)
        check(time.monotonic() - started < 30, "%s took too long" % args)
    for args in ([], ["/s"], ["/p:1234"]):
        saver = wine.start(folder, args)
        wait_for_drawing(wine, saver)
        wine.xdotool("key", "Escape")
        check(wait_end(saver) == 0, "%s: Escape did not end it with 0" % args)
        time.sleep(1)
    # A configuration program of our own making that answers with 7.
    dialog = os.path.join(folder, "3DVoxtraSSConfig.exe")
    shutil.copy(os.path.join(wine.build, "build", "exit-status.exe"), dialog)
    for args in (["/c"], ["/c:1234"], ["/a"], ["/S"], ["/P"]):
        status = wait_end(wine.start(folder, args), 60)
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
        err = os.path.join(wine.logs, "lookup.err")
        with open(err, "wb") as errors:
            process = subprocess.Popen(["wine", os.path.join(saver_folder, "3dvoxtrass.scr"), "/c"],
                                       env=dict(wine.env, WINEPATH=windows(path_folder)), cwd=work,
                                       stdout=subprocess.DEVNULL, stderr=errors, stdin=subprocess.DEVNULL)
            got = wait_end(process, 60)
        # wine passes on the low eight bits of a Windows exit code.
        check(got == status % 256, "%s: ended with %s, not %s" % (what, got, status % 256))
        lines = [l for l in open(err, "rb").read().decode("latin-1").splitlines() if "3DVoxtraSSConfig" in l]
        check(len(lines) == (1 if status == 9009 else 0), "%s: standard error says %s" % (what, lines))


def keys_and_buttons(wine):
    """Full screen, the picture's colours on settled blocks; keys 1-4 and
    mouse motion keep it; another key or any mouse button ends it with 0."""
    for ending in (["key", "q"], ["key", "space"], ["click", "1"], ["click", "3"]):
        folder = wine.folder()
        # Moves on every frame: blocks settle within seconds.
        with open(os.path.join(folder, "3dvoxtrass.cfg"), "w", newline="\r\n") as f:
            f.write("-1\n25\n1\n1\n1\n1\n1\ndefault.JPG\n")
        saver = wine.start(folder)
        wait_for_drawing(wine, saver)
        for key in ("1", "2", "3", "4", "4", "3"):
            wine.xdotool("key", key)
            time.sleep(0.3)
        wine.xdotool("mousemove", "100", "100")
        wine.xdotool("mousemove", "600", "500")
        time.sleep(1)
        check(saver.poll() is None, "keys 1-4 or mouse motion ended the saver")
        wine.xdotool(*ending)
        check(wait_end(saver) == 0, "%s did not end it with 0" % " ".join(ending))
        time.sleep(1)


def wears(wine, saver, colour, what):
    """Waits until the square in the middle shows settled blocks of colour."""
    wait_for_drawing(wine, saver)
    width, height, _ = wine.screen()
    side = min(width, height)
    box = ((width - side) // 2, (height - side) // 2, (width + side) // 2, (height + side) // 2)
    deadline = time.monotonic() + 40
    counts = colours(wine, box)
    while counts[colour] < 200 and time.monotonic() < deadline:
        time.sleep(1)
        counts = colours(wine, box)
    check(counts[colour] >= 200, "%s: no %s blocks: %s" % (what, colour, counts))
    wine.xdotool("key", "Escape")
    check(wait_end(saver) == 0, "%s: Escape did not end it with 0" % what)
    time.sleep(1)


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
            saver = wine.start(start, program="C:\\windows\\system32\\3dvoxtrass.scr")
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
    err = os.path.join(wine.logs, "lone.err")
    with open(err, "wb") as errors:
        saver = subprocess.Popen(["wine", os.path.join(folder, "3dvoxtrass.scr")], env=wine.env, cwd=folder,
                                 stdout=subprocess.DEVNULL, stderr=errors, stdin=subprocess.DEVNULL)
        wears(wine, saver, "red", "a lone saver")
    said = open(err, "rb").read().decode("latin-1")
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
        saver = wine.start(system32, program="C:\\windows\\system32\\3dvoxtrass.scr")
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
        "settings file huge": ("7" * 5000000 + "\n", None),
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
        saver = wine.start(folder)
        try:
            wait_for_drawing(wine, saver, 60)
            time.sleep(2)
            check(saver.poll() is None, "%s: the saver ended by itself" % name)
            wine.xdotool("key", "Escape")
            check(wait_end(saver) == 0, "%s: Escape did not end it with 0" % name)
        except Failure as failure:
            raise Failure("%s: %s" % (name, failure))
        time.sleep(1)
        shutil.rmtree(folder, ignore_errors=True)


def saver_squares(wine):
    """Geometry (x, y, width, height) of the saver's shown square windows."""
    found = []
    listing = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^3D Voxtra Screen Saver by"],
                             env=wine.env, capture_output=True, text=True).stdout.split()
    for window in listing:
        out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], env=wine.env,
                             capture_output=True, text=True).stdout
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        found.append(tuple(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT")))
    return found


def sharp_at_144_dpi(wine):
    """The saver's manifest declares per-monitor DPI awareness, as the
    system's own reading of it finds; at 144 DPI (Wine's LogPixels) the saver
    draws its square in real pixels: as high as the screen and in its
    middle, the rest black."""
    log = os.path.join(wine.logs, "manifest")
    with open(log, "wb") as out:
        subprocess.run(["wine", os.path.join(wine.build, "build", "window-texts.exe"), "--manifest",
                        "Z:" + os.path.join(wine.build, "3dvoxtrass.scr").replace("/", "\\"), "dpiAware"],
                       env=wine.env, stdout=out, stderr=out, stdin=subprocess.DEVNULL, timeout=60)
    said = open(log, "rb").read().decode("latin-1").strip()
    check(said == "true/pm", "the saver's manifest gives dpiAware %r, not per-monitor" % said)
    key = "HKCU\\Control Panel\\Desktop"
    check(wine.quiet(["wine", "reg", "add", key, "/v", "LogPixels", "/t", "REG_DWORD", "/d", "144", "/f"], 60) == 0,
          "cannot set LogPixels")
    wine.quiet(["wineserver", "-k"], 60)
    try:
        folder = wine.folder()
        saver = wine.start(folder)
        wait_for_drawing(wine, saver)
        time.sleep(2)
        width, height, _ = wine.screen()
        side = min(width, height)
        squares = saver_squares(wine)
        check(squares == [((width - side) // 2, (height - side) // 2, side, side)],
              "at 144 DPI the saver's square is %s on a %dx%d screen" % (squares, width, height))
        check(lit_fraction(wine, ((width - side) // 2, 0, (width + side) // 2, side)) > 0.01, "nothing drawn")
        check(lit_fraction(wine, (0, 0, (width - side) // 2, height)) == 0, "the left of the screen is not black")
        wine.xdotool("key", "Escape")
        check(wait_end(saver) == 0, "Escape did not end it with 0")
    finally:
        wine.quiet(["wine", "reg", "delete", key, "/v", "LogPixels", "/f"], 60)
        wine.quiet(["wineserver", "-k"], 60)


def make_jpeg(path, colour):
    """A one-colour 64x64 JPEG through cjpeg, from a PPM we write."""
    ppm = path + ".ppm"
    with open(ppm, "wb") as f:
        f.write(b"P6 64 64 255\n" + bytes(colour) * 64 * 64)
    subprocess.run(["cjpeg", "-quality", "95", "-outfile", path, ppm], check=True)
    os.remove(ppm)


CASES = {f.__name__: f for f in (switches, configuration_program_lookup, keys_and_buttons,
                                  settings_where_windows_starts_it, lone_saver_wears_its_picture, hostile_files,
                                  sharp_at_144_dpi)}


def main():
    build, case = sys.argv[1], sys.argv[2]
    wine = Wine(build)
    try:
        CASES[case](wine)
    except Failure as failure:
        print("FAIL %s: %s" % (case, failure))
        return 1
    finally:
        wine.close()
    print("ok %s" % case)
    return 0


if __name__ == "__main__":
    sys.exit(main())
