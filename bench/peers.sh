#!/usr/bin/env bash
# agif build against ImageMagick, ffmpeg and gifski on seven frame sets, in one run.
#
#   bench/peers.sh [SET...]             sets: pan screen photo (bench/make_frames.py),
#                                       video mandelbrot slideshow terminal sprite hd
#                                       (bench/make_sets.sh); default: the first seven
#   bench/peers.sh --profile [SET...]   where agif build's time goes, by phase (perf)
#
# For each set and tool: the median wall time of RUNS runs (default 3), its
# ratio to agif's, the output size, the mean PSNR of the decoded frames against
# the input frames (ImageMagick's compare, frame by frame, after -coalesce) and
# the peak resident memory (/usr/bin/time; for ffmpeg's two passes, the larger).
# Then the sizes after gifsicle -O2. Frames are made by bench/make_frames.py and
# bench/make_sets.sh and kept in $WORK/frames. Every tool is told the same
# delay: 100 ms. agif runs three ways: its plug-ins' own colours (the default),
# --quality, and --optimize. gifski is the npm package's Linux binary, installed
# into $WORK/npm when npm is there (Debian has no gifski package); without it
# the gifski rows are left out.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
WORK=${AGIF_BENCH_WORK:-/tmp/agif-bench}
RUNS=${RUNS:-3}
BUILD=${AGIF_BENCH_BUILD:-$WORK/build}
PROFILE=0
if [ "${1:-}" = --profile ]; then PROFILE=1; shift; fi
SETS=("$@")
[ ${#SETS[@]} -gt 0 ] || SETS=(pan screen photo video mandelbrot slideshow terminal)
CONVERT=/usr/bin/convert  # the real ImageMagick, not a stand-in earlier on the PATH
COMPARE=/usr/bin/compare

# The peers and netpbm, installed when missing.
[ -f "$ROOT/tools/setup.sh" ] && bash "$ROOT/tools/setup.sh" --bench
for tool in "$CONVERT" "$COMPARE" ffmpeg gifsicle pnmtopng /usr/bin/time python3 cmake; do
  command -v "$tool" > /dev/null || { echo "peers.sh: $tool is missing" >&2; exit 2; }
done

# A release build of agif and its plug-ins.
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DAGIF_TESTS=OFF > "$WORK.cmake.log" 2>&1 ||
  { cat "$WORK.cmake.log" >&2; exit 1; }
cmake --build "$BUILD" --target agif > "$WORK.build.log" 2>&1 || { tail -30 "$WORK.build.log" >&2; exit 1; }
AGIF=$BUILD/bin/agif

# agif build keeps its state file in a private folder under TMPDIR: one of the
# bench's own, so that nothing else on the machine that cleans /tmp meets it.
mkdir -p "$WORK/frames" "$WORK/tmp"
OWN=() DEBIAN=()
for set in "${SETS[@]}"; do
  case $set in pan | screen | photo) OWN+=("$set") ;; *) DEBIAN+=("$set") ;; esac
