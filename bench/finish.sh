#!/usr/bin/env bash
# FinishGif on what agif build writes: the size before and after, and whether
# ImageMagick's coalesced frames are the same bytes.
#
#   bench/finish.sh [SET...]   sets: screen pan (bench/make_frames.py), terminal
#                              (bench/make_sets.sh); default: screen pan terminal
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
WORK=${AGIF_BENCH_WORK:-/tmp/agif-finish-bench}
SETS=("$@")
[ ${#SETS[@]} -gt 0 ] || SETS=(screen pan terminal)
CONVERT=/usr/bin/convert

cmake -S "$ROOT" -B "$WORK/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DAGIF_BENCH=ON -DAGIF_TESTS=OFF \
  > "$WORK.cmake.log" 2>&1 || { cat "$WORK.cmake.log" >&2; exit 1; }
cmake --build "$WORK/build" --target agif agstill agmotion finish_size > "$WORK.build.log" 2>&1 ||
  { tail -30 "$WORK.build.log" >&2; exit 1; }
AGIF=$WORK/build/bin/agif
mkdir -p "$WORK/frames" "$WORK/tmp" "$WORK/run" "$WORK/out"
for set in "${SETS[@]}"; do
  [ -d "$WORK/frames/$set" ] && continue
  case $set in
    pan | screen | photo) python3 "$ROOT/bench/make_frames.py" "$WORK/frames" "$set" > /dev/null ;;
    *) bash "$ROOT/bench/make_sets.sh" "$WORK/frames" "$set" > /dev/null ;;
  esac
done

printf "| set | agif build | bytes | after FinishGif | saved | ms | frames as shown |\n|---|---|---|---|---|---|---|\n"
for set in "${SETS[@]}"; do
  for mode in default --optimize; do
    gif=$WORK/out/$set$mode.gif fin=$WORK/out/$set$mode.fin.gif
    opt=(); [ $mode = default ] || opt=("$mode")
    env -C "$WORK/run" TMPDIR="$WORK/tmp" "$AGIF" build -q -o "$gif" --delay 100 --loops -1 "${opt[@]}" \
      "$WORK/frames/$set"/frame*.png > /dev/null 2>&1
    read -r before after ms < <("$WORK/build/bin/finish_size" "$gif" "$fin")
    same=different
    [ "$("$CONVERT" "$gif" -coalesce rgba:- | md5sum)" = "$("$CONVERT" "$fin" -coalesce rgba:- | md5sum)" ] && same=same
    printf "| %s | %s | %d | %d | %.1f%% | %s | %s |\n" "$set" "$mode" "$before" "$after" \
      "$(awk -v a="$before" -v b="$after" 'BEGIN { print 100 * (a - b) / a }')" "$ms" "$same"
  done
done
