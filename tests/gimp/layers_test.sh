#!/usr/bin/env bash
# Animated GIF from Layers in a headless GIMP: an image of tagged layers
# decodes (giflib, as a viewer shows it) to the layers, bottom first, with the
# delays their names give; opaque untagged layers give agif build's bytes for
# the same frames; what it cannot make is refused in words.
source "$(dirname "$0")/gimp_common.sh"
fresh_gimp
cd "$work"
convert -size 64x48 xc:'#c03030' -fill '#2040e0' -draw 'rectangle 0,24 63,47' -define png:color-type=2 back.png
convert -size 16x12 xc:'#20e040' -define png:color-type=2 ball.png
for k in 1 2 3; do
  convert back.png -fill '#f0f0f0' -draw "rectangle $((k * 8)),4 $((k * 8 + 10)),14" -define png:color-type=2 "same$k.png"
done

layer() {  # image file name x y [forms on l]
  local file=$1 name=$2 x=$3 y=$4
  shift 4
  echo "(let* ((l (car (gimp-file-load-layer RUN-NONINTERACTIVE i $(q "$work/$file"))))) (gimp-image-insert-layer i l 0 0)" \
    "(gimp-item-set-name l $(q "$name")) (gimp-layer-set-offsets l $x $y) $*)"
}
from_layers() {  # gif options
  echo "(plug-in-agif-from-layers RUN-NONINTERACTIVE i (car (gimp-image-get-active-drawable i)) $(q "$1") $(q "$2"))"
}
# The bottom layer is the background; each further layer a frame.
tagged="(let* ((i (car (gimp-file-load RUN-NONINTERACTIVE $(q "$work/back.png") $(q "$work/back.png")))))
  (gimp-item-set-name (car (gimp-image-get-active-layer i)) \"Background (200ms)\")
  $(layer ball.png "ball (replace)" 10 8)
  $(layer ball.png "ball 2 (50 ms)" -6 -4)
  $(layer ball.png "faint" 40 30 "(gimp-layer-set-opacity l 40)")
  $(layer ball.png "half (combine)" 40 30 "(gimp-layer-set-opacity l 60)")
  $(from_layers tagged.gif "--loops 2"))"
same="(let* ((i (car (gimp-file-load RUN-NONINTERACTIVE $(q "$work/same1.png") $(q "$work/same1.png")))))
  $(layer same2.png two 0 0) $(layer same3.png three 0 0) $(from_layers same.gif "--fps 12 --max-colors 64"))"
one="(let* ((i (car (gimp-file-load RUN-NONINTERACTIVE $(q "$work/back.png") $(q "$work/back.png")))))
  (catch #f $(from_layers one.gif "")))"
named="(let* ((i (car (gimp-file-load RUN-NONINTERACTIVE $(q "$work/same1.png") $(q "$work/same1.png")))))
  $(layer same2.png two 0 0) (catch #f $(from_layers named.gif "--fps 12 same3.png")))"
elsewhere="(let* ((i (car (gimp-file-load RUN-NONINTERACTIVE $(q "$work/same1.png") $(q "$work/same1.png")))))
  $(layer same2.png two 0 0) (catch #f $(from_layers elsewhere.gif "-o other.gif --fps 12")))"
typo="(let* ((i (car (gimp-file-load RUN-NONINTERACTIVE $(q "$work/same1.png") $(q "$work/same1.png")))))
  $(layer same2.png two 0 0) (catch #f $(from_layers typo.gif "--fsp 12")))"
gimp_batch "(begin $tagged $same $one $named $elsewhere $typo)" gimp.log
grep -q '^batch command executed successfully' gimp.log || { cat gimp.log >&2; fail "the batch failed"; }

# Each frame as giflib composes it: the pixel at x,y ("none" where nothing shows).
"$AGIF_BUILD_DIR/bin/gif_frames" tagged.gif frame >delays || fail "tagged.gif does not decode"
pixel() {  # frame x y
  local file=frame-$1.pam header
  header=$(grep -abo ENDHDR "$file" | head -1 | cut -d: -f1)
  od -An -tx1 -j $((header + 7 + ($3 * 64 + $2) * 4)) -N4 "$file" |
    awk '{ print ($4 == "00") ? "none" : $1 $2 $3 }'
}
# frame x y colour | why
rows=(
  "1 5 5 c03030|frame 1 is the background"
  "1 5 30 2040e0|its lower half"
  "2 12 10 20e040|the ball at 10,8"
  "3 12 10 none|the ball was (replace): its part is cleared before frame 3"
  "3 30 10 c03030|outside the ball's part the background stays"
  "3 0 0 20e040|frame 3's ball, half off the canvas at -6,-4, shows its lower right"
  "3 9 7 20e040|the last pixel of that ball on the canvas"
  "3 10 8 none|the first pixel past it, cleared with ball 1"
  "3 42 32 2040e0|a layer at 40% opacity shows nothing: frame 3 shows for it too"
  "4 42 32 20e040|at 60% it shows"
  "4 12 10 none|and what was cleared stays clear under combine"
)
for row in "${rows[@]}"; do
  read -r k x y want <<<"${row%%|*}"
  got=$(pixel "$k" "$x" "$y")
  [ "$got" = "$want" ] || fail "${row#*|}: frame $k at $x,$y is $got, not $want"
  echo "ok: ${row#*|}"
done
# Delays from the names, 100 ms (10 a second) for the untagged; the faint
# layer shows nothing new, so its time goes to the frame before.
[ "$(cut -d' ' -f2 delays | tr '\n' ' ')" = "200 100 150 100 " ] ||
  { cat delays >&2; fail "the delays are not the names' (200, 100, 50 + 100, 100)"; }
gifsicle --info tagged.gif | grep -q 'loop count 2' || fail "--loops 2 was not taken"
echo "ok: the delays the names give"

agif build -q -o agif-same.gif --fps 12 --max-colors 64 same1.png same2.png same3.png || fail "agif build failed"
cmp same.gif agif-same.gif || fail "the same frames gave other bytes than agif build"
echo "ok: the same frames give agif build's bytes"

grep -q 'makes a frame of each layer, and back.png has one' gimp.log || { cat gimp.log >&2; fail "one layer was not refused"; }
[ ! -e one.gif ] || fail "one layer made a GIF"
grep -q 'the options name same3.png, but the frames are the image.s layers' gimp.log ||
  { cat gimp.log >&2; fail "an image in the options was not refused"; }
[ ! -e named.gif ] || fail "an image in the options made a GIF"
grep -q -- '-o other.gif: the GIF.s file is the File name the call gives' gimp.log ||
  { cat gimp.log >&2; fail "-o in the options was not refused"; }
[ ! -e other.gif ] && [ ! -e elsewhere.gif ] || fail "-o in the options made a GIF"
grep -q 'did you mean --fps?' gimp.log || { cat gimp.log >&2; fail "a slip in the options was not told"; }
! grep -q 'Run with --help' gimp.log || fail "a call from GIMP is told to run --help"
echo "ok: refused in words"
