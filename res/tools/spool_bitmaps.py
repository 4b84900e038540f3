#!/usr/bin/env python3
"""Draws the pictures of the Print Spool Status window as 8-bit BMP files.

    python3 res/tools/spool_bitmaps.py res/en-US/bitmaps

138: the maker's name in white letters on a dark blue field (112 x 24)
139: a printer with a sheet coming out and a green arrow (74 x 80)
140: a stack of coloured folders (74 x 80)
141: a yellow disc with a black exclamation mark (79 x 79)

The pictures are plain shapes drawn here; the output is the same on every run.
"""
import os
import struct
import sys

FACE = (0xD4, 0xD0, 0xC8)  # the dialog background, so the pictures sit on it cleanly
BLACK = (0, 0, 0)
WHITE = (255, 255, 255)

# Capital letters of the maker's name, 5 x 7, bit 4 leftmost.
LETTERS = {
    "Z": [0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F],
    "A": [0x0E, 0x11, 0x11, 0x11, 0x1F, 0x11, 0x11],
    "N": [0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11],
    "T": [0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04],
    "O": [0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E],
}


class Picture:
    def __init__(self, width, height, background):
        self.width = width
        self.height = height
        self.pixels = [[background] * width for _ in range(height)]

    def put(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = colour

    def rect(self, left, top, right, bottom, colour):
        for y in range(top, bottom):
            for x in range(left, right):
                self.put(x, y, colour)

    def frame(self, left, top, right, bottom, colour):
        for x in range(left, right):
            self.put(x, top, colour)
            self.put(x, bottom - 1, colour)
        for y in range(top, bottom):
            self.put(left, y, colour)
            self.put(right - 1, y, colour)

    def disc(self, cx, cy, radius, colour):
        for y in range(self.height):
            for x in range(self.width):
                dx, dy = x + 0.5 - cx, y + 0.5 - cy
                if dx * dx + dy * dy <= radius * radius:
                    self.put(x, y, colour)

    def polygon(self, points, colour):
        """Fills a polygon by the even-odd rule at pixel centres."""
        for y in range(self.height):
            yc = y + 0.5
            crossings = []
            for i, (x0, y0) in enumerate(points):
                x1, y1 = points[(i + 1) % len(points)]
                if (y0 <= yc < y1) or (y1 <= yc < y0):
                    crossings.append(x0 + (yc - y0) * (x1 - x0) / (y1 - y0))
            crossings.sort()
            for a, b in zip(crossings[0::2], crossings[1::2]):
                for x in range(self.width):
                    if a <= x + 0.5 < b:
                        self.put(x, y, colour)

    def text(self, x, y, word, scale, colour):
        for letter in word:
            rows = LETTERS[letter]
            for row, bits in enumerate(rows):
                for col in range(5):
                    if (bits >> (4 - col)) & 1:
                        self.rect(x + col * scale, y + row * scale,
                                  x + (col + 1) * scale, y + (row + 1) * scale, colour)
            x += 6 * scale

    def bmp(self):
        """An 8-bit BMP file with the picture's own colours as its palette."""
        palette = sorted({c for row in self.pixels for c in row})
        if len(palette) > 256:
            raise ValueError("more than 256 colours")
        index = {c: i for i, c in enumerate(palette)}
        stride = (self.width + 3) & ~3
        bits = bytearray()
        for row in reversed(self.pixels):  # bottom row first
            line = bytes(index[c] for c in row)
            bits += line + bytes(stride - len(line))
        table = b"".join(bytes((b, g, r, 0)) for (r, g, b) in palette)
        info = struct.pack("<IiiHHIIiiII", 40, self.width, self.height, 1, 8, 0, len(bits),
                           3780, 3780, len(palette), 0)
        offset = 14 + len(info) + len(table)
        header = struct.pack("<2sIHHI", b"BM", offset + len(bits), 0, 0, offset)
        return header + info + table + bytes(bits)


def logo():
    p = Picture(112, 24, (0x10, 0x24, 0x7A))
    p.frame(0, 0, 112, 24, (0x08, 0x14, 0x48))
    word = "ZANTO"
    scale = 2
    width = (6 * len(word) - 1) * scale
    p.text((112 - width) // 2, (24 - 7 * scale) // 2, word, scale, WHITE)
    return p


def printer():
    p = Picture(74, 80, FACE)
    body, dark, light = (0x9A, 0x9C, 0xA6), (0x50, 0x52, 0x5C), (0xC8, 0xCA, 0xD2)
    # paper going in at the back
    p.rect(20, 6, 54, 24, WHITE)
    p.frame(20, 6, 54, 24, dark)
    # the printer body with its lid and a slot
    p.rect(6, 22, 68, 52, body)
    p.rect(6, 22, 68, 27, light)
    p.frame(6, 22, 68, 52, dark)
    p.rect(14, 44, 60, 47, BLACK)
    p.rect(56, 30, 62, 34, (0x30, 0xC0, 0x40))  # the ready lamp
    # the sheet coming out at the front
    p.rect(16, 46, 58, 76, WHITE)
    p.frame(16, 46, 58, 76, dark)
    for y in range(54, 72, 4):
        p.rect(21, y, 53, y + 1, (0xB0, 0xB0, 0xB0))
    # the green arrow, pointing down along the sheet
    green = (0x18, 0xA0, 0x30)
    p.polygon([(32, 50), (42, 50), (42, 62), (49, 62), (37, 74), (25, 62), (32, 62)], green)
    return p


def folders():
    p = Picture(74, 80, FACE)
    colours = [(0xE8, 0xC0, 0x30), (0x30, 0x70, 0xD0), (0xD0, 0x40, 0x30), (0x40, 0xA8, 0x48)]
    for i, colour in enumerate(colours):
        left, top = 6 + i * 4, 14 + i * 14
        shade = tuple(max(0, c - 60) for c in colour)
        p.rect(left, top, left + 22, top + 6, colour)          # the tab
        p.frame(left, top, left + 22, top + 7, shade)
        p.rect(left, top + 6, left + 56, top + 30, colour)     # the folder
        p.frame(left, top + 6, left + 56, top + 30, shade)
        p.rect(left + 4, top + 10, left + 30, top + 12, WHITE)  # a label
    return p


def warning():
    p = Picture(79, 79, FACE)
    p.disc(39.5, 39.5, 37.5, (0x80, 0x60, 0x00))
    p.disc(39.5, 39.5, 36, (0xF8, 0xD0, 0x20))
    p.polygon([(34, 12), (45, 12), (43, 50), (36, 50)], BLACK)
    p.disc(39.5, 60.5, 6, BLACK)
    return p


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    os.makedirs(folder, exist_ok=True)
    for name, picture in (("spool_logo.bmp", logo()), ("spool_printer.bmp", printer()),
                          ("spool_file.bmp", folders()), ("spool_nothing.bmp", warning())):
        with open(os.path.join(folder, name), "wb") as out:
            out.write(picture.bmp())


if __name__ == "__main__":
    main()
