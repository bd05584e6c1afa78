#!/usr/bin/env python3
"""Writes large PNG frames for bench/memory.sh: SIDE x SIDE pixels, many colours.

  rect   a grainy gradient that stays, and a red rectangle moving across it
         (--optimize's cells are the rectangle's old and new places)
  photo  the same gradient, its grain new in every frame, so every pixel
         changes (--optimize's cells are the whole screen)
  alpha  photo with an alpha channel: the top tenth's left half is
         transparent in every frame
  bands  diagonal stripes of 64 flat colours, one stripe further in every
         frame: every pixel changes, and every frame keeps its exact colours

Every pixel of the gradient has grain of its own, so a frame has far more
colours than the plug-ins keep and --quality reduces every one. Rows are
made with bytes.translate and slices (no per-pixel Python), written through
zlib at level 1; only the standard library.

  python3 bench/make_big_frames.py OUT_DIR SET SIDE FRAMES
"""
import os
import random
import struct
import sys
import zlib


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def clamp_table(shift):
    return bytes(min(255, max(0, v + shift)) for v in range(256))


def channel_rows(side, rng, variants, slope, start):
    """A few rows of one channel, 64 pixels longer than a frame: a horizontal ramp plus grain."""
    rows = []
    for _ in range(variants):
        grain = rng.randbytes(side + 64)
        rows.append(bytes(min(255, max(0, start + (x * slope) // side + (grain[x] >> 3) - 16)) for x in range(side + 64)))
    return rows


def write_frame(path, side, channels, frame, moving_grain, rect, alpha):
    rng = random.Random(1000 + frame if moving_grain else 7)
    tables = [clamp_table(s) for s in range(-96, 97)]
    bpp = 4 if alpha else 3
    row = bytearray(b"\xff" * (side * bpp))
    packer = zlib.compressobj(1)
    out = open(path, "wb")
    out.write(b"\x89PNG\r\n\x1a\n")
    out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 6 if alpha else 2, 0, 0, 0)))
    pending = []
    size = 0
    for y in range(side):
        shift = tables[(y * 192) // side]
        for c in range(3):
            variants = channels[c]
            source = variants[rng.randrange(len(variants))]
            offset = rng.randrange(64)
            row[c::bpp] = source[offset : offset + side].translate(shift)
        if alpha:
            row[3::4] = (b"\x00" if y < side // 10 else b"\xff") * (side // 2) + b"\xff" * (side - side // 2)
        if rect and rect[1] <= y < rect[3]:
            x0, x1 = rect[0], rect[2]
            row[3 * x0 : 3 * x1] = b"\xe0\x10\x10" * (x1 - x0)
        data = packer.compress(b"\x00" + row)
        if data:
            pending.append(data)
            size += len(data)
        if size >= 1 << 20:
            out.write(chunk(b"IDAT", b"".join(pending)))
            pending, size = [], 0
    pending.append(packer.flush())
    out.write(chunk(b"IDAT", b"".join(pending)))
    out.write(chunk(b"IEND", b""))
    out.close()


def write_bands(path, side, frame):
    width, colours = 50, 64
    period = width * colours
    palette = [bytes(((37 * k) % 256, (91 * k + 40) % 256, (53 * k + 90) % 256)) for k in range(colours)]
    line = b"".join(palette[(x // width) % colours] for x in range(side + period))
    packer = zlib.compressobj(1)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 2, 0, 0, 0)))
        pending = []
        for y in range(side):
            start = 3 * ((y + frame * width) % period)
            pending.append(packer.compress(b"\x00" + line[start : start + 3 * side]))
            if len(pending) >= 4096:
                out.write(chunk(b"IDAT", b"".join(pending)))
                pending = []
        pending.append(packer.flush())
        out.write(chunk(b"IDAT", b"".join(pending)))
        out.write(chunk(b"IEND", b""))


def main():
    out_dir, kind, side, frames = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    os.makedirs(out_dir, exist_ok=True)
    if kind == "bands":
        for frame in range(frames):
            write_bands(os.path.join(out_dir, "frame%02d.png" % (frame + 1)), side, frame)
        return
    rng = random.Random(3)
    channels = [channel_rows(side, rng, 8, slope, start) for slope, start in ((120, 60), (80, 70), (-100, 150))]
    for frame in range(frames):
        rect = None
        if kind == "rect":
            w, h = side // 4, side // 5
            x0 = side // 10 + frame * (side // 12)
            rect = (x0, side // 3, min(side, x0 + w), side // 3 + h)
        path = os.path.join(out_dir, "frame%02d.png" % (frame + 1))
        write_frame(path, side, channels, frame, kind != "rect", rect, kind == "alpha")


if __name__ == "__main__":
    main()
