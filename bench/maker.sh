#!/usr/bin/env bash
# agif build as a GIF maker, side by side with ffmpeg, ffmpeg + gifsicle and gifski, in one run.
#
#   bench/maker.sh [SET...]     sets: typing ui chart (bench/make_screens.py),
#                               pan screen photo (bench/make_frames.py), video
#                               mandelbrot slideshow terminal sprite hd
#                               (bench/make_sets.sh); default: typing ui chart pan photo
#
#   AGIF_ARGS   agif build's options (default none: its own defaults); today's
#               nearest to a GIF maker is AGIF_ARGS="--optimize --fps 10"
#   MAKER_CORES N: every tool pinned to cores 0..N-1 with taskset (unset: all cores)
#   RUNS        runs of each tool per set (default 3); times and peaks are medians
#   AGIF_BENCH_WORK  work folder (default /tmp/agif-bench, shared with peers.sh)
#
# Per set and tool: the GIF's bytes and their ratio to the smallest peer's,
# the mean PSNR of what a viewer shows against the source frames
# (bench/shown_psnr.py: every frame composited by ImageMagick, the frame on
# screen at each source frame's time at 10 fps), the median wall time and its
# ratio to ffmpeg's two passes, and the median peak resident memory
# (/usr/bin/time). A recipe of several commands counts their times added and
# the largest peak, run by run. The peers are told 10 frames a second:
# ffmpeg -framerate 10, palettegen then paletteuse (their defaults); the same
# GIF through gifsicle -O3; gifski --fps 10 at the frames' own size (the npm
# package's Linux binary in $WORK/npm; without it the gifski row is left out).
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
WORK=${AGIF_BENCH_WORK:-/tmp/agif-bench}
RUNS=${RUNS:-3}
BUILD=${AGIF_BENCH_BUILD:-$WORK/build}
AGIF_ARGS=${AGIF_ARGS:-}
MAKER_CORES=${MAKER_CORES:-}
SETS=("$@")
[ ${#SETS[@]} -gt 0 ] || SETS=(typing ui chart pan photo)
CONVERT=/usr/bin/convert  # the real ImageMagick, not a stand-in earlier on the PATH
PYTHON=/usr/bin/python3   # Debian's, with its Pillow, numpy and matplotlib
case $WORK in *" "*) echo "maker.sh: AGIF_BENCH_WORK must hold no blanks" >&2; exit 2 ;; esac

PIN=()
if [ -n "$MAKER_CORES" ]; then
  [[ $MAKER_CORES =~ ^[1-9][0-9]*$ ]] || { echo "maker.sh: MAKER_CORES must be a number of cores" >&2; exit 2; }
  PIN=(taskset -c "0-$((MAKER_CORES - 1))")
fi

# The peers, netpbm and matplotlib, installed when missing.
[ -f "$ROOT/tools/setup.sh" ] && bash "$ROOT/tools/setup.sh" --bench
for tool in "$CONVERT" /usr/bin/identify ffmpeg gifsicle pnmtopng /usr/bin/time taskset "$PYTHON" cmake; do
  command -v "$tool" > /dev/null || { echo "maker.sh: $tool is missing" >&2; exit 2; }
done

# A release build of agif and its plug-ins.
mkdir -p "$WORK"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DAGIF_TESTS=OFF > "$WORK/maker.cmake.log" 2>&1 ||
  { cat "$WORK/maker.cmake.log" >&2; exit 1; }
cmake --build "$BUILD" --target agif > "$WORK/maker.build.log" 2>&1 || { tail -30 "$WORK/maker.build.log" >&2; exit 1; }
AGIF=$BUILD/bin/agif

# agif build keeps its state file in a private folder under TMPDIR: one of the
# bench's own, so that nothing else on the machine that cleans /tmp meets it.
mkdir -p "$WORK/frames" "$WORK/tmp"
OWN=() SCREENS=() DEBIAN=()
for set in "${SETS[@]}"; do
  case $set in
    pan | screen | photo) OWN+=("$set") ;;
    typing | ui | chart) SCREENS+=("$set") ;;
    *) DEBIAN+=("$set") ;;
  esac
