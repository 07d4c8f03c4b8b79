#!/usr/bin/env python3
"""Draws the wizard panel's and the connection wizard's pictures (48 x 48
PNG) into resources/wizards. Run once; the pictures are kept in the repo."""
import math
import os
import struct
import zlib

SIZE = 48
SAMPLES = 4  # per axis, for smooth edges
HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "resources", "wizards")


def png(path, pixels):
    raw = b"".join(b"\0" + bytes(row) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def seg_dist(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def in_poly(px, py, pts):
    inside = False
    j = len(pts) - 1
    for i in range(len(pts)):
        xi, yi = pts[i]
        xj, yj = pts[j]
        if (yi > py) != (yj > py) and px < (xj - xi) * (py - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


def draw(name, layers):
    """layers: list of (colour, test(x, y) -> bool), painted in order."""
    pixels = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    px = x + (sx + 0.5) / SAMPLES
                    py = y + (sy + 0.5) / SAMPLES
                    colour = None
                    for c, test in layers:
                        if test(px, py):
                            colour = c
                    if colour:
                        for k in range(3):
                            acc[k] += colour[k]
                        acc[3] += 255
            n = SAMPLES * SAMPLES
            alpha = acc[3] / n
            if alpha:
                row += [round(acc[k] / (acc[3] / 255)) for k in range(3)] + [round(alpha)]
            else:
                row += [0, 0, 0, 0]
        pixels.append(row)
    png(os.path.join(OUT, name), pixels)


def disc(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) <= r


def line(ax, ay, bx, by, w):
    return lambda x, y: seg_dist(x, y, ax, ay, bx, by) <= w / 2


def poly(*pts):
    return lambda x, y: in_poly(x, y, pts)


WHITE = (255, 255, 255)
GREEN = (0, 128, 0)
RED = (190, 30, 30)
BLUE = (30, 90, 180)
NAVY = (20, 30, 90)
YELLOW = (250, 210, 60)
GREY = (110, 110, 120)
ORANGE = (230, 130, 20)
C = 24

os.makedirs(OUT, exist_ok=True)
draw("wizard.png", [(BLUE, disc(C, C, 22)), (WHITE, line(12, 24, 32, 24, 6)), (WHITE, poly((28, 12), (40, 24), (28, 36)))])
draw("measuring.png", [(GREEN, disc(C, C, 22))] +
     [(WHITE, line(8 + i, 24 - 9 * math.sin(i / 32 * 2 * math.pi), 9 + i, 24 - 9 * math.sin((i + 1) / 32 * 2 * math.pi), 3))
      for i in range(32)])
draw("slumber.png", [(NAVY, disc(C, C, 22)),
                     (YELLOW, lambda x, y: math.hypot(x - 22, y - 24) <= 13 and math.hypot(x - 29, y - 19) > 11)])
draw("status_ok.png", [(GREEN, disc(C, C, 22)), (WHITE, line(13, 25, 21, 33, 5)), (WHITE, line(21, 33, 36, 16, 5))])
draw("status_error.png", [(RED, disc(C, C, 22)), (WHITE, line(15, 15, 33, 33, 5)), (WHITE, line(33, 15, 15, 33, 5))])
draw("disconnect.png", [(GREY, disc(C, C, 22)),
                        (WHITE, lambda x, y: 10 <= math.hypot(x - C, y - 26) <= 14 and not (y < 26 and abs(x - C) < 7)),
                        (WHITE, line(C, 9, C, 24, 4))])
draw("retrieve.png", [(BLUE, disc(C, C, 22)), (WHITE, line(C, 10, C, 28, 6)), (WHITE, poly((13, 26), (35, 26), (C, 38)))])
draw("start.png", [(GREEN, disc(C, C, 22)), (WHITE, poly((18, 12), (36, 24), (18, 36)))])
draw("restart.png", [(ORANGE, disc(C, C, 22)),
                     (WHITE, lambda x, y: 9 <= math.hypot(x - C, y - C) <= 13 and not (x > C and y < C)),
                     (WHITE, poly((C, 6), (C + 9, 11), (C, 16)))])
draw("port.png", [(GREY, poly((6, 14), (42, 14), (37, 34), (11, 34)))] +
     [(WHITE, disc(12 + 6 * i, 20, 1.8)) for i in range(5)] + [(WHITE, disc(15 + 6 * i, 28, 1.8)) for i in range(4)])
