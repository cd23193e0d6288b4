"""Desktop sessions for end-to-end tests: sway, KWin and mutter, each with
its Xwayland, and a bare X11 session; each with a session bus and a
runtime folder of its own, as an unprivileged user (sway refuses root, and
a session bus takes no other user's client). sway runs headless; KWin and
mutter draw their output in a window on a private Xvfb, or run on their
headless backends (headless=True). The pixels come from the compositor
itself, except on KWin's and mutter's headless backends, which offer none;
input comes from the compositor's own means: sway's virtual keyboard
(wtype), KWin's fake input, mutter's remote desktop.

What is asked from inside the session goes through desk_agent.py, run as
the session's user (desk.agent).
"""
import glob
import json
import os
import pwd
import shutil
import stat
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Failure, Skip, check  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
# A desktop with its Xwayland is up within this many seconds.
START_SECONDS = 60
# The compositor's first program writes its Xwayland display and authority
# file where the desk reads them.
TELL_DISPLAY = "echo $DISPLAY $XAUTHORITY >$XDG_RUNTIME_DIR/x.new && mv $XDG_RUNTIME_DIR/x.new $XDG_RUNTIME_DIR/x"


class Tools(harness.Closing):
    """The tools a desk's tests run on its display, as the desk's user."""

    env, as_user = None, {}

    def run(self, *command):
        return harness.run_ok(self.env, *command, **self.as_user)

    def xdotool(self, *args):
        harness.xdotool(self.env, *args, **self.as_user)


class Agent:
    """desk_agent.py in the session: request() sends one request and
    returns its answer, and a failing request is a Failure."""

    def __init__(self, desk):
        folder = os.path.join(desk.runtime, "agent")
        os.makedirs(folder)
        for name in ("desk_agent.py", "wayland.py", "harness.py", "xlib.py"):
            shutil.copy(os.path.join(HERE, name), folder)
        desk.own(folder, *glob.glob(os.path.join(folder, "*")))
        self.folder = folder
        self.log_path = os.path.join(folder, "log")
        with open(self.log_path, "w") as log:
            self.process = subprocess.Popen(["/usr/bin/python3", os.path.join(folder, "desk_agent.py")],
                                            env=harness.plain_env(desk.env), stdin=subprocess.PIPE,
                                            stdout=subprocess.PIPE, stderr=log,
                                            start_new_session=True, text=True, **desk.as_user)

    def request(self, *words):
        self.process.stdin.write(" ".join(words) + "\n")
        self.process.stdin.flush()
        answer = self.process.stdout.readline().strip()
        if not answer.startswith("ok"):
            with open(self.log_path) as log:
                raise Failure("%s: %s\n%s" % (" ".join(words), answer or "the agent ended", log.read()[-2000:]))
        return answer[3:]

    def close(self):
        harness.end(self.process)


