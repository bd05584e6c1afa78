#!/usr/bin/env python3
"""Writes FRAMES PNG frames of WIDTHxHEIGHT for bench/finish.sh join: a screen
recording of flat windows and lines of "text", a box moving across and one
more line of text every few frames, so frames share most of their pixels and
few colours. Only the standard library.

  python3 bench/finish/make_movie.py OUT_DIR FRAMES [WIDTH HEIGHT]
"""
import os
import struct
import sys
import zlib


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def write_png(path, width, height, rows):
    raw = b"".join(b"\x00" + r for r in rows)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(raw, 1)))
        out.write(chunk(b"IEND", b""))


def main():
    out_dir, frames = sys.argv[1], int(sys.argv[2])
    width, height = (int(sys.argv[3]), int(sys.argv[4])) if len(sys.argv) > 4 else (640, 480)
    os.makedirs(out_dir, exist_ok=True)
    desk, window, bar, ink, box = b"\x30\x60\x90", b"\xf0\xf0\xe8", b"\x40\x40\x60", b"\x20\x20\x20", b"\xe0\x30\x20"
    base = []
    for y in range(height):
        row = bytearray(desk * width)
        if 40 <= y < height - 40:
            row[3 * 40 : 3 * (width - 40)] = (bar if y < 60 else window) * (width - 80)
        base.append(row)
    for i in range(frames):
        rows = [bytearray(r) for r in base]
        # Lines of text: one more every 4 frames, words of varying length.
        for line in range(min(i // 4, (height - 120) // 12)):
            y0 = 70 + line * 12
            for y in range(y0, y0 + 7):
                x = 50
                for word in range(12):
                    n = 12 + (line * 7 + word * 5) % 30
                    if x + n > width - 50:
                        break
                    rows[y][3 * x : 3 * (x + n)] = ink * n
                    x += n + 8
        bx = 60 + (i * 5) % (width - 160)
        by = 80 + (i * 3) % (height - 200)
        for y in range(by, by + 40):
            rows[y][3 * bx : 3 * (bx + 60)] = box * 60
        write_png(os.path.join(out_dir, "frame%04d.png" % (i + 1)), width, height, [bytes(r) for r in rows])


main()
