#!/usr/bin/env python3
"""Draws the window icon (32 x 32, 16 colours) and the logo (101 x 40, 24-bit) as BMP files.

Run once by hand when the pictures change: scripts/make_images.py resources/images
"""
import math
import struct
import sys

# The sixteen colours of the classic VGA palette; the icon uses only these.
VGA = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
       (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
       (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]

FONT = {  # 5 x 7 capitals, one string of five bits per row
    "V": ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "C": ["01110", "10001", "10000", "10000", "10000", "10001", "01110"],
    "K": ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "I": ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
}


def line(img, x0, y0, x1, y1, colour, width=1):
    steps = int(max(abs(x1 - x0), abs(y1 - y0)) * 2) + 1
    for i in range(steps + 1):
        t = i / steps
        x, y = x0 + (x1 - x0) * t, y0 + (y1 - y0) * t
        for dx in range(width):
            for dy in range(width):
                px, py = int(round(x)) + dx - width // 2, int(round(y)) + dy - width // 2
                if 0 <= py < len(img) and 0 <= px < len(img[0]):
                    img[py][px] = colour


def transistor(img, cx, cy, r, fg, ring, width):
    """An NPN symbol in a circle: base bar, collector and emitter legs, arrow on the emitter."""
    for a in range(720):
        t = a * math.pi / 360
        x, y = int(round(cx + r * math.cos(t))), int(round(cy + r * math.sin(t)))
        if 0 <= y < len(img) and 0 <= x < len(img[0]):
            img[y][x] = ring
    bx = cx - r * 0.25
    line(img, bx, cy - r * 0.5, bx, cy + r * 0.5, fg, width)           # base bar
    line(img, cx - r, cy, bx, cy, fg, width)                           # base lead
    line(img, bx, cy - r * 0.2, cx + r * 0.45, cy - r * 0.65, fg, width)  # collector
    line(img, cx + r * 0.45, cy - r * 0.65, cx + r * 0.45, cy - r, fg, width)
    ex, ey = cx + r * 0.45, cy + r * 0.65
    line(img, bx, cy + r * 0.2, ex, ey, fg, width)                     # emitter
    line(img, ex, ey, ex, cy + r, fg, width)
    line(img, ex, ey, ex - r * 0.3, ey - r * 0.02, fg, width)          # arrow
    line(img, ex, ey, ex - r * 0.12, ey - r * 0.3, fg, width)


def text(img, x, y, s, colour, scale):
    for ch in s:
        for row, bits in enumerate(FONT[ch]):
            for col, bit in enumerate(bits):
                if bit == "1":
                    for dy in range(scale):
                        for dx in range(scale):
                            img[y + row * scale + dy][x + col * scale + dx] = colour
        x += 6 * scale


def write_bmp(path, img, bits, palette=None):
    h, w = len(img), len(img[0])
    if bits == 24:
        stride = (w * 3 + 3) & ~3
        rows = b"".join(
            bytes(c for px in row for c in (px[2], px[1], px[0])).ljust(stride, b"\0")
            for row in reversed(img))
        pal = b""
    else:  # 4 bits a pixel, palette indices
        stride = ((w + 1) // 2 + 3) & ~3
        rows = b"".join(
            bytes((row[i] << 4) | (row[i + 1] if i + 1 < w else 0) for i in range(0, w, 2))
            .ljust(stride, b"\0") for row in reversed(img))
        pal = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)
    offset = 14 + 40 + len(pal)
    header = struct.pack("<2sIHHI", b"BM", offset + len(rows), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, bits, 0, len(rows), 2835, 2835,
                       len(palette or []), 0)
    with open(path, "wb") as f:
        f.write(header + info + pal + rows)


def main(out):
    icon = [[4] * 32 for _ in range(32)]          # dark blue ground
    for y in range(32):
        for x in range(32):
            if (x - 15.5) ** 2 + (y - 15.5) ** 2 <= 14.5 ** 2:
                icon[y][x] = 7                    # light grey disc
    transistor(icon, 15.5, 15.5, 13, 0, 8, 2)
    write_bmp(f"{out}/icon.bmp", icon, 4, VGA)

    logo = [[(0, 0, 0)] * 101 for _ in range(40)]
    for y in range(40):
        for x in range(101):
            logo[y][x] = (20 + y, 60 + y * 2, 140 + y * 2)   # blue, lighter downwards
    text(logo, 9, 4, "VARNOCK", (255, 255, 255), 2)
    line(logo, 4, 22, 96, 22, (255, 200, 40))
    text(logo, 18, 27, "ELECTRONICS", (255, 200, 40), 1)
    write_bmp(f"{out}/logo.bmp", logo, 24)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "resources/images")
