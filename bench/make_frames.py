#!/usr/bin/env python3
"""Writes the three frame sets that bench/peers.sh times, as PNG files.

  pan     20 frames 640x480: a slow pan over a photograph-like picture
  screen  20 frames 640x480: a screen recording: flat windows, lines of "text",
          a small object moving across
  photo   10 frames 1920x1080: a photograph-like picture, panned slowly

The pictures are made here (value noise over several octaves, shaded shapes
and grain), so the sets are the same on every machine. Frames are written as
binary PPM and turned into PNG by netpbm's pnmtopng. Only the standard library.

  python3 bench/make_frames.py OUT_DIR [SET...]
"""
import math
import os
import random
import subprocess
import sys


def lattice(rng, w, h):
    return [[rng.random() for _ in range(w + 2)] for _ in range(h + 2)]


def smooth_noise(width, height, seed, octaves=5, base=6):
    """Rows of floats 0..1: octaves of bilinear value noise, coarse first."""
    rng = random.Random(seed)
    total = [[0.0] * width for _ in range(height)]
    amplitude, norm = 1.0, 0.0
    cells = base
    for _ in range(octaves):
        grid_w = cells
        grid_h = max(1, cells * height // width)
        grid = lattice(rng, grid_w, grid_h)
        sx, sy = grid_w / width, grid_h / height
        xs = [x * sx for x in range(width)]
        x0s = [int(v) for v in xs]
        fxs = [v - int(v) for v in xs]
        fxs = [f * f * (3 - 2 * f) for f in fxs]
        for y in range(height):
            gy = y * sy
            y0 = int(gy)
            fy = gy - y0
            fy = fy * fy * (3 - 2 * fy)
            top, bottom = grid[y0], grid[y0 + 1]
            row = total[y]
            for x in range(width):
                i, fx = x0s[x], fxs[x]
                a = top[i] + (top[i + 1] - top[i]) * fx
                b = bottom[i] + (bottom[i + 1] - bottom[i]) * fx
                row[x] += amplitude * (a + (b - a) * fy)
        norm += amplitude
        amplitude *= 0.5
        cells *= 2
    return [[v / norm for v in row] for row in total]


def photograph(width, height, seed):
    """A landscape-like picture: sky, hills from noise, a few shaded discs, grain. RGB bytes, top row first."""
    rng = random.Random(seed)
    n1 = smooth_noise(width, height, seed)
    n2 = smooth_noise(width, height, seed + 1, octaves=4, base=3)
    discs = [(rng.uniform(0, width), rng.uniform(0, height), rng.uniform(0.03, 0.12) * height,
              (rng.randint(60, 250), rng.randint(40, 220), rng.randint(30, 200))) for _ in range(12)]
    out = bytearray(width * height * 3)
    grain = random.Random(seed + 2)
    for y in range(height):
        r1, r2 = n1[y], n2[y]
        fy = y / height
        for x in range(width):
            v, w = r1[x], r2[x]
            ridge = 0.45 + 0.25 * w
            if fy < ridge:  # sky: blue gradient with clouds
                c = max(0.0, v - 0.45) * 2.2
                r = 90 + 110 * fy + 140 * c
                g = 140 + 80 * fy + 110 * c
                b = 210 + 30 * fy + 40 * c
            else:  # land: greens and browns
                t = (fy - ridge) / (1 - ridge + 1e-6)
                r = 60 + 90 * v * (1 - t) + 60 * w
                g = 90 + 100 * v - 40 * t
                b = 40 + 50 * w
            for cx, cy, rad, col in discs:
                d = math.hypot(x - cx, y - cy)
                if d < rad:
                    light = 0.55 + 0.45 * (1 - d / rad)
                    r, g, b = col[0] * light, col[1] * light, col[2] * light
            k = grain.randint(-6, 6)
            at = (y * width + x) * 3
            out[at] = min(255, max(0, int(r) + k))
            out[at + 1] = min(255, max(0, int(g) + k))
            out[at + 2] = min(255, max(0, int(b) + k))
    return out


def crop(picture, pic_width, x0, y0, width, height):
    out = bytearray()
    for y in range(y0, y0 + height):
        at = (y * pic_width + x0) * 3
        out += picture[at:at + width * 3]
    return out


def write_png(path, width, height, rgb):
    ppm = b"P6\n%d %d\n255\n" % (width, height) + bytes(rgb)
    with open(path, "wb") as out:
        subprocess.run(["pnmtopng", "-compression", "6"], input=ppm, stdout=out, check=True)


def pan_set(out_dir, frames, width, height, step_x, step_y, seed):
    pic_w, pic_h = width + step_x * (frames - 1), height + step_y * (frames - 1)
    picture = photograph(pic_w, pic_h, seed)
    for k in range(frames):
        write_png(os.path.join(out_dir, "frame%02d.png" % (k + 1)), width, height,
                  crop(picture, pic_w, step_x * k, step_y * k, width, height))


def screen_set(out_dir, frames=20, width=640, height=480):
    rng = random.Random(7)
    base = bytearray(bytes((58, 110, 165)) * (width * height))  # desktop

    def box(img, x0, y0, x1, y1, col):
        row = bytes(col) * (x1 - x0)
        for y in range(max(0, y0), min(height, y1)):
            at = (y * width + x0) * 3
            img[at:at + len(row)] = row

    windows = [(30, 40, 360, 300), (250, 120, 610, 440), (80, 330, 300, 460)]
    for x0, y0, x1, y1 in windows:
        box(base, x0 + 4, y0 + 4, x1 + 4, y1 + 4, (30, 40, 60))  # shadow
        box(base, x0, y0, x1, y1, (236, 236, 236))
        box(base, x0, y0, x1, y0 + 22, (40, 90, 160))  # title bar
        for line in range(y0 + 34, y1 - 12, 14):  # lines of "text"
            x = x0 + 10
            while x < x1 - 40:
                word = rng.randint(12, 48)
                box(base, x, line, min(x + word, x1 - 10), line + 7, (40, 40, 40))
                x += word + 6
    box(base, 0, height - 26, width, height, (200, 200, 205))  # task bar
    for k in range(frames):
        img = bytearray(base)
        x = 60 + k * 24
        y = 200 + int(60 * math.sin(k / 3.0))
        box(img, x, y, x + 18, y + 18, (230, 60, 40))  # the moving object
        box(img, x + 5, y + 5, x + 13, y + 13, (250, 210, 50))
        clock = (k * 37) % 255  # the task bar clock changes too
        box(img, width - 60, height - 20, width - 10, height - 6, (clock, 80, 80))
        write_png(os.path.join(out_dir, "frame%02d.png" % (k + 1)), width, height, img)


SETS = {
    "pan": lambda d: pan_set(d, 20, 640, 480, 3, 1, 11),
    "screen": lambda d: screen_set(d),
    "photo": lambda d: pan_set(d, 10, 1920, 1080, 4, 2, 23),
}


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    for name in sys.argv[2:] or list(SETS):
        target = os.path.join(out, name)
        if os.path.exists(os.path.join(target, "done")):
            continue
        os.makedirs(target, exist_ok=True)
        SETS[name](target)
        open(os.path.join(target, "done"), "w").close()
        print("made", target, file=sys.stderr)


if __name__ == "__main__":
    main()
