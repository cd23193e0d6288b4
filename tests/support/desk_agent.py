#!/usr/bin/python3
"""What a test asks of a desktop session from inside it, as the session's
user (a session bus takes no other user's client): reads one request a
line on standard input and answers each with one line, "ok ..." or
"error ...". It keeps its connections between requests, since some of
what it asks for lives only as long as the connection that asked (mutter's
remote-desktop session, a window holding an idle inhibitor).

    globals           the compositor's Wayland globals
    window-inhibit    a window holding an idle inhibitor
    window-release    that window's inhibitor gone, the window still shown
    kwin-input        a pointer movement and a key through KWin's fake input
    mutter-input      a pointer movement and a key through mutter's remote
                      desktop, once mutter counts them as activity
    mutter-idletime   mutter's idle time in milliseconds
    session-manager   GNOME's session manager's inhibitor list on the bus,
                      with the freedesktop.org screen-saver inhibitors it
                      takes in (through gnome-settings-daemon) besides its
                      own: a stand-in, as they run only in a whole GNOME
                      session (a user's service manager, its shell)
    session-inhibited whether idleness is inhibited there
"""
import os
import sys
import time

from gi.repository import Gio, GLib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wayland  # noqa: E402

KEY_LEFTSHIFT = 42

# What of org.gnome.SessionManager mutter and the launcher use.
SESSION_MANAGER = """<node><interface name="org.gnome.SessionManager">
  <method name="Inhibit"><arg type="s" direction="in"/><arg type="u" direction="in"/>
    <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="u" direction="out"/></method>
  <method name="Uninhibit"><arg type="u" direction="in"/></method>
  <method name="IsInhibited"><arg type="u" direction="in"/><arg type="b" direction="out"/></method>
  <signal name="InhibitorAdded"><arg type="o"/></signal>
  <signal name="InhibitorRemoved"><arg type="o"/></signal>
</interface>
<interface name="org.freedesktop.ScreenSaver">
  <method name="Inhibit"><arg type="s" direction="in"/><arg type="s" direction="in"/>
    <arg type="u" direction="out"/></method>
  <method name="UnInhibit"><arg type="u" direction="in"/></method>
</interface></node>"""
# gnome-session's flag that asks the session not to go idle, which a
# freedesktop.org screen-saver inhibitor stands for.
INHIBIT_IDLE = 8


