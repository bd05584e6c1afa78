#!/usr/bin/env bash
# Peak memory of the Add Motion that completes an animation (the assembly),
# measured with /usr/bin/time -v.
#
#   bench/assembly_memory.sh BUILD_DIR [FRAMES] [SIDE]
#
# Makes FRAMES frames of SIDE x SIDE pixels (default 99 frames of 2000 x 2000)
# with a few flat colours each, starts the animation with agif still, adds all
# but the last frame with agif motion (Auto-Crop off, so every cell is stored
# at full size), then times the last agif motion. Prints its maximum resident
# set size (and that of the append before it), the state file's size before
# the last call, the GIF's size and its checksum.
set -euo pipefail
build=${1:?usage: assembly_memory.sh BUILD_DIR [FRAMES] [SIDE]}
frames=${2:-99}
side=${3:-2000}
agif=$(cd "$build" && pwd)/bin/agif
[ -x "$agif" ] || { echo "no agif in $build/bin" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/agif-asm-mem.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

python3 - "$frames" "$side" <<'PY'
import sys
n, side = int(sys.argv[1]), int(sys.argv[2])
for k in range(1, n + 1):
    # Background of one colour, a band whose place and colour change per frame.
    bg = bytes((20, 40, 60)) * side
    band = bytes(((k * 37) % 256, (k * 91) % 256, 200)) * side
    top = (k * side // (n + 1))
    rows = [band if top <= r < top + side // 10 else bg for r in range(side)]
    with open("f%03d.ppm" % k, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (side, side))
        f.write(b"".join(rows))
PY

"$agif" still -q -o out.gif -n "$frames" --delay 100 f001.ppm
for ((k = 2; k < frames - 1; ++k)); do
  "$agif" motion -q --no-auto-crop "$(printf 'f%03d.ppm' "$k")"
done
# The call before the last, for comparison: an append only.
/usr/bin/time -v "$agif" motion -q --no-auto-crop "$(printf 'f%03d.ppm' "$((frames - 1))")" 2> time.txt
append_rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' time.txt)
state=$(stat -c %s KVTAGIF1.DAT)
/usr/bin/time -v "$agif" motion -q --no-auto-crop "$(printf 'f%03d.ppm' "$frames")" 2> time.txt || {
  cat time.txt >&2
  exit 1
}
rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' time.txt)
wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' time.txt)
echo "frames=$frames side=$side state_bytes=$state gif_bytes=$(stat -c %s out.gif)"
echo "last_motion_max_rss_kb=$rss wall=$wall (the append before it: $append_rss kB)"
echo "gif_md5=$(md5sum < out.gif | cut -d' ' -f1)"
