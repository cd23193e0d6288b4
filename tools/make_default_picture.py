#!/usr/bin/env python3
"""Makes default.JPG, the picture settled blocks wear: a warm marbled tile
with a bevelled rim, so that stacked cubes stay apart from one another.

The pixels come from integer hashing alone, so every run paints the same
picture; cjpeg (Debian package libjpeg-turbo-progs) encodes it.

    tools/make_default_picture.py [output]     default: default.JPG at the repository root
"""
import math
import os
import shutil
import subprocess
import sys

SIZE = 256
BEVEL = 20   # width of the rim, in pixels
GROOVE = 2   # dark joint at the very edge

CREAM = (246, 224, 182)
AMBER = (216, 136, 58)
VEIN = (132, 64, 30)
JOINT = (74, 40, 20)
HIGHLIGHT = (255, 238, 200)


def lattice(ix, iy, seed):
    """A fixed pseudo-random value in [0, 1) for each lattice point."""
    h = (ix * 374761393 + iy * 668265263 + seed * 2246822519) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((h ^ (h >> 16)) & 0xFFFF) / 65536.0


def smooth_noise(x, y, seed):
    ix, iy = math.floor(x), math.floor(y)
    fx, fy = x - ix, y - iy
    sx, sy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
    top = lattice(ix, iy, seed) * (1 - sx) + lattice(ix + 1, iy, seed) * sx
    bottom = lattice(ix, iy + 1, seed) * (1 - sx) + lattice(ix + 1, iy + 1, seed) * sx
    return top * (1 - sy) + bottom * sy


def turbulence(x, y):
    total, amplitude, frequency = 0.0, 1.0, 1.0
    for octave in range(5):
        total += amplitude * smooth_noise(x * frequency, y * frequency, octave)
        amplitude *= 0.5
        frequency *= 2.0
    return total / 1.9375


def mix(a, b, t):
    return tuple(p + (q - p) * t for p, q in zip(a, b))


def marble(x, y):
    # Veins run diagonally and wander with the turbulence.
    s = math.sin((x + 0.6 * y) * 0.05 + 6.0 * turbulence(x / 48.0, y / 48.0))
    colour = mix(AMBER, CREAM, (s + 1) / 2)
    vein = max(0.0, 1.0 - abs(s) / 0.1)
    return mix(colour, VEIN, 0.65 * vein)


def shade(colour, x, y):
    """Rim facets lit from the top left; the face gets a faint gradient too."""
    left, top, right, bottom = x, y, SIZE - 1 - x, SIZE - 1 - y
    edge = min(left, top, right, bottom)
    if edge < GROOVE:
        return JOINT
    if edge < BEVEL:
        # The nearest edge names the facet; ties give the mitred corners.
        # Lit facets turn toward a warm highlight rather than to white.
        light = {left: 0.22, top: 0.38, right: -0.18, bottom: -0.32}[edge]
        light *= 1.0 - 0.35 * (edge - GROOVE) / (BEVEL - GROOVE)
        return mix(colour, HIGHLIGHT, light) if light > 0 else tuple(c * (1 + light) for c in colour)
    if edge == BEVEL:
        factor = 0.85  # the crease between rim and face
    else:
        factor = 1.06 - 0.12 * (x + y) / (2.0 * SIZE)
    return tuple(min(255.0, c * factor) for c in colour)


def pixels():
    out = bytearray()
    for y in range(SIZE):
        for x in range(SIZE):
            out.extend(int(round(c)) for c in shade(marble(x, y), x, y))
    return bytes(out)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    output = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "default.JPG")
    if shutil.which("cjpeg") is None:
        sys.exit("cjpeg is missing: apt-get install libjpeg-turbo-progs")
    ppm = b"P6\n%d %d\n255\n" % (SIZE, SIZE) + pixels()
    # Full-resolution colour keeps the rim's edges crisp.
    jpeg = subprocess.run(["cjpeg", "-quality", "92", "-sample", "1x1", "-optimize"],
                          input=ppm, stdout=subprocess.PIPE, check=True).stdout
    with open(output, "wb") as f:
        f.write(jpeg)


if __name__ == "__main__":
    main()
