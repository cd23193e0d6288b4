#!/usr/bin/env python3
"""Draws the program icon: four shaded unit cubes seen isometrically.

Writes packaging/dist/windows/3dvoxtra.ico with 16, 32, 48 and 256 pixel images
(the 256 one as PNG, the others as 32-bit bitmaps, which older Windows
versions need). Standard library only, and byte-for-byte reproducible, so
the committed icon can be checked against this script.

    tools/make_icon.py [OUTPUT.ico] [--png PREVIEW.png]
"""
import math
import os
import struct
import sys
import zlib

SIZES = (16, 32, 48, 256)

# Cells of the cubes (x, y, z; z up): a bent piece of four.
CUBES = [
    ((0, 1, 0), (0.93, 0.55, 0.13)),
    ((1, 1, 0), (0.93, 0.55, 0.13)),
    ((1, 0, 0), (0.20, 0.62, 0.86)),
    ((1, 0, 1), (0.20, 0.62, 0.86)),
]
# How much light each visible face gets: top, +x side, +y side.
SHADES = {"top": 1.0, "x": 0.78, "y": 0.55}
OUTLINE = (0.10, 0.12, 0.18)

COS30 = math.cos(math.radians(30))


def project(p):
    x, y, z = p
    return ((x - y) * COS30, (x + y) * 0.5 - z)


def faces(cell):
    x, y, z = cell
    top = [(x, y, z + 1), (x + 1, y, z + 1), (x + 1, y + 1, z + 1), (x, y + 1, z + 1)]
    xs = [(x + 1, y, z), (x + 1, y + 1, z), (x + 1, y + 1, z + 1), (x + 1, y, z + 1)]
    ys = [(x, y + 1, z), (x, y + 1, z + 1), (x + 1, y + 1, z + 1), (x + 1, y + 1, z)]
    return [("top", top), ("x", xs), ("y", ys)]


def inset(poly, d):
    """Moves every edge of a convex polygon inward by d (either winding)."""
    n = len(poly)
    area = sum(poly[i][0] * poly[(i + 1) % n][1] - poly[(i + 1) % n][0] * poly[i][1] for i in range(n))
    sign = 1 if area > 0 else -1
    lines = []
    for i in range(n):
        (ax, ay), (bx, by) = poly[i], poly[(i + 1) % n]
        ex, ey = bx - ax, by - ay
        length = math.hypot(ex, ey)
        nx, ny = -ey / length * sign, ex / length * sign  # inward normal
        lines.append(((ax + nx * d, ay + ny * d), (ex, ey)))
    out = []
    for i in range(n):
        (p, r), (q, s) = lines[i - 1], lines[i]
        cross = r[0] * s[1] - r[1] * s[0]
        t = ((q[0] - p[0]) * s[1] - (q[1] - p[1]) * s[0]) / cross
        out.append((p[0] + t * r[0], p[1] + t * r[1]))
    return out


def fill(buf, size, poly, colour):
    """Paints the samples (size x size grid) inside a convex polygon."""
    n = len(poly)
    edges = []
    area = sum(poly[i][0] * poly[(i + 1) % n][1] - poly[(i + 1) % n][0] * poly[i][1] for i in range(n))
    for i in range(n):
        (ax, ay), (bx, by) = poly[i], poly[(i + 1) % n]
        if area < 0:
            edges.append((bx, by, ax - bx, ay - by))
        else:
            edges.append((ax, ay, bx - ax, by - ay))
    x0 = max(0, int(min(p[0] for p in poly)))
    x1 = min(size - 1, int(max(p[0] for p in poly)) + 1)
    y0 = max(0, int(min(p[1] for p in poly)))
    y1 = min(size - 1, int(max(p[1] for p in poly)) + 1)
    for sy in range(y0, y1 + 1):
        py = sy + 0.5
        row = sy * size
        for sx in range(x0, x1 + 1):
            px = sx + 0.5
            for ax, ay, ex, ey in edges:
                if ex * (py - ay) - ey * (px - ax) < 0:
                    break
            else:
                buf[row + sx] = colour


def render(size):
    """Returns size*size RGBA tuples (0..255), straight alpha."""
    ss = 8 if size <= 48 else 3  # supersampling per axis
    big = size * ss
    pts = [project(c) for cell, _ in CUBES for _, f in faces(cell) for c in f]
    minx, maxx = min(p[0] for p in pts), max(p[0] for p in pts)
    miny, maxy = min(p[1] for p in pts), max(p[1] for p in pts)
    margin = size * 0.04
    scale = (size - 2 * margin) / max(maxx - minx, maxy - miny)
    offx = (size - (maxx - minx) * scale) / 2 - minx * scale
    offy = (size - (maxy - miny) * scale) / 2 - miny * scale
    # Outline about a pixel wide on small icons, thicker on large ones.
    line = max(1.0, size / 64.0) * ss

    buf = [None] * (big * big)
    # Painter's order: farther cubes (smaller x + y + z) first.
    for cell, base in sorted(CUBES, key=lambda c: (sum(c[0]), c[0][2])):
        for name, f in faces(cell):
            poly = [((project(c)[0] * scale + offx) * ss, (project(c)[1] * scale + offy) * ss) for c in f]
            fill(buf, big, poly, OUTLINE)
            k = SHADES[name]
            fill(buf, big, inset(poly, line), tuple(min(1.0, v * k) for v in base))

    pixels = []
    for y in range(size):
        for x in range(size):
            r = g = b = a = 0.0
            for sy in range(ss):
                row = (y * ss + sy) * big + x * ss
                for sx in range(ss):
                    c = buf[row + sx]
                    if c is not None:
                        r += c[0]
                        g += c[1]
                        b += c[2]
                        a += 1
            if a == 0:
                pixels.append((0, 0, 0, 0))
            else:
                pixels.append((round(r / a * 255), round(g / a * 255), round(b / a * 255),
                               round(a / (ss * ss) * 255)))
    return pixels


def png(size, pixels):
    raw = b"".join(b"\0" + bytes(v for p in pixels[y * size:(y + 1) * size] for v in p)
                   for y in range(size))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def dib(size, pixels):
    """A 32-bit bitmap as icons hold it: double height, bottom-up, AND mask."""
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = b"".join(bytes((p[2], p[1], p[0], p[3])) for y in reversed(range(size))
                      for p in pixels[y * size:(y + 1) * size])
    stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for y in reversed(range(size)):
        row = bytearray(stride)
        for x in range(size):
            if pixels[y * size + x][3] == 0:
                row[x // 8] |= 0x80 >> (x % 8)
        mask += row
    return header + colour + bytes(mask)


def ico(images):
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    body = b""
    for size, data in images:
        dim = 0 if size >= 256 else size
        out += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
        body += data
    return out + body


def main():
    args = sys.argv[1:]
    preview = None
    if "--png" in args:
        i = args.index("--png")
        preview = args[i + 1]
        del args[i:i + 2]
    here = os.path.dirname(os.path.abspath(__file__))
    target = args[0] if args else os.path.join(here, "..", "packaging", "dist", "windows", "3dvoxtra.ico")
    images = []
    for size in SIZES:
        pixels = render(size)
        images.append((size, png(size, pixels) if size >= 256 else dib(size, pixels)))
        if preview and size == 256:
            with open(preview, "wb") as f:
                f.write(png(size, pixels))
    os.makedirs(os.path.dirname(os.path.abspath(target)), exist_ok=True)
    with open(target, "wb") as f:
        f.write(ico(images))
    print(target)


if __name__ == "__main__":
    main()
