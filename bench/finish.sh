#!/usr/bin/env bash
# FinishGif on what agif build writes: the size before and after, and whether
# ImageMagick's coalesced frames are the same bytes.
#
#   bench/finish.sh [SET...]   sets: screen pan (bench/make_frames.py), terminal
#                              (bench/make_sets.sh); default: screen pan terminal
#   bench/finish.sh join [FRAMES]
#                              FinishGifRuns on runs of at most 99 frames that
#                              agif build writes of one movie of FRAMES (300)
#                              frames of 640x480 (bench/finish/make_movie.py):
#                              bytes, time, peak memory, frames as shown
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
WORK=${AGIF_BENCH_WORK:-/tmp/agif-finish-bench}
SETS=("$@")
[ ${#SETS[@]} -gt 0 ] || SETS=(screen pan terminal)
CONVERT=/usr/bin/convert

cmake -S "$ROOT" -B "$WORK/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DAGIF_BENCH=ON -DAGIF_TESTS=OFF \
  > "$WORK.cmake.log" 2>&1 || { cat "$WORK.cmake.log" >&2; exit 1; }
cmake --build "$WORK/build" --target agif agstill agmotion finish_size finish_join > "$WORK.build.log" 2>&1 ||
  { tail -30 "$WORK.build.log" >&2; exit 1; }
AGIF=$WORK/build/bin/agif
mkdir -p "$WORK/frames" "$WORK/tmp" "$WORK/run" "$WORK/out"

if [ "${SETS[0]}" = join ]; then
  frames=${SETS[1]:-300}
  movie=$WORK/frames/movie$frames
  [ -d "$movie" ] || python3 "$ROOT/bench/finish/make_movie.py" "$movie" "$frames"
  mapfile -t images < <(ls "$movie"/frame*.png)
  printf "| agif build | runs | frames | bytes of the runs | joined | ms | peak KB | frames as shown |\n"
  printf "|---|---|---|---|---|---|---|---|\n"
  for mode in default --optimize; do
    opt=(); [ $mode = default ] || opt=("$mode")
    runs=()
    for ((start = 0; start < ${#images[@]}; start += 99)); do
      run=$WORK/out/movie$frames$mode.run$((start / 99 + 1)).gif
      env -C "$WORK/run" TMPDIR="$WORK/tmp" "$AGIF" build -q -o "$run" --delay 100 --loops -1 "${opt[@]}" \
        "${images[@]:start:99}" > /dev/null 2>&1
      runs+=("$run")
    done
    joined=$WORK/out/movie$frames$mode.joined.gif
    read -r before after ms peak < <("$WORK/build/bin/finish_join" "$joined" "${runs[@]}")
    same=different
    [ "$("$CONVERT" "${runs[@]}" -coalesce rgba:- | md5sum)" = "$("$CONVERT" "$joined" -coalesce rgba:- | md5sum)" ] &&
      same=same
    printf "| %s | %d | %d | %d | %d | %s | %d | %s |\n" "$mode" "${#runs[@]}" \
      "$("$CONVERT" "$joined" -format "%n\n" info: | head -1)" "$before" "$after" "$ms" "$peak" "$same"
  done
  exit 0
fi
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
