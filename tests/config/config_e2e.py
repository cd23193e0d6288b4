#!/usr/bin/env python3
"""The real configuration dialog on a private Xvfb display, driven by real key
events (xdotool) in folders holding good, odd and hostile settings files;
what each key changes is read through the accessibility bus.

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

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import accessibility  # noqa: E402
import dialog_edits  # noqa: E402
import harness  # noqa: E402
from harness import Display, check, run_case, wait_until  # noqa: E402
import hostile_folders  # noqa: E402
from hostile_folders import CFG, DEFAULTS, FOLDERS, GOOD  # noqa: E402

TITLE = "3D Voxtra Screen Saver Settings"
ERROR_TITLE = TITLE + ": not saved"
CHOOSER_TITLE = "Choose the picture"
SAVER_TITLE = "3D Voxtra Screen Saver by"
NOBODY = 65534


def Folder(picture, kind):
    """A working folder made from one of FOLDERS."""
    return hostile_folders.Folder(picture, kind, "voxtra-config-e2e-")


def read_back(readback, folder):
    """What the saver's loader reads in folder, as eight canonical lines."""
    return subprocess.run([readback], cwd=folder, capture_output=True, check=True).stdout.decode("latin-1")


class Session(harness.Closing):
    """A private Xvfb and a private session bus whose accessibility bus
    shows the dialog's widgets to the test."""

    def __init__(self, display=None):
        self.own_display = display is None
        self.display = display or Display()
        try:
            self.bus = accessibility.Bus(self.display.name)
        except BaseException:
            self.close()
            raise
        self.name = self.display.name
        self.server = self.display.server

    def env(self):
        return dict(self.display.env(), **self.bus.env())

    def close(self):
        try:
            if hasattr(self, "bus"):
                self.bus.close()
        finally:
            if self.own_display and self.display.server.poll() is None:
                self.display.close()


# The controls by the names the shared edits use, as the accessibility bus
# names them: a field by its label, a switch or a button by its text.
NAMES = {"pause": "Pause between moves (ms):", "period": "Spin period (ms):", "grid": "Show the grid lines",
         "x": "Spin about x", "y": "Spin about y", "z": "Spin about z", "textures": "Textures on settled blocks",
         "defaults": "Defaults"}
KEYS = dialog_edits.KEYS["gtk"]
# The label of each number field, by its key.
FIELD_KEYS = {KEYS[field]: NAMES[field] for field in dialog_edits.FIELDS}