class Desk(Tools):
    """What every desk has: the user, a runtime folder (also HOME), a
    session bus, and its environment (env) once the compositor is up.
    A subclass starts its compositor and sets env."""

    name = "desk"
    # Whether the desk can hold idleness off (inhibit, uninhibit).
    inhibits = True

    def __init__(self):
        user, switch = harness.unprivileged_user()
        account = pwd.getpwnam(user)
        self.user = (account.pw_uid, account.pw_gid) if switch else None
        self.as_user = dict(user=account.pw_uid, group=account.pw_gid, extra_groups=[]) if switch else {}
        self.programs, self._agent = [], None
        self.runtime = tempfile.mkdtemp(prefix="voxtra-%s-" % self.name)
        self.home = os.path.join(self.runtime, "home")
        os.mkdir(self.home)
        self.own(self.runtime, self.home)
        self.base = {k: v for k, v in os.environ.items()
                     if k not in ("DISPLAY", "WAYLAND_DISPLAY", "LD_PRELOAD", "DBUS_SESSION_BUS_ADDRESS",
                                  "SWAYSOCK", "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP")}
        self.base.update(HOME=self.home, XDG_RUNTIME_DIR=self.runtime, USER=user, LOGNAME=user)
        try:
            self.begin()
        except BaseException:
            self.close()
            raise

    def begin(self):
        """Starts the compositor and sets env."""

    def own(self, *paths):
        if self.user:
            for path in paths:
                os.chown(path, *self.user)

    def start(self, argv, env, name=None):
        program = harness.Program(argv, env, cwd=self.home, name=name, **self.as_user)
        self.programs.append(program)
        return program

    def session_bus(self):
        """A session bus of the desk's own; its address."""
        bus = self.start(["dbus-daemon", "--session", "--nofork", "--print-address=1",
                          "--address=unix:path=" + os.path.join(self.runtime, "bus")], self.base, name="dbus-daemon")
        address = harness.wait_until(lambda: bus.stdout().strip(), 20, "dbus-daemon gave no address", bus)
        self.base["DBUS_SESSION_BUS_ADDRESS"] = address
        return address

    def wait_x_display(self, compositor, number_file, deadline):
        """The Xwayland display the compositor's first program wrote to
        number_file (with the authority file, where the compositor made
        one), once its server answers; it goes in self.base too."""
        harness.wait_until(lambda: os.path.exists(number_file), max(0, deadline - time.monotonic()),
                           lambda: "%s gave no X display: %s" % (compositor.name, compositor.output_tail()),
                           compositor)
        with open(number_file) as f:
            display, *authority = f.read().split()
        if authority:
            self.base["XAUTHORITY"] = authority[0]
        env = dict(self.base, DISPLAY=display)
        harness.wait_until(lambda: harness.run(env, "xdpyinfo", **self.as_user)[0] == 0,
                           max(0, deadline - time.monotonic()),
                           lambda: "Xwayland %s does not answer: %s" % (display, compositor.output_tail()),
                           compositor)
        return display

    def reachable(self, *programs):
        """Programs the desk's user can run, in a folder of their own: the
        build folder may lie where only root can read, as under /root.
        Programs that sit together stay together."""
        if not self.user or all(_open_to_all(p) for p in programs):
            return programs
        folder = os.path.join(self.runtime, "bin")
        os.makedirs(folder, exist_ok=True)
        os.chmod(folder, 0o755)
        copies = []
        for program in programs:
            copy = os.path.join(folder, os.path.basename(program))
            shutil.copy(program, copy)
            os.chmod(copy, 0o755)
            copies.append(copy)
        return copies

    def without_capabilities(self, program):
        """program, or where it carries file capabilities (KWin 5.27's
        kwin_wayland does, CAP_SYS_RESOURCE) a copy without them: a user
        cannot run it where the capability is outside the bounding set, as
        in a container, and a test's compositor needs none."""
        try:
            os.getxattr(program, "security.capability")
        except OSError:
            return program
        folder = os.path.join(self.runtime, "plain")
        os.makedirs(folder, exist_ok=True)
        os.chmod(folder, 0o755)
        copy = os.path.join(folder, os.path.basename(program))
        shutil.copy(program, copy)
        os.chmod(copy, 0o755)
        return copy

    @property
    def agent(self):
        if self._agent is None:
            self._agent = Agent(self)
        return self._agent

    def shown_window(self, name):
        """((x, y, width, height), Screenshot) of the first window shown on
        the desk's X display whose name matches name, as the X server holds
        it; None when there is none."""
        # As the desk's user, whose Xwayland may take no other user's client.
        shot = os.path.join(self.agent.folder, "window.ppm")
        code, out, err = harness.run(harness.plain_env(self.env), "/usr/bin/python3",
                                     os.path.join(self.agent.folder, "harness.py"), "window", name, shot,
                                     **self.as_user)
        if code and "X Error" in err:
            return None
        check(code == 0, "harness.py window: status %d %s" % (code, err))
        if not out.strip():
            return None
        with open(shot, "rb") as f:
            return tuple(int(v) for v in out.split()), harness.read_ppm(f.read(), name)

    def wayland_globals(self):
        return self.agent.request("globals").split()

    def missing_idle_interface(self):
        """Why the launcher cannot tell idleness here; None when it can."""
        if "ext_idle_notifier_v1" not in self.wayland_globals():
            return "%s offers no ext-idle-notify-v1" % self.version()
        return None

    def inhibit(self):
        """A window shown with an idle inhibitor."""
        if "zwp_idle_inhibit_manager_v1" not in self.wayland_globals():
            raise Skip("%s offers no idle-inhibit-unstable-v1" % self.version())
        self.agent.request("window-inhibit")

    def uninhibit(self):
        self.agent.request("window-release")

    def close(self):
        if self._agent:
            self._agent.close()
        for program in reversed(self.programs):
            if program is getattr(self, "compositor", None) and program.running():
                # The compositor alone first, so that it ends its Xwayland
                # and frees the display it holds; ended together, mutter 43
                # leaves the display's lock and socket behind.
                program.process.terminate()
                try:
                    program.process.wait(10)
                except subprocess.TimeoutExpired:
                    pass
            program.close()
        shutil.rmtree(self.runtime, ignore_errors=True)


