#!/bin/sh
# Times conv24to8 (through the quant_ppm driver) side by side with netpbm's
# median cut and ImageMagick on one 1920x1080 synthetic photograph, all in one
# run: median wall time of RUNS runs, ratio of each peer to ours, and the PSNR
# of each result against the original.
#
#   bench/quant/peers.sh [BUILD_DIR] [RUNS]
#
# BUILD_DIR holds bin/quant_ppm (configure with -DAGIF_BENCH=ON, Release).
set -eu

build=${1:-build}
runs=${2:-7}
driver=$build/bin/quant_ppm
[ -x "$driver" ] || { echo "peers.sh: no $driver; build the quant_ppm target first" >&2; exit 2; }
# Debian's ImageMagick itself, not a wrapper that may come first on PATH.
im=${IM_CONVERT:-/usr/bin/convert}
[ -x "$im" ] || im=convert
for tool in pnmcolormap pnmremap; do
  command -v $tool >/dev/null || { echo "peers.sh: $tool not found (apt-get install netpbm)" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
img=$work/img.ppm
"$driver" gen 1920 1080 "$img"
echo "image: 1920x1080, $("$driver" colors "$img") distinct colours; $runs runs each, median wall time"

now() { date +%s%N; }

# median of the numbers on standard input
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# time_cmd NAME COMMAND...: runs it $runs times, leaves the median in seconds in $work/NAME.t
time_cmd() {
  name=$1
  shift
  : > "$work/$name.times"
  i=0
  while [ $i -lt "$runs" ]; do
    t0=$(now)
    "$@"
    t1=$(now)
    echo $(((t1 - t0) / 1000)) >> "$work/$name.times"
    i=$((i + 1))
  done
  median < "$work/$name.times" | awk '{ printf "%.4f\n", $1 / 1e6 }' > "$work/$name.t"
}

ours() { "$driver" quant "$img" "$work/ours.ppm" 256 2>> "$work/inner.log"; }
netpbm() {
  pnmcolormap 256 "$img" > "$work/map.ppm" 2>/dev/null
  pnmremap -mapfile="$work/map.ppm" "$img" > "$work/netpbm.ppm" 2>/dev/null
}
im_nodither() { "$im" "$img" +dither -colors 256 "$work/im_nodither.ppm"; }
im_dither() { "$im" "$img" -colors 256 "$work/im_dither.ppm"; }

: > "$work/inner.log"
time_cmd ours ours
time_cmd netpbm netpbm
time_cmd im_nodither im_nodither
time_cmd im_dither im_dither

inner=$(awk '{ print $2 }' "$work/inner.log" | median)
base=$(cat "$work/ours.t")
printf '%-44s %9s %8s %8s\n' "tool" "median s" "ratio" "PSNR dB"
row() {
  t=$(cat "$work/$1.t")
  printf '%-44s %9s %8s %8s\n' "$2" "$t" "$(awk -v a="$t" -v b="$base" 'BEGIN { printf "%.1f", a / b }')" \
    "$("$driver" psnr "$img" "$work/$1.ppm")"
}
row ours "quant_ppm quant (conv24to8, whole process)"
row netpbm "pnmcolormap 256 + pnmremap"
row im_nodither "convert +dither -colors 256"
row im_dither "convert -colors 256 (dithered)"
echo "conv24to8 alone (inside quant_ppm): median $inner s"