done
[ ${#OWN[@]} -eq 0 ] || "$PYTHON" "$ROOT/bench/make_frames.py" "$WORK/frames" "${OWN[@]}"
[ ${#SCREENS[@]} -eq 0 ] || "$PYTHON" "$ROOT/bench/make_screens.py" "$WORK/frames" "${SCREENS[@]}"
[ ${#DEBIAN[@]} -eq 0 ] || bash "$ROOT/bench/make_sets.sh" "$WORK/frames" "${DEBIAN[@]}"

GIFSKI=$WORK/npm/node_modules/gifski/bin/debian/gifski
if [ ! -x "$GIFSKI" ] && command -v npm > /dev/null; then
  npm install --silent --no-audit --no-fund --prefix "$WORK/npm" gifski@1.7.1 > /dev/null 2>&1 || true
fi
"$GIFSKI" --version > /dev/null 2>&1 || GIFSKI=""

OUT=$WORK/maker
# run NAME CMD...: runs CMD once, pinned when asked, and appends "seconds
# kilobytes" to $OUT/NAME.times; a command that fails leaves NAME.failed.
run() {
  local name=$1
  shift
  [ -f "$OUT/$name.failed" ] && return 0
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f "%M" -o "$OUT/time.out" "${PIN[@]}" "$@" > /dev/null 2> "$OUT/$name.stderr" || {
    grep -v "^Command exited" "$OUT/$name.stderr" | head -1 > "$OUT/$name.failed"
    echo "(failed)" >> "$OUT/$name.failed"
    return 0
  }
  end=$(date +%s%N)
  echo "$(((end - start) / 1000000)) $(tail -1 "$OUT/time.out")" | awk '{ print $1 / 1000, $2 }' >> "$OUT/$name.times"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# recipe NAME STEP...: the steps' times added and their largest peak, run by run.
recipe() {
  local name=$1 step
  shift
  for step in "$@"; do
    [ ! -f "$OUT/$step.failed" ] || { cp "$OUT/$step.failed" "$OUT/$name.failed"; return 0; }
  done
  local files=()
  for step in "$@"; do files+=("$OUT/$step.times"); done
  paste -d' ' "${files[@]}" | awk '{ s = 0; m = 0; for (i = 1; i < NF; i += 2) { s += $i; if ($(i + 1) > m) m = $(i + 1) }
    print s, m }' > "$OUT/$name.times"
}

agif_label="agif build${AGIF_ARGS:+ $AGIF_ARGS}"
[ -n "$AGIF_ARGS" ] || agif_label="agif build (its defaults)"
cores="all $(nproc) cores"
[ -z "$MAKER_CORES" ] || cores="cores 0-$((MAKER_CORES - 1)) (taskset)"
echo
echo "agif: $agif_label; $cores; median of $RUNS runs; ImageMagick $("$CONVERT" -version | awk 'NR == 1 { print $3 }'),"\
  "$(ffmpeg -version | awk 'NR == 1 { print $1, $3 }'), $(gifsicle --version | awk 'NR == 1 { print $2, $3 }')${GIFSKI:+, gifski $("$GIFSKI" --version | awk '{ print $2 }')}"
printf "\n| set | tool | bytes | x smallest peer | mean PSNR dB | median s | x ffmpeg | peak MiB |\n|---|---|---|---|---|---|---|---|\n"
for set in "${SETS[@]}"; do
  frames=$WORK/frames/$set
  # In natural order (frame9 before frame10), as ffmpeg's frame%02d reads them.
  mapfile -t images < <(ls -v "$frames"/frame*.png)
  count=${#images[@]}
  width=$(/usr/bin/identify -format %w "$frames/frame01.png")
  height=$(/usr/bin/identify -format %h "$frames/frame01.png")
  rm -rf "$OUT" && mkdir -p "$OUT/run"
  for ((r = 0; r < RUNS; r++)); do
    rm -rf "$OUT/run"/* "$OUT"/*.gif
    # Paths here hold no blanks, so AGIF_ARGS and the globs split as written.
    # shellcheck disable=SC2086
    run agif env -C "$OUT/run" TMPDIR="$WORK/tmp" "$AGIF" build -q -o "$OUT/agif.gif" $AGIF_ARGS "${images[@]}"
    run ff1 ffmpeg -v error -y -framerate 10 -i "$frames/frame%02d.png" -vf palettegen "$OUT/palette.png"
    run ff2 ffmpeg -v error -y -framerate 10 -i "$frames/frame%02d.png" -i "$OUT/palette.png" -lavfi paletteuse \
      "$OUT/ffmpeg.gif"
    run gs gifsicle -O3 "$OUT/ffmpeg.gif" -o "$OUT/ffmpeg-O3.gif"
    [ -z "$GIFSKI" ] || run gifski "$GIFSKI" -q --fps 10 -W "$width" -H "$height" -o "$OUT/gifski.gif" "${images[@]}"
  done
  recipe ffmpeg ff1 ff2
  recipe ffmpeg_gs ff1 ff2 gs
  tools=(agif ffmpeg ffmpeg_gs)
  [ -z "$GIFSKI" ] || tools+=(gifski)
  declare -A bytes=() psnr=()
  smallest=""
  for tool in "${tools[@]}"; do
    gif=$OUT/${tool/ffmpeg_gs/ffmpeg-O3}.gif
    if [ -f "$OUT/$tool.failed" ] || [ ! -f "$gif" ]; then continue; fi
    bytes[$tool]=$(stat -c %s "$gif")
    psnr[$tool]=$("$PYTHON" "$ROOT/bench/shown_psnr.py" "$gif" "$frames" 10)
    if [ "$tool" != agif ] && { [ -z "$smallest" ] || [ "${bytes[$tool]}" -lt "$smallest" ]; }; then
      smallest=${bytes[$tool]}
    fi
  done
  ff_s=""
  [ -f "$OUT/ffmpeg.failed" ] || ff_s=$(cut -d' ' -f1 "$OUT/ffmpeg.times" | median)
  for tool in "${tools[@]}"; do
    case $tool in
      agif) label=$agif_label ;;
      ffmpeg) label="ffmpeg palettegen + paletteuse" ;;
      ffmpeg_gs) label="ffmpeg + gifsicle -O3" ;;
      gifski) label="gifski --fps 10 -W w -H h" ;;
    esac
    if [ -f "$OUT/$tool.failed" ] || [ -z "${bytes[$tool]:-}" ]; then
      printf "| %s | %s | failed: %s | | | | | |\n" "$set $count×${width}×$height" "$label" \
        "$(tr '\n|' ' /' < "$OUT/$tool.failed" 2> /dev/null | cut -c1-100)"
      continue
    fi
    s=$(cut -d' ' -f1 "$OUT/$tool.times" | median)
    kb=$(cut -d' ' -f2 "$OUT/$tool.times" | median)
    printf "| %s | %s | %d | %s | %s | %.3f | %s | %.1f |\n" "$set $count×${width}×$height" "$label" "${bytes[$tool]}" \
      "$(awk -v a="${bytes[$tool]}" -v b="$smallest" 'BEGIN { if (b > 0) printf "%.2f", a / b }')" "${psnr[$tool]}" "$s" \
      "$(awk -v a="$s" -v b="$ff_s" 'BEGIN { if (b > 0) printf "%.2f", a / b }')" "$(awk -v k="$kb" 'BEGIN { print k / 1024 }')"
  done
  unset bytes psnr
done
