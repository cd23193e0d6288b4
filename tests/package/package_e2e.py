#!/usr/bin/env python3
"""The installed Debian package on private Xvfb displays: the saver run from
an empty folder, the settings dialog, and the saver chosen in and run by the
real MATE screen saver.

usage: package_e2e.py CASE
  CASE  one of the functions named in CASES

Run by CTest between package.install, which installs the package, and
package.purge (tests/package/CMakeLists.txt). As root, the MATE case runs the daemon as the unprivileged user
that the XScreenSaver tests use.
"""
import glob
import os
import pwd
import shutil
import signal
import sys
import tempfile
import xml.dom.minidom

HERE = os.path.dirname(os.path.abspath(__file__))
for folder in ("host", "e2e", "config", "support"):
    sys.path.insert(0, os.path.join(HERE, "..", folder))
import harness  # noqa: E402
import xhost  # noqa: E402
from config_e2e import Dialog, Session  # noqa: E402
from hostile_folders import CFG, DEFAULTS  # noqa: E402
from harness import Display, check, run_case, wait_until  # noqa: E402
from installed_e2e import wait_for_installed_picture, wait_for_saver_window  # noqa: E402
from saver_e2e import TITLE, wait_for_picture  # noqa: E402

SAVER = "/usr/bin/3dvoxtrass"
DIALOG = "/usr/bin/3DVoxtraSSConfig.exe"
HOST_LINK = "/usr/libexec/xscreensaver/3dvoxtrass"
ENTRY = "/usr/share/applications/screensavers/3dvoxtrass.desktop"
IDLE_LAUNCHER = "/usr/bin/3dvoxtrass-idle"
IDLE_UNIT = "/usr/lib/systemd/user/3dvoxtrass-idle.service"
# Only the system's folders: nothing from a build tree can stand in.
SYSTEM_PATH = "/usr/bin:/bin"


def savers_under(ancestor):
    """The installed saver's processes that descend from ancestor: others on
    the machine (another test's daemon finding the installed program through
    XScreenSaver's folder) do not count."""
    below = harness.descendants(ancestor)
    return [pid for pid in harness.running_program(SAVER) if pid in below]


def installed_saver():
    """The installed saver, started in an empty folder by its /usr/bin name
    and through the link the desktops' screen savers run, wears the
    installed picture and ends on a key with status 0."""
    for program in (SAVER, HOST_LINK):
        empty = tempfile.mkdtemp(prefix="voxtra-empty-")
        display = Display()
        env = dict(display.env(), PATH=SYSTEM_PATH)
        run = harness.Program([program], env, cwd=empty, name=program)
        try:
            wait_for_installed_picture(display.name, "%s: " % program, run)
            harness.wait_for_focus(env, harness.wait_for_window(env, TITLE, program=run), program=run)
            harness.keys(env, "q")
            run.ended_with(0, "%s: a key" % program, 10)
        finally:
            run.close()
            display.close()
            shutil.rmtree(empty, ignore_errors=True)


def installed_entries():
    """What the hosts look for is where they look: XScreenSaver's
    description of the saver, the desktop entry that MATE's and Xfce's
    screen savers list, naming the link in XScreenSaver's folder, and that
    link leading to the saver; and the idle launcher's systemd user unit,
    naming the installed launcher and turned on for no one."""
    description = "/usr/share/xscreensaver/config/3dvoxtrass.xml"
    root = xml.dom.minidom.parse(description).documentElement
    check(root.tagName == "screensaver" and root.getAttribute("name") == "3dvoxtrass",
          "%s does not describe the program 3dvoxtrass" % description)
    with open(ENTRY, encoding="utf-8") as f:
        entry = dict(line.strip().split("=", 1) for line in f if "=" in line)
    check(entry.get("Exec") == HOST_LINK and "Screensaver" in entry.get("Categories", ""),
          "%s runs %r in categories %r" % (ENTRY, entry.get("Exec"), entry.get("Categories")))
    check(os.path.realpath(HOST_LINK) == SAVER, "%s does not lead to %s" % (HOST_LINK, SAVER))
    with open(IDLE_UNIT, encoding="utf-8") as f:
        unit = f.read()
    check("\nExecStart=%s --after " % IDLE_LAUNCHER in unit and "\nWantedBy=graphical-session.target" in unit,
          "%s does not start %s with the graphical session:\n%s" % (IDLE_UNIT, IDLE_LAUNCHER, unit))
    enabled = glob.glob("/etc/systemd/user/*/" + os.path.basename(IDLE_UNIT))
    check(not enabled, "installing turned the idle launcher on for every user: %s" % enabled)


