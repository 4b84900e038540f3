#!/usr/bin/env python3
"""Makes one CAD-like page twice: as a kavel drawing (JSON display list in millimetres) and as
an equivalent PostScript file, plus the photograph both embed (PNG for the drawing, the same
pixels Flate-compressed inside the PostScript).

The page: a drawing frame, a 10 mm grid with heavier 50 mm lines, hatched regions, filled
rooms, polygons and discs, a title block with its boxes and stroke lettering, and a photograph.
Everything is derived from a fixed seed, so both files always show the same page.

    make_page.py --width-mm W --height-mm H --out DIR [--kind full|blank|sparse|dense]

Writes DIR/page.json, DIR/page.ps and DIR/photo.png. Coordinates are millimetres from the
bottom-left corner of the printable area, y upwards, in both files.
"""

import argparse
import base64
import math
import os
import random
import struct
import zlib

PHOTO_WIDTH = 1200
PHOTO_HEIGHT = 800


# ---------------------------------------------------------------------------------------------
# The page as a list of primitive elements, shared by both writers.

class Page:
    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.elements = []

    def line(self, x0, y0, x1, y1, width, color):
        self.elements.append(("line", (x0, y0, x1, y1), width, color))

    def polyline(self, points, width, color, closed=False):
        self.elements.append(("polyline", points, width, color, closed))

    def polygon(self, points, color):
        self.elements.append(("polygon", points, color))

    def disc(self, cx, cy, r, color):
        self.elements.append(("disc", (cx, cy, r), color))

    def image(self, x, y, width, height):
        self.elements.append(("image", (x, y, width, height)))


def clip_segment_to_box(x0, y0, x1, y1, box):
    """Liang-Barsky: the part of a segment inside box (left, bottom, right, top), or None."""
    left, bottom, right, top = box
    dx, dy = x1 - x0, y1 - y0
    t0, t1 = 0.0, 1.0
    for p, q in ((-dx, x0 - left), (dx, right - x0), (-dy, y0 - bottom), (dy, top - y0)):
        if p == 0:
            if q < 0:
                return None
            continue
        t = q / p
        if p < 0:
            t0 = max(t0, t)
        else:
            t1 = min(t1, t)
        if t0 > t1:
            return None
    return (x0 + t0 * dx, y0 + t0 * dy, x0 + t1 * dx, y0 + t1 * dy)


def hatch(page, box, spacing, angle_degrees, width, color):
    left, bottom, right, top = box
    a = math.radians(angle_degrees)
    ux, uy = math.cos(a), math.sin(a)        # along the hatch lines
    nx, ny = -uy, ux                         # across them
    reach = math.hypot(right - left, top - bottom)
    cx, cy = (left + right) / 2, (bottom + top) / 2
    steps = int(reach / spacing) + 1
    for k in range(-steps, steps + 1):
        ox, oy = cx + nx * k * spacing, cy + ny * k * spacing
        segment = clip_segment_to_box(ox - ux * reach, oy - uy * reach, ox + ux * reach, oy + uy * reach, box)
        if segment is not None:
            page.line(*segment, width, color)


def stroke_letters(page, x, y, size, count, width, color, rng):
    """Letter-like stroke groups (the title block's text): a few strokes per letter cell."""
    for i in range(count):
        left = x + i * size * 0.8
        points = []
        for _ in range(rng.randint(3, 5)):
            points.append((left + rng.random() * size * 0.6, y + rng.random() * size))
        page.polyline(points, width, color)


