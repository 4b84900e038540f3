#!/usr/bin/env python3
"""Makes the example drawing cad_plan.json and the photograph photo.png beside this script.

Standard library only. The photograph is a synthetic landscape (sky, sun, hills, lake, trees)
with a fixed pseudo-random texture, so the output is the same on every run. The drawing is a
CAD-like ground-floor plan on A4 portrait: frame, grid, walls, doors, hatching, columns,
dimension lines, text drawn as pen strokes, a title block and the photograph.

    python3 examples/drawings/make_examples.py
"""

import json
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


# --- PNG writer -----------------------------------------------------------------------------

def write_png(path, width, height, rows):
    """rows: list of bytes objects, each width * 3 bytes of RGB."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + row for row in rows)
    data = b"\x89PNG\r\n\x1a\n"
    data += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(raw, 9))
    data += chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(data)


# --- The photograph ---------------------------------------------------------------------------

class Noise:
    """A small linear congruential generator: the same texture on every machine."""

    def __init__(self, seed):
        self.state = seed

    def next(self):
        self.state = (self.state * 1103515245 + 12345) & 0x7FFFFFFF
        return self.state / 0x7FFFFFFF


def clamp(v):
    return max(0, min(255, int(round(v))))


def photograph(width=320, height=200):
    noise = Noise(20261214)
    horizon = int(height * 0.55)
    # Hills: a sum of sines gives each column its ridge height.
    ridge = [horizon - 30 - 18 * math.sin(x / 37.0) - 9 * math.sin(x / 11.0 + 1.3) for x in range(width)]
    far_ridge = [horizon - 55 - 14 * math.sin(x / 53.0 + 2.0) - 6 * math.sin(x / 17.0) for x in range(width)]
    sun_x, sun_y, sun_r = width * 0.72, height * 0.18, 16
    trees = [(int(noise.next() * width), 4 + int(noise.next() * 7)) for _ in range(14)]
    rows = []
    for y in range(height):
        row = bytearray()
        for x in range(width):
            grain = (noise.next() - 0.5) * 10
            if y < horizon:
                t = y / horizon
                r, g, b = 70 + 120 * t, 130 + 90 * t, 220 + 25 * t  # sky, lighter towards the horizon
                d = math.hypot(x - sun_x, y - sun_y)
                if d < sun_r:
                    r, g, b = 255, 236, 160
                elif d < sun_r * 3:
                    glow = 1 - (d - sun_r) / (sun_r * 2)
                    r, g, b = r + (255 - r) * glow * 0.6, g + (230 - g) * glow * 0.5, b + (170 - b) * glow * 0.3
                if y > far_ridge[x]:
                    r, g, b = 110, 130, 150  # far hills in haze
                if y > ridge[x]:
                    shade = (y - ridge[x]) / max(1.0, horizon - ridge[x])
                    r, g, b = 60 + 30 * shade, 120 - 30 * shade, 50  # near hills
                for tx, th in trees:
                    if abs(x - tx) < (horizon - y) * 0.35 and horizon - th * 4 < y:
                        r, g, b = 30, 80, 35
            else:
                # The lake mirrors the scene above the horizon, darker and rippled.
                mirror = horizon - (y - horizon) - 1
                ripple = int(3 * math.sin(y * 0.9 + x * 0.05))
                mx = min(width - 1, max(0, x + ripple))
                t = mirror / horizon
                r, g, b = (70 + 120 * t) * 0.6, (130 + 90 * t) * 0.65, (220 + 25 * t) * 0.75
                if mirror > ridge[mx]:
                    r, g, b = 45, 80, 55
                if math.hypot(mx - sun_x, mirror - sun_y) < sun_r:
                    r, g, b = 200, 190, 140
            row += bytes((clamp(r + grain), clamp(g + grain), clamp(b + grain)))
        rows.append(bytes(row))
    return width, height, rows


# --- A stroke font -------------------------------------------------------------------------------
# Each glyph is a list of strokes on a 4 x 6 grid (x 0..4, y 0..6, baseline y = 0).

FONT = {
    "A": [[(0, 0), (0, 4), (2, 6), (4, 4), (4, 0)], [(0, 3), (4, 3)]],
    "B": [[(0, 0), (0, 6), (3, 6), (4, 5), (4, 4), (3, 3), (0, 3)], [(3, 3), (4, 2), (4, 1), (3, 0), (0, 0)]],
    "C": [[(4, 5), (3, 6), (1, 6), (0, 5), (0, 1), (1, 0), (3, 0), (4, 1)]],
    "D": [[(0, 0), (0, 6), (3, 6), (4, 5), (4, 1), (3, 0), (0, 0)]],
    "E": [[(4, 6), (0, 6), (0, 0), (4, 0)], [(0, 3), (3, 3)]],
    "F": [[(4, 6), (0, 6), (0, 0)], [(0, 3), (3, 3)]],
    "G": [[(4, 5), (3, 6), (1, 6), (0, 5), (0, 1), (1, 0), (3, 0), (4, 1), (4, 3), (2, 3)]],
    "H": [[(0, 0), (0, 6)], [(4, 0), (4, 6)], [(0, 3), (4, 3)]],
    "I": [[(1, 6), (3, 6)], [(2, 6), (2, 0)], [(1, 0), (3, 0)]],
    "J": [[(4, 6), (4, 1), (3, 0), (1, 0), (0, 1)]],
    "K": [[(0, 0), (0, 6)], [(4, 6), (0, 2)], [(1, 3), (4, 0)]],
    "L": [[(0, 6), (0, 0), (4, 0)]],
    "M": [[(0, 0), (0, 6), (2, 3), (4, 6), (4, 0)]],
    "N": [[(0, 0), (0, 6), (4, 0), (4, 6)]],
    "O": [[(1, 0), (0, 1), (0, 5), (1, 6), (3, 6), (4, 5), (4, 1), (3, 0), (1, 0)]],
    "P": [[(0, 0), (0, 6), (3, 6), (4, 5), (4, 4), (3, 3), (0, 3)]],
    "Q": [[(1, 0), (0, 1), (0, 5), (1, 6), (3, 6), (4, 5), (4, 1), (3, 0), (1, 0)], [(2, 2), (4, 0)]],
    "R": [[(0, 0), (0, 6), (3, 6), (4, 5), (4, 4), (3, 3), (0, 3)], [(2, 3), (4, 0)]],
    "S": [[(4, 5), (3, 6), (1, 6), (0, 5), (0, 4), (1, 3), (3, 3), (4, 2), (4, 1), (3, 0), (1, 0), (0, 1)]],
    "T": [[(0, 6), (4, 6)], [(2, 6), (2, 0)]],
    "U": [[(0, 6), (0, 1), (1, 0), (3, 0), (4, 1), (4, 6)]],
    "V": [[(0, 6), (2, 0), (4, 6)]],
    "W": [[(0, 6), (1, 0), (2, 4), (3, 0), (4, 6)]],
    "X": [[(0, 0), (4, 6)], [(0, 6), (4, 0)]],
    "Y": [[(0, 6), (2, 3), (4, 6)], [(2, 3), (2, 0)]],
    "Z": [[(0, 6), (4, 6), (0, 0), (4, 0)]],
    "0": [[(1, 0), (0, 1), (0, 5), (1, 6), (3, 6), (4, 5), (4, 1), (3, 0), (1, 0)], [(0, 1), (4, 5)]],
    "1": [[(1, 5), (2, 6), (2, 0)], [(1, 0), (3, 0)]],
    "2": [[(0, 5), (1, 6), (3, 6), (4, 5), (4, 4), (0, 0), (4, 0)]],
    "3": [[(0, 5), (1, 6), (3, 6), (4, 5), (4, 4), (3, 3), (4, 2), (4, 1), (3, 0), (1, 0), (0, 1)], [(1, 3), (3, 3)]],
    "4": [[(3, 0), (3, 6), (0, 2), (4, 2)]],
    "5": [[(4, 6), (0, 6), (0, 3), (3, 3), (4, 2), (4, 1), (3, 0), (0, 0)]],
    "6": [[(4, 5), (3, 6), (1, 6), (0, 5), (0, 1), (1, 0), (3, 0), (4, 1), (4, 2), (3, 3), (0, 3)]],
    "7": [[(0, 6), (4, 6), (1, 0)]],
    "8": [[(1, 3), (0, 4), (0, 5), (1, 6), (3, 6), (4, 5), (4, 4), (3, 3), (1, 3), (0, 2), (0, 1), (1, 0), (3, 0),
           (4, 1), (4, 2), (3, 3)]],
    "9": [[(4, 3), (1, 3), (0, 4), (0, 5), (1, 6), (3, 6), (4, 5), (4, 1), (3, 0), (1, 0)]],
    "-": [[(1, 3), (3, 3)]],
    ".": [[(2, 0), (2, 0.4)]],
    ":": [[(2, 1), (2, 1.4)], [(2, 4), (2, 4.4)]],
    "/": [[(0, 0), (4, 6)]],
    "=": [[(1, 2), (3, 2)], [(1, 4), (3, 4)]],
    " ": [],
}


def text(x, y, height, string, width=0.25, color=None):
    """Elements that draw `string` with its baseline starting at (x, y), letters `height` mm."""
    unit = height / 6.0
    elements = []
    for i, ch in enumerate(string.upper()):
        for stroke in FONT.get(ch, FONT["-"]):
            points = [[round(x + (i * 6 + gx) * unit, 3), round(y + gy * unit, 3)] for gx, gy in stroke]
            element = {"type": "polyline", "points": points, "width": width}
            if color:
                element["color"] = color
            elements.append(element)
    return elements


# --- The drawing ---------------------------------------------------------------------------------

def rect(x0, y0, x1, y1, width, color=None):
    element = {"type": "polyline", "points": [[x0, y0], [x1, y0], [x1, y1], [x0, y1]], "closed": True, "width": width}
    if color:
        element["color"] = color
    return element


def hatch(x0, y0, x1, y1, spacing, width, color):
    """45 degree hatching of a rectangle: each line cut to the rectangle."""
    elements = []
    c = x0 - (y1 - y0)
    while c < x1:
        # The line y - y0 = x - c, cut to x0..x1 and y0..y1.
        ax, bx = max(x0, c), min(x1, c + (y1 - y0))
        if bx > ax:
            elements.append({"type": "line", "from": [round(ax, 3), round(y0 + ax - c, 3)],
                             "to": [round(bx, 3), round(y0 + bx - c, 3)], "width": width, "color": color})
        c += spacing
    return elements


def drawing():
    e = [{"type": "clear"}]
    # Grid every 10 mm over the drawing area.
    for x in range(10, 200, 10):
        e.append({"type": "line", "from": [x, 60], "to": [x, 282], "width": 0.08, "color": "#C8C8C8"})
    for y in range(60, 290, 10):
        e.append({"type": "line", "from": [8, y], "to": [196, y], "width": 0.08, "color": "#C8C8C8"})

    # Outer walls and rooms of the plan.
    e.append(rect(20, 150, 180, 270, 0.7))
    e.append({"type": "polyline", "points": [[100, 150], [100, 200], [20, 200]], "width": 0.5})
    e.append({"type": "polyline", "points": [[100, 225], [100, 270]], "width": 0.5})
    e.append({"type": "polyline", "points": [[100, 225], [140, 225], [140, 270]], "width": 0.5})
    # Hatched wet rooms and a filled stair core.
    e += hatch(100.5, 225.5, 139.5, 269.5, 3.0, 0.12, "#3060C0")
    e += hatch(20.5, 150.5, 99.5, 199.5, 4.0, 0.12, "#A0A0A0")
    e.append({"type": "polygon", "points": [[150, 160], [175, 160], [175, 190], [162, 200], [150, 190]],
              "color": "#E8C070"})
    for i in range(6):
        y = 162 + i * 5
        e.append({"type": "line", "from": [150, y], "to": [175, y], "width": 0.2, "color": "#806020"})
    # Doors: swing arcs.
    for cx, cy, start in ((100, 205, 90), (60, 200, 0), (140, 230, 90)):
        e.append({"type": "arc", "center": [cx, cy], "radius": 12, "start": start, "end": start + 90,
                  "width": 0.25, "color": "#C02020"})
    # Columns and trees.
    for x in (40, 80, 120, 160):
        e.append({"type": "circle", "center": [x, 240], "radius": 2.5, "fill": True})
    for x, y, r in ((35, 120, 6), (55, 110, 4), (80, 90, 7)):
        e.append({"type": "circle", "center": [x, y], "radius": r, "width": 0.35, "color": "#208030"})
    # Survey points.
    for x, y in ((20, 140), (180, 140), (20, 278), (180, 278)):
        e.append({"type": "dot", "at": [x, y], "color": "#000000"})
        e.append({"type": "circle", "center": [x, y], "radius": 1.2, "width": 0.15})
    # Dimension line with ticks and its text.
    e.append({"type": "line", "from": [20, 143], "to": [180, 143], "width": 0.15, "color": "#C02020"})
    for x in (20, 180):
        e.append({"type": "line", "from": [x - 1.5, 141.5], "to": [x + 1.5, 144.5], "width": 0.25, "color": "#C02020"})
    e += text(88, 145, 3, "16000", 0.2, "#C02020")
    # Room names.
    e += text(45, 235, 4, "LIVING", 0.3)
    e += text(40, 172, 4, "GARAGE", 0.3)
    e += text(106, 246, 3, "BATH", 0.25)
    e += text(146, 246, 3, "BED", 0.25)
    # The photograph of the site, drawn as a banded shared image, with its frame.
    e.append({"type": "image", "file": "photo.png", "at": [105, 70], "width": 85, "form": "banded"})
    e.append(rect(105, 70, 190, 70 + 85 * 200 / 320, 0.3))
    e += text(105, 127, 3, "SITE VIEW", 0.25)

    # Title block.
    e.append(rect(8, 8, 196, 56, 0.7))
    e.append({"type": "polyline", "points": [[8, 32], [196, 32]], "width": 0.35})
    e.append({"type": "polyline", "points": [[120, 8], [120, 56]], "width": 0.35})
    e.append({"type": "polyline", "points": [[158, 8], [158, 32]], "width": 0.35})
    e += text(12, 41, 3.6, "PLAN A - GROUND FLOOR", 0.4)
    e += text(12, 20, 3.5, "ZANTO MR36X58X TEST PLOT", 0.3)
    e += text(12, 12, 2.5, "KAVEL DRAWING FILE EXAMPLE", 0.2)
    e += text(123, 45, 2.0, "SCALE 1:100", 0.2)
    e += text(123, 37, 2.0, "DATE 2026-12-14", 0.2)
    e += text(124, 20, 3, "DWG A-101", 0.3)
    e += text(162, 20, 3, "REV 3", 0.3, "#C02020")
    # A small copy of the photograph in the title block, drawn as index8 rows.
    e.append({"type": "image", "file": "photo.png", "at": [164, 34.5], "width": 30, "form": "index8"})
    # Frame of the whole sheet.
    e.append(rect(4, 4, 200, 286, 0.7))
    return {"name": "Plan-A.dwg", "elements": e}


def main():
    width, height, rows = photograph()
    write_png(os.path.join(HERE, "photo.png"), width, height, rows)
    with open(os.path.join(HERE, "cad_plan.json"), "w") as out:
        # One element a line: readable, and small enough to compare in a review.
        d = drawing()
        out.write('{"name": %s,\n "elements": [\n' % json.dumps(d["name"]))
        out.write(",\n".join("  " + json.dumps(element) for element in d["elements"]))
        out.write("\n ]}\n")


if __name__ == "__main__":
    main()
