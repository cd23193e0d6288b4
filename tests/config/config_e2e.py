#!/usr/bin/env python3
"""The real configuration dialog on a private Xvfb display, driven by real key
events (xdotool) in folders holding good, odd and hostile settings files.

usage: config_e2e.py DIALOG READBACK PICTURE CASE
  DIALOG    the 3DVoxtraSSConfig.exe binary (the saver lies beside it)
  READBACK  prints what the saver's loader reads in the working directory
  PICTURE   default.JPG
  CASE      one of the functions named in CASES
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import harness  # noqa: E402
from harness import Display, check, run_case, wait_until  # noqa: E402
import hostile_folders  # noqa: E402
from hostile_folders import CFG, DEFAULTS, FOLDERS, GOOD  # noqa: E402

TITLE = "3D Voxtra Screen Saver Settings"
ERROR_TITLE = TITLE + ": not saved"
SAVER_TITLE = "3D Voxtra Screen Saver by"
NOBODY = 65534


def Folder(picture, kind):
    """A working folder made from one of FOLDERS."""
    return hostile_folders.Folder(picture, kind, "voxtra-config-e2e-")


def read_back(readback, folder):
    """What the saver's loader reads in folder, as eight canonical lines."""
    return subprocess.run([readback], cwd=folder, capture_output=True, check=True).stdout.decode("latin-1")


class Dialog(harness.Program):
    """One run of the dialog in a folder, in a process group of its own and
    without core files (the crash cases); as_user runs it as that user id."""

    def __init__(self, program, folder, env, as_user=None, args=()):
        command = [program] + list(args)
        if as_user is not None:
            command = ["setpriv", "--reuid=%d" % as_user, "--regid=%d" % as_user, "--clear-groups"] + command
        super().__init__(command, env, cwd=folder, name=os.path.basename(program))
        self.env = env
        self.window = None

    def find(self, title=TITLE, seconds=30):
        return harness.wait_for_window(self.env, "^%s$" % title, seconds, program=self)

    def show(self):
        self.window = self.find()
        self.focus(self.window)
        return self.window

    def gone(self, title, seconds=10):
        harness.wait_window_gone(self.env, "^%s$" % title, seconds)
        time.sleep(0.2)

    def focus(self, window):
        harness.focus(self.env, window)

    def keys(self, *keys):
        harness.keys(self.env, *keys)

    def type(self, text):
        harness.type_text(self.env, text)

    def wait(self, seconds=15):
        """The exit status; a dialog still running after seconds is a
        Failure that names the windows shown."""
        wait_until(lambda: not self.running(), seconds,
                   lambda: "%s did not end; windows shown: %s" % (self.name, harness.window_names(self.env)))
        return self.status()


def canonical_values_kept(dialog_program, readback, picture, display, kind):
    """Ctrl+S writes exactly the eight lines that the loader read, which are
    the values the dialog showed."""
    folder = Folder(picture, kind)
    try:
        shown = read_back(readback, folder.path)
        names = set(os.listdir(folder.path)) | {CFG}
        run = Dialog(dialog_program, folder.path, display.env())
        try:
            run.show()
            run.keys("ctrl+s")
            run.ended_with(0, "%s: Ctrl+S" % kind)
        finally:
            run.close()
        written = open(folder.cfg, "rb").read().decode("latin-1")
        check(written == shown, "%s: wrote %r, the loader had read %r" % (kind, written, shown))
        check(read_back(readback, folder.path) == shown, "%s: reads back differently" % kind)
        check(set(os.listdir(folder.path)) == names, "%s: stray files %s" % (kind, os.listdir(folder.path)))
        return written
    finally:
        folder.close()


# --- cases -------------------------------------------------------------------

