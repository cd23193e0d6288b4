#!/usr/bin/env python3
"""Nights under the host: the saver installed with `cmake --install` into a
fresh folder, run by the real XScreenSaver daemon (as the unprivileged user
of the daemon tests) on a private Xvfb, activated and deactivated again and
again, with the settings dialog opened and closed (Escape, then SIGTERM, in
turn) after each deactivation, for a given number of minutes.

usage: host_soak.py CMAKE BUILD MINUTES

After every deactivation and at the end: no saver process, no window of the
saver's or the dialog's, no preview folder in the dialogs' own TMPDIR. Memory
(RSS) of the daemon's processes and of each saver, a few seconds into its
run, must stay flat: the median of the last five cycles within 10% and
4 MiB (the daemon 8 MiB) of that of the first five. Prints the figures.
"""
import ctypes
import os
import shutil
import signal
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
for folder in ("e2e", "config", "support"):
    sys.path.insert(0, os.path.join(HERE, "..", folder))
sys.path.insert(0, HERE)
import xhost  # noqa: E402
from config_e2e import TITLE as DIALOG_TITLE  # noqa: E402
from config_e2e import Dialog, Session  # noqa: E402
from harness import Display, Failure, check, descendants, wait_until  # noqa: E402
from installed_e2e import Daemon, install  # noqa: E402
from saver_e2e import TITLE  # noqa: E402

# A window can vanish between listing and naming it; Xlib's default handler
# would end this process for that.
_IGNORE = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)