class Dialog(harness.Program):
    """One run of the dialog in a folder, in a process group of its own and
    without core files (the crash cases); as_user runs it as that user id.
    Every key goes to a window that has the focus, as the X server and the
    toolkit both say, and the next step waits until the key has shown its
    effect."""

    def __init__(self, program, folder, session, as_user=None, args=(), env=None):
        command = [program] + list(args)
        if as_user is not None:
            command = ["setpriv", "--reuid=%d" % as_user, "--regid=%d" % as_user, "--clear-groups"] + command
        self.env = dict(session.env(), **(env or {}))
        super().__init__(command, self.env, cwd=folder, name=os.path.basename(program))
        self.session = session
        # Another user's dialog cannot reach our accessibility bus: for it,
        # only what the X server shows is waited for.
        self.readable = as_user is None
        self.window = None
        self.view = None

    def find(self, title=TITLE, seconds=30):
        return harness.wait_for_window(self.env, "^%s$" % title, seconds, program=self)

    def show(self):
        self.window = self.find()
        if self.readable:
            self.view = accessibility.View(self.session.bus, self.pid)
        self.focus(self.window, TITLE)
        return self.window

    def gone(self, title, seconds=10):
        harness.wait_window_gone(self.env, "^%s$" % title, seconds)
        if self.view:
            wait_until(lambda: self.view.window(title) is None, seconds,
                       "the dialog still shows %r" % title, program=self)

    def focus(self, window, title=None):
        """The window has the keyboard focus and a widget in it takes keys
        (title None: a message box, whichever is active)."""
        harness.focus(self.env, window)
        if self.view:
            wait_until(lambda: self.view.focused(title), 20,
                       lambda: "no widget of %r has the focus: %s" % (title, self.view.state(title)),
                       program=self)

    def choose(self, path, current="pic.jpg"):
        """Opens path through the open file chooser's location field. The
        chooser loads its folder in the background and then selects the
        current picture, which rewrites the location field: the path is
        typed only after that, and Return pressed only once the field holds
        exactly the path."""
        chooser = self.find(CHOOSER_TITLE)
        wait_until(lambda: current in self.view.selected_rows(CHOOSER_TITLE), 20,
                   lambda: "the chooser does not select %s: %s" % (current, self.view.selected_rows(CHOOSER_TITLE)),
                   program=self)
        self.focus(chooser, CHOOSER_TITLE)
        harness.keys(self.env, "ctrl+l")
        location = wait_until(lambda: self._location(), 20, "ctrl+l shows no location field", program=self)
        if location[2]:
            harness.keys(self.env, "ctrl+a")
            wait_until(lambda: self._location() and self._location()[3] == ((0, len(self._location()[2])),),
                       20, "ctrl+a does not select the location field", program=self)
        self.type(path)
        wait_until(lambda: (self._location() or [None] * 4)[2] == path, 20,
                   lambda: "the location field holds %r, not %r" % (self._location(), path), program=self)
        harness.keys(self.env, "Return")
        self.gone(CHOOSER_TITLE)

    def _location(self):
        """(role, name, text, selection) of the chooser's focused text field."""
        state = self.view.state(CHOOSER_TITLE)
        focused = state[1] if len(state) > 1 else None
        return focused if focused and focused[0] == "text" else None

    def press(self, *keys, title=TITLE):
        """Each key once the last one has changed what the window shows."""
        if not self.view:
            harness.keys(self.env, *keys)
            return
        for key in keys:
            before = self.view.state(title)
            harness.keys(self.env, key)
            wait_until(lambda: self.view.state(title) != before, 20,
                       lambda: "%s changed nothing in %r: %s" % (key, title, before), program=self)

    def edit(self, key, text):
        """Focuses a number field with its key, selects its text and types
        text over it; waits until the field holds text."""
        harness.keys(self.env, key)
        self.type_over(FIELD_KEYS[key], text, text)

    def type_over(self, label, text, shown):
        """Selects the text of the focused field that label names and types
        text over it; waits until the field holds shown."""
        harness.keys(self.env, "ctrl+a")
        wait_until(lambda: self._whole_selected(label), 20,
                   lambda: "ctrl+a did not select %r: %s" % (label, self.view.field(TITLE, label)), program=self)
        self.type(text)
        wait_until(lambda: self.view.field(TITLE, label)[0] == shown, 20,
                   lambda: "%r holds %r, not %r after typing %r" % (label, self.view.field(TITLE, label)[0],
                                                                   shown, text), program=self)

    def _whole_selected(self, label):
        text, focused, selection = self.view.field(TITLE, label)
        return focused and (not text or selection == ((0, len(text)),))

    def type(self, text):
        harness.type_text(self.env, text)

    def shows(self, effect):
        """Whether the dialog shows every item of effect, by the shared
        edits' names: a field's text, a switch ticked or not, the control
        with the focus."""
        state = self.view.state(TITLE)
        if len(state) < 3:
            return False
        _, focused, values = state
        for name, wanted in effect.items():
            if name == "focus" and wanted in dialog_edits.FIELDS:
                found = self.view.field(TITLE, NAMES[wanted])[1]
            elif name == "focus":
                found = focused is not None and focused[1] == NAMES[wanted]
            elif name in dialog_edits.FIELDS:
                found = self.view.field(TITLE, NAMES[name])[0] == wanted
            else:
                found = ("check box", NAMES[name], wanted) in values
            if not found:
                return False
        return True

    def stroke(self, stroke):
        """A key or text of the shared edits; waits until the dialog shows
        its effect."""
        if stroke.kind == "type":
            self.type_over(NAMES[stroke.field], stroke.what, stroke.shows[stroke.field])
        else:
            harness.keys(self.env, stroke.what)
        wait_until(lambda: self.shows(stroke.shows), 20,
                   lambda: "after %s the dialog does not show %s: %s" % (stroke.what, stroke.shows,
                                                                        self.view.state(TITLE)), program=self)

    def end_with(self, key, status, what):
        """A key that ends the dialog, and the status it ends with."""
        harness.keys(self.env, key)
        self.ended_with(status, what)

    def wait(self, seconds=15):
        """The exit status; a dialog still running after seconds is a
        Failure that names the windows shown."""
        wait_until(lambda: not self.running(), seconds,
                   lambda: "%s did not end; windows shown: %s" % (self.name, harness.window_names(self.env)))
        return self.status()


