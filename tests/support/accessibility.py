"""What a GTK program shows, read as the desktop's screen readers read it:
through the accessibility bus (AT-SPI) of a private session bus. A test
waits on these readings (a field's text, a switch, which widget has the
focus, which windows are up) instead of waiting a fixed time, and the
product carries no code for its tests.

One bus serves the whole test process: the AT-SPI client library connects
once, when first used. Programs under test take `Bus.env()` into their
environment.
"""
import os
import shutil
import tempfile

import harness
from harness import Failure, Program, check, wait_until

# The accessibility bus's own service file: the private bus starts it, and
# nothing else, on demand.
A11Y_SERVICE = "/usr/share/dbus-1/services/org.a11y.Bus.service"

_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir={folder}</listen>
  <servicedir>{services}</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


class Bus:
    """A private D-Bus session bus that can start the accessibility bus and
    nothing else (no file-system or volume services), in a process group of
    its own, so that closing it ends every service it started."""

    _client = None  # the address the AT-SPI client of this process uses

    def __init__(self, display_name):
        check(os.path.exists(A11Y_SERVICE), "no %s: install at-spi2-core" % A11Y_SERVICE)
        self.folder = tempfile.mkdtemp(prefix="voxtra-bus-")
        services = os.path.join(self.folder, "services")
        os.mkdir(services)
        shutil.copy(A11Y_SERVICE, services)
        config = os.path.join(self.folder, "bus.conf")
        with open(config, "w") as f:
            f.write(_CONFIG.format(folder=self.folder, services=services))
        # The accessibility bus launcher names itself on the display too.
        env = dict(harness.plain_env(), DISPLAY=display_name)
        self.daemon = Program(["dbus-daemon", "--config-file=" + config, "--nofork", "--print-address=1"],
                              env, name="dbus-daemon")
        try:
            self.address = wait_until(lambda: self.daemon.stdout().strip(), 20,
                                      "the session bus gives no address", self.daemon, interval=0.05)
        except Failure:
            self.close()
            raise
        self.display_name = display_name

    def env(self):
        return {"DBUS_SESSION_BUS_ADDRESS": self.address, "NO_AT_BRIDGE": "0"}

    def connect(self):
        """The AT-SPI client library, connected to this bus's accessibility bus."""
        if Bus._client is None:
            os.environ.update(self.env())
            os.environ["DISPLAY"] = self.display_name
            Bus._client = self.address
        check(Bus._client == self.address, "the AT-SPI client is connected to another bus")
        import pyatspi
        return pyatspi

    def close(self):
        self.daemon.close()
        shutil.rmtree(self.folder, ignore_errors=True)


def _lineage(pid, depth=3):
    """pid and the processes it was started by, depth of them."""
    found = [pid]
    while len(found) <= depth and found[-1] > 1:
        found.append(harness.parent_of(found[-1]))
    return found


def application(bus, pid, seconds=30):
    """The accessible application of process pid, or of a process it
    started (through a shell, say), once it is on the bus."""
    pyatspi = bus.connect()

    def find():
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is not None and pid in _lineage(app.get_process_id()):
                    return app
            except Exception:  # an application leaving the bus
                pass
        return None
    return wait_until(find, seconds, "process %d is not on the accessibility bus" % pid)


def _states(node, pyatspi):
    try:
        return set(node.getState().getStates())
    except Exception:
        return set()


def _text(node):
    try:
        text = node.queryText()
    except NotImplementedError:
        return None
    return text.getText(0, -1)


def _selection(node):
    try:
        text = node.queryText()
    except NotImplementedError:
        return ()
    return tuple(tuple(text.getSelection(i)) for i in range(text.getNSelections()))


def walk(node, pyatspi, skip=("table cell",)):
    """node and every showing node below it, parents first; the rows of
    tables are left out (a folder's listing is large)."""
    try:
        role = node.getRoleName()
    except Exception:
        return
    if role in skip:
        return
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None and pyatspi.STATE_SHOWING in _states(child, pyatspi):
            yield from walk(child, pyatspi, skip)


class View:
    """The windows of one GTK program as the accessibility bus shows them."""

    def __init__(self, bus, pid):
        self.pyatspi = bus.connect()
        self.app = application(bus, pid)
        self.pid = self.app.get_process_id()

    def windows(self):
        """{title: window} of the program's shown windows."""
        self.app.clear_cache()
        found = {}
        for i in range(self.app.childCount):
            window = self.app.getChildAtIndex(i)
            if window is not None and self.pyatspi.STATE_SHOWING in _states(window, self.pyatspi):
                found[window.name] = window
        return found

    def window(self, title):
        return self.windows().get(title)

    def state(self, title):
        """What a key can change in the window titled title, as a tuple
        that compares equal while nothing changed: the windows shown and
        which is active, the focused widget with its text and selection,
        and every field's text and switch's state."""
        p = self.pyatspi
        windows = self.windows()
        shown = tuple(sorted((name, p.STATE_ACTIVE in _states(w, p)) for name, w in windows.items()))
        window = windows.get(title)
        if window is None:
            return (shown,)
        values, focused = [], None
        for node in walk(window, p):
            role, states = node.getRoleName(), _states(node, p)
            if p.STATE_FOCUSED in states:
                focused = (role, node.name, _text(node), _selection(node))
            if role in ("spin button", "text"):
                values.append((role, _text(node)))
            elif role in ("check box", "toggle button"):
                values.append((role, node.name, p.STATE_CHECKED in states))
        return (shown, focused, tuple(values))

    def focused(self, title=None):
        """(role, name, text) of the widget with the focus in the window
        titled title (default: the active one; a message box's accessible
        name is its kind, not its title); None when none has it or the
        window is not active."""
        p = self.pyatspi
        if title is None:
            window = next((w for w in self.windows().values() if p.STATE_ACTIVE in _states(w, p)), None)
        else:
            window = self.window(title)
        if window is None or p.STATE_ACTIVE not in _states(window, p):
            return None
        for node in walk(window, p):
            if p.STATE_FOCUSED in _states(node, p):
                return node.getRoleName(), node.name, _text(node)
        return None

    def field(self, title, label):
        """(text, focused, selection) of the field that label names."""
        p = self.pyatspi
        window = self.window(title)
        check(window is not None, "no window %r" % title)
        for node in walk(window, p):
            if node.getRoleName() not in ("spin button", "text"):
                continue
            for relation in node.getRelationSet():
                if (relation.getRelationType() == p.RELATION_LABELLED_BY and relation.getNTargets()
                        and relation.getTarget(0).name == label):
                    return _text(node), p.STATE_FOCUSED in _states(node, p), _selection(node)
        raise Failure("no field labelled %r in %r" % (label, title))

    def selected_rows(self, title):
        """The texts of the selected rows of the window's tables (a file
        chooser's selected file, its size and type)."""
        p = self.pyatspi
        window = self.window(title)
        if window is None:
            return []
        found = []
        for node in walk(window, p):
            if node.getRoleName() != "table":
                continue
            try:
                selection = node.querySelection()
            except NotImplementedError:
                continue
            for i in range(selection.nSelectedChildren):
                cell = selection.getSelectedChild(i)
                # A cell of icon and name holds the name in a cell of its own.
                for part in [cell] + [cell.getChildAtIndex(j) for j in range(cell.childCount if cell else 0)]:
                    if part is not None and part.name:
                        found.append(part.name)
        return found
