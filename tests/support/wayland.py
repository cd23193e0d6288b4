"""A Wayland client speaking the wire protocol itself, as much of it as the
tests use: the compositor's globals, a window of one colour (a surface an
idle inhibitor can hold on to) and KWin's fake input. No binding library
or generated code is needed; the opcodes below are the requests' and
events' places in their protocol files (wayland.xml, xdg-shell.xml,
idle-inhibit-unstable-v1.xml, plasma's fake-input.xml)."""
import array
import mmap
import os
import socket
import struct


class WaylandError(Exception):
    pass


# Argument kinds: i int, u uint, f fixed, s string, o object, n new_id,
# h fd (sent beside the message), a array.
def _encode(signature, args):
    data, fds = b"", []
    for kind, value in zip(signature, args):
        if kind == "i":
            data += struct.pack("<i", value)
        elif kind in "uon":
            data += struct.pack("<I", value)
        elif kind == "f":
            data += struct.pack("<i", int(round(value * 256)))
        elif kind == "s":
            raw = value.encode() + b"\0"
            data += struct.pack("<I", len(raw)) + raw + b"\0" * (-len(raw) % 4)
        elif kind == "h":
            fds.append(value)
    return data, fds


def _decode(signature, data):
    values, at = [], 0
    for kind in signature:
        if kind in "iuon":
            values.append(struct.unpack_from("<i" if kind == "i" else "<I", data, at)[0])
            at += 4
        elif kind == "f":
            values.append(struct.unpack_from("<i", data, at)[0] / 256)
            at += 4
        elif kind in "sa":
            size = struct.unpack_from("<I", data, at)[0]
            raw = data[at + 4:at + 4 + size]
            values.append(raw[:-1].decode(errors="replace") if kind == "s" else raw)
            at += 4 + size + (-size % 4)
    return values


# The events the client reads, by interface and opcode: (name, signature).
EVENTS = {
    "wl_display": {0: ("error", "ous"), 1: ("delete_id", "u")},
    "wl_registry": {0: ("global", "usu"), 1: ("global_remove", "u")},
    "wl_callback": {0: ("done", "u")},
    "xdg_wm_base": {0: ("ping", "u")},
    "xdg_surface": {0: ("configure", "u")},
    "xdg_toplevel": {0: ("configure", "iia"), 1: ("close", "")},
}


class Client:
    """One connection to the compositor of $WAYLAND_DISPLAY."""

    def __init__(self, env):
        name = env["WAYLAND_DISPLAY"]
        path = name if name.startswith("/") else os.path.join(env["XDG_RUNTIME_DIR"], name)
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(path)
        self.next_id = 2  # 1 is wl_display
        self.interfaces = {1: "wl_display"}
        self.events = []
        self.buffer = b""
        self.registry = self.new("wl_registry")
        self.send(1, 1, "n", self.registry)
        self.globals = {}
        self.roundtrip()

    def new(self, interface):
        number = self.next_id
        self.next_id += 1
        self.interfaces[number] = interface
        return number

    def send(self, target, opcode, signature="", *args):
        data, fds = _encode(signature, args)
        header = struct.pack("<II", target, (8 + len(data)) << 16 | opcode)
        ancillary = [(socket.SOL_SOCKET, socket.SCM_RIGHTS, array.array("i", fds))] if fds else []
        self.sock.sendmsg([header + data], ancillary)

    def bind(self, interface, version):
        """A new object of the global interface, at version or the
        compositor's own, whichever is lower."""
        if interface not in self.globals:
            raise WaylandError("the compositor offers no %s" % interface)
        name, offered = self.globals[interface]
        number = self.new(interface)
        self.send(self.registry, 0, "usun", name, interface, min(version, offered), number)
        return number

    def roundtrip(self):
        """Reads events until the compositor has handled every request sent
        so far."""
        callback = self.new("wl_callback")
        self.send(1, 0, "n", callback)
        while not self._take(lambda e: e[:2] == (callback, "done")):
            self.read_events()

    def wait_event(self, target, event):
        """The arguments of the next event of that name to that object."""
        while True:
            found = self._take(lambda e: e[:2] == (target, event))
            if found:
                return found[2]
            self.read_events()

    def _take(self, wanted):
        for i, e in enumerate(self.events):
            if wanted(e):
                return self.events.pop(i)
        return None

    def read_events(self):
        """Reads what the compositor has sent, at least one read's worth."""
        chunk = self.sock.recv(65536)
        if not chunk:
            raise WaylandError("the compositor closed the connection")
        self.buffer += chunk
        while len(self.buffer) >= 8:
            target, word = struct.unpack_from("<II", self.buffer)
            size, opcode = word >> 16, word & 0xFFFF
            if len(self.buffer) < size:
                break
            body, self.buffer = self.buffer[8:size], self.buffer[size:]
            interface = self.interfaces.get(target)
            name, signature = EVENTS.get(interface, {}).get(opcode, (None, ""))
            if name is None:
                continue
            args = _decode(signature, body)
            if interface == "wl_display" and name == "error":
                raise WaylandError("protocol error on %s: %s" % (self.interfaces.get(args[0]), args[2]))
            if interface == "wl_registry" and name == "global":
                self.globals[args[1]] = (args[0], args[2])
            elif interface == "xdg_wm_base" and name == "ping":
                self.send(target, 3, "u", args[0])  # pong
            else:
                self.events.append((target, name, args))

    def close(self):
        self.sock.close()