def build_page(width, height, kind):
    page = Page(width, height)
    if kind == "blank":
        return page
    rng = random.Random(20261214)
    if kind == "sparse":
        # A frame and a few lines: what a nearly empty sheet holds.
        page.polyline([(10, 10), (width - 10, 10), (width - 10, height - 10), (10, height - 10)], 0.5, "#000000",
                      closed=True)
        for i in range(20):
            y = 20 + i * (height - 40) / 20
            page.line(20, y, width - 20, y + 5, 0.25, "#0000C0")
        return page
    if kind == "dense":
        # The whole sheet painted: every tile of the raster is touched.
        page.polygon([(0, 0), (width, 0), (width, height), (0, height)], "#3070B0")
        return page

    margin = 10.0
    frame = (margin, margin, width - margin, height - margin)
    area = (width - 2 * margin) * (height - 2 * margin)

    # Filled rooms: large light rectangles, drawn first so that lines go over them.
    for _ in range(int(area / 40000) + 4):
        w = rng.uniform(60, 200)
        h = rng.uniform(40, 160)
        x = rng.uniform(margin, width - margin - w)
        y = rng.uniform(margin, height - margin - h)
        shade = rng.choice(["#F0E6C8", "#DDEEDD", "#DCE6F5", "#F5DCDC", "#EEEEEE"])
        page.polygon([(x, y), (x + w, y), (x + w, y + h), (x, y + h)], shade)

    # Grid: every 10 mm thin, every 50 mm heavier.
    x = margin
    while x <= width - margin + 1e-9:
        heavy = abs((x - margin) / 50 - round((x - margin) / 50)) < 1e-9
        page.line(x, margin, x, height - margin, 0.35 if heavy else 0.13, "#808080" if heavy else "#C0C0C0")
        x += 10
    y = margin
    while y <= height - margin + 1e-9:
        heavy = abs((y - margin) / 50 - round((y - margin) / 50)) < 1e-9
        page.line(margin, y, width - margin, y, 0.35 if heavy else 0.13, "#808080" if heavy else "#C0C0C0")
        y += 10

    # Hatched regions.
    for _ in range(int(area / 60000) + 3):
        w = rng.uniform(40, 140)
        h = rng.uniform(30, 120)
        x = rng.uniform(margin, width - margin - w)
        y = rng.uniform(margin, height - margin - h)
        box = (x, y, x + w, y + h)
        color = rng.choice(["#A03020", "#2050A0", "#208040", "#606060"])
        hatch(page, box, 2.0, rng.choice([45, 135, 30, 60]), 0.18, color)
        page.polyline([(x, y), (x + w, y), (x + w, y + h), (x, y + h)], 0.5, color, closed=True)

    # Filled polygons and discs (equipment, columns, symbols).
    for _ in range(int(area / 2500) + 10):
        cx = rng.uniform(margin + 20, width - margin - 20)
        cy = rng.uniform(margin + 20, height - margin - 20)
        color = "#%02X%02X%02X" % (rng.randint(0, 200), rng.randint(0, 200), rng.randint(0, 200))
        if rng.random() < 0.4:
            page.disc(cx, cy, rng.uniform(1.5, 12), color)
        else:
            n = rng.randint(3, 8)
            r = rng.uniform(3, 18)
            start = rng.random() * 2 * math.pi
            points = []
            for k in range(n):
                a = start + 2 * math.pi * k / n
                rr = r * rng.uniform(0.5, 1.0)
                points.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
            page.polygon(points, color)

    # Walls: heavy polylines.
    for _ in range(int(area / 30000) + 4):
        x, y = rng.uniform(margin + 20, width - 200), rng.uniform(margin + 20, height - 200)
        points = [(x, y)]
        for _ in range(rng.randint(3, 7)):
            if rng.random() < 0.5:
                x = min(width - margin - 5, max(margin + 5, x + rng.uniform(-120, 120)))
            else:
                y = min(height - margin - 5, max(margin + 5, y + rng.uniform(-120, 120)))
            points.append((x, y))
        page.polyline(points, 1.0, "#202020")

    # The photograph, top left.
    photo_w = min(250.0, (width - 2 * margin) * 0.45)
    photo_h = photo_w * PHOTO_HEIGHT / PHOTO_WIDTH
    page.image(margin + 15, height - margin - 15 - photo_h, photo_w, photo_h)

    # Title block, bottom right: a white panel, boxes and stroke lettering.
    tw, th = 180.0, 60.0
    tx, ty = width - margin - tw, margin
    page.polygon([(tx, ty), (tx + tw, ty), (tx + tw, ty + th), (tx, ty + th)], "#FFFFFF")
    page.polyline([(tx, ty), (tx + tw, ty), (tx + tw, ty + th), (tx, ty + th)], 0.7, "#000000", closed=True)
    for row in (15.0, 30.0, 45.0):
        page.line(tx, ty + row, tx + tw, ty + row, 0.35, "#000000")
    for col in (60.0, 120.0):
        page.line(tx + col, ty, tx + col, ty + 45, 0.35, "#000000")
    stroke_letters(page, tx + 5, ty + 49, 7, 20, 0.5, "#000000", rng)
    for row in (2.0, 17.0, 32.0):
        for col in (3.0, 63.0, 123.0):
            stroke_letters(page, tx + col, ty + row, 4, 12, 0.25, "#000000", rng)

    # The drawing frame.
    page.polyline([(frame[0], frame[1]), (frame[2], frame[1]), (frame[2], frame[3]), (frame[0], frame[3])], 0.7,
                  "#000000", closed=True)
    return page


