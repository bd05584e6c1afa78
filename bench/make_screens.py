#!/usr/bin/python3
"""Writes three screen-recording-like frame sets for bench/maker.sh, as PNG files.

  typing  90 frames 640x384: a terminal, a prompt, commands typed a few
          letters a frame in antialiased DejaVu Sans Mono, their output, a
          blinking cursor
  ui      60 frames 640x480: a grid of the 216 web colours, labels in colour,
          a clock whose hand turns, a pointer moving over it all; drawn at
          twice the size and averaged down, so edges carry antialiasing shades (more
          than 256 colours over the animation)
  chart   80 frames 640x400: a matplotlib line chart of two series growing a
          point a frame, antialiased lines, fixed axes

Everything comes from Debian's Pillow, matplotlib and DejaVu fonts, with fixed
seeds, so the sets are the same on every machine with those packages.

  /usr/bin/python3 bench/make_screens.py OUT_DIR [SET...]
"""
import math
import os
import random
import sys

from PIL import Image, ImageDraw, ImageFont

FONTS = "/usr/share/fonts/truetype/dejavu/"


def frame_path(out_dir, k):
    return os.path.join(out_dir, "frame%02d.png" % (k + 1))


def typing_set(out_dir, frames=90, width=640, height=384):
    font = ImageFont.truetype(FONTS + "DejaVuSansMono.ttf", 14)
    bold = ImageFont.truetype(FONTS + "DejaVuSansMono-Bold.ttf", 14)
    background, foreground = (29, 31, 33), (197, 200, 198)
    prompt_colour, path_colour = (181, 189, 104), (129, 162, 190)
    session = [
        ("ls -l bench", ["total 96", "-rw-r--r-- 1 dev dev  4180 README.md",
                         "-rwxr-xr-x 1 dev dev  6212 maker.sh", "-rwxr-xr-x 1 dev dev  7731 peers.sh"]),
        ("head -3 /usr/share/common-licenses/GPL-3", None),
        ("echo done", ["done"]),
    ]
    with open("/usr/share/common-licenses/GPL-3") as licence:
        session[1] = (session[1][0], [line.rstrip("\n") for line in licence.readlines()[:3]])
    # The screen as lines of (text, finished) at each frame: three letters a
    # frame, an output block the frame after Enter, then a pause.
    lines, states = [], []
    for command, output in session:
        typed = 0
        while typed < len(command):
            typed = min(len(command), typed + 3)
            states.append((list(lines), command[:typed]))
        for _ in range(3):
            states.append((list(lines), command))
        lines.append("$ " + command)
        lines.extend(output)
        for _ in range(6):
            states.append((list(lines), ""))
    while len(states) < frames:
        states.append((list(lines), ""))
    states = states[:frames]
    step = 18
    for k, (shown, typing) in enumerate(states):
        img = Image.new("RGB", (width, height), background)
        draw = ImageDraw.Draw(img)
        y = 6
        for line in shown:
            if line.startswith("$ "):
                draw.text((8, y), "dev@box", font=bold, fill=prompt_colour)
                draw.text((8 + 8 * 8.43, y), "~/agif", font=bold, fill=path_colour)
                draw.text((8 + 15 * 8.43, y), line, font=font, fill=foreground)
            else:
                draw.text((8, y), line, font=font, fill=foreground)
            y += step
        draw.text((8, y), "dev@box", font=bold, fill=prompt_colour)
        draw.text((8 + 8 * 8.43, y), "~/agif", font=bold, fill=path_colour)
        text = "$ " + typing
        draw.text((8 + 15 * 8.43, y), text, font=font, fill=foreground)
        if (k // 5) % 2 == 0 or typing:  # the cursor blinks while idle
            x = 8 + 15 * 8.43 + font.getlength(text)
            draw.rectangle([int(x), y + 1, int(x) + 7, y + 16], fill=foreground)
        img.save(frame_path(out_dir, k), optimize=False)


def ui_set(out_dir, frames=60, width=640, height=480):
    s = 2  # drawn at twice the size, then halved
    font = ImageFont.truetype(FONTS + "DejaVuSans.ttf", 13 * s)
    bold = ImageFont.truetype(FONTS + "DejaVuSans-Bold.ttf", 15 * s)
    base = Image.new("RGB", (width * s, height * s), (242, 242, 247))
    draw = ImageDraw.Draw(base)
    draw.rectangle([0, 0, width * s, 28 * s], fill=(52, 58, 70))
    draw.text((10 * s, 6 * s), "Palette  \u2022  216 colours", font=bold, fill=(255, 255, 255))
    cell = 14
    for i in range(216):
        r, g, b = (i // 36) * 51, (i // 6 % 6) * 51, (i % 6) * 51
        x, y = 16 + (i % 18) * cell, 44 + (i // 18) * cell
        draw.rectangle([x * s, y * s, (x + cell - 2) * s - 1, (y + cell - 2) * s - 1], fill=(r, g, b))
    rng = random.Random(5)
    words = ["Open", "Save", "Export", "Layers", "Frames", "Delay", "Colours", "Dither", "Crop", "Loop"]
    for row in range(10):
        colour = tuple(rng.randint(20, 220) for _ in range(3))
        draw.text((290 * s, (48 + row * 17) * s), "%-8s %3d ms" % (words[row], 40 + 20 * row), font=font,
                  fill=colour)
    for i, colour in enumerate([(231, 76, 60), (46, 204, 113), (52, 152, 219), (241, 196, 15), (155, 89, 182)]):
        x0 = (16 + i * 118) * s
        draw.rounded_rectangle([x0, 236 * s, x0 + 104 * s, 262 * s], radius=6 * s, fill=colour)
        draw.text((x0 + 14 * s, 241 * s), words[i], font=bold, fill=(255, 255, 255))
    cx, cy, radius = 500, 370, 80
    draw.ellipse([(cx - radius) * s, (cy - radius) * s, (cx + radius) * s, (cy + radius) * s],
                 fill=(255, 255, 255), outline=(60, 60, 60), width=3 * s)
    for h in range(12):
        a = h * math.pi / 6
        draw.line([((cx + 0.82 * radius * math.sin(a)) * s, (cy - 0.82 * radius * math.cos(a)) * s),
                   ((cx + 0.95 * radius * math.sin(a)) * s, (cy - 0.95 * radius * math.cos(a)) * s)],
                  fill=(60, 60, 60), width=3 * s)
    for k in range(frames):
        img = base.copy()
        d = ImageDraw.Draw(img)
        a = 2 * math.pi * k / frames  # one turn over the animation
        d.line([(cx * s, cy * s), ((cx + 0.75 * radius * math.sin(a)) * s, (cy - 0.75 * radius * math.cos(a)) * s)],
               fill=(200, 30, 30), width=4 * s)
        d.ellipse([(cx - 5) * s, (cy - 5) * s, (cx + 5) * s, (cy + 5) * s], fill=(200, 30, 30))
        d.text((16 * s, 290 * s), "Frame %02d of %d" % (k + 1, frames), font=bold, fill=(52, 58, 70))
        d.rectangle([16 * s, 316 * s, (16 + 320 * (k + 1) // frames) * s, 326 * s], fill=(52, 152, 219))
        # The pointer: an arrow along a loop over the grid and the buttons.
        t = k / frames
        px = 60 + 300 * (0.5 + 0.5 * math.sin(2 * math.pi * t))
        py = 90 + 160 * (0.5 - 0.5 * math.cos(4 * math.pi * t))
        arrow = [(0, 0), (0, 17), (4, 13), (7, 20), (10, 19), (7, 12), (12, 12)]
        d.polygon([((px + x) * s, (py + y) * s) for x, y in arrow], fill=(0, 0, 0), outline=(255, 255, 255))
        img.resize((width, height), Image.BOX).save(frame_path(out_dir, k), optimize=False)


def chart_set(out_dir, frames=80, width=640, height=400):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    rng = random.Random(3)
    a, b = [50.0], [30.0]
    for _ in range(frames - 1):
        a.append(a[-1] + rng.gauss(0.3, 2.0))
        b.append(b[-1] + rng.gauss(0.1, 1.5))
    fig = plt.figure(figsize=(width / 100, height / 100), dpi=100)
    ax = fig.add_subplot(1, 1, 1)
    for k in range(frames):
        ax.clear()
        xs = list(range(k + 1))
        ax.plot(xs, a[:k + 1], color="#1f77b4", linewidth=2, label="requests")
        ax.plot(xs, b[:k + 1], color="#ff7f0e", linewidth=2, label="errors")
        ax.fill_between(xs, b[:k + 1], alpha=0.2, color="#ff7f0e")
        ax.set_xlim(0, frames - 1)
        ax.set_ylim(0, 100)
        ax.grid(True, alpha=0.4)
        ax.legend(loc="upper left")
        ax.set_title("Load, second %d" % k)
        ax.set_xlabel("seconds")
        fig.savefig(frame_path(out_dir, k), dpi=100, facecolor="white",
                    metadata={"Software": None})
    plt.close(fig)
    # matplotlib writes RGBA; the other sets are RGB.
    for k in range(frames):
        path = frame_path(out_dir, k)
        Image.open(path).convert("RGB").save(path, optimize=False)


SETS = {"typing": typing_set, "ui": ui_set, "chart": chart_set}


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