def no_display(dialog, readback, picture):
    """Without an X display: one line on standard error, status 1, nothing written."""
    for display in (None, ":4095", "nonsense"):
        folder = Folder(picture, "crlf")
        try:
            before = folder.snapshot()
            env = harness.program_env(os.environ, display)
            if display is None:
                del env["DISPLAY"]
            code, out, err = harness.run(env, dialog, cwd=folder.path)
            check(code == 1, "DISPLAY %r: status %d" % (display, code))
            check(err.count("\n") == 1 and err.endswith("\n"), "DISPLAY %r: stderr %r" % (display, err))
            check(out == "", "DISPLAY %r: stdout %r" % (display, out))
            check(folder.snapshot() == before, "DISPLAY %r: the folder changed" % display)
        finally:
            folder.close()


def cancel_writes_nothing(dialog, readback, picture):
    """Escape, Cancel (Alt+C) and closing the window end with 0 and leave
    every file byte for byte as it was, whatever the folder holds; edits made
    before cancelling are dropped."""
    display = Display()
    try:
        env = display.env()
        ways = ["Escape", "alt+c", "close"]
        kinds = ["good", "crlf", "grid lines -2", "trailing space, picture there", "garbage", "no file", "directory"]
        for i, kind in enumerate(kinds):
            folder = Folder(picture, "no file" if kind == "directory" else kind)
            if kind == "directory":
                os.mkdir(folder.cfg)
            try:
                before = folder.snapshot()
                way = ways[i % len(ways)]
                run = Dialog(dialog, folder.path, env)
                try:
                    window = run.show()
                    run.keys("alt+x", "alt+p", "ctrl+a")
                    run.type("777")
                    if way == "close":
                        harness.close_window(display.name, window)
                    else:
                        run.keys(way)
                    run.ended_with(0, "%s: %s" % (kind, way))
                finally:
                    run.close()
                check(folder.snapshot() == before, "%s: %s changed the folder" % (kind, way))
            finally:
                folder.close()
    finally:
        display.close()


def save_keeps_what_the_loader_reads(dialog, readback, picture):
    """Ctrl+S writes the canonical eight lines holding what the saver's loader
    read: the same values for a good file, the defaults without a file, and
    for odd and garbage files the values as the saver reads them."""
    display = Display()
    try:
        for kind in FOLDERS:
            written = canonical_values_kept(dialog, readback, picture, display, kind)
            if kind in ("no file", "empty file"):
                check(written == DEFAULTS, "%s: wrote %r" % (kind, written))
            if kind == "good":
                check(written == GOOD, "good file rewritten as %r" % written)
            if kind == "trailing space, picture there":
                check(written.endswith("\npic.jpg \n"), "the trailing space was lost: %r" % written)
    finally:
        display.close()


def edits_read_back(dialog, readback, picture):
    """Values typed into the number fields and switches toggled with their
    keys and the space bar are written, and read back through the loader as
    they were shown; Defaults fills in the defaults and saves nothing itself."""
    display = Display()
    try:
        env = display.env()
        # (settings file, keys and text, what the loader reads afterwards)
        cases = [
            ("good",
             [("keys", "alt+p", "ctrl+a"), ("type", "120"), ("keys", "alt+e", "ctrl+a"), ("type", "-7"),
              ("keys", "Tab", "space", "Tab", "space", "alt+y", "alt+t")],
             "120\n-7\n1\n0\n1\n1\n0\npic.jpg\n"),
            # Stepping down from 1 passes over 0 to -1; a typed 0 spins as 25 does.
            ("no file", [("keys", "alt+e", "ctrl+a"), ("type", "1"), ("keys", "Tab", "alt+e", "Down")],
             "50\n-1\n1\n1\n1\n1\n1\ndefault.JPG\n"),
            ("no file", [("keys", "alt+e", "ctrl+a"), ("type", "0"), ("keys", "Tab")],
             DEFAULTS),
            # Switches the file holds as -2, 7 and 3 stay so unless toggled.
            ("grid lines -2", [("keys", "alt+z", "alt+y")],
             "50\n25\n-2\n7\n0\n0\n3\ndefault.JPG\n"),
            ("grid lines -2", [("keys", "alt+d")], DEFAULTS),
            ("out of range", [("keys", "alt+p", "ctrl+a"), ("type", "2147483647")],
             "2147483647\n-2147483648\n1\n1\n1\n1\n1\ndefault.JPG\n"),
        ]
        for kind, steps, expected in cases:
            folder = Folder(picture, kind)
            try:
                run = Dialog(dialog, folder.path, env)
                try:
                    run.show()
                    for step in steps:
                        if step[0] == "keys":
                            run.keys(*step[1:])
                        else:
                            run.type(step[1])
                    time.sleep(0.2)
                    run.keys("ctrl+s")
                    run.ended_with(0, "%s, %r" % (kind, steps))
                finally:
                    run.close()
                written = open(folder.cfg, "rb").read().decode("latin-1")
                check(written == expected, "%s, %r: wrote %r, expected %r" % (kind, steps, written, expected))
                check(read_back(readback, folder.path) == expected,
                      "%s: the loader reads %r" % (kind, read_back(readback, folder.path)))
            finally:
                folder.close()
    finally:
        display.close()


