"""A plain X window of a chosen size, made over libX11
(tests/support/xlib.py), to stand in for the screen-saver host's window; a
watcher that records the windows created, mapped or reparented at the top
level of the screen; and questions about who holds the keyboard and pointer
and what the pointer looks like.
"""
import ctypes
import ctypes.util
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xlib  # noqa: E402

CREATE_NOTIFY, DESTROY_NOTIFY, MAP_NOTIFY, REPARENT_NOTIFY = 16, 17, 19, 21
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19


class _CursorImage(ctypes.Structure):
    # XFixesCursorImage: the pixels are longs holding ARGB.
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort),
                ("height", ctypes.c_ushort), ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                ("cursor_serial", ctypes.c_ulong), ("pixels", ctypes.POINTER(ctypes.c_ulong)),
                ("atom", ctypes.c_ulong), ("name", ctypes.c_char_p)]


class Connection:
    def __init__(self, display_name):
        self.lib, self.display = xlib.open_display(display_name)
        self.root = self.lib.XDefaultRootWindow(self.display)

    def close(self):
        if self.display:
            self.lib.XCloseDisplay(self.display)
            self.display = None

    def sync(self):
        self.lib.XSync(self.display, 0)

    def children(self, window):
        """The ids of the direct children of window."""
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        kids, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not self.lib.XQueryTree(self.display, window, ctypes.byref(root), ctypes.byref(parent),
                                   ctypes.byref(kids), ctypes.byref(count)):
            return []
        found = [kids[i] for i in range(count.value)]
        if kids:
            self.lib.XFree(kids)
        return found

    def name(self, window):
        text = ctypes.c_char_p()
        if not self.lib.XFetchName(self.display, window, ctypes.byref(text)) or not text.value:
            return ""
        name = text.value.decode(errors="replace")
        self.lib.XFree(text)
        return name

    def input_held_elsewhere(self):
        """(keyboard, pointer): whether another client holds each in an
        active grab, found by trying to grab it (and letting go at once)."""
        grab_mode_async, already_grabbed, grab_success = 1, 1, 0
        keyboard = self.lib.XGrabKeyboard(self.display, self.root, 0, grab_mode_async,
                                          grab_mode_async, 0)
        pointer = self.lib.XGrabPointer(self.display, self.root, 0, 0, grab_mode_async,
                                        grab_mode_async, 0, 0, 0)
        if keyboard == grab_success:
            self.lib.XUngrabKeyboard(self.display, 0)
        if pointer == grab_success:
            self.lib.XUngrabPointer(self.display, 0)
        self.sync()
        return keyboard == already_grabbed, pointer == already_grabbed

    def pointer_is_invisible(self):
        """Whether every pixel of the pointer's current image is transparent."""
        fixes = ctypes.CDLL(ctypes.util.find_library("Xfixes") or "libXfixes.so.3")
        fixes.XFixesGetCursorImage.restype = ctypes.POINTER(_CursorImage)
        fixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
        fixes.XFixesQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                               ctypes.POINTER(ctypes.c_int)]
        event_base, error_base = ctypes.c_int(), ctypes.c_int()
        if not fixes.XFixesQueryExtension(self.display, ctypes.byref(event_base),
                                          ctypes.byref(error_base)):
            raise RuntimeError("no XFIXES extension")
        image = fixes.XFixesGetCursorImage(self.display)
        if not image:
            raise RuntimeError("XFixesGetCursorImage failed")
        cursor = image.contents
        invisible = all(cursor.pixels[i] >> 24 & 0xFF == 0
                        for i in range(cursor.width * cursor.height))
        self.lib.XFree(image)
        return invisible

    def window_tree(self):
        """{window: (parent, name)} for every window of the screen."""
        tree, todo = {}, [self.root]
        while todo:
            parent = todo.pop()
            for child in self.children(parent):
                tree[child] = (parent, self.name(child))
                todo.append(child)
        return tree


class HostWindow(Connection):
    """A mapped, plain window at (x, y) of the screen, black unless given a
    background pixel, as a host gives its saver. It lives as long as this
    connection."""

    def __init__(self, display_name, x, y, width, height, input_only=False, background=0):
        super().__init__(display_name)
        if input_only:
            input_only_class = 2
            self.window = self.lib.XCreateWindow(self.display, self.root, x, y, width, height, 0, 0,
                                                 input_only_class, None, 0, None)
        else:
            self.window = self.lib.XCreateSimpleWindow(self.display, self.root, x, y, width, height,
                                                       0, 0, background)
        self.lib.XMapWindow(self.display, self.window)
        self.sync()

    def resize(self, width, height):
        self.lib.XResizeWindow(self.display, self.window, width, height)
        self.sync()

    def destroy(self):
        self.lib.XDestroyWindow(self.display, self.window)
        self.sync()

    def children(self, window=None):
        """The ids of the direct children of window (default: the host's)."""
        return super().children(window or self.window)

    def size(self, window):
        attributes = xlib.XWindowAttributes()
        if not self.lib.XGetWindowAttributes(self.display, window, ctypes.byref(attributes)):
            return None
        return attributes.width, attributes.height


class TopLevelWatcher(Connection):
    """Records every window created, mapped or reparented as a child of the
    root window from the moment it starts."""

    def __init__(self, display_name):
        super().__init__(display_name)
        self.lib.XSelectInput(self.display, self.root, SUBSTRUCTURE_NOTIFY_MASK)
        self.sync()

    def top_level_events(self):
        """(event name, window) for each top-level creation, map or reparent seen."""
        self.sync()
        seen = []
        event = xlib.XEvent()
        while self.lib.XPending(self.display) > 0:
            self.lib.XNextEvent(self.display, ctypes.byref(event))
            words = event.words
            if event.type == CREATE_NOTIFY and words[4] == self.root:
                seen.append(("created", words[5]))
            elif event.type == MAP_NOTIFY and words[4] == self.root:
                seen.append(("mapped", words[5]))
            elif event.type == REPARENT_NOTIFY and words[6] == self.root:
                seen.append(("reparented to the root", words[5]))
        return seen