class Window:
    """A window of one colour, mapped and drawn, as a video player's would
    be: what an idle inhibitor is made for."""

    def __init__(self, client, width=320, height=240, title="voxtra test window"):
        self.client = c = client
        compositor = c.bind("wl_compositor", 4)
        shm = c.bind("wl_shm", 1)
        shell = c.bind("xdg_wm_base", 1)
        self.surface = c.new("wl_surface")
        c.send(compositor, 0, "n", self.surface)
        xdg_surface = c.new("xdg_surface")
        c.send(shell, 2, "no", xdg_surface, self.surface)
        toplevel = c.new("xdg_toplevel")
        c.send(xdg_surface, 1, "n", toplevel)
        c.send(toplevel, 2, "s", title)
        c.send(toplevel, 3, "s", "voxtra-test-window")
        c.send(self.surface, 6)  # commit: asks for the first configure
        serial = c.wait_event(xdg_surface, "configure")[0]
        c.send(xdg_surface, 4, "u", serial)  # ack_configure
        stride = width * 4
        fd = os.memfd_create("voxtra-window")
        os.ftruncate(fd, stride * height)
        with mmap.mmap(fd, stride * height) as pixels:
            pixels.write(b"\x40\x80\x20\xff" * (width * height))
        pool, buffer = c.new("wl_shm_pool"), c.new("wl_buffer")
        c.send(shm, 0, "nhi", pool, fd, stride * height)
        os.close(fd)
        xrgb8888 = 1
        c.send(pool, 0, "niiiiu", buffer, 0, width, height, stride, xrgb8888)
        c.send(self.surface, 1, "oii", buffer, 0, 0)  # attach
        c.send(self.surface, 2, "iiii", 0, 0, width, height)  # damage
        c.send(self.surface, 6)
        c.roundtrip()

    def inhibit_idle(self):
        """An idle inhibitor on the window (zwp_idle_inhibit_manager_v1):
        while the window shows, the desktop is not to go idle."""
        c = self.client
        manager = c.bind("zwp_idle_inhibit_manager_v1", 1)
        self.inhibitor = c.new("zwp_idle_inhibitor_v1")
        c.send(manager, 1, "no", self.inhibitor, self.surface)
        c.roundtrip()

    def release_idle(self):
        self.client.send(self.inhibitor, 0)  # destroy
        self.client.roundtrip()


class FakeInput:
    """KWin's org_kde_kwin_fake_input: input that KWin takes as coming from
    a device of its own."""

    PRESSED, RELEASED = 1, 0

    def __init__(self, client):
        self.client = client
        self.input = client.bind("org_kde_kwin_fake_input", 4)
        client.send(self.input, 0, "ss", "voxtra tests", "input for end-to-end tests")  # authenticate
        client.roundtrip()

    def pointer_motion(self, dx, dy):
        self.client.send(self.input, 1, "ff", dx, dy)
        self.client.roundtrip()

    def key(self, code):
        """A key (evdev code) pressed and released."""
        for state in (self.PRESSED, self.RELEASED):
            self.client.send(self.input, 10, "uu", code, state)  # keyboard_key, since version 4
        self.client.roundtrip()