def canonical_values_kept(dialog_program, readback, picture, session, kind):
    """Ctrl+S writes exactly the eight lines that the loader read, which are
    the values the dialog showed."""
    with Folder(picture, kind) as folder:
        shown = read_back(readback, folder.path)
        names = set(os.listdir(folder.path)) | {CFG}
        with Dialog(dialog_program, folder.path, session) as run:
            run.show()
            run.end_with("ctrl+s", 0, "%s: Ctrl+S" % kind)
        written = open(folder.cfg, "rb").read().decode("latin-1")
        check(written == shown, "%s: wrote %r, the loader had read %r" % (kind, written, shown))
        check(read_back(readback, folder.path) == shown, "%s: reads back differently" % kind)
        check(set(os.listdir(folder.path)) == names, "%s: stray files %s" % (kind, os.listdir(folder.path)))
        return written


# --- cases -------------------------------------------------------------------

def no_display(dialog, readback, picture):
    """Without an X display: one line on standard error, status 1, nothing written."""
    for display in (None, ":4095", "nonsense"):
        with Folder(picture, "crlf") as folder:
            before = folder.snapshot()
            env = harness.program_env(os.environ, display)
            if display is None:
                del env["DISPLAY"]
            code, out, err = harness.run(env, dialog, cwd=folder.path)
            check(code == 1, "DISPLAY %r: status %d" % (display, code))
            check(err.count("\n") == 1 and err.endswith("\n"), "DISPLAY %r: stderr %r" % (display, err))
            check(out == "", "DISPLAY %r: stdout %r" % (display, out))
            check(folder.snapshot() == before, "DISPLAY %r: the folder changed" % display)


def cancel_writes_nothing(dialog, readback, picture):
    """Escape, Cancel (Alt+C) and closing the window end with 0 and leave
    every file byte for byte as it was, whatever the folder holds; edits made
    before cancelling are dropped."""
    with Session() as session:
        ways = ["Escape", "alt+c", "close"]
        kinds = ["good", "crlf", "grid lines -2", "trailing space, picture there", "garbage", "no file", "directory"]
        for i, kind in enumerate(kinds):
            with Folder(picture, "no file" if kind == "directory" else kind) as folder:
                if kind == "directory":
                    os.mkdir(folder.cfg)
                before = folder.snapshot()
                way = ways[i % len(ways)]
                with Dialog(dialog, folder.path, session) as run:
                    window = run.show()
                    run.press("alt+x")
                    run.edit(KEYS["pause"], "777")
                    if way == "close":
                        harness.close_window(session.name, window)
                        run.ended_with(0, "%s: %s" % (kind, way))
                    else:
                        run.end_with(way, 0, "%s: %s" % (kind, way))
                check(folder.snapshot() == before, "%s: %s changed the folder" % (kind, way))


def save_keeps_what_the_loader_reads(dialog, readback, picture):
    """Ctrl+S writes the canonical eight lines holding what the saver's loader
    read: the same values for a good file, the defaults without a file, and
    for odd and garbage files the values as the saver reads them."""
    with Session() as session:
        for kind in FOLDERS:
            written = canonical_values_kept(dialog, readback, picture, session, kind)
            if kind in ("no file", "empty file"):
                check(written == DEFAULTS, "%s: wrote %r" % (kind, written))
            if kind == "good":
                check(written == GOOD, "good file rewritten as %r" % written)
            if kind == "trailing space, picture there":
                check(written.endswith("\npic.jpg \n"), "the trailing space was lost: %r" % written)


def edits_read_back(dialog, readback, picture):
    """The shared edits (dialog_edits.EDITS): values typed into the number
    fields, arrow steps, switches toggled with their keys and the space bar,
    and Defaults are written, and read back through the loader as they were
    shown."""
    with Session() as session:
        for kind, steps, strokes, expected in dialog_edits.edits("gtk"):
            with Folder(picture, kind) as folder:
                with Dialog(dialog, folder.path, session) as run:
                    run.show()
                    for stroke in strokes:
                        run.stroke(stroke)
                    run.end_with(KEYS["save"], 0, "%s, %r" % (kind, steps))
                written = open(folder.cfg, "rb").read().decode("latin-1")
                check(written == expected, "%s, %r: wrote %r, expected %r" % (kind, steps, written, expected))
                check(read_back(readback, folder.path) == expected,
                      "%s: the loader reads %r" % (kind, read_back(readback, folder.path)))


