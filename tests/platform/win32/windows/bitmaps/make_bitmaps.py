#!/usr/bin/env python3
"""Writes the small BMP files of the bitmap decoding tests (run in this folder).

Each picture is 3 x 2 pixels: top row red, green, blue; bottom row white, black, grey
(0x808080), stored in a different form per file; broken.bmp claims more pixel data than it has.
"""
import struct

TOP = [(255, 0, 0), (0, 255, 0), (0, 0, 255)]
BOTTOM = [(255, 255, 255), (0, 0, 0), (128, 128, 128)]
PALETTE = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255), (0, 0, 0), (128, 128, 128)]


def bmp(bpp, rows_bytes, height, palette=(), compression=0, clr_used=0):
    table = b"".join(bytes((b, g, r, 0)) for (r, g, b) in palette)
    bits = b"".join(rows_bytes)
    info = struct.pack("<IiiHHIIiiII", 40, 3, height, 1, bpp, compression, len(bits), 0, 0,
                       clr_used, 0)
    offset = 14 + 40 + len(table)
    return struct.pack("<2sIHHI", b"BM", offset + len(bits), 0, 0, offset) + info + table + bits


def pad(row):
    return row + bytes((4 - len(row) % 4) % 4)


def index(c):
    return PALETTE.index(c)


def main():
    files = {}
    # 8 bits, bottom-up, a colour table of six entries.
    files["p8.bmp"] = bmp(8, [pad(bytes(index(c) for c in BOTTOM)), pad(bytes(index(c) for c in TOP))],
                          2, PALETTE, clr_used=len(PALETTE))
    # 4 bits: two pixels a byte, high nibble first.
    def nib(row):
        i = [index(c) for c in row] + [0]
        return pad(bytes(((i[0] << 4) | i[1], (i[2] << 4) | i[3])))
    files["p4.bmp"] = bmp(4, [nib(BOTTOM), nib(TOP)], 2, PALETTE + [(0, 0, 0)] * 10)
    # 24 bits, top-down (negative height).
    def bgr(row):
        return pad(b"".join(bytes((b, g, r)) for (r, g, b) in row))
    files["top_down24.bmp"] = bmp(24, [bgr(TOP), bgr(BOTTOM)], -2)
    # 32 bits, bottom-up.
    def bgrx(row):
        return b"".join(bytes((b, g, r, 0)) for (r, g, b) in row)
    files["p32.bmp"] = bmp(32, [bgrx(BOTTOM), bgrx(TOP)], 2)
    # 8-bit run-length encoding: bottom row as runs, top row as an absolute run.
    rle = bytes((1, index(BOTTOM[0]), 1, index(BOTTOM[1]), 1, index(BOTTOM[2]), 0, 0)) + \
        bytes((0, 3, index(TOP[0]), index(TOP[1]), index(TOP[2]), 0, 0, 1))
    files["rle8.bmp"] = bmp(8, [rle], 2, PALETTE, compression=1, clr_used=len(PALETTE))
    files["p1.bmp"] = bmp(1, [pad(bytes((0b01000000,))), pad(bytes((0b10100000,)))], 2,
                          [(255, 255, 255), (0, 0, 0)])
    # Says 2 rows of 24 bits but carries one.
    files["broken.bmp"] = bmp(24, [bgr(TOP)], 2)
    for name, data in files.items():
        with open(name, "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