def installed_dialog():
    """The installed dialog opens in an empty folder, previews with the
    installed saver beside it, and Escape ends it with status 0, leaving the
    folder empty and no preview folder behind; opened again, Ctrl+S saves
    the defaults there and ends it with status 0."""
    empty = tempfile.mkdtemp(prefix="voxtra-empty-")
    # The dialog's own temporary folder: what it leaves there is its own.
    temp = tempfile.mkdtemp(prefix="voxtra-temp-")
    session = Session()
    env = {"PATH": SYSTEM_PATH, "TMPDIR": temp}
    run = Dialog(DIALOG, empty, session, env=env)
    try:
        run.show()
        wait_until(lambda: savers_under(run.pid), 20, "the dialog started no preview with %s" % SAVER,
                   run, interval=0.2)
        run.end_with("Escape", 0, "Escape")
        check(os.listdir(empty) == [], "the dialog left %s in its folder" % os.listdir(empty))
        check(os.listdir(temp) == [], "preview folders left: %s" % os.listdir(temp))

        run = Dialog(DIALOG, empty, session, env=env)
        run.show()
        run.end_with("ctrl+s", 0, "Ctrl+S")
        saved = os.path.join(empty, CFG)
        check(os.path.exists(saved) and open(saved).read() == DEFAULTS,
              "Ctrl+S did not save the defaults in %s: %s" % (CFG, os.listdir(empty)))
    finally:
        run.close()
        session.close()
        shutil.rmtree(empty, ignore_errors=True)
        shutil.rmtree(temp, ignore_errors=True)


# --- desktop screen savers ----------------------------------------------------

