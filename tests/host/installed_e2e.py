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
import time
import xml.dom.minidom

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import harness  # noqa: E402
import xclient  # noqa: E402
import xhost  # noqa: E402
from saver_e2e import TITLE, Display, Failure, check, run_case, wait_for_picture  # noqa: E402

MAN_SECTIONS = ("NAME", "SYNOPSIS", "DESCRIPTION", "SWITCHES", "KEYS", "SETTINGS FILE", "FILES",
                "ENVIRONMENT", "EXIT STATUS", "HOSTING", "SEE ALSO")


def install(cmake, build):
    """Installs into a fresh folder that any user can read; returns it."""
    prefix = tempfile.mkdtemp(prefix="voxtra-install-")
    os.chmod(prefix, 0o755)
    result = subprocess.run([cmake, "--install", build, "--prefix", prefix],
                            capture_output=True, text=True, timeout=120)
    check(result.returncode == 0, "cmake --install failed:\n%s%s" % (result.stdout, result.stderr))
    return prefix


def warm_pixels(display_name):
    """Pixels in the picture's warm cream and brown tones: no piece colour
    (pure or lit primaries, yellow, white) and no grey falls among them."""
    _, _, rgb = xclient.capture(display_name)
    count = 0
    for i in range(0, len(rgb), 3 * 3):  # every third pixel is plenty
        r, g, b = rgb[i], rgb[i + 1], rgb[i + 2]
        if r > 60 and 0.55 * r < g < 0.97 * r and b < 0.85 * r and r - b > 30:
            count += 1
    return count


def saver_processes(program):
    """Ids of the running processes whose executable is program."""
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                if os.readlink("/proc/%s/exe" % entry) == program:
                    found.append(int(entry))
            except OSError:
                pass
    return found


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

        rendered = subprocess.run(["man", "--warnings", "-l", page], capture_output=True, text=True,
                                  env=dict(os.environ, MANWIDTH="80", MANPAGER="cat", PAGER="cat"),
                                  timeout=60)
        check(rendered.returncode == 0 and not rendered.stderr.strip(),
              "man -l %s: status %d\n%s" % (page, rendered.returncode, rendered.stderr))
        missing = [s for s in MAN_SECTIONS if "\n" + s + "\n" not in rendered.stdout]
        check(not missing, "the manual page lacks the sections %s" % missing)

        root = xml.dom.minidom.parse(description).documentElement
        check(root.tagName == "screensaver" and root.getAttribute("name") == "3dvoxtrass"
              and root.getElementsByTagName("_description"),
              "%s does not describe the program 3dvoxtrass" % description)

        display = Display()
        run = subprocess.Popen([saver], cwd=empty, env=display.env(),
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            deadline = time.monotonic() + 40
            warm = 0
            while warm < 300 and time.monotonic() < deadline:
                if run.poll() is not None:
                    raise Failure("the installed saver ended: %s" % (run.communicate(),))
                time.sleep(0.5)
                warm = warm_pixels(display.name)
            check(warm >= 300, "settled blocks do not wear the installed picture (%d warm pixels)"
                  % warm)
        finally:
            run.kill()
            run.wait()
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
                                            lambda: self.command("-version").returncode == 0,
                                            self.log, "xscreensaver", cwd=self.home, env=self.env,
                                            **self.as_user)

    def command(self, *args):
        return subprocess.run(["xscreensaver-command"] + list(args), env=self.env, cwd=self.home,
                              capture_output=True, text=True, timeout=20, **self.as_user)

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
    for pid in saver_processes(program):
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
        activated = daemon.command("-activate")
        check(activated.returncode == 0, "xscreensaver-command -activate: %s" % activated.stderr)

        deadline = time.monotonic() + 20
        window, tree, pids = None, {}, []
        while window is None and time.monotonic() < deadline:
            tree = watcher.window_tree()
            named = [w for w, (_, name) in tree.items() if name.startswith(TITLE)]
            pids = saver_processes(program)
            window = named[0] if named and pids else None
            time.sleep(0.2)
        check(window is not None, "no saver window within 20 s (saver processes %s)\n%s"
              % (pids, daemon.output()))
        parent = tree[window][0]
        check(parent != watcher.root and tree[parent][1] == "XScreenSaver",
              "the saver's window %s is a child of %s %r, not of the daemon's window"
              % (hex(window), hex(parent), tree.get(parent, (0, "the root"))[1]))
        check(os.readlink("/proc/%d/cwd" % pids[0]) == daemon.home,
              "the saver runs in %s, not in the daemon's folder" % os.readlink("/proc/%d/cwd" % pids[0]))
        wait_for_picture({"DISPLAY": display.name})
        top = [(what, hex(w)) for what, w in watcher.top_level_events() if w == window]
        check(not top, "the saver's window was at the top level: %s" % top)

        deactivated = daemon.command("-deactivate")
        check(deactivated.returncode == 0, "xscreensaver-command -deactivate: %s" % deactivated.stderr)
        deadline = time.monotonic() + 10
        while saver_processes(program) and time.monotonic() < deadline:
            time.sleep(0.1)
        check(not saver_processes(program), "the saver still runs after deactivation\n%s"
              % daemon.output())
    finally:
        clean_up(program, daemon, watcher, display, prefix)