def choose_picture(dialog, readback, picture):
    """A picture chosen in the file chooser (opened with its key, the path typed
    into its location field) is saved by a relative name inside the working
    directory and by its absolute path outside it; one whose name the
    settings file cannot hold is refused with a message and the picture
    stays as it was."""
    session = Session()
    outside = tempfile.mkdtemp(prefix="voxtra-config-outside-")
    try:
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
            with Folder(picture, "good") as folder:
                os.mkdir(os.path.join(folder.path, "sub"))
                shutil.copy(picture, os.path.join(folder.path, "sub", "my pic.jpg"))
                with open(os.path.join(folder.path, "bad.jpg"), "w") as f:
                    f.write("not a picture")
                with Dialog(dialog, folder.path, session) as run:
                    run.show()
                    run.press("alt+i", "space")
                    run.choose(typed if typed.startswith("/") else os.path.join(folder.path, typed))
                    if saved is None:
                        refused = TITLE + ": picture refused"
                        run.focus(run.find(refused))
                        harness.keys(run.env, "Escape")
                        run.gone(refused)
                    run.focus(run.window, TITLE)
                    run.end_with("ctrl+s", 0, "chose %s" % typed[-30:])
                expected = GOOD.replace("pic.jpg", saved or "pic.jpg")
                written = open(folder.cfg).read()
                check(written == expected, "chose %s: wrote %r, expected %r" % (typed, written, expected))
                check(read_back(readback, folder.path) == expected, "chose %s: reads back differently" % typed)
    finally:
        shutil.rmtree(outside, ignore_errors=True)
        session.close()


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
    session = Session()
    programs, own_dialog = bin_for_nobody(dialog)
    mounted = []
    try:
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
                with Dialog(own_dialog if user else dialog, folder.path, session, as_user=user) as run:
                    run.show()
                    run.press("alt+x")
                    harness.keys(run.env, "ctrl+s")
                    error = run.find(ERROR_TITLE, seconds=15)
                    check(run.running(), "%s: the dialog ended after a failed save" % kind)
                    check(folder.snapshot() == before, "%s: the folder changed" % kind)
                    run.focus(error)
                    harness.keys(run.env, "Escape")
                    run.gone(ERROR_TITLE)
                    check(run.running(), "%s: the dialog ended with the error dialog" % kind)
                    run.focus(run.window, TITLE)
                    harness.keys(run.env, "Escape")
                    code, output = run.wait(), run.output()
                    check(code == 0, "%s: Escape after the error: status %d" % (kind, code))
                    check(reason in output, "%s: the reason %r is not given: %r" % (kind, reason, output))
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
        session.close()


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
    with Session() as session:
        env = session.env()
        # The X server going away comes last: it takes the display with it.
        endings = ["Escape", "ctrl+s", "close", "SIGTERM", "SIGINT", "SIGHUP", "SIGSEGV", "SIGKILL",
                   "X server ends"]
        for ending in endings:
            with Folder(picture, "good") as folder:
                with Dialog(dialog, folder.path, session) as run:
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
                        run.press("alt+y")
                        second = preview_saver(run, saver, seconds=5, other_than=first)
                        check(not harness.alive(first), "the first preview still runs")
                        check(draft_of(second).split("\n")[4] == "1", "draft %r" % draft_of(second))
                        saver_window_in_dialog(env, window)
                        first = second
                    if ending in ("Escape", "ctrl+s"):
                        run.end_with(ending, 0, ending)
                    elif ending == "close":
                        harness.close_window(session.name, window)
                        run.ended_with(0, ending)
                    elif ending == "X server ends":
                        session.server.terminate()
                        session.server.wait(timeout=10)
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


def configure_switch_starts_the_dialog(dialog, readback, picture):
    """The saver's configure switches start the dialog found on PATH, and end
    with its status."""
    saver = os.path.join(os.path.dirname(dialog), "3dvoxtrass")
    with Session() as session:
        path = os.path.dirname(dialog) + os.pathsep + "/usr/bin:/bin"
        for switch in ("/c", "/c:1234", "-s"):
            with Folder(picture, "crlf") as folder:
                before = folder.snapshot()
                with Dialog(saver, folder.path, session, args=[switch], env={"PATH": path}) as run:
                    run.show()
                    run.end_with("Escape", 0, switch)
                check(folder.snapshot() == before, "%s: the folder changed" % switch)


CASES = {f.__name__: f for f in (no_display, cancel_writes_nothing, save_keeps_what_the_loader_reads,
                                 edits_read_back, choose_picture, save_failures_keep_the_old_file,
                                 preview_runs_inside_and_ends_with_the_dialog,
                                 configure_switch_starts_the_dialog)}


if __name__ == "__main__":
    run_case(__doc__, CASES, 3)