done
[ ${#OWN[@]} -eq 0 ] || python3 "$ROOT/bench/make_frames.py" "$WORK/frames" "${OWN[@]}"
[ ${#DEBIAN[@]} -eq 0 ] || bash "$ROOT/bench/make_sets.sh" "$WORK/frames" "${DEBIAN[@]}"

GIFSKI=$WORK/npm/node_modules/gifski/bin/debian/gifski
if [ ! -x "$GIFSKI" ] && command -v npm > /dev/null; then
  npm install --silent --no-audit --no-fund --prefix "$WORK/npm" gifski@1.7.1 > /dev/null 2>&1 || true
fi
"$GIFSKI" --version > /dev/null 2>&1 || GIFSKI=""

# The share of agif build's samples under each phase's functions (inclusive,
# summed over both plug-ins). Phases nest: the quantizer runs inside the
# reduction, the LZW coder inside the GIF writer (whose frames are coded on
# the assembly's worker threads too, counted with it).
if [ $PROFILE = 1 ]; then
  command -v perf > /dev/null || { echo "peers.sh: perf is missing (linux-perf)" >&2; exit 2; }
  printf "\n| set | wall s | image reading | cell reduction (all) | of it: quantizer | auto-crop | sort + mark | state file | GIF writer (all) | of it: LZW |\n|---|---|---|---|---|---|---|---|---|---|\n"
  for set in "${SETS[@]}"; do
    rm -rf "$WORK/run" && mkdir -p "$WORK/run"
    start=$(date +%s.%N)
    perf record -q --call-graph dwarf,16384 -F 999 -o "$WORK/perf.data" -- \
      env -C "$WORK/run" TMPDIR="$WORK/tmp" "$AGIF" build -q -o "$WORK/profile.gif" --delay 100 "$WORK/frames/$set"/frame*.png \
      > /dev/null 2>&1
    wall=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.2f", b - a }')
    perf report -i "$WORK/perf.data" --children --sort symbol --stdio -g none 2> /dev/null |
      awk -v set="$set" -v wall="$wall" '
        $1 ~ /%$/ && $3 == "[.]" { sub("%", "", $1); share[$4] += $1 }
        function p(v) { return sprintf("%.1f%%", v) }
        END {
          state = share["CreateStateFile"] + share["ReadStateHeader"] + share["ReadFirstFrame"] + \
                  share["AppendCell"] + share["ReadStateFile"] + share["DeleteStateFile"]
          printf "| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", set, wall, p(share["ReadImageFile"]),
            p(share["ReduceCellColors"]), p(share["conv24to8"]), p(share["AutoCropCell"]),
            p(share["SortColorTable"] + share["MarkTransparentPixels"]), p(state), p(share["WriteAnimGIF"] + share["FramesAhead::Work"]),
            p(share["LzwCompress"])
        }'
    rm -f "$WORK/perf.data"
  done
  exit 0
fi

# run NAME CMD...: runs CMD once, appends "seconds kilobytes" to $WORK/NAME.times.
run() {
  local name=$1
  shift
  # A peer that fails (ImageMagick runs out of its cache on 99 HD frames) gets a row that says so.
  [ -f "$WORK/$name.failed" ] && return 0
  /usr/bin/time -f "%e %M" -o "$WORK/time.out" "$@" > /dev/null 2> "$WORK/$name.stderr" || {
    case $name in agif*) echo "peers.sh: $name failed:" >&2; tail -5 "$WORK/$name.stderr" >&2; exit 1 ;; esac
    grep -v "^Command exited" "$WORK/$name.stderr" | head -1 > "$WORK/$name.failed"
    return 0
  }
  cat "$WORK/time.out" >> "$WORK/$name.times"
}

# The tools, each writing $2 from the frames in $1.
tool_cmd() {
  local tool=$1 frames=$2 out=${3:-}
  case $tool in
    agif) echo env -C "$WORK/run" TMPDIR="$WORK/tmp" "$AGIF" build -q -o "$out" --delay 100 --loops -1 "$frames"/frame*.png ;;
    agif_q) echo env -C "$WORK/run" TMPDIR="$WORK/tmp" "$AGIF" build -q -o "$out" --delay 100 --loops -1 --quality "$frames"/frame*.png ;;
    agif_opt) echo env -C "$WORK/run" TMPDIR="$WORK/tmp" "$AGIF" build -q -o "$out" --delay 100 --loops -1 --optimize "$frames"/frame*.png ;;
    # gifski shrinks frames to about 800 x 600 unless told the size.
    gifski) echo "$GIFSKI" -q --fps 10 -W "$(/usr/bin/identify -format %w "$frames/frame01.png")" \
      -H "$(/usr/bin/identify -format %h "$frames/frame01.png")" -o "$out" "$frames"/frame*.png ;;
    im) echo "$CONVERT" -delay 10 -loop 0 "$frames"/frame*.png "$out" ;;
    im_opt) echo "$CONVERT" -delay 10 -loop 0 "$frames"/frame*.png -layers Optimize "$out" ;;
    ff1) echo ffmpeg -v error -y -framerate 10 -i "$frames/frame%02d.png" -vf palettegen "$WORK/palette.png" ;;
    ff2) echo ffmpeg -v error -y -framerate 10 -i "$frames/frame%02d.png" -i "$WORK/palette.png" -lavfi paletteuse "$out" ;;
  esac
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Mean PSNR of the GIF's frames, coalesced, against the input frames (identical frames count as 99 dB).
mean_psnr() {
  local gif=$1 frames=$2 dir=$WORK/psnr
  rm -rf "$dir" && mkdir -p "$dir"
  "$CONVERT" "$gif" -coalesce -background black -alpha remove -alpha off "$dir/out%02d.png"
  # A frame shown for k times 100 ms stands for k input frames (--optimize merges frames that change nothing).
  local shown=() j=0
  for ticks in $(/usr/bin/identify -format "%T\n" "$gif"); do
    local k=$(((ticks + 5) / 10))
    [ $k -ge 1 ] || k=1
    for ((t = 0; t < k; t++)); do shown+=("$j"); done
    j=$((j + 1))
  done
  local i=0 sum=0 n=0
  for input in "$frames"/frame*.png; do
    local decoded
    [ $i -lt ${#shown[@]} ] || { echo "n/a"; return; }
    decoded=$(printf "%s/out%02d.png" "$dir" "${shown[$i]}")
    [ -f "$decoded" ] || { echo "n/a"; return; }
    local p
    p=$("$COMPARE" -metric PSNR "$input" "$decoded" null: 2>&1 || true)
    case $p in inf*) p=99 ;; esac
    sum=$(awk -v s="$sum" -v p="${p%% *}" 'BEGIN { print s + p }')
    n=$((n + 1)) i=$((i + 1))
  done
  awk -v s="$sum" -v n="$n" 'BEGIN { printf "%.2f", s / n }'
}

case $WORK in *" "*) echo "peers.sh: AGIF_BENCH_WORK must hold no blanks" >&2; exit 2 ;; esac
printf "\n| set | tool | median s | x agif | x agif --quality | bytes | mean PSNR dB | peak MiB |\n|---|---|---|---|---|---|---|---|\n"
SIZES=""
for set in "${SETS[@]}"; do
  frames=$WORK/frames/$set
  rm -rf "$WORK/run" "$WORK"/*.times "$WORK"/*.failed "$WORK/out/$set".* && mkdir -p "$WORK/run" "$WORK/out"
  for ((r = 0; r < RUNS; r++)); do
    rm -f "$WORK/run"/*
    # Paths here hold no blanks, so the command lines split as written.
    run agif $(tool_cmd agif "$frames" "$WORK/out/$set.agif.gif")
    run agif_q $(tool_cmd agif_q "$frames" "$WORK/out/$set.agif-q.gif")
    run agif_opt $(tool_cmd agif_opt "$frames" "$WORK/out/$set.agif-opt.gif")
    [ -z "$GIFSKI" ] || run gifski $(tool_cmd gifski "$frames" "$WORK/out/$set.gifski.gif")
    run im $(tool_cmd im "$frames" "$WORK/out/$set.im.gif")
    run im_opt $(tool_cmd im_opt "$frames" "$WORK/out/$set.im-opt.gif")
    run ff1 $(tool_cmd ff1 "$frames")
    run ff2 $(tool_cmd ff2 "$frames" "$WORK/out/$set.ffmpeg.gif")
  done
  # ffmpeg's recipe is both passes: add the times run by run, keep the larger peak.
  [ ! -f "$WORK/ff1.failed" ] || cp "$WORK/ff1.failed" "$WORK/ffmpeg.failed"
  [ ! -f "$WORK/ff2.failed" ] || cp "$WORK/ff2.failed" "$WORK/ffmpeg.failed"
  touch "$WORK/ff1.times" "$WORK/ff2.times"
  paste -d' ' "$WORK/ff1.times" "$WORK/ff2.times" | awk '{ print $1 + $3, ($2 > $4 ? $2 : $4) }' > "$WORK/ffmpeg.times"
  agif_s=$(cut -d' ' -f1 "$WORK/agif.times" | median)
  agif_q_s=$(cut -d' ' -f1 "$WORK/agif_q.times" | median)
  tools=(agif agif_q agif_opt im im_opt ffmpeg)
  [ -z "$GIFSKI" ] || tools+=(gifski)
  for tool in "${tools[@]}"; do
    case $tool in
      agif) label="agif build"; gif=$set.agif.gif ;;
      agif_q) label="agif build --quality"; gif=$set.agif-q.gif ;;
      agif_opt) label="agif build --optimize"; gif=$set.agif-opt.gif ;;
      gifski) label="gifski --fps 10 -W w -H h"; gif=$set.gifski.gif ;;
      im) label="convert -delay 10 -loop 0"; gif=$set.im.gif ;;
      im_opt) label="convert ... -layers Optimize"; gif=$set.im-opt.gif ;;
      ffmpeg) label="ffmpeg palettegen + paletteuse"; gif=$set.ffmpeg.gif ;;
    esac
    if [ -f "$WORK/$tool.failed" ]; then
      printf "| %s | %s | failed: %s | | | | | |\n" "$set" "$label" "$(cut -c1-90 "$WORK/$tool.failed")"
      continue
    fi
    s=$(cut -d' ' -f1 "$WORK/$tool.times" | median)
    kb=$(cut -d' ' -f2 "$WORK/$tool.times" | median)
    bytes=$(stat -c %s "$WORK/out/$gif")
    psnr=$(mean_psnr "$WORK/out/$gif" "$frames")
    printf "| %s | %s | %.2f | %.1f | %.1f | %d | %s | %.1f |\n" "$set" "$label" "$s" \
      "$(awk -v a="$s" -v b="$agif_s" 'BEGIN { print (b > 0 ? a / b : 0) }')" \
      "$(awk -v a="$s" -v b="$agif_q_s" 'BEGIN { print (b > 0 ? a / b : 0) }')" "$bytes" "$psnr" \
      "$(awk -v k="$kb" 'BEGIN { print k / 1024 }')"
  done
  for gif in agif ffmpeg; do
    [ ! -f "$WORK/out/$set.$gif.gif" ] || gifsicle -O2 "$WORK/out/$set.$gif.gif" -o "$WORK/out/$set.$gif.O2.gif"
  done
  bytes_of() { stat -c %s "$1" 2> /dev/null || echo "failed"; }
  SIZES+=$(printf "| %s | %s | %s | %s | %s | %s | %s |" "$set" "$(bytes_of "$WORK/out/$set.agif.gif")" \
    "$(bytes_of "$WORK/out/$set.agif.O2.gif")" "$(bytes_of "$WORK/out/$set.agif-opt.gif")" \
    "$(bytes_of "$WORK/out/$set.im-opt.gif")" \
    "$(bytes_of "$WORK/out/$set.ffmpeg.gif")" "$(bytes_of "$WORK/out/$set.ffmpeg.O2.gif")")$'\n'
done
printf "\n| set | agif bytes | agif + gifsicle -O2 | agif --optimize | convert -layers Optimize | ffmpeg | ffmpeg + gifsicle -O2 |\n|---|---|---|---|---|---|---|\n%s" "$SIZES"