def x11_sockets():
    """The folder of X servers' sockets, as a booted system has it: an
    Xwayland started first would make it its user's alone, and every other
    user's Xwayland would then fail."""
    folder = "/tmp/.X11-unix"
    if not os.path.isdir(folder) and os.geteuid() == 0:
        os.makedirs(folder, exist_ok=True)
        os.chmod(folder, 0o1777)
    check(os.stat(folder).st_mode & 0o1777 == 0o1777,
          "%s is not open to every user (mode %o)" % (folder, os.stat(folder).st_mode & 0o7777))


def _open_to_all(path):
    """Whether any user can run the program where it is."""
    if not os.stat(path).st_mode & stat.S_IXOTH:
        return False
    folder = os.path.dirname(os.path.abspath(path))
    while True:
        if not os.stat(folder).st_mode & stat.S_IXOTH:
            return False
        if folder == "/":
            return True
        folder = os.path.dirname(folder)


class SwayDesk(Desk):
    """sway on its headless backend with outputs side by side, each
    ((name, (x, y, width, height)), ...) on a magenta background, and its
    Xwayland, which takes a free display of its own choosing. The pixels
    come from the compositor (grim); the headless outputs have no input
    devices: keys come through sway's virtual keyboard (wtype) or
    Xwayland's XTEST (xdotool), and Xwayland takes no other user's client
    (desk.x is None)."""

    name = program = "sway"

    def __init__(self, outputs=(("HEADLESS-1", (0, 0, 1280, 720)),)):
        self.outputs = outputs
        self.x = None
        super().__init__()

    def begin(self):
        outputs = self.outputs
        x11_sockets()
        self.session_bus()
        config = os.path.join(self.runtime, "config")
        with open(config, "w") as f:
            for output, (x, y, w, h) in outputs:
                f.write("output %s resolution %dx%d position %d %d bg #ff00ff solid_color\n" % (output, w, h, x, y))
            f.write("xwayland force\n")
            f.write("exec sh -c '%s'\n" % TELL_DISPLAY)
        self.own(config)
        deadline = time.monotonic() + START_SECONDS
        self.compositor = self.start(
            ["sway", "-c", config], dict(self.base, WLR_BACKENDS="headless", WLR_HEADLESS_OUTPUTS=str(len(outputs)),
                                         WLR_LIBINPUT_NO_DEVICES="1", WLR_RENDERER="pixman"), name="sway")
        display = self.wait_x_display(self.compositor, os.path.join(self.runtime, "x"), deadline)
        sockets = [p for p in glob.glob(os.path.join(self.runtime, "wayland-*")) if not p.endswith(".lock")]
        ipc = glob.glob(os.path.join(self.runtime, "sway-ipc.*.sock"))
        check(sockets and ipc, "sway's sockets are missing: %s" % os.listdir(self.runtime))
        self.env = harness.program_env(dict(self.base, WAYLAND_DISPLAY=os.path.basename(sockets[0]), SWAYSOCK=ipc[0],
                                            LD_PRELOAD=os.environ.get("LD_PRELOAD", "")), display)

    def version(self):
        return "sway " + json.loads(self.run("swaymsg", "-r", "-t", "get_version"))["human_readable"]

    def touch(self):
        """A key of sway's own virtual keyboard: input sway counts as
        the user's."""
        self.run("wtype", "-k", "Shift_L")

    # grim answers within this many seconds unless an output is stalled.
    CAPTURE_SECONDS = 5

    def capture(self):
        """Every output, as the compositor shows them. sway 1.10 (wlroots
        0.18) sets the gamma table again in the first frame of an output
        enabled again; the headless backend takes no gamma table, so that
        frame fails, and the output draws again only when something on it
        changes: grim's copy alone does not make it draw, and grim waits for
        ever. Should grim not answer soon, the outputs' backgrounds are set
        again, which changes what they show and so brings a new frame of
        each; the picture is then of that frame, with the saver's windows as
        they are."""
        command = ["grim", "-t", "ppm", "-"]
        try:
            shot = subprocess.run(command, env=self.env, capture_output=True, timeout=self.CAPTURE_SECONDS,
                                  **self.as_user)
        except subprocess.TimeoutExpired:
            stalled = [o["name"] for o in json.loads(self.run("swaymsg", "-r", "-t", "get_outputs"))
                       if o.get("active")]
            print("grim had no frame within %d s: the backgrounds of %s set again"
                  % (self.CAPTURE_SECONDS, ", ".join(stalled)))
            for output in stalled:
                self.run("swaymsg", "--", "output", output, "bg", "#ff00ff", "solid_color")
            shot = subprocess.run(command, env=self.env, capture_output=True, timeout=30, **self.as_user)
        check(shot.returncode == 0, "grim: %s" % shot.stderr)
        return harness.read_ppm(shot.stdout, "grim's picture")


