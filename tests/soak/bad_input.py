#!/usr/bin/env python3
"""The real saver on bad settings files and bad pictures.

Each case runs the saver in a folder of its own, holding the settings file
and pictures of the case, on a private virtual X display. The saver must keep
running (frames keep coming, or at least idle calls where nothing can change,
counted by the pace probe preloaded into it, and the screen is not black),
settled cells must wear the picture
exactly when the picture is usable (its orange shows on the screen; a picture
that cannot be used is reported on standard error and the cells stay grey),
and the key q must end it with status 0.

usage: bad_input.py SAVER [CASE-NAME-PART]
Prints one line per case, and 'bad input: N passed, M failed' at the end.
The probe and the picture maker come from test-helpers/ of SAVER's build
folder, built with it.
"""
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "measure", "saver"))
import harness  # noqa: E402
import pace_probe  # noqa: E402
from harness import Display, Failure  # noqa: E402

SCREEN = (640, 480)
RUN_SECONDS = 3.0

# Lines 1 to 7 for a step on every idle call, spin on, textures on.
FAST = "0\n25\n1\n1\n1\n1\n1\n"


def settings(text):
    return text.encode("latin-1")


# name, settings file (bytes, None for none, or "dir"/"fifo"), files in the
# folder {name: picture made by make_pictures | bytes | "dir"}, whether the
# cells must wear the picture (True), must not (False) or cannot be seen
# because no piece lands (None), and whether a refusal is reported.
ORANGE = {"default.JPG": "orange.jpg"}
CASES = [
    ("no settings file", None, ORANGE, True, False),
    ("empty settings file", b"", ORANGE, True, False),
    ("words instead of numbers", settings("fast\nslow\nno\nno\nno\nno\nyes\ndefault.JPG\n"),
     ORANGE, False, False),
    ("numbers past the 32-bit range", settings("99999999999999999999\n99999999999999999999\n1\n1\n1\n1\n1\ndefault.JPG\n"),
     ORANGE, None, False),
    ("negative numbers past the 32-bit range", settings("-99999999999999999999\n-99999999999999999999\n1\n1\n1\n1\n1\ndefault.JPG\n"),
     ORANGE, True, False),
    ("negative interval and period", settings("-5\n-25\n1\n1\n1\n1\n1\ndefault.JPG\n"), ORANGE, True, False),
    ("spin period 0", settings("0\n0\n1\n1\n1\n1\n1\ndefault.JPG\n"), ORANGE, True, False),
    ("carriage-return line ends", settings(FAST.replace("\n", "\r\n") + "default.JPG\r\n"), ORANGE, True, False),
    ("file ends after three lines", settings("0\n25\n0\n"), ORANGE, True, False),
    ("zero bytes inside lines", settings("0\x00junk\n25\x00\n1\n1\n1\n1\n1\ndefault.JPG\x00x\n"), ORANGE, True, False),
    ("a 300-character number line", settings("9" * 300 + "\n25\n1\n1\n1\n1\n1\ndefault.JPG\n"), ORANGE, None, False),
    ("a 300-character picture name", settings(FAST + "p" * 300 + "\n"), ORANGE, True, False),
    ("picture name with a trailing space", settings(FAST + "default.JPG \n"), ORANGE, True, False),
    ("picture name of a directory", settings(FAST + "pictures\n"), dict(ORANGE, pictures="dir"), True, False),
    ("picture name of a device", settings(FAST + "/dev/zero\n"), ORANGE, True, False),
    ("picture name of a file that is not a picture", settings(FAST + "notes.jpg\n"),
     dict(ORANGE, **{"notes.jpg": b"not a picture\n"}), False, True),
    ("random bytes", bytes(random.Random(7).randrange(256) for _ in range(700)), ORANGE, None, False),
    ("settings file is a directory", "dir", ORANGE, True, False),
    ("settings file is a named pipe", "fifo", ORANGE, True, False),
    ("no picture", settings(FAST + "default.JPG\n"), {}, False, True),
    ("empty picture", settings(FAST + "default.JPG\n"), {"default.JPG": b""}, False, True),
    ("text file as the picture", settings(FAST + "default.JPG\n"), {"default.JPG": b"hello\n" * 40}, False, True),
    ("PNG file as the picture", settings(FAST + "default.JPG\n"),
     {"default.JPG": b"\x89PNG\r\n\x1a\n" + bytes(200)}, False, True),
    ("truncated picture", settings(FAST + "default.JPG\n"), {"default.JPG": "truncated.jpg"}, False, True),
    ("picture of headers only", settings(FAST + "default.JPG\n"), {"default.JPG": "header-only.jpg"}, False, True),
    ("picture claiming 65000 x 65000 pixels", settings(FAST + "default.JPG\n"),
     {"default.JPG": "claims-65000-square.jpg"}, False, True),
    ("progressive picture claiming 16000 x 16000", settings(FAST + "default.JPG\n"),
     {"default.JPG": "progressive-claims-16000-square.jpg"}, False, True),
    ("picture is a directory", settings(FAST + "default.JPG\n"), {"default.JPG": "dir"}, False, True),
    ("broken picture with textures off", settings("0\n25\n1\n1\n1\n1\n0\ndefault.JPG\n"),
     {"default.JPG": "truncated.jpg"}, False, False),
    ("progressive picture", settings(FAST + "default.JPG\n"), {"default.JPG": "progressive.jpg"}, True, False),
    ("arithmetic-coded picture", settings(FAST + "default.JPG\n"), {"default.JPG": "arithmetic.jpg"}, True, False),
    ("CMYK picture", settings(FAST + "default.JPG\n"), {"default.JPG": "cmyk.jpg"}, True, False),
    ("greyscale picture", settings(FAST + "default.JPG\n"), {"default.JPG": "grey.jpg"}, False, False),
    ("1 x 1 picture", settings(FAST + "default.JPG\n"), {"default.JPG": "one-pixel.jpg"}, True, False),
    ("6000 x 4000 picture", settings(FAST + "default.JPG\n"), {"default.JPG": "large.jpg"}, True, False),
]


