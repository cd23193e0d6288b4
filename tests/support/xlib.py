"""libX11 through ctypes for the tests' small X clients (tests/support/harness.py,
tests/support/xhost.py): loaded once, with every function they call declared,
so that no capture tool or Python binding is needed.
"""
import ctypes
import ctypes.util

_c = ctypes
Display, Window = _c.c_void_p, _c.c_ulong


class XImage(_c.Structure):
    # The leading, stable members of Xlib's XImage.
    _fields_ = [
        ("width", _c.c_int), ("height", _c.c_int), ("xoffset", _c.c_int),
        ("format", _c.c_int), ("data", _c.POINTER(_c.c_ubyte)),
        ("byte_order", _c.c_int), ("bitmap_unit", _c.c_int),
        ("bitmap_bit_order", _c.c_int), ("bitmap_pad", _c.c_int),
        ("depth", _c.c_int), ("bytes_per_line", _c.c_int),
        ("bits_per_pixel", _c.c_int), ("red_mask", _c.c_ulong),
        ("green_mask", _c.c_ulong), ("blue_mask", _c.c_ulong),
    ]


class XClientMessageEvent(_c.Structure):
    _fields_ = [
        ("type", _c.c_int), ("serial", _c.c_ulong), ("send_event", _c.c_int),
        ("display", _c.c_void_p), ("window", _c.c_ulong),
        ("message_type", _c.c_ulong), ("format", _c.c_int),
        ("data", _c.c_long * 5),
    ]


class XEvent(_c.Union):
    # Every X event starts type, serial, send_event, display (each one long
    # wide on LP64); words reads the members after them by position.
    _fields_ = [("type", _c.c_int), ("xclient", XClientMessageEvent), ("words", _c.c_long * 24)]


class XWindowAttributes(_c.Structure):
    # The leading members of XWindowAttributes.
    _fields_ = [("x", _c.c_int), ("y", _c.c_int), ("width", _c.c_int),
                ("height", _c.c_int), ("border_width", _c.c_int),
                ("depth", _c.c_int), ("rest", _c.c_long * 32)]


_SIGNATURES = {
    # name: (result type, argument types)
    "XOpenDisplay": (Display, [_c.c_char_p]),
    "XCloseDisplay": (_c.c_int, [Display]),
    "XDefaultRootWindow": (Window, [Display]),
    "XDisplayWidth": (_c.c_int, [Display, _c.c_int]),
    "XDisplayHeight": (_c.c_int, [Display, _c.c_int]),
    "XGetImage": (_c.POINTER(XImage), [Display, Window, _c.c_int, _c.c_int, _c.c_uint, _c.c_uint,
                                       _c.c_ulong, _c.c_int]),
    "XFree": (_c.c_int, [_c.c_void_p]),
    "XInternAtom": (_c.c_ulong, [Display, _c.c_char_p, _c.c_int]),
    "XSendEvent": (_c.c_int, [Display, Window, _c.c_int, _c.c_long, _c.POINTER(XEvent)]),
    "XFlush": (_c.c_int, [Display]),
    "XSync": (_c.c_int, [Display, _c.c_int]),
    "XPending": (_c.c_int, [Display]),
    "XNextEvent": (_c.c_int, [Display, _c.POINTER(XEvent)]),
    "XCreateSimpleWindow": (Window, [Display, Window, _c.c_int, _c.c_int, _c.c_uint, _c.c_uint,
                                     _c.c_uint, _c.c_ulong, _c.c_ulong]),
    "XCreateWindow": (Window, [Display, Window, _c.c_int, _c.c_int, _c.c_uint, _c.c_uint, _c.c_uint,
                               _c.c_int, _c.c_uint, _c.c_void_p, _c.c_ulong, _c.c_void_p]),
    "XMapWindow": (_c.c_int, [Display, Window]),
    "XDestroyWindow": (_c.c_int, [Display, Window]),
    "XResizeWindow": (_c.c_int, [Display, Window, _c.c_uint, _c.c_uint]),
    "XSelectInput": (_c.c_int, [Display, Window, _c.c_long]),
    "XGetWindowAttributes": (_c.c_int, [Display, Window, _c.POINTER(XWindowAttributes)]),
    "XQueryTree": (_c.c_int, [Display, Window, _c.POINTER(_c.c_ulong), _c.POINTER(_c.c_ulong),
                              _c.POINTER(_c.POINTER(_c.c_ulong)), _c.POINTER(_c.c_uint)]),
    "XFetchName": (_c.c_int, [Display, Window, _c.POINTER(_c.c_char_p)]),
    "XGrabKeyboard": (_c.c_int, [Display, Window, _c.c_int, _c.c_int, _c.c_int, _c.c_ulong]),
    "XGrabPointer": (_c.c_int, [Display, Window, _c.c_int, _c.c_uint, _c.c_int, _c.c_int,
                                _c.c_ulong, _c.c_ulong, _c.c_ulong]),
    "XUngrabKeyboard": (_c.c_int, [Display, _c.c_ulong]),
    "XUngrabPointer": (_c.c_int, [Display, _c.c_ulong]),
    "XGetInputFocus": (_c.c_int, [Display, _c.POINTER(Window), _c.POINTER(_c.c_int)]),
    "XSetInputFocus": (_c.c_int, [Display, Window, _c.c_int, _c.c_ulong]),
}

_lib = None


def load():
    """libX11, its functions declared."""
    global _lib
    if _lib is None:
        lib = _c.CDLL(_c.util.find_library("X11") or "libX11.so.6")
        for name, (result, arguments) in _SIGNATURES.items():
            function = getattr(lib, name)
            function.restype, function.argtypes = result, arguments
        _lib = lib
    return _lib


def open_display(display_name=None):
    """(lib, display) for display_name, or $DISPLAY without one."""
    lib = load()
    display = lib.XOpenDisplay(display_name.encode() if display_name else None)
    if not display:
        raise RuntimeError("cannot open X display %s" % (display_name or "$DISPLAY"))
    return lib, display
