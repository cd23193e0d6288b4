#!/usr/bin/env python3
"""The installed saver: `cmake --install` into a fresh folder, then the
installed files on their own, and the installed saver run by the real
XScreenSaver daemon on a private Xvfb.

usage: installed_e2e.py CMAKE BUILD CASE
  CMAKE  the cmake program
  BUILD  the build folder to install from
  CASE   one of the functions named in CASES

XScreenSaver refuses to run savers as root. Run as root (as CI does), the
daemon case runs it as the unprivileged user harness.TEST_USER, made with useradd
when missing; run as another user, it runs as that user.
"""
import os
import pwd
import shutil
import subprocess
import sys
import tempfile
import xml.dom.minidom

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import harness  # noqa: E402
import xhost  # noqa: E402
from harness import Display, check, run_case, wait_until  # noqa: E402
from saver_e2e import TITLE, wait_for_picture  # noqa: E402

MAN_SECTIONS = ("NAME", "SYNOPSIS", "DESCRIPTION", "SWITCHES", "KEYS", "SETTINGS FILE", "FILES",
                "ENVIRONMENT", "EXIT STATUS", "HOSTING", "SEE ALSO")


def install(cmake, build):
    """Installs into a fresh folder that any user can read; returns it."""
    prefix = tempfile.mkdtemp(prefix="voxtra-install-")
    os.chmod(prefix, 0o755)
    harness.run_ok(None, cmake, "--install", build, "--prefix", prefix, seconds=120)
    return prefix


def rendered_manual(page):
    """The manual page as man shows it; a warning is a Failure."""
    code, out, err = harness.run(dict(os.environ, MANWIDTH="80", MANPAGER="cat", PAGER="cat"),
                                 "man", "--warnings", "-l", page, seconds=60)
    check(code == 0 and not err.strip(), "man -l %s: status %d\n%s" % (page, code, err))
    return out


def warm(pixel):
    """In the picture's warm cream and brown tones: no piece colour (pure or
    lit primaries, yellow, white) and no grey falls among them."""
    r, g, b = pixel
    return r > 60 and 0.55 * r < g < 0.97 * r and b < 0.85 * r and r - b > 30


def wait_for_installed_picture(display_name, what="", program=None):
    """Waits until settled blocks wear the installed picture: 300 warm
    pixels among every third one across the screen."""
    seen = [0]

    def worn():
        seen[0] = harness.screenshot(display_name).count(warm, step=3, row_step=1)
        return seen[0] >= 300
    wait_until(worn, 40, lambda: "%ssettled blocks do not wear the installed picture (%d warm pixels)"
               % (what, seen[0]), program, interval=0.5)


def wait_for_saver_window(watcher, savers, seconds, what, program=None):
    """(window, window tree, saver pids) once a window named TITLE shows
    and savers() finds the saver running; what(pids) makes the failure's
    text."""
    pids = [[]]

    def shown():
        tree = watcher.window_tree()
        named = [w for w, (_, name) in tree.items() if name.startswith(TITLE)]
        pids[0] = savers()
        return (named[0], tree, pids[0]) if named and pids[0] else None
    return wait_until(shown, seconds, lambda: what(pids[0]), program, interval=0.2)


# --- cases -------------------------------------------------------------------

def installed_files(cmake, build):
    """The installed tree holds the saver, its picture, a manual page that
    man renders without warnings, and a settings-dialog description; the
    installed saver started in an empty folder wears the installed picture."""
    prefix = install(cmake, build)
    empty = tempfile.mkdtemp(prefix="voxtra-empty-")
    display = None
    try:
        saver = os.path.join(prefix, "bin", "3dvoxtrass")
        picture = os.path.join(prefix, "share", "3dvoxtra", "default.JPG")
        page = os.path.join(prefix, "share", "man", "man6", "3dvoxtrass.6")
        description = os.path.join(prefix, "share", "xscreensaver", "config", "3dvoxtrass.xml")
        check(os.access(saver, os.X_OK), "no installed program at %s" % saver)
        with open(picture, "rb") as f:
            check(f.read(3) == b"\xff\xd8\xff", "%s is not a JPEG picture" % picture)

        missing = [s for s in MAN_SECTIONS if "\n" + s + "\n" not in rendered_manual(page)]
        check(not missing, "the manual page lacks the sections %s" % missing)

        root = xml.dom.minidom.parse(description).documentElement
        check(root.tagName == "screensaver" and root.getAttribute("name") == "3dvoxtrass"
              and root.getElementsByTagName("_description"),
              "%s does not describe the program 3dvoxtrass" % description)

        display = Display()
        with harness.Program([saver], display.env(), cwd=empty, name="the installed saver") as run:
            wait_for_installed_picture(display.name, program=run)
    finally:
        if display:
            display.close()
        shutil.rmtree(empty, ignore_errors=True)
        shutil.rmtree(prefix, ignore_errors=True)


