#!/usr/bin/env python3
"""Compares two pictures of one size (a window captured with xwd, or a PNG): prints the largest
difference of any colour channel, in levels, and how many pixels differ at all; fails when the
sizes differ or a pixel differs by more than the tolerance.

    compare_pictures.py PICTURE REFERENCE TOLERANCE [GLYPH_ALLOWANCE]

With a GLYPH_ALLOWANCE, for pictures whose text another system's font engine drew, a pixel beyond
the tolerance still passes as a glyph's edge when each of the two pictures' pixels lies within the
range of the other's 3 x 3 neighbourhood widened by the allowance (the golden test's rule)."""

import sys

from meter_pixels import read_png, read_xwd


def read(path):
    width, height, rgb = read_xwd(path) if path.endswith(".xwd") else read_png(path)
    return width, height, [[rgb(x, y) for x in range(width)] for y in range(height)]


def channels(pixel):
    return [(pixel >> shift) & 255 for shift in (16, 8, 0)]


def within_neighbourhood(a, b, x, y, allowance):
    height, width = len(b), len(b[0])
    around = [channels(b[yy][xx]) for yy in range(max(0, y - 1), min(height, y + 2))
              for xx in range(max(0, x - 1), min(width, x + 2))]
    return all(min(p[c] for p in around) - allowance <= value <= max(p[c] for p in around) + allowance
               for c, value in enumerate(channels(a[y][x])))


def main():
    path, reference_path, tolerance = sys.argv[1], sys.argv[2], int(sys.argv[3])
    allowance = int(sys.argv[4]) if len(sys.argv) > 4 else None
    width, height, a = read(path)
    ref_width, ref_height, b = read(reference_path)
    if (width, height) != (ref_width, ref_height):
        print(f"{width} x {height} against the reference's {ref_width} x {ref_height}")
        return 1

    worst, differing, glyph_edges, failing = 0, 0, 0, 0
    for y in range(height):
        for x in range(width):
            if a[y][x] == b[y][x]:
                continue
            differing += 1
            level = max(abs(p - q) for p, q in zip(channels(a[y][x]), channels(b[y][x])))
            worst = max(worst, level)
            if level <= tolerance:
                continue
            if allowance is not None and within_neighbourhood(a, b, x, y, allowance) \
                    and within_neighbourhood(b, a, x, y, allowance):
                glyph_edges += 1
            else:
                failing += 1

    print(f"pixels within {worst} levels of the reference's, {differing} of {width * height} differ"
          + (f", {glyph_edges} of them glyph edges beyond {tolerance} levels" if allowance is not None else "")
          + f", {failing} beyond what is allowed")
    return 0 if failing == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