# ---------------------------------------------------------------------------------------------
# The photograph: smooth sky, hills, a sun and some grain; deterministic.

def photo_pixels():
    rng = random.Random(7)
    rows = []
    for j in range(PHOTO_HEIGHT):
        v = j / PHOTO_HEIGHT
        row = bytearray(PHOTO_WIDTH * 3)
        for i in range(PHOTO_WIDTH):
            u = i / PHOTO_WIDTH
            hill = 0.55 + 0.08 * math.sin(u * 9.0) + 0.05 * math.sin(u * 23.0 + 1.0)
            if v < hill:  # sky (row 0 is the top)
                r, g, b = 90 + 120 * v, 140 + 90 * v, 230 - 20 * v
                d = math.hypot(u - 0.75, v - 0.2)
                if d < 0.08:
                    r, g, b = 255, 240, 180
            else:
                t = (v - hill) / (1 - hill)
                r, g, b = 40 + 60 * t, 110 + 40 * math.sin(u * 40 + t * 8), 40 + 20 * t
            n = rng.randint(-12, 12)
            k = i * 3
            row[k] = max(0, min(255, int(r) + n))
            row[k + 1] = max(0, min(255, int(g) + n))
            row[k + 2] = max(0, min(255, int(b) + n))
        rows.append(bytes(row))
    return rows


