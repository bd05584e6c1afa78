#!/usr/bin/python3
"""Mean PSNR, in dB, of what a viewer shows of a GIF against its source frames.

  /usr/bin/python3 bench/shown_psnr.py GIF FRAMES_DIR [FPS]

ImageMagick composites every frame of the GIF (-coalesce, transparency over
black); source frame i (FRAMES_DIR/frame*.png in natural order, FPS frames a
second, default 10) is compared with the frame on screen at i / FPS seconds
(a frame with a delay of 0 or 1 hundredths shows for 10, as browsers do).
PSNR over the three channels, 10 log10(255^2 / MSE); an identical frame
counts as 99 dB. Prints the mean over source frames, or n/a when the GIF
ends before the last source frame or its size differs.
"""
import glob
import math
import os
import re
import subprocess
import sys

import numpy as np
from PIL import Image

CONVERT, IDENTIFY = "/usr/bin/convert", "/usr/bin/identify"


def natural(path):
    """frame9 before frame10, as ffmpeg's frame%02d reads them."""
    return [int(part) if part.isdigit() else part for part in re.split(r"(\d+)", path)]


def main():
    gif, frames_dir = sys.argv[1], sys.argv[2]
    fps = float(sys.argv[3]) if len(sys.argv) > 3 else 10.0
    sources = sorted(glob.glob(os.path.join(frames_dir, "frame*.png")), key=natural)
    info = subprocess.run([IDENTIFY, "-format", "%T %W %H\n", gif], check=True, capture_output=True,
                          text=True).stdout.split("\n")
    info = [line.split() for line in info if line.strip()]
    delays = [int(t) if int(t) >= 2 else 10 for t, _, _ in info]
    width, height = int(info[0][1]), int(info[0][2])
    raw = subprocess.run([CONVERT, gif, "-coalesce", "+repage", "-background", "black", "-alpha", "remove",
                          "-alpha", "off", "-depth", "8", "rgb:-"], check=True, capture_output=True).stdout
    shown = np.frombuffer(raw, dtype=np.uint8)
    if shown.size != len(delays) * width * height * 3:
        print("n/a")
        return
    shown = shown.reshape(len(delays), height, width, 3)
    starts = np.cumsum([0] + delays)  # hundredths of a second
    total = 0.0
    for i, path in enumerate(sources):
        at = i * 100.0 / fps
        j = int(np.searchsorted(starts, at + 1e-9, side="right")) - 1
        source = np.asarray(Image.open(path).convert("RGB"))
        if j >= len(delays) or source.shape != shown[j].shape:
            print("n/a")
            return
        mse = np.mean((source.astype(np.float64) - shown[j]) ** 2)
        total += 99.0 if mse == 0 else min(99.0, 10 * math.log10(255.0 ** 2 / mse))
    print("%.2f" % (total / len(sources)))


if __name__ == "__main__":
    main()