def is_orange(pixel):
    r, g, b = pixel
    return r > 80 and 0.25 * r < g < 0.8 * r and b < 0.4 * r


def screen(display_name):
    """(share of lit pixels, number of orange pixels) of the whole screen."""
    shot = harness.screenshot(display_name)
    return shot.not_black() / max(1, shot.width * shot.height), shot.count(is_orange)


def counters(path):
    try:
        frames, idles = pace_probe.read_counters(path)[:2]
        return frames, idles
    except (OSError, struct.error):
        return 0, 0


def run_case(saver, helpers, tools, case, base, env):
    name, config, files, textured, reported = case
    folder = tempfile.mkdtemp(dir=base)
    if config == "dir":
        os.mkdir(os.path.join(folder, "3dvoxtrass.cfg"))
    elif config == "fifo":
        os.mkfifo(os.path.join(folder, "3dvoxtrass.cfg"))
    elif config is not None:
        with open(os.path.join(folder, "3dvoxtrass.cfg"), "wb") as f:
            f.write(config)
    for file_name, content in files.items():
        target = os.path.join(folder, file_name)
        if content == "dir":
            os.mkdir(target)
        elif isinstance(content, str):
            shutil.copy(os.path.join(tools, content), target)
        else:
            with open(target, "wb") as f:
                f.write(content)
    count_file = os.path.join(folder, "..", os.path.basename(folder) + ".counters")
    run_env = pace_probe.probe_env(dict(env, LD_PRELOAD=os.environ.get("LD_PRELOAD", "")),
                                   os.path.join(helpers, "pace_probe.so"), saver, count_file)
    with harness.Program([saver], run_env, cwd=folder, name="the saver") as saver_process:
        harness.wait_until(lambda: counters(count_file)[0] > 0, 60, "no frame within 60 s", saver_process,
                           interval=0.05)
        began = time.monotonic()
        first, first_idles = counters(count_file)
        time.sleep(RUN_SECONDS)
        lit, orange = screen(env["DISPLAY"])
        last, idles = counters(count_file)
        seconds = time.monotonic() - began
        if not saver_process.running():
            raise Failure("ended by itself with status %d" % saver_process.status())
        # A scene that cannot change (pauses and spin periods of 24 days) is
        # not drawn again, but the idle loop keeps turning.
        if last <= first and idles <= first_idles:
            raise Failure("neither a frame nor an idle call in %.1f s" % seconds)
        if lit < 0.002:
            raise Failure("the screen is black")
        if textured is True and orange < 300:
            raise Failure("settled cells do not wear the picture (%d orange pixels)" % orange)
        if textured is False and orange > 100:
            raise Failure("settled cells wear a picture (%d orange pixels)" % orange)
        harness.xdotool(env, "key", "q")
        status = saver_process.wait(30)
        message = saver_process.stderr().strip()
        if status != 0:
            raise Failure("the key q ended it with status %d: %s" % (status, message[-2000:]))
        refusals = [line for line in message.splitlines() if "cannot be used" in line]
        if reported and not refusals:
            raise Failure("the unusable picture was not reported")
        if not reported and refusals:
            raise Failure("a picture was reported: " + refusals[0])
        shown = "orange picture worn" if orange >= 300 else "no orange on screen"
        detail = refusals[0].split("cannot be used: ", 1)[1] if refusals else ""
        return "%.0f frames/s, %s%s" % ((last - first) / seconds, shown, "; " + detail if detail else "")


def main():
    if len(sys.argv) not in (2, 3):
        print(next(line for line in __doc__.splitlines() if line.startswith("usage:")), file=sys.stderr)
        return 2
    saver = os.path.abspath(sys.argv[1])
    only = sys.argv[2] if len(sys.argv) == 3 else ""
    helpers = os.path.join(os.path.dirname(saver), "test-helpers")
    for helper in ("pace_probe.so", "make_pictures"):
        if not os.path.exists(os.path.join(helpers, helper)):
            print("%s: not built; build the saver's build folder whole" % os.path.join(helpers, helper),
                  file=sys.stderr)
            return 2
    base = tempfile.mkdtemp(prefix="voxtra-bad-input.")
    tools = os.path.join(base, "tools")
    os.mkdir(tools)
    subprocess.run([os.path.join(helpers, "make_pictures"), tools], check=True)
    display = Display(SCREEN)
    # What is preloaded into the saver stays out of the X tools.
    env = dict(harness.plain_env(), DISPLAY=display.name)
    passed = failed = 0
    try:
        for case in CASES:
            if only not in case[0]:
                continue
            try:
                result = run_case(saver, helpers, tools, case, base, env)
                passed += 1
                print("ok   %-46s %s" % (case[0], result), flush=True)
            except Failure as failure:
                failed += 1
                print("FAIL %-46s %s" % (case[0], failure), flush=True)
    finally:
        display.close()
        shutil.rmtree(base, ignore_errors=True)
    print("bad input: %d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
