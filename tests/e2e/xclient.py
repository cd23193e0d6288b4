"""A tiny X client on libX11 (tests/support/xlib.py), so that no capture tool is
needed: reads the screen's pixels (and writes them as a PNG with zlib alone),
and asks a window to close the way a window manager does.

As a program: python3 xclient.py OUT.png  -- saves the whole screen of $DISPLAY.
"""
import ctypes
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import xlib  # noqa: E402


def close_window(window, display_name=None):
    """Sends the window the WM_DELETE_WINDOW request that a window manager's
    close button sends."""
    lib, display = xlib.open_display(display_name)
    try:
        event = xlib.XEvent()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = window
        event.xclient.message_type = lib.XInternAtom(display, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = lib.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        event.xclient.data[1] = 0  # CurrentTime
        lib.XSendEvent(display, window, 0, 0, ctypes.byref(event))
        lib.XFlush(display)
    finally:
        lib.XCloseDisplay(display)


def capture(display_name=None):
    """Returns (width, height, rgb) of the root window; rgb holds 3 bytes a pixel."""
    lib, display = xlib.open_display(display_name)
    try:
        width, height = lib.XDisplayWidth(display, 0), lib.XDisplayHeight(display, 0)
        z_pixmap, all_planes = 2, 0xFFFFFFFF
        image = lib.XGetImage(display, lib.XDefaultRootWindow(display), 0, 0, width, height,
                              all_planes, z_pixmap)
        if not image:
            raise RuntimeError("XGetImage failed")
        img = image.contents
        if img.bits_per_pixel != 32:
            raise RuntimeError("unsupported pixel size %d" % img.bits_per_pixel)
        raw = ctypes.string_at(img.data, img.bytes_per_line * height)
        stride = img.bytes_per_line
        lib.XFree(img.data)
        lib.XFree(image)
        # 32-bit pixels 0x00RRGGBB: stored B, G, R, pad in LSB-first order,
        # pad, R, G, B in MSB-first order.
        r, g, b = (2, 1, 0) if img.byte_order == 0 else (1, 2, 3)
        rgb = bytearray(width * height * 3)
        for y in range(height):
            row = raw[y * stride:y * stride + width * 4]
            out = y * width * 3
            rgb[out + 0:out + width * 3:3] = row[r::4]
            rgb[out + 1:out + width * 3:3] = row[g::4]
            rgb[out + 2:out + width * 3:3] = row[b::4]
        return width, height, bytes(rgb)
    finally:
        lib.XCloseDisplay(display)


def write_png(path, width, height, rgb):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    rows = b"".join(b"\x00" + rgb[y * width * 3:(y + 1) * width * 3] for y in range(height))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(rows, 9)))
        f.write(chunk(b"IEND", b""))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: xclient.py OUT.png")
    w, h, pixels = capture()
    write_png(sys.argv[1], w, h, pixels)
    print(sys.argv[1])