def choose_picture(dialog, readback, picture):
    """A picture chosen in the file chooser (opened with its key, the path typed
    into its location field) is saved by a relative name inside the working
    directory and by its absolute path outside it; one whose name the
    settings file cannot hold is refused with a message and the picture
    stays as it was."""
    display = Display()
    outside = tempfile.mkdtemp(prefix="voxtra-config-outside-")
    try:
        env = display.env()
        shutil.copy(picture, os.path.join(outside, "outside.jpg"))
        deep = os.path.join(outside, *(["d" * 60] * 4))
        os.makedirs(deep)
        shutil.copy(picture, os.path.join(deep, "far.jpg"))
        far = os.path.join(deep, "far.jpg")
        check(len(far) > 255, "the long path is only %d characters" % len(far))
        cases = [
            ("sub/my pic.jpg", "sub/my pic.jpg"),
            ("bad.jpg", "bad.jpg"),
            (os.path.join(outside, "outside.jpg"), os.path.join(outside, "outside.jpg")),
            (far, None),
        ]
        for typed, saved in cases:
            folder = Folder(picture, "good")
            try:
                os.mkdir(os.path.join(folder.path, "sub"))
                shutil.copy(picture, os.path.join(folder.path, "sub", "my pic.jpg"))
                with open(os.path.join(folder.path, "bad.jpg"), "w") as f:
                    f.write("not a picture")
                run = Dialog(dialog, folder.path, env)
                try:
                    run.show()
                    run.keys("alt+i", "space")
                    chooser = run.find("Choose the picture")
                    run.focus(chooser)
                    run.keys("ctrl+l")
                    run.type(typed if typed.startswith("/") else os.path.join(folder.path, typed))
                    run.keys("Return")
                    run.gone("Choose the picture")
                    if saved is None:
                        refused = run.find(TITLE + ": picture refused")
                        run.focus(refused)
                        run.keys("Escape")
                        run.gone(TITLE + ": picture refused")
                    run.focus(run.window)
                    run.keys("ctrl+s")
                    run.ended_with(0, "chose %s" % typed[-30:])
                finally:
                    run.close()
                expected = GOOD.replace("pic.jpg", saved or "pic.jpg")
                written = open(folder.cfg).read()
                check(written == expected, "chose %s: wrote %r, expected %r" % (typed, written, expected))
                check(read_back(readback, folder.path) == expected, "chose %s: reads back differently" % typed)
            finally:
                folder.close()
    finally:
        shutil.rmtree(outside, ignore_errors=True)
        display.close()


def bin_for_nobody(dialog):
    """A copy of the dialog and the saver in a folder any user may run from."""
    folder = tempfile.mkdtemp(prefix="voxtra-config-bin-")
    os.chmod(folder, 0o755)
    for name in (os.path.basename(dialog), "3dvoxtrass"):
        source = os.path.join(os.path.dirname(dialog), name)
        if os.path.exists(source):
            shutil.copy(source, folder)
    return folder, os.path.join(folder, os.path.basename(dialog))