class Daemon:
    """XScreenSaver as the user starts it: in the home folder, reading
    ~/.xscreensaver, as an unprivileged user."""

    def __init__(self, display, prefix):
        self.user, switch = harness.unprivileged_user()
        account = pwd.getpwnam(self.user)
        self.home = tempfile.mkdtemp(prefix="voxtra-home-")
        # The line that the README gives for the programs list.
        with open(os.path.join(self.home, ".xscreensaver"), "w") as f:
            f.write("mode: one\nselected: 0\ntimeout: 0:30:00\nlock: False\nfade: False\n"
                    "unfade: False\nsplash: False\n"
                    "programs: \\\n  GL: 3dvoxtrass \\n\\\n\n")
        if switch:
            os.chown(self.home, account.pw_uid, account.pw_gid)
            os.chown(os.path.join(self.home, ".xscreensaver"), account.pw_uid, account.pw_gid)
        self.env = dict(display.env(), HOME=self.home, USER=self.user, LOGNAME=self.user,
                        PATH=os.path.join(prefix, "bin") + os.pathsep + "/usr/bin:/bin")
        self.as_user = dict(user=account.pw_uid, group=account.pw_gid, extra_groups=[]) if switch else {}
        # The daemon writes some lines in the locale's encoding, not always UTF-8.
        self.log = open(os.path.join(self.home, "xscreensaver.log"), "w+", errors="replace")
        self.process = harness.start_daemon(["xscreensaver", "--no-splash", "--verbose"],
                                            lambda: self.command("-version")[0] == 0,
                                            self.log, "xscreensaver", cwd=self.home, env=self.env,
                                            **self.as_user)

    def command(self, *args):
        """(status, standard output, standard error) of xscreensaver-command."""
        return harness.run(self.env, "xscreensaver-command", *args, seconds=20, cwd=self.home, **self.as_user)

    def output(self):
        return harness.log_tail(self.log)

    def close(self):
        if self.process.poll() is None:
            self.command("-exit")
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()
        shutil.rmtree(self.home, ignore_errors=True)


def clean_up(program, daemon, watcher, display, prefix):
    """Ends whatever a daemon test left running and removes its install."""
    for pid in harness.running_program(program):
        os.kill(pid, 9)
    if daemon:
        daemon.close()
    if watcher:
        watcher.close()
    display.close()
    shutil.rmtree(prefix, ignore_errors=True)


def xscreensaver_daemon(cmake, build):
    """The real daemon runs the installed saver from its programs list: on
    activation the saver's window lies in the daemon's window, never at the
    top level, in the folder the daemon runs in, and the screen shows the
    well; on deactivation the saver ends."""
    prefix = install(cmake, build)
    program = os.path.join(prefix, "bin", "3dvoxtrass")
    display = Display()
    daemon = None
    watcher = None
    try:
        watcher = xhost.TopLevelWatcher(display.name)
        daemon = Daemon(display, prefix)
        code, _, err = daemon.command("-activate")
        check(code == 0, "xscreensaver-command -activate: %s" % err)

        window, tree, pids = wait_for_saver_window(
            watcher, lambda: harness.running_program(program), 20,
            lambda pids: "no saver window (saver processes %s)\n%s" % (pids, daemon.output()))
        parent = tree[window][0]
        check(parent != watcher.root and tree[parent][1] == "XScreenSaver",
              "the saver's window %s is a child of %s %r, not of the daemon's window"
              % (hex(window), hex(parent), tree.get(parent, (0, "the root"))[1]))
        check(os.readlink("/proc/%d/cwd" % pids[0]) == daemon.home,
              "the saver runs in %s, not in the daemon's folder" % os.readlink("/proc/%d/cwd" % pids[0]))
        wait_for_picture({"DISPLAY": display.name})
        top = [(what, hex(w)) for what, w in watcher.top_level_events() if w == window]
        check(not top, "the saver's window was at the top level: %s" % top)

        code, _, err = daemon.command("-deactivate")
        check(code == 0, "xscreensaver-command -deactivate: %s" % err)
        wait_until(lambda: not harness.running_program(program), 10,
                   lambda: "the saver still runs after deactivation\n%s" % daemon.output())
    finally:
        clean_up(program, daemon, watcher, display, prefix)


