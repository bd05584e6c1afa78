#!/usr/bin/env bash
# Peak memory of agif build on large frames, by mode: what the host's frame
# preparation (--quality, --optimize, each also with --shared-palette) adds to
# a plain build.
#
#   bench/memory.sh BUILD_DIR [SIDE] [FRAMES...] [-- SET...]
#
# Makes SIDE x SIDE PNG frames (default 11000, so 121 million pixels, within
# AGIF_MAX_PIXELS' default) with bench/make_big_frames.py, six of each set, in
# $AGIF_BENCH_WORK/big (default /tmp/agif-bench/big; about 1.7 GB a set at
# 11000), and runs `agif build -q -o OUT --delay 100 --loops -1 MODE frames`
# under /usr/bin/time -v for the first N frames, N each of FRAMES (default 2
# and 6). Sets (default photo rect alpha bands) are those of
# make_big_frames.py. Prints, per run, the maximum resident set size, the
# wall time, the bytes per screen pixel beyond the plain build of the same
# frames and the GIF's md5 (its first 12 digits).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: memory.sh BUILD_DIR [SIDE] [FRAMES...] [-- SET...]}
shift
agif=$(cd "$build" && pwd)/bin/agif
[ -x "$agif" ] || { echo "no agif in $build/bin" >&2; exit 2; }
side=11000
if [ $# -gt 0 ] && [ "$1" != -- ]; then side=$1; shift; fi
counts=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do counts+=("$1"); shift; done
[ ${#counts[@]} -gt 0 ] || counts=(2 6)
[ "${1:-}" = -- ] && shift
sets=("$@")
[ ${#sets[@]} -gt 0 ] || sets=(photo rect alpha bands)
modes=("" "--quality" "--quality --shared-palette" "--optimize" "--optimize --shared-palette")

work=${AGIF_BENCH_WORK:-/tmp/agif-bench}/big
mkdir -p "$work/tmp"
for set in "${sets[@]}"; do
  dir=$work/$side-$set
  [ -f "$dir/.done" ] && continue
  python3 "$ROOT/bench/make_big_frames.py" "$dir" "$set" "$side" 6
  touch "$dir/.done"
done

pixels=$((side * side))
printf '%-6s %6s  %-28s %12s %8s %10s  %s\n' set frames mode "peak kB" "wall s" "B/px more" md5
for set in "${sets[@]}"; do
  for n in "${counts[@]}"; do
    mapfile -t images < <(ls "$work/$side-$set"/frame*.png | head -n "$n")
    plain=0
    for mode in "${modes[@]}"; do
      # agif keeps its state file in a private folder under TMPDIR.
      # shellcheck disable=SC2086  # a mode is one or two options
      TMPDIR=$work/tmp /usr/bin/time -v -o "$work/time.txt" \
        "$agif" build -q -o "$work/out.gif" --delay 100 --loops -1 $mode "${images[@]}"
      peak=$(awk -F: '/Maximum resident set size/ {gsub(/ /, "", $2); print $2}' "$work/time.txt")
      wall=$(awk '/Elapsed \(wall clock\)/ {print $NF}' "$work/time.txt")
      [ -n "$mode" ] || plain=$peak
      more=$(awk -v p="$peak" -v q="$plain" -v n="$pixels" 'BEGIN {printf "%.1f", (p - q) * 1024 / n}')
      printf '%-6s %6s  %-28s %12s %8s %10s  %s\n' "$set" "$n" "${mode:-plain}" "$peak" "$wall" "$more" \
        "$(md5sum < "$work/out.gif" | cut -c1-12)"
      rm -f "$work/out.gif"
    done
  done
done