def save_failures_keep_the_old_file(dialog, readback, picture):
    """Where the file cannot be written (a folder the user may not write to,
    a directory in the file's place, a full disk) Ctrl+S shows an error
    dialog naming the reason, keeps the old file byte for byte, leaves no
    temporary file, and the dialog stays open until cancelled."""
    display = Display()
    programs, own_dialog = bin_for_nobody(dialog)
    mounted = []
    try:
        env = display.env()
        root = os.geteuid() == 0
        cases = [("read-only folder", "good", "Permission denied"), ("directory", "no file", "Is a directory"),
                 ("read-only file system", "crlf", "Read-only file system"),
                 ("full disk", "good", "No space left on device")]
        for kind, content, reason in cases:
            folder = Folder(picture, content)
            user = None
            try:
                if kind == "read-only folder":
                    # Root writes anywhere: run the dialog as a user who may not.
                    os.chmod(folder.path, 0o555)
                    user = NOBODY if root else None
                elif kind == "directory":
                    os.mkdir(folder.cfg)
                else:
                    if not root:
                        print("skipped %s: mounting needs root" % kind)
                        continue
                    target = tempfile.mkdtemp(prefix="voxtra-config-mount-")
                    size = "64k" if kind == "full disk" else "1m"
                    if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=" + size, "tmpfs", target],
                                      capture_output=True).returncode != 0:
                        print("skipped %s: tmpfs cannot be mounted here" % kind)
                        os.rmdir(target)
                        continue
                    mounted.append(target)
                    for name in os.listdir(folder.path):
                        shutil.copy(os.path.join(folder.path, name), target)
                    if kind == "full disk":
                        filler = os.open(os.path.join(target, "filler"), os.O_WRONLY | os.O_CREAT, 0o644)
                        try:
                            while True:
                                os.write(filler, b"\0" * 4096)
                        except OSError:
                            pass
                        os.close(filler)
                        subprocess.run(["sync"])
                    else:
                        subprocess.run(["mount", "-o", "remount,ro", target], check=True)
                    folder.close()
                    folder.path = target
                before = folder.snapshot()
                run = Dialog(own_dialog if user else dialog, folder.path, env, as_user=user)
                try:
                    run.show()
                    run.keys("alt+x", "ctrl+s")
                    error = run.find(ERROR_TITLE, seconds=15)
                    check(run.running(), "%s: the dialog ended after a failed save" % kind)
                    check(folder.snapshot() == before, "%s: the folder changed" % kind)
                    run.focus(error)
                    run.keys("Escape")
                    run.gone(ERROR_TITLE)
                    check(run.running(), "%s: the dialog ended with the error dialog" % kind)
                    run.focus(run.window)
                    run.keys("Escape")
                    code, output = run.wait(), run.output()
                    check(code == 0, "%s: Escape after the error: status %d" % (kind, code))
                    check(reason in output, "%s: the reason %r is not given: %r" % (kind, reason, output))
                finally:
                    run.close()
                check(folder.snapshot() == before, "%s: the folder changed" % kind)
            finally:
                if folder.path in mounted:
                    subprocess.run(["umount", folder.path], capture_output=True)
                    mounted.remove(folder.path)
                    os.rmdir(folder.path)
                else:
                    folder.close()
    finally:
        for target in mounted:
            subprocess.run(["umount", target], capture_output=True)
            shutil.rmtree(target, ignore_errors=True)
        shutil.rmtree(programs, ignore_errors=True)
        display.close()


# --- the preview ---------------------------------------------------------------

def preview_saver(run, saver, seconds=20, other_than=None):
    """The running preview saver: a child of the dialog running the saver."""
    def found():
        pids = [p for p in harness.running_program(saver) if p != other_than and harness.parent_of(p) == run.pid]
        return pids[0] if pids else None
    return wait_until(found, seconds, "no preview saver under the dialog")


def saver_window_in_dialog(env, dialog_window, seconds=20):
    tree = [""]

    def inside():
        tree[0] = harness.run(env, "xwininfo", "-tree", "-id", dialog_window)[1]
        return SAVER_TITLE in tree[0]
    wait_until(inside, seconds, lambda: "the saver's window is not inside the dialog's window:\n" + tree[0],
               interval=0.2)


