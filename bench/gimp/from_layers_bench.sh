#!/usr/bin/env bash
# What Animated GIF from Layers costs beyond GIMP's own start, against agif
# build on the same frames: hyperfine runs, side by side, a headless GIMP
# session that opens 50 frames of 640x480 as the layers of one image (an XCF
# file), the
# same session with plug-in-agif-from-layers after it, and agif build on the
# 50 frames. The ratio (from-layers - session) / agif build is what the
# bridge adds over agif build (reading the layers, writing them for it).
#   bench/gimp/from_layers_bench.sh [BUILD_DIR] [RUNS]
set -euo pipefail
source "$(dirname "$0")/session.sh" agif-gimp-layers-bench "$@"
frames=50
mkdir -p "$work/frames"
# A photograph-like background panned under a moving disc: every frame
# changes, and has more colours than one table holds.
convert -seed 7 -size 800x520 plasma:fractal -blur 0x1 "$work/back.png"
for ((k = 0; k < frames; k++)); do
  convert "$work/back.png" -crop "640x480+$((k * 3))+$((k % 10 * 4))" +repage -fill '#f0e020' \
    -draw "circle $((60 + k * 10)),240 $((90 + k * 10)),240" -define png:color-type=2 \
    "$(printf '%s/frames/f%03d.png' "$work" "$k")"
done

load="(let* ((i (car (gimp-file-load RUN-NONINTERACTIVE \"$work/frames/f000.png\" \"$work/frames/f000.png\"))))"
for ((k = 1; k < frames; k++)); do
  f=$(printf '%s/frames/f%03d.png' "$work" "$k")
  load+=" (gimp-image-insert-layer i (car (gimp-file-load-layer RUN-NONINTERACTIVE i \"$f\")) 0 0)"
done
# Opening the frames one by one takes GIMP far longer than the GIF does: the
# sessions open them as one XCF file, saved once.
echo "$load (gimp-xcf-save 0 i (car (gimp-image-get-active-drawable i)) \"$work/layers.xcf\" \"$work/layers.xcf\")))" >"$work/save.scm"
xcf="(let* ((i (car (gimp-file-load RUN-NONINTERACTIVE \"$work/layers.xcf\" \"$work/layers.xcf\"))))"
echo "$xcf)" >"$work/base.scm"
echo "$xcf (plug-in-agif-from-layers RUN-NONINTERACTIVE i (car (gimp-image-get-active-drawable i)) \"$work/layers.gif\" \"\"))" >"$work/layers.scm"
run() { echo "cd $work && timeout 600 gimp-console-2.10 -i -d -f -b \"\$(cat $work/$1.scm)\" -b '(gimp-quit 0)' >/dev/null 2>&1"; }
bash -c "$(run save)"
# One warm-up so that GIMP's plug-in cache is written before anything is timed.
bash -c "$(run layers)"
[ -s "$work/layers.gif" ] || { echo "from-layers wrote no GIF" >&2; exit 1; }
"$build/bin/agif" build -q -o "$work/agif.gif" "$work/frames"
cmp -s "$work/layers.gif" "$work/agif.gif" && echo "the same bytes as agif build" || echo "NOT the bytes of agif build"
hyperfine --runs "$runs" --export-json "$work/times.json" -n "GIMP opens $frames layers" "$(run base)" \
  -n "GIMP + Animated GIF from Layers" "$(run layers)" \
  -n "agif build" "$build/bin/agif build -q -o $work/agif.gif $work/frames"
python3 - "$work/times.json" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
base, layers, agif = r[0]["median"], r[1]["median"], r[2]["median"]
print(f"median GIMP session: {base:.3f} s; with from-layers: {layers:.3f} s; agif build: {agif:.3f} s")
print(f"from-layers beyond GIMP's start: {layers - base:.3f} s = {(layers - base) / agif:.2f} x agif build")
PY
