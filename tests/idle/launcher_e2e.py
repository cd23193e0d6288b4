#!/usr/bin/env python3
"""The idle launcher in real desktop sessions (tests/support/desktops.py),
each compositor with its Xwayland and a session bus of its own, as an
unprivileged user: sway and KWin tell idleness through ext-idle-notify-v1,
mutter through its IdleMonitor; and an X11 session, whose server counts
idle time itself; KWin and mutter also on their headless backends. Left
idle, the launcher starts the saver, whose well the compositor's own
picture of the screen shows (on the headless backends, which give none,
Xwayland's copy of the saver's window); input the compositor takes as
the user's (sway's virtual keyboard, KWin's fake input, mutter's remote
desktop) ends it while the launcher goes on; idle again, it starts again;
the launcher ended, its saver ends too. An idle inhibitor held by a shown
window keeps the saver away. Without any interface to watch, the launcher
says so and ends with 1.

usage: launcher_e2e.py LAUNCHER SAVER PICTURE CASE
  LAUNCHER  3dvoxtrass-idle, with the saver 3dvoxtrass beside it
  SAVER     that saver: copied beside the launcher when the launcher must
            be copied where the session's user can run it
  PICTURE   default.JPG, put in the session's home folder
"""
import os
import shutil
import signal
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import desktops  # noqa: E402
import harness  # noqa: E402
from harness import Skip, check, run_case, wait_until  # noqa: E402

# The launcher's idle time, and its option.
AFTER = 3
AFTER_OPTION = "%ds" % AFTER
# Input ends the saver within this many seconds.
ENDS_SECONDS = 5
# The saver shows within this many seconds of being started.
SHOWS_SECONDS = 30
# The saver's window's name.
TITLE = "3D Voxtra Screen Saver"


class Launcher(harness.Program):
    """The launcher running in the desk's session, in its home folder."""

    def __init__(self, desk, launcher, saver, picture):
        self.desk = desk
        launcher, saver = desk.reachable(launcher, saver)
        self.saver_path = os.path.realpath(saver)
        shown = os.path.join(desk.home, "default.JPG")
        shutil.copy(picture, shown)
        desk.own(shown)
        super().__init__([launcher, "--after", AFTER_OPTION], desk.env, cwd=desk.home, name="the launcher",
                         **desk.as_user)
        desk.programs.append(self)

    def savers(self):
        """The savers the launcher runs (its children)."""
        found = []
        for pid in harness.children(self.pid):
            try:
                if os.readlink("/proc/%d/exe" % pid) == self.saver_path:
                    found.append(pid)
            except OSError:
                pass
        check(len(found) <= 1, "the launcher runs %d savers at once" % len(found))
        return found

    def ended_by(self, number, saver):
        """The signal to the launcher alone, not its process group: it ends
        with 0, and its saver with it."""
        os.kill(self.pid, number)
        self.ended_with(0, "the launcher after signal %d" % number, 10)
        wait_until(lambda: not harness.alive(saver), 10, "the saver outlives the launcher")


