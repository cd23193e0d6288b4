#!/usr/bin/env python3
"""Reads an xwd dump of a 24/32-bit X screen (xwd -root) and prints the
colour at each X,Y given, as R,G,B, one a line.

    xpixels.py DUMP.xwd X,Y [X,Y ...]
"""
import struct
import sys


def main():
    data = open(sys.argv[1], "rb").read()
    fields = struct.unpack(">25I", data[:100])
    header_size, _, _, depth, width, height = fields[:6]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    red_mask, green_mask, blue_mask = fields[14], fields[15], fields[16]
    ncolors = fields[19]
    if bits_per_pixel != 32:
        sys.exit("expected 32 bits per pixel, got %d" % bits_per_pixel)
    pixels = header_size + ncolors * 12
    order = "<" if byte_order == 0 else ">"

    def channel(value, mask):
        shift = (mask & -mask).bit_length() - 1
        return (value & mask) >> shift

    for point in sys.argv[2:]:
        x, y = (int(v) for v in point.split(","))
        if not (0 <= x < width and 0 <= y < height):
            sys.exit("%d,%d is off the %dx%d screen" % (x, y, width, height))
        (value,) = struct.unpack_from(order + "I", data, pixels + y * bytes_per_line + x * 4)
        print("%d,%d,%d" % (channel(value, red_mask), channel(value, green_mask), channel(value, blue_mask)))


if __name__ == "__main__":
    main()