class Agent:
    def __init__(self):
        self.wayland = None
        self.bus = None
        self.window = self.fake_input = self.remote = None
        self.inhibitors, self.cookies = {}, 0

    def client(self):
        if self.wayland is None:
            self.wayland = wayland.Client(os.environ)
        return self.wayland

    def session_bus(self):
        if self.bus is None:
            self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        return self.bus

    def call(self, name, path, interface, method, args=None, reply=None):
        signature = GLib.VariantType.new(reply) if reply else None
        return self.session_bus().call_sync(name, path, interface, method, args, signature,
                                            Gio.DBusCallFlags.NONE, 10000, None)

    # --- requests ------------------------------------------------------------

    def do_globals(self):
        return " ".join(sorted(self.client().globals))

    def do_window_inhibit(self):
        window = wayland.Window(self.client())
        window.inhibit_idle()
        self.window = window
        return "window %d" % window.surface

    def do_window_release(self):
        self.window.release_idle()
        return "released"

    def do_kwin_input(self):
        if self.fake_input is None:
            self.fake_input = wayland.FakeInput(self.client())
        self.fake_input.pointer_motion(3, 2)
        self.fake_input.key(KEY_LEFTSHIFT)
        return "sent"

    MUTTER = ("org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop")

    def do_mutter_idletime(self):
        result = self.call("org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core",
                           "org.gnome.Mutter.IdleMonitor", "GetIdletime", None, "(t)")
        return str(result.unpack()[0])

    def do_mutter_input(self):
        if self.remote is None:
            name, path = self.MUTTER
            self.remote = self.call(name, path, "org.gnome.Mutter.RemoteDesktop", "CreateSession",
                                    None, "(o)").unpack()[0]
            self.call(name, self.remote, "org.gnome.Mutter.RemoteDesktop.Session", "Start")
        name = self.MUTTER[0]
        session = "org.gnome.Mutter.RemoteDesktop.Session"
        # A new virtual device's first events may only wake it: send until
        # mutter's idle time starts again from zero.
        deadline = time.monotonic() + 10
        while True:
            before = int(self.do_mutter_idletime())
            self.call(name, self.remote, session, "NotifyPointerMotionRelative", GLib.Variant("(dd)", (3.0, 2.0)))
            for state in (True, False):
                self.call(name, self.remote, session, "NotifyKeyboardKeycode",
                          GLib.Variant("(ub)", (KEY_LEFTSHIFT, state)))
            settle = time.monotonic() + 1
            while time.monotonic() < settle:
                now = int(self.do_mutter_idletime())
                if now < before:
                    return "idle time %d ms, before %d ms" % (now, before)
                time.sleep(0.05)
            if time.monotonic() > deadline:
                raise RuntimeError("mutter's idle time goes on growing (%d ms) after remote input" % now)

    def do_session_manager(self):
        manager, screensaver = Gio.DBusNodeInfo.new_for_xml(SESSION_MANAGER).interfaces
        bus = self.session_bus()
        bus.register_object("/org/gnome/SessionManager", manager, self._session_call, None, None)
        for path in ("/org/freedesktop/ScreenSaver", "/ScreenSaver"):
            bus.register_object(path, screensaver, self._session_call, None, None)
        do_not_queue, primary_owner = 4, 1
        for name in ("org.gnome.SessionManager", "org.freedesktop.ScreenSaver"):
            owned = self.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                              GLib.Variant("(su)", (name, do_not_queue)), "(u)").unpack()[0]
            if owned != primary_owner:
                raise RuntimeError("%s is taken (%d)" % (name, owned))
        return "owned"

    def do_session_inhibited(self):
        return " ".join("%s:%d" % (who, flags) for who, flags in self.inhibitors.values()) or "none"

    def _session_call(self, bus, sender, path, interface, method, args, invocation):
        signal, args = None, args.unpack()
        if method == "Inhibit":
            self.cookies += 1
            cookie = self.cookies
            flags = args[3] if interface == "org.gnome.SessionManager" else INHIBIT_IDLE
            self.inhibitors[cookie] = (args[0] or sender, flags)
            signal, answer = "InhibitorAdded", GLib.Variant("(u)", (cookie,))
        elif method in ("Uninhibit", "UnInhibit"):
            cookie = args[0]
            self.inhibitors.pop(cookie, None)
            signal, answer = "InhibitorRemoved", None
        else:
            answer = GLib.Variant("(b)", (any(flags & args[0] for _, flags in self.inhibitors.values()),))
        invocation.return_value(answer)
        if signal:
            bus.emit_signal(None, "/org/gnome/SessionManager", "org.gnome.SessionManager", signal,
                            GLib.Variant("(o)", ("/org/gnome/SessionManager/Inhibitor%d" % cookie,)))


def answer(agent, line):
    words = line.split()
    handler = getattr(agent, "do_" + words[0].replace("-", "_"), None)
    try:
        if handler is None:
            raise RuntimeError("no request %s" % words[0])
        return "ok " + handler(*words[1:])
    except Exception as problem:  # every failure is the test's to report
        return "error %s: %s" % (type(problem).__name__, str(problem).replace("\n", " "))


def main():
    """Requests are read in GLib's main loop, which also answers what is
    asked of the agent over the bus."""
    agent, loop = Agent(), GLib.MainLoop()

    watched = []

    def compositor_speaks(*_):
        # A window answers the compositor's pings between requests too.
        try:
            agent.wayland.read_events()
            return True
        except wayland.WaylandError:
            return False

    def readable(*_):
        line = sys.stdin.readline()
        if not line:
            loop.quit()
            return False
        if line.strip():
            print(answer(agent, line), flush=True)
        if agent.wayland is not None and not watched:
            watched.append(GLib.io_add_watch(agent.wayland.sock.fileno(), GLib.PRIORITY_DEFAULT, GLib.IO_IN,
                                             compositor_speaks))
        return True

    GLib.io_add_watch(sys.stdin.fileno(), GLib.PRIORITY_DEFAULT, GLib.IO_IN | GLib.IO_HUP, readable)
    loop.run()


if __name__ == "__main__":
    main()
