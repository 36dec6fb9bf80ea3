#!/usr/bin/env python3
"""Reads the main meter of an editor from a picture: a window captured with xwd, or a PNG the
offline tool wrote. Prints the first row from the top, in editor coordinates, where the main meter
at its default size shows a bar (solid, either band or the held line), or "none" when it shows
none, whether the editor is drawn there at all (the meter's black, not the grey background), and
how many rows of the meter's column show the solid bar of the present level (none in silence,
where the band and the held line may stay).

    meter_pixels.py PICTURE [TOP_OFFSET]

TOP_OFFSET is how far below the picture's top the editor begins (the standalone window's bar)."""

import struct
import sys
import zlib

SOLID = 0x709800
BAR_COLOURS = {SOLID, 0x587000, 0x183000, 0xFF4000}
BLACK = 0x000000
GREY = 0x606060  # the editor's background, which shows where nothing is drawn
METER_X = 610  # a column inside the main meter at the editor's default size, 700 x 450
METER_TOP, METER_BOTTOM = 5, 420


def read_xwd(path):
    data = open(path, "rb").read()
    header = struct.unpack(">25I", data[:100])
    header_size, width, height = header[0], header[4], header[5]
    bits_per_pixel, bytes_per_line, ncolors = header[11], header[12], header[19]
    byte_order = header[7]
    if bits_per_pixel != 32:
        sys.exit(f"{path}: {bits_per_pixel} bits per pixel, not 32")
    pixels = data[header_size + ncolors * 12:]
    fmt = "<I" if byte_order == 0 else ">I"

    def rgb(x, y):
        return struct.unpack_from(fmt, pixels, y * bytes_per_line + x * 4)[0] & 0xFFFFFF

    return width, height, rgb


def read_png(path):
    data = open(path, "rb").read()
    pos, idat, width, height, channels = 8, b"", 0, 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            channels = {2: 3, 6: 4}[colour]
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        previous = line

    def rgb(x, y):
        r, g, b = rows[y][x * channels:x * channels + 3]
        return (r << 16) | (g << 8) | b

    return width, height, rgb


def main():
    path = sys.argv[1]
    offset = int(sys.argv[2]) if len(sys.argv) > 2 else 0
    _, _, rgb = read_xwd(path) if path.endswith(".xwd") else read_png(path)
    column = [rgb(METER_X, offset + y) for y in range(METER_TOP, METER_BOTTOM)]
    drawn = GREY not in column and BLACK in column
    top = next((METER_TOP + i for i, p in enumerate(column) if p in BAR_COLOURS), None)
    solid = column.count(SOLID)
    print("drawn" if drawn else "not-drawn", "none" if top is None else top, solid)


if __name__ == "__main__":
    main()