def rss_kib(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def savers_on(display_name):
    """Ids of the saver processes drawing on display_name, whichever
    3dvoxtrass they run: the daemon finds the program through PATH, after its
    own folder, where an installed package may have put one. A saver the
    daemon lost is still found, as it keeps its environment."""
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                # A program removed while it runs reads as "... (deleted)".
                program = os.readlink("/proc/%s/exe" % entry).replace(" (deleted)", "")
                if os.path.basename(program) != "3dvoxtrass":
                    continue
                with open("/proc/%s/environ" % entry, "rb") as f:
                    environment = f.read().split(b"\0")
            except OSError:
                continue
            # The daemon gives its savers the display with the screen number.
            ours = [("DISPLAY=%s%s" % (display_name, screen)).encode() for screen in ("", ".0")]
            if any(item in environment for item in ours):
                found.append(int(entry))
    return found


def preview_folders(folder):
    return {f for f in os.listdir(folder) if f.startswith("3dvoxtra-preview-")}


class Soak:
    def __init__(self, cmake, build):
        self.prefix = install(cmake, build)
        self.saver = os.path.join(self.prefix, "bin", "3dvoxtrass")
        self.dialog = os.path.join(self.prefix, "bin", "3DVoxtraSSConfig.exe")
        self.display = Display()
        self.session = Session(self.display)
        self.x = xhost.Connection(self.display.name)
        self.x.lib.XSetErrorHandler.argtypes = [type(_IGNORE)]
        self.x.lib.XSetErrorHandler.restype = ctypes.c_void_p
        self.x.lib.XSetErrorHandler(_IGNORE)
        self.daemon = Daemon(self.display, self.prefix)
        self.folder = tempfile.mkdtemp(prefix="voxtra-soak-")
        # The dialogs' temporary folder, their own: other tests on the machine
        # make and remove preview folders in /tmp all the time.
        self.temp = tempfile.mkdtemp(prefix="voxtra-soak-tmp-")
        self.saver_rss = []
        self.helper_rss_seen = []
        self.daemon_rss_seen = []
        self.cycles = self.dialogs = 0
        self.leftovers = []

    def helper_rss(self):
        """KiB of the daemon's helper processes (xscreensaver-gfx, which runs
        while the screen is blanked), not counting the savers."""
        savers = savers_on(self.display.name)
        return sum(rss_kib(p) for p in descendants(self.daemon.process.pid) if p not in savers)

    def our_windows(self):
        return [(hex(w), name) for w, (_, name) in self.x.window_tree().items()
                if name.startswith(TITLE)]

    def look_for_leftovers(self, when):
        savers = savers_on(self.display.name)
        windows = self.our_windows()
        previews = preview_folders(self.temp)
        stray = os.listdir(self.folder)
        for kind, found in (("saver processes", savers), ("windows", windows),
                            ("preview folders", sorted(previews)), ("files in the dialog's folder", stray)):
            if found:
                self.leftovers.append("%s: %s %s" % (when, kind, found))

    def activation(self):
        code, _, err = self.daemon.command("-activate")
        check(code == 0, "-activate: %s" % err)
        wait_until(lambda: savers_on(self.display.name) and self.our_windows(), 20,
                   lambda: "cycle %d: no saver\n%s" % (self.cycles + 1, self.daemon.output()))
        pids = savers_on(self.display.name)
        time.sleep(2.5)  # past start-up: picture decoded, frames drawn
        self.saver_rss.append(max(rss_kib(p) for p in pids))
        self.helper_rss_seen.append(self.helper_rss())
        self.daemon_rss_seen.append(rss_kib(self.daemon.process.pid))
        code, _, err = self.daemon.command("-deactivate")
        check(code == 0, "-deactivate: %s" % err)
        wait_until(lambda: not savers_on(self.display.name) and not self.our_windows(), 15,
                   "cycle %d: the saver stays after deactivation" % (self.cycles + 1))
        self.cycles += 1

    def dialog_run(self):
        with Dialog(self.dialog, self.folder, self.session, env={"PATH": "/usr/bin:/bin", "TMPDIR": self.temp}) as run:
            run.show()
            wait_until(lambda: any(p in savers_on(self.display.name) for p in descendants(run.pid)),
                       20, "dialog %d: no preview saver" % (self.dialogs + 1))
            if self.dialogs % 2 == 0:
                run.end_with("Escape", 0, "Escape")
            else:
                os.kill(run.pid, signal.SIGTERM)
                code = run.wait()
                check(code in (0, 128 + signal.SIGTERM, -signal.SIGTERM), "SIGTERM: status %d" % code)
            wait_until(lambda: not savers_on(self.display.name), 10,
                       "dialog %d: the preview saver stays" % (self.dialogs + 1))
            run.gone(DIALOG_TITLE)
        self.dialogs += 1

    def close(self):
        for pid in savers_on(self.display.name):
            os.kill(pid, signal.SIGKILL)
        self.daemon.close()
        self.x.close()
        self.session.close()
        self.display.close()
        for path in (self.folder, self.temp, self.prefix):
            shutil.rmtree(path, ignore_errors=True)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    cmake, build, minutes = sys.argv[1], os.path.abspath(sys.argv[2]), float(sys.argv[3])
    soak = Soak(cmake, build)
    try:
        started = time.monotonic()
        while time.monotonic() - started < minutes * 60:
            soak.activation()
            soak.dialog_run()
            soak.look_for_leftovers("after cycle %d" % soak.cycles)
            if soak.cycles % 20 == 0:
                print("%5.1f min: %d cycles, %d dialogs, saver %d KiB, daemon %d KiB"
                      % ((time.monotonic() - started) / 60, soak.cycles, soak.dialogs,
                         soak.saver_rss[-1], soak.daemon_rss_seen[-1]), flush=True)
        elapsed = (time.monotonic() - started) / 60
        time.sleep(5)
        soak.look_for_leftovers("5 s after the last cycle")
    finally:
        soak.close()
    print("soak: %.1f minutes, %d activations, %d dialogs (half Escape, half SIGTERM)"
          % (elapsed, soak.cycles, soak.dialogs))
    print("RSS in KiB while blanked, median of the first and last 5 cycles (min, max over all):")
    grown = []
    for name, seen, slack in (("saver", soak.saver_rss, 4096), ("xscreensaver", soak.daemon_rss_seen, 8192),
                              ("xscreensaver-gfx", soak.helper_rss_seen, 4096)):
        first, last = statistics.median(seen[:5]), statistics.median(seen[-5:])
        print("  %-16s %7d -> %7d  (%d, %d)" % (name, first, last, min(seen), max(seen)))
        if last > first * 1.10 + slack:
            grown.append(name)
    print("leftovers: %d%s" % (len(soak.leftovers), "".join("\n  " + l for l in soak.leftovers)))
    check(not soak.leftovers, "leftovers found")
    check(not grown, "memory grew: %s" % grown)
    print("PASS host soak")


if __name__ == "__main__":
    try:
        main()
    except Failure as failure:
        print("FAIL host soak: %s" % failure)
        sys.exit(1)
