#!/usr/bin/env python3
"""Writes the sample frames of `agif demo`: frame1.png .. frame8.png, 160x120 RGBA.

A ring-shaped ball flies down over a still landscape. From frame 2 on its hole
is transparent (alpha 0), so a viewer shows frame 1's landscape through it; in
frame 1 the landscape itself fills the hole, as a hole there would show
nothing. The ball's colour turns from frame to frame, so every later cell has
colours that frame 1's table lacks and needs a table of its own. Sky, sun and
hills are drawn in bands of flat colour: every frame keeps its exact colours,
which is what lets Auto-Crop trim each cell to what differs from frame 1. The
ball only moves right and down, so each trimmed cell covers every earlier ball.

Run from anywhere: python3 host/samples/make_samples.py
"""
import colorsys
import math
import os
import struct
import zlib

W, H = 160, 120
FRAMES = 8
HERE = os.path.dirname(os.path.abspath(__file__))


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def write_png(path, rows):
    """rows: list of H lists of (r, g, b, a). Filter 'Up' keeps gradients small."""
    raw = bytearray()
    previous = bytes(W * 4)
    for row in rows:
        line = bytes(v for px in row for v in px)
        raw.append(2)  # Up
        raw.extend((line[i] - previous[i]) & 0xFF for i in range(len(line)))
        previous = line
    data = b"\x89PNG\r\n\x1a\n"
    data += png_chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 6, 0, 0, 0))
    data += png_chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    data += png_chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(data)


def background(x, y):
    horizon = 78 + 8 * math.sin(x / 23.0)
    if y < horizon:  # sky in bands, lighter toward the horizon, and a sun with a halo
        d = math.hypot(x - 128, y - 22)
        if d < 10:
            return (255, 236, 120, 255)
        if d < 14:
            return (255, 246, 190, 255)
        t = (y // 8) / 10.0
        return (int(70 + 120 * t), int(130 + 90 * t), int(220 + 30 * t), 255)
    near = 96 + 6 * math.sin(x / 13.0 + 1.0)  # two hills, the nearer one darker
    return (40, 150, 45, 255) if y < near else (30, 110, 35, 255)


def ball(frame, x, y):
    """The ball's pixel at (x, y), or None outside it."""
    t = frame / (FRAMES - 1)
    cx, cy = 14 + 128 * t, 24 + 70 * t * t
    d = math.hypot(x - cx, y - cy)
    if d > 10:
        return None
    if d < 4:
        return None if frame == 0 else (0, 0, 0, 0)  # the hole
    hue = (0.02 + 0.11 * frame) % 1.0
    shade = max(0.0, 1 - math.hypot(x - cx + 4, y - cy + 4) / 14)
    light = 0.35 + 0.15 * min(3, int(shade * 4))  # four shades
    r, g, b = colorsys.hls_to_rgb(hue, light, 0.9)
    return (int(r * 255), int(g * 255), int(b * 255), 255)


def main():
    scene = [[background(x, y) for x in range(W)] for y in range(H)]
    for frame in range(FRAMES):
        rows = [[ball(frame, x, y) or scene[y][x] for x in range(W)] for y in range(H)]
        write_png(os.path.join(HERE, "frame%d.png" % (frame + 1)), rows)


if __name__ == "__main__":
    main()