class XvfbDesk(Desk):
    """A desk whose screen is a private Xvfb of size (self.host once begun):
    what is on it is read back from there."""

    def __init__(self, size=(1280, 720)):
        self.size = size
        self.host = None
        super().__init__()

    def capture(self):
        return harness.screenshot(self.host.name)

    def close(self):
        super().close()
        if self.host:
            self.host.close()


class HostedDesk(XvfbDesk):
    """KWin or mutter with one output, 1280 x 720 by default. Windowed (the
    default), the output is a window on a private Xvfb (the compositor's X11
    backend): without a GPU, neither offers a picture of its screen that
    needs no more daemons (KWin's screenshot needs OpenGL compositing,
    mutter's a PipeWire stream), and the window on Xvfb is what the
    compositor drew. Headless (headless=True), the compositor's own virtual
    output and input devices stand, as a user's session has its own rather
    than a host's; there is no picture of the screen then (capture is
    None), only what Xwayland holds of each window (shown_window)."""

    def __init__(self, size=(1280, 720), headless=False):
        self.headless = headless
        if headless:
            self.name += "-headless"
            self.capture = None
        super().__init__(size)

    def begin(self):
        x11_sockets()
        env = dict(self.base, **self.settings)
        if not self.headless:
            self.host = harness.Display(self.size)
            env["DISPLAY"] = self.host.name
        self.session_bus()
        deadline = time.monotonic() + START_SECONDS
        socket = "wayland-voxtra"
        self.compositor = self.start(self.command(socket, TELL_DISPLAY), env, name=self.program)
        display = self.wait_x_display(self.compositor, os.path.join(self.runtime, "x"), deadline)
        self.env = harness.program_env(dict(self.base, WAYLAND_DISPLAY=socket,
                                            LD_PRELOAD=os.environ.get("LD_PRELOAD", "")), display)


class KwinDesk(HostedDesk):
    """KWin and its Xwayland. Its fake input is open to every client here
    (KWin's permission checks off), as a test's tools are no installed
    programs KWin knows."""

    name = "kwin"
    program = "kwin_wayland"
    settings = dict(KWIN_WAYLAND_NO_PERMISSION_CHECKS="1")

    def command(self, socket, first):
        backend = ["--virtual"] if self.headless else ["--x11-display", self.host.name]
        return [self.without_capabilities(shutil.which("kwin_wayland")), *backend, "--xwayland", "--no-lockscreen",
                "--no-global-shortcuts", "--width", str(self.size[0]), "--height", str(self.size[1]),
                "--socket", socket, "sh -c '%s'" % first]

    def version(self):
        return self.run("kwin_wayland", "--version").strip()

    def touch(self):
        self.agent.request("kwin-input")


class MutterDesk(HostedDesk):
    """mutter and its Xwayland. It tells idleness through its IdleMonitor
    on the session bus and has no Wayland idle protocol; input comes
    through its remote desktop."""

    name = program = "mutter"

    @property
    def settings(self):
        return dict(MUTTER_DEBUG_DUMMY_MODE_SPECS="%dx%d" % self.size)

    def command(self, socket, first):
        backend = ["--headless", "--virtual-monitor", "%dx%d" % self.size] if self.headless else ["--nested"]
        # mutter ends with the program it starts: this one stays.
        return ["mutter", *backend, "--wayland", "--wayland-display", socket,
                "--", "sh", "-c", first + " && exec sleep infinity"]

    def version(self):
        return self.run("mutter", "--version").splitlines()[0].strip()

    def missing_idle_interface(self):
        return None

    def touch(self):
        self.agent.request("mutter-input")

    def inhibit(self):
        """A window with an idle inhibitor, which mutter passes on to the
        freedesktop.org screen saver and so to GNOME's session manager
        (both the agent's stand-in), where the launcher asks."""
        self.agent.request("session-manager")
        super().inhibit()
        harness.wait_until(lambda: self.agent.request("session-inhibited") != "none", 10,
                           "mutter passed no idle inhibitor on to the session manager")


class X11Desk(XvfbDesk):
    """An X11 session: a private Xvfb with no compositor, whose server
    counts idle time itself (SYNC's IDLETIME); input comes through XTEST."""

    name = "x11"
    program = "Xvfb"
    # Its idle inhibitors would be GNOME's session manager's, which mutter's
    # desk has.
    inhibits = False

    def begin(self):
        self.host = harness.Display(self.size)
        self.session_bus()
        self.env = harness.program_env(dict(self.base, LD_PRELOAD=os.environ.get("LD_PRELOAD", "")),
                                       self.host.name)

    def version(self):
        return "Xvfb"

    def missing_idle_interface(self):
        return None

    def touch(self):
        harness.xdotool(self.env, "mousemove_relative", "--", "3", "2")
