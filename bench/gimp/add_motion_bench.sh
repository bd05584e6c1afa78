#!/usr/bin/env bash
# What one Add Motion call costs inside GIMP beyond GIMP's own start: two
# headless GIMP sessions side by side under hyperfine, one that loads a
# 640x480 layer and runs Add Still, one that runs 20 Add Motions after it
# (each a new agif-gimp process: bridge start, pixels, plug-in, exit). The
# difference over 20 is the price of one call.
#   bench/gimp/add_motion_bench.sh [BUILD_DIR] [RUNS]
set -euo pipefail
source "$(dirname "$0")/session.sh" agif-gimp-bench "$@"
calls=20
mkdir -p "$work/state"
convert -seed 7 -size 640x480 plasma:fractal -define png:color-type=2 "$work/layer.png"

still="(plug-in-agif-add-still RUN-NONINTERACTIVE i d \"$work/bench.gif\" \"$((calls + 1))\" -1 \"\" \"\" \"\" \"\" -1 -1 \"\" \"\" \"\" \"\" \"\")"
motion="(plug-in-agif-add-motion RUN-NONINTERACTIVE i d \"\" \"\" 0 -1 \"\" \"\" -1 \"\")"
prefix="(let* ((i (car (gimp-file-load RUN-NONINTERACTIVE \"$work/layer.png\" \"$work/layer.png\"))) (d (car (gimp-image-get-active-drawable i)))) $still"
motions=""
for ((k = 0; k < calls; k++)); do motions+=" $motion"; done
echo "$prefix)" >"$work/base.scm"
echo "$prefix$motions)" >"$work/calls.scm"
run() { echo "cd $work/state && AGIF_STATE_DIR=$work/state timeout 600 gimp-console-2.10 -i -d -f -b \"\$(cat $work/$1.scm)\" -b '(gimp-quit 0)' >/dev/null 2>&1"; }
# One warm-up so that GIMP's plug-in cache is written before anything is timed.
bash -c "$(run calls)"
hyperfine --runs "$runs" --export-json "$work/times.json" -n "GIMP + Add Still" "$(run base)" \
  -n "GIMP + Add Still + $calls Add Motion" "$(run calls)"
python3 - "$work/times.json" "$calls" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
calls = int(sys.argv[2])
base, with_calls = r[0]["median"], r[1]["median"]
print(f"median GIMP session: {base:.3f} s; with {calls} Add Motion calls: {with_calls:.3f} s")
print(f"one Add Motion call (640x480): {(with_calls - base) / calls * 1000:.1f} ms")
PY