def draft_of(pid):
    with open("/proc/%d/cwd/%s" % (pid, CFG)) as f:
        return f.read()


def preview_runs_inside_and_ends_with_the_dialog(dialog, readback, picture):
    """The preview is the saver, drawing inside the dialog's window from a
    private folder that holds the dialog's values with the picture named by
    its absolute path; a change restarts it; however the dialog ends, the
    saver and its folder are gone."""
    saver = os.path.join(os.path.dirname(dialog), "3dvoxtrass")
    display = Display()
    try:
        env = display.env()
        # The X server going away comes last: it takes the display with it.
        endings = ["Escape", "ctrl+s", "close", "SIGTERM", "SIGINT", "SIGHUP", "SIGSEGV", "SIGKILL",
                   "X server ends"]
        for ending in endings:
            folder = Folder(picture, "good")
            try:
                run = Dialog(dialog, folder.path, env)
                try:
                    window = run.show()
                    first = preview_saver(run, saver)
                    saver_window_in_dialog(env, window)
                    draft_folder = os.readlink("/proc/%d/cwd" % first)
                    check(draft_folder != folder.path, "the preview runs in the working folder")
                    draft = draft_of(first)
                    check(draft == GOOD.replace("pic.jpg", os.path.join(folder.path, "pic.jpg")),
                          "draft %r" % draft)
                    if ending == "Escape":
                        # A change restarts the preview with the new values.
                        run.keys("alt+y")
                        second = preview_saver(run, saver, seconds=5, other_than=first)
                        check(not harness.alive(first), "the first preview still runs")
                        check(draft_of(second).split("\n")[4] == "1", "draft %r" % draft_of(second))
                        saver_window_in_dialog(env, window)
                        first = second
                    if ending in ("Escape", "ctrl+s"):
                        run.keys(ending)
                        run.ended_with(0, ending)
                    elif ending == "close":
                        harness.close_window(display.name, window)
                        run.ended_with(0, ending)
                    elif ending == "X server ends":
                        display.server.terminate()
                        display.server.wait(timeout=10)
                        run.wait()
                    else:
                        number = getattr(signal, ending)
                        os.kill(run.pid, number)
                        run.ended_with(-number, ending)
                    wait_until(lambda: not harness.alive(first), 5,
                               "%s: the preview saver outlived the dialog" % ending)
                    if ending != "SIGKILL":
                        check(not os.path.exists(draft_folder), "%s: the preview folder is left" % ending)
                    else:
                        shutil.rmtree(draft_folder, ignore_errors=True)
                    if ending != "X server ends":
                        tree = harness.run(env, "xwininfo", "-root", "-tree")[1]
                        check(SAVER_TITLE not in tree, "%s: a saver window is left:\n%s" % (ending, tree))
                finally:
                    run.close()
            finally:
                folder.close()
    finally:
        if display.server.poll() is None:
            display.close()


def configure_switch_starts_the_dialog(dialog, readback, picture):
    """The saver's configure switches start the dialog found on PATH, and end
    with its status."""
    saver = os.path.join(os.path.dirname(dialog), "3dvoxtrass")
    display = Display()
    try:
        env = dict(display.env(), PATH=os.path.dirname(dialog) + os.pathsep + "/usr/bin:/bin")
        for switch in ("/c", "/c:1234", "-s"):
            folder = Folder(picture, "crlf")
            try:
                before = folder.snapshot()
                run = Dialog(saver, folder.path, env, args=[switch])
                try:
                    run.show()
                    run.keys("Escape")
                    run.ended_with(0, switch)
                finally:
                    run.close()
                check(folder.snapshot() == before, "%s: the folder changed" % switch)
            finally:
                folder.close()
    finally:
        display.close()


CASES = {f.__name__: f for f in (no_display, cancel_writes_nothing, save_keeps_what_the_loader_reads,
                                 edits_read_back, choose_picture, save_failures_keep_the_old_file,
                                 preview_runs_inside_and_ends_with_the_dialog,
                                 configure_switch_starts_the_dialog)}


if __name__ == "__main__":
    run_case(__doc__, CASES, 3)