def settings_dialog_preview(cmake, build):
    """XScreenSaver's settings dialog, opened with the saver chosen in the
    programs list, previews it: the installed saver draws the well inside the
    dialog's small preview window, into the very window the dialog names on
    its command line, and the configuration program is never started."""
    prefix = install(cmake, build)
    program = os.path.join(prefix, "bin", "3dvoxtrass")
    display = Display()
    daemon = dialog = watcher = None
    try:
        watcher = xhost.TopLevelWatcher(display.name)
        daemon = Daemon(display, prefix)
        dialog = harness.Program(["xscreensaver-settings"], daemon.env, cwd=daemon.home, **daemon.as_user)

        window, tree, pids = wait_for_saver_window(
            watcher, lambda: harness.running_program(program), 30,
            lambda pids: "no preview (saver processes %s)\n%s" % (pids, dialog.output_tail()), dialog)
        with open("/proc/%d/cmdline" % pids[0], "rb") as f:
            args = f.read().split(b"\0")[1:-1]
        check(len(args) == 2 and args[0] == b"--window-id",
              "the dialog started the saver with %r" % args)
        parent = tree[window][0]
        check(parent == int(args[1], 0), "the saver's window %s is a child of %s, not of %s"
              % (hex(window), hex(parent), args[1].decode()))
        ancestor = parent
        while tree[ancestor][0] != watcher.root:
            ancestor = tree[ancestor][0]
        check(tree[ancestor][1].startswith("XScreenSaver"),
              "the preview window belongs to %r" % tree[ancestor][1])
        area = harness.window_geometry(daemon.env, window)
        preview = harness.window_geometry(daemon.env, parent)
        check(area[2:] == preview[2:], "the saver's window %s does not fill the preview %s" % (area, preview))
        check(area[2] < 1000 and area[3] < 700, "the preview is not small: %s" % (area,))

        lit = [0]

        def drawn():
            # Every other pixel across, on every row.
            lit[0] = harness.screenshot(display.name).count(box=area, step=2, row_step=1)
            return lit[0] >= area[2] * area[3] // 400
        wait_until(drawn, 20, lambda: "the preview stayed dark (%d lit pixels)" % lit[0], interval=0.2)
        top = [(what, hex(w)) for what, w in watcher.top_level_events() if w == window]
        check(not top, "the saver's window was at the top level: %s" % top)
        check("3DVoxtraSSConfig" not in dialog.output(), "the configuration program was started")
    finally:
        if dialog:
            dialog.close()
        clean_up(program, daemon, watcher, display, prefix)


def desktop_entry_and_dialog_page(cmake, build):
    """The installed desktop entry is valid and runs the saver through the
    link in XScreenSaver's folder, the only other place MATE's and Xfce's
    hosts run programs from; the dialog's manual page renders without
    warnings."""
    prefix = install(cmake, build)
    try:
        entry = os.path.join(prefix, "share", "applications", "screensavers", "3dvoxtrass.desktop")
        code, out, err = harness.run(None, "desktop-file-validate", entry)
        problems = [l for l in (out + err).splitlines() if ": hint:" not in l]
        check(code == 0 and not problems, "desktop-file-validate: %s" % problems)
        with open(entry) as f:
            keys = dict(l.rstrip("\n").split("=", 1) for l in f if "=" in l)
        for key, value in (("Type", "Application"), ("Exec", "/usr/libexec/xscreensaver/3dvoxtrass"),
                           ("TryExec", "/usr/libexec/xscreensaver/3dvoxtrass")):
            check(keys.get(key) == value, "the entry's %s is %r, not %r" % (key, keys.get(key), value))
        check("Screensaver" in keys.get("Categories", "").split(";"),
              "the entry's categories %r lack Screensaver" % keys.get("Categories"))

        page = os.path.join(prefix, "share", "man", "man6", "3DVoxtraSSConfig.exe.6")
        rendered = rendered_manual(page)
        missing = [s for s in ("NAME", "SYNOPSIS", "DESCRIPTION", "KEYS", "FILES", "EXIT STATUS")
                   if "\n" + s + "\n" not in rendered]
        check(not missing, "the dialog's manual page lacks the sections %s" % missing)
    finally:
        shutil.rmtree(prefix, ignore_errors=True)


CASES = {f.__name__: f for f in (installed_files, xscreensaver_daemon, settings_dialog_preview,
                                 desktop_entry_and_dialog_page)}


if __name__ == "__main__":
    run_case(__doc__, CASES, 2)