def write_png(path, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + r for r in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", PHOTO_WIDTH, PHOTO_HEIGHT, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 6)))
        f.write(chunk(b"IEND", b""))


# ---------------------------------------------------------------------------------------------
# Writers.

def fmt(v):
    return ("%.3f" % v).rstrip("0").rstrip(".")


def write_drawing(page, path, image_form):
    out = []
    for e in page.elements:
        kind = e[0]
        if kind == "line":
            x0, y0, x1, y1 = e[1]
            out.append('{"type":"line","from":[%s,%s],"to":[%s,%s],"width":%s,"color":"%s"}'
                       % (fmt(x0), fmt(y0), fmt(x1), fmt(y1), fmt(e[2]), e[3]))
        elif kind == "polyline":
            pts = ",".join("[%s,%s]" % (fmt(x), fmt(y)) for x, y in e[1])
            out.append('{"type":"polyline","points":[%s],"width":%s,"color":"%s","closed":%s}'
                       % (pts, fmt(e[2]), e[3], "true" if e[4] else "false"))
        elif kind == "polygon":
            pts = ",".join("[%s,%s]" % (fmt(x), fmt(y)) for x, y in e[1])
            out.append('{"type":"polygon","points":[%s],"color":"%s"}' % (pts, e[2]))
        elif kind == "disc":
            cx, cy, r = e[1]
            out.append('{"type":"circle","center":[%s,%s],"radius":%s,"fill":true,"color":"%s"}'
                       % (fmt(cx), fmt(cy), fmt(r), e[2]))
        elif kind == "image":
            x, y, w, h = e[1]
            out.append('{"type":"image","file":"photo.png","at":[%s,%s],"width":%s,"form":"%s"}'
                       % (fmt(x), fmt(y), fmt(w), image_form))
    with open(path, "w") as f:
        f.write('{"name":"wholeplot-page","elements":[\n')
        f.write(",\n".join(out))
        f.write("\n]}\n")


def ps_color(hex_color):
    return " ".join(fmt(int(hex_color[k:k + 2], 16) / 255.0) for k in (1, 3, 5))


def write_postscript(page, path, photo_rows):
    pt = 72.0 / 25.4
    with open(path, "w") as f:
        wpt, hpt = page.width * pt, page.height * pt
        f.write("%%!PS-Adobe-3.0\n%%%%BoundingBox: 0 0 %d %d\n%%%%Pages: 1\n%%%%EndComments\n"
                % (math.ceil(wpt), math.ceil(hpt)))
        f.write("<< /PageSize [%s %s] >> setpagedevice\n" % (fmt(wpt), fmt(hpt)))
        f.write("/L { moveto lineto stroke } bind def\n/C { setrgbcolor } bind def\n/W { setlinewidth } bind def\n")
        f.write("%%Page: 1 1\n")
        f.write("%s %s scale\n0 setlinecap 0 setlinejoin\n" % (fmt(pt), fmt(pt)))
        color = None
        width = None
        for e in page.elements:
            kind = e[0]
            c = e[3] if kind in ("line", "polyline") else (e[2] if kind in ("polygon", "disc") else None)
            if c is not None and c != color:
                f.write("%s C\n" % ps_color(c))
                color = c
            if kind in ("line", "polyline") and e[2] != width:
                f.write("%s W\n" % fmt(e[2]))
                width = e[2]
            if kind == "line":
                x0, y0, x1, y1 = e[1]
                f.write("%s %s %s %s L\n" % (fmt(x1), fmt(y1), fmt(x0), fmt(y0)))
            elif kind in ("polyline", "polygon"):
                pts = e[1]
                f.write("%s %s moveto " % (fmt(pts[0][0]), fmt(pts[0][1])))
                f.write(" ".join("%s %s lineto" % (fmt(x), fmt(y)) for x, y in pts[1:]))
                if kind == "polygon":
                    f.write(" closepath fill\n")
                else:
                    f.write(" closepath stroke\n" if e[4] else " stroke\n")
            elif kind == "disc":
                cx, cy, r = e[1]
                f.write("newpath %s %s %s 0 360 arc fill\n" % (fmt(cx), fmt(cy), fmt(r)))
            elif kind == "image":
                x, y, w, h = e[1]
                data = base64.a85encode(zlib.compress(b"".join(photo_rows), 6), wrapcol=76, adobe=True)
                f.write("gsave %s %s translate %s %s scale /DeviceRGB setcolorspace\n" % (fmt(x), fmt(y), fmt(w), fmt(h)))
                f.write("<< /ImageType 1 /Width %d /Height %d /BitsPerComponent 8 /Decode [0 1 0 1 0 1]\n"
                        "   /ImageMatrix [%d 0 0 -%d 0 %d]\n"
                        "   /DataSource currentfile /ASCII85Decode filter /FlateDecode filter >> image\n"
                        % (PHOTO_WIDTH, PHOTO_HEIGHT, PHOTO_WIDTH, PHOTO_HEIGHT, PHOTO_HEIGHT))
                f.write(data.decode("ascii")[2:])  # the filter reads up to ~>, without <~
                f.write("\ngrestore\n")
        f.write("showpage\n%%EOF\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--width-mm", type=float, required=True)
    parser.add_argument("--height-mm", type=float, required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--kind", choices=["full", "blank", "sparse", "dense"], default="full")
    parser.add_argument("--image-form", choices=["rgb32", "index8", "banded"], default="rgb32",
                        help="how kavel hands the photograph to the device")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    page = build_page(args.width_mm, args.height_mm, args.kind)
    photo_path = os.path.join(args.out, "photo.png")
    rows = None
    if any(e[0] == "image" for e in page.elements):
        rows = photo_pixels()
        write_png(photo_path, rows)
    write_drawing(page, os.path.join(args.out, "page.json"), args.image_form)
    write_postscript(page, os.path.join(args.out, "page.ps"), rows)
    counts = {}
    for e in page.elements:
        counts[e[0]] = counts.get(e[0], 0) + 1
    print("page %s x %s mm (%s): %s" % (fmt(args.width_mm), fmt(args.height_mm), args.kind,
                                        ", ".join("%d %s" % (n, k) for k, n in sorted(counts.items()))))


if __name__ == "__main__":
    main()