def well_problem(desk):
    """None when the desk's picture of the screen shows the saver's well:
    lit pixels of several colours in the centred square of the screen, and
    black all around it (sway's magenta desktop would show through where it
    is not covered); else what it shows instead. A desk with no picture of
    its screen gives Xwayland's copy of the saver's window instead, not
    the compositor's composite: that the window is shown over the whole
    output, and its contents."""
    if desk.capture:
        shot = desk.capture()
    else:
        shown = desk.shown_window(TITLE)
        if shown is None:
            return "no saver's window is shown on Xwayland"
        where, shot = shown
        if where != (0, 0) + desk.size:
            return "the saver's window lies at %s, not over the %dx%d output" % (where, *desk.size)
    side = min(shot.width, shot.height)
    square = ((shot.width - side) // 2, (shot.height - side) // 2, side, side)
    inside = list(shot.pixels(square, step=5))
    lit = sum(1 for p in inside if harness.lit(p))
    colours = len(set(inside))
    outside = shot.not_black() - shot.crop(square).not_black()
    if lit < len(inside) // 100 or colours < 3:
        return "the square is dark (%d lit samples of %d, %d colours)" % (lit, len(inside), colours)
    if outside:
        return "%d pixels around the square are not black" % outside
    return None


def wait_saver_shown(desk, run, since, what):
    """Waits until the launcher runs a saver and the screen shows its well;
    the saver's process id. It must not have started before the launcher's
    idle time since the last input (at since) was up."""
    pid = wait_until(run.savers, AFTER + 30, "%s: no saver started" % what, run)[0]
    took = time.monotonic() - since
    # since comes a little after the input itself: a second's slack.
    check(took > AFTER - 1, "%s: the saver started %.1f s after the last input, before %d s of idleness"
          % (what, took, AFTER))
    problems = []

    def shown():
        check(harness.alive(pid), "%s: the saver ended before it showed" % what)
        problems.append(well_problem(desk))
        return problems[-1] is None
    wait_until(shown, SHOWS_SECONDS, lambda: "%s: the well does not show: %s" % (what, problems[-1]), run)
    print("%s: shown %.1f s after the last input" % (what, time.monotonic() - since))
    return pid


def touched(desk):
    """Input the compositor counts as the user's; when it was sent."""
    desk.touch()
    return time.monotonic()


def start_desk(kind):
    make, options = DESKS[kind]
    if shutil.which(make.program) is None:
        raise Skip("%s is not installed" % make.program)
    desk = make(**options)
    try:
        missing = desk.missing_idle_interface()
    except BaseException:
        desk.close()
        raise
    if missing:
        desk.close()
        raise Skip(missing)
    return desk


def idle_and_input(kind, launcher, saver, picture):
    """Idle → the well shows; input → the saver is gone within a few
    seconds and the launcher goes on; idle again → it shows again; the
    launcher ended (SIGTERM) → its saver ends too."""
    with start_desk(kind) as desk:
        run = Launcher(desk, launcher, saver, picture)
        first = wait_saver_shown(desk, run, touched(desk), "idle")
        desk.touch()
        wait_until(lambda: not harness.alive(first), ENDS_SECONDS, "the saver runs on after input", run)
        check(not run.savers(), "another saver runs right after input")
        wait_until(lambda: well_problem(desk), SHOWS_SECONDS, "the well stays after the saver ended")
        second = wait_saver_shown(desk, run, touched(desk), "idle again")
        check(second != first, "the first saver came back")
        run.ended_by(signal.SIGTERM, second)


def inhibited(kind, launcher, saver, picture):
    """A shown window holding an idle inhibitor → no saver, however long
    the desktop is idle; the inhibitor gone → the saver comes; the
    launcher ended (SIGINT) → its saver ends too."""
    with start_desk(kind) as desk:
        desk.inhibit()
        run = Launcher(desk, launcher, saver, picture)
        since = touched(desk)
        # Elapsed time is what is tested: well past the idle time, nothing.
        time.sleep(AFTER + 3)
        check(run.running(), "the launcher ended: %s" % run.output_tail())
        check(not run.savers(), "the saver started although idleness is inhibited")
        desk.uninhibit()
        run.ended_by(signal.SIGINT, wait_saver_shown(desk, run, since, "the inhibitor gone"))


def no_interface(launcher, saver, picture):
    """A session with a bus but no mutter on it, no Wayland socket and no X
    display: a message naming each interface looked for, and status 1."""
    with desktops.Desk() as desk:
        desk.session_bus()
        desk.env = dict(desk.base)
        run = Launcher(desk, launcher, saver, picture)
        run.ended_with(1, "without an interface")
        message = run.stderr()
        check(not run.stdout(), "output on stdout: %r" % run.stdout())
        for looked_for in ("org.gnome.Mutter.IdleMonitor", "ext_idle_notifier_v1", "IDLETIME"):
            check(looked_for in message, "the message names no %s: %r" % (looked_for, message))


# Each desk: its class and its options. The headless backends run the idle
# flow alone: they differ from the windowed ones in their outputs and input
# devices, which that flow is about; an inhibitor takes the same path on
# either.
HEADLESS = dict(headless=True)
DESKS = {"sway": (desktops.SwayDesk, {}), "kwin": (desktops.KwinDesk, {}),
         "kwin_headless": (desktops.KwinDesk, HEADLESS), "mutter": (desktops.MutterDesk, {}),
         "mutter_headless": (desktops.MutterDesk, HEADLESS), "x11": (desktops.X11Desk, {})}
CASES = {"%s_%s" % (kind, flow.__name__): (lambda kind, flow: lambda *a: flow(kind, *a))(kind, flow)
         for kind, (make, options) in DESKS.items() for flow in (idle_and_input, inhibited)
         if flow is idle_and_input or (make.inhibits and options is not HEADLESS)}
CASES["no_interface"] = no_interface


if __name__ == "__main__":
    run_case(__doc__, CASES, 3)