class DesktopSaver:
    """A session bus and a desktop's screen-saver daemon (MATE's or Xfce's)
    as an unprivileged user on its own display, the saver chosen through the
    desktop's own settings store. Subclasses say how a setting is written
    and read back."""

    DESKTOP = DAEMON = COMMAND = ""
    DAEMON_OPTIONS = ["--debug"]

    def __init__(self, display):
        self.user, switch = harness.unprivileged_user()
        account = pwd.getpwnam(self.user)
        self.home = tempfile.mkdtemp(prefix="voxtra-%s-" % self.DESKTOP.lower())
        os.chmod(self.home, 0o700)
        runtime = os.path.join(self.home, "run")
        os.mkdir(runtime, 0o700)
        if switch:
            for path in (self.home, runtime):
                os.chown(path, account.pw_uid, account.pw_gid)
        self.as_user = dict(user=account.pw_uid, group=account.pw_gid, extra_groups=[]) if switch else {}
        self.env = dict(display.env(), HOME=self.home, USER=self.user, LOGNAME=self.user,
                        PATH=SYSTEM_PATH, XDG_RUNTIME_DIR=runtime, XDG_CURRENT_DESKTOP=self.DESKTOP)
        for name in ("DBUS_SESSION_BUS_ADDRESS", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "GSETTINGS_BACKEND"):
            self.env.pop(name, None)
        code, out, err = self.run("dbus-launch", "--sh-syntax")
        check(code == 0, "dbus-launch: %s" % err)
        values = dict(line.split("=", 1) for line in out.replace("'", "").replace(";", "")
                      .splitlines() if "=" in line and not line.startswith("export"))
        self.bus_pid = int(values["DBUS_SESSION_BUS_PID"])
        self.env["DBUS_SESSION_BUS_ADDRESS"] = values["DBUS_SESSION_BUS_ADDRESS"]
        self.daemon = None
        self.log = open(os.path.join(self.home, "%s.log" % self.DAEMON), "w+")

    def run(self, *args):
        """(status, standard output, standard error) of a program run as the user."""
        return harness.run(self.env, *args, cwd=self.home, **self.as_user)

    def set(self, key, value):
        """Writes a setting and checks that the store keeps it."""
        code, _, err = self.run(*self.write_command(key, value))
        check(code == 0, "setting %s to %s: %s" % (key, value, err))
        got = self.run(*self.read_command(key))[1].strip()
        check(got == self.kept_as(value), "%s kept as %r, not %r" % (key, got, self.kept_as(value)))

    def kept_as(self, value):
        return value

    def start(self):
        self.daemon = harness.start_daemon([self.DAEMON] + self.DAEMON_OPTIONS,
                                           lambda: self.command("--query")[0] == 0,
                                           self.log, self.DAEMON, cwd=self.home, env=self.env,
                                           **self.as_user)

    def command(self, *args):
        return self.run(self.COMMAND, *args)

    def output(self):
        return harness.log_tail(self.log)

    def close(self):
        if self.daemon:
            harness.end(self.daemon)
        try:
            os.kill(self.bus_pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        self.log.close()
        shutil.rmtree(self.home, ignore_errors=True)


class MateSaver(DesktopSaver):
    """MATE's screen saver, set through GSettings (stored by dconf, as in a
    MATE session)."""

    DESKTOP, DAEMON, COMMAND = "MATE", "mate-screensaver", "mate-screensaver-command"
    DAEMON_OPTIONS = ["--no-daemon", "--debug"]

    def choose_saver(self):
        self.set("mode", "'single'")
        self.set("themes", "['screensavers-3dvoxtrass']")
        self.set("lock-enabled", "false")
        self.set("idle-activation-enabled", "false")

    def write_command(self, key, value):
        return ["gsettings", "set", "org.mate.screensaver", key, value]

    def read_command(self, key):
        return ["gsettings", "get", "org.mate.screensaver", key]


class XfceSaver(DesktopSaver):
    """Xfce's screen saver, set through xfconf (its daemon started on the
    session bus, as in an Xfce session). Mode 2 is a single theme."""

    DESKTOP, DAEMON, COMMAND = "XFCE", "xfce4-screensaver", "xfce4-screensaver-command"

    def choose_saver(self):
        self.set("/saver/mode", ("int", "2", False))
        self.set("/saver/themes/list", ("string", "screensavers-3dvoxtrass", True))
        self.set("/lock/enabled", ("bool", "false", False))
        self.set("/saver/idle-activation/enabled", ("bool", "false", False))

    # A value is (type, text, whether it is an array of that one value).
    def write_command(self, key, value):
        kind, text, array = value
        return ["xfconf-query", "-c", "xfce4-screensaver", "-p", key, "-n", "-t", kind, "-s", text] + \
            (["-a"] if array else [])

    def read_command(self, key):
        return ["xfconf-query", "-c", "xfce4-screensaver", "-p", key]

    def kept_as(self, value):
        # An array is printed with a heading, a blank line and one value a line.
        _, text, array = value
        return ("Value is an array with 1 items:\n\n" if array else "") + text


def environment_of(pid):
    with open("/proc/%d/environ" % pid, "rb") as f:
        return dict(item.split(b"=", 1) for item in f.read().split(b"\0") if b"=" in item)


def desktop_screensaver(session_kind):
    """The desktop's screen saver, with 3dvoxtrass as its only theme, runs
    the installed saver through the link in XScreenSaver's folder when
    activated: the saver draws into the window named in
    XSCREENSAVER_WINDOW, which is the daemon's, no other top-level window of
    the saver's shows, and it wears the installed picture; deactivation
    ends it and leaves no saver running."""
    check(os.path.realpath(HOST_LINK) == SAVER, "%s does not lead to %s" % (HOST_LINK, SAVER))
    display = Display()
    session = watcher = None
    try:
        watcher = xhost.TopLevelWatcher(display.name)
        session = session_kind(display)
        session.choose_saver()
        session.start()
        code, _, err = session.command("--activate")
        check(code == 0, "%s --activate: %s" % (session.COMMAND, err))

        window, tree, pids = wait_for_saver_window(
            watcher, lambda: savers_under(session.daemon.pid), 20,
            lambda pids: "no saver window (saver processes %s)\n%s" % (pids, session.output()))
        with open("/proc/%d/cmdline" % pids[0], "rb") as f:
            started_as = f.read().split(b"\0")[0].decode()
        environment = environment_of(pids[0])
        check(started_as == HOST_LINK, "%s started the saver as %r" % (session.DAEMON, started_as))
        host = environment.get(b"XSCREENSAVER_WINDOW")
        check(host is not None, "the saver was started without XSCREENSAVER_WINDOW")
        check(tree[window][0] == int(host, 0), "the saver's window %s is a child of %s, not of %s"
              % (hex(window), hex(tree[window][0]), host.decode()))
        wait_for_picture({"DISPLAY": display.name})
        wait_for_installed_picture(display.name)
        tops = [w for w, (parent, name) in watcher.window_tree().items()
                if name.startswith(TITLE) and parent == watcher.root]
        check(not tops, "the saver shows a top-level window of its own: %s" % [hex(w) for w in tops])

        code, _, err = session.command("--deactivate")
        check(code == 0, "%s --deactivate: %s" % (session.COMMAND, err))
        wait_until(lambda: not savers_under(session.daemon.pid), 10,
                   lambda: "the saver still runs after deactivation\n%s" % session.output())
    finally:
        if session and session.daemon:
            for pid in savers_under(session.daemon.pid):
                os.kill(pid, signal.SIGKILL)
        if session:
            session.close()
        if watcher:
            watcher.close()
        display.close()


def mate_screensaver():
    desktop_screensaver(MateSaver)


def xfce_screensaver():
    # Xfce's screen saver is there from Debian 13 on.
    if shutil.which("xfce4-screensaver") is None:
        raise harness.Skip("xfce4-screensaver is not installed on this release")
    desktop_screensaver(XfceSaver)


CASES = {f.__name__: f for f in (installed_saver, installed_entries, installed_dialog, mate_screensaver,
                                 xfce_screensaver)}


if __name__ == "__main__":
    run_case(__doc__, CASES, 0)