def absolute_area(env, window):
    """(x, y, width, height) of a window on the screen, from xwininfo."""
    out = subprocess.run(["xwininfo", "-id", str(window)], env=env, capture_output=True,
                         text=True, timeout=15).stdout
    values = {}
    for line in out.splitlines():
        key, _, value = line.strip().partition(":")
        values[key] = value.strip()
    return tuple(int(values[k]) for k in ("Absolute upper-left X", "Absolute upper-left Y",
                                          "Width", "Height"))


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
        dialog_log = open(os.path.join(daemon.home, "settings.log"), "w+")
        dialog = subprocess.Popen(["xscreensaver-settings"], cwd=daemon.home, env=daemon.env,
                                  stdout=dialog_log, stderr=subprocess.STDOUT, **daemon.as_user)

        deadline = time.monotonic() + 30
        window, tree, pids = None, {}, []
        while window is None and time.monotonic() < deadline:
            if dialog.poll() is not None:
                break
            tree = watcher.window_tree()
            named = [w for w, (_, name) in tree.items() if name.startswith(TITLE)]
            pids = saver_processes(program)
            window = named[0] if named and pids else None
            time.sleep(0.2)
        dialog_log.seek(0)
        said = dialog_log.read()
        check(window is not None, "no preview within 30 s (saver processes %s)\n%s" % (pids, said))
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
        area = absolute_area(daemon.env, window)
        check(area[2:] == absolute_area(daemon.env, parent)[2:],
              "the saver's window %s does not fill the preview %s"
              % (area, absolute_area(daemon.env, parent)))
        check(area[2] < 1000 and area[3] < 700, "the preview is not small: %s" % (area,))

        deadline = time.monotonic() + 20
        lit = 0
        while lit < area[2] * area[3] // 400 and time.monotonic() < deadline:
            time.sleep(0.2)
            width, _, rgb = xclient.capture(display.name)
            x0, y0, w, h = area
            lit = sum(1 for y in range(y0, y0 + h) for x in range(x0, x0 + w, 2)
                      if max(rgb[3 * (y * width + x):3 * (y * width + x) + 3]) > 40)
        check(lit >= area[2] * area[3] // 400, "the preview stayed dark (%d lit pixels)" % lit)
        top = [(what, hex(w)) for what, w in watcher.top_level_events() if w == window]
        check(not top, "the saver's window was at the top level: %s" % top)
        dialog_log.seek(0)
        check("3DVoxtraSSConfig" not in dialog_log.read(), "the configuration program was started")
    finally:
        if dialog and dialog.poll() is None:
            dialog.terminate()
            dialog.wait(timeout=10)
        clean_up(program, daemon, watcher, display, prefix)


def desktop_entry_and_dialog_page(cmake, build):
    """The installed desktop entry is valid and runs the saver through the
    link in XScreenSaver's folder, the only other place MATE's and Xfce's
    hosts run programs from; the dialog's manual page renders without
    warnings."""
    prefix = install(cmake, build)
    try:
        entry = os.path.join(prefix, "share", "applications", "screensavers", "3dvoxtrass.desktop")
        valid = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True, timeout=30)
        problems = [l for l in (valid.stdout + valid.stderr).splitlines() if ": hint:" not in l]
        check(valid.returncode == 0 and not problems, "desktop-file-validate: %s" % problems)
        with open(entry) as f:
            keys = dict(l.rstrip("\n").split("=", 1) for l in f if "=" in l)
        for key, value in (("Type", "Application"), ("Exec", "/usr/libexec/xscreensaver/3dvoxtrass"),
                           ("TryExec", "/usr/libexec/xscreensaver/3dvoxtrass")):
            check(keys.get(key) == value, "the entry's %s is %r, not %r" % (key, keys.get(key), value))
        check("Screensaver" in keys.get("Categories", "").split(";"),
              "the entry's categories %r lack Screensaver" % keys.get("Categories"))

        page = os.path.join(prefix, "share", "man", "man6", "3DVoxtraSSConfig.exe.6")
        rendered = subprocess.run(["man", "--warnings", "-l", page], capture_output=True, text=True,
                                  env=dict(os.environ, MANWIDTH="80", MANPAGER="cat", PAGER="cat"),
                                  timeout=60)
        check(rendered.returncode == 0 and not rendered.stderr.strip(),
              "man -l %s: status %d\n%s" % (page, rendered.returncode, rendered.stderr))
        missing = [s for s in ("NAME", "SYNOPSIS", "DESCRIPTION", "KEYS", "FILES", "EXIT STATUS")
                   if "\n" + s + "\n" not in rendered.stdout]
        check(not missing, "the dialog's manual page lacks the sections %s" % missing)
    finally:
        shutil.rmtree(prefix, ignore_errors=True)


CASES = {f.__name__: f for f in (installed_files, xscreensaver_daemon, settings_dialog_preview,
                                 desktop_entry_and_dialog_page)}


if __name__ == "__main__":
    run_case(__doc__, CASES, 2)
