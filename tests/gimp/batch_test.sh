#!/usr/bin/env bash
# One headless GIMP session runs a table of cases through the two procedures
# (image kind x layer placement x fields); each GIF must be byte for byte what
# agif makes of the same pixels with the same fields. The state file folder
# is set in GIMP's environ/ folder, so nothing lands in GIMP's start folder.
source "$(dirname "$0")/gimp_common.sh"
fresh_gimp
cd "$work"
mkdir images state start

# The pictures, in every pixel layout GIMP opens a PNG as.
png() {  # name color-type draw-args...
  local name=$1 type=$2
  shift 2
  if [ "$type" = 3 ]; then
    convert -size 64x48 "$@" "PNG8:images/$name.png"  # a palette, and tRNS where a pixel is transparent
  else
    convert -size 64x48 "$@" -depth 8 -define png:color-type="$type" "images/$name.png"
  fi
}
png rgb1 2 xc:'#c03030' -fill '#2040e0' -draw 'rectangle 8,8 30,30'
png rgb2 2 xc:'#c03030' -fill '#2040e0' -draw 'rectangle 14,10 36,32' -fill '#f0f020' -draw 'circle 50,30 56,36'
png rgba1 6 xc:none -fill '#2040e0' -draw 'rectangle 8,8 30,30' -fill '#10a010c8' -draw 'rectangle 32,4 60,40'
png rgba2 6 xc:'#c0303040' -fill '#2040e0' -draw 'rectangle 12,8 34,30' -fill '#10a010' -draw 'rectangle 36,4 60,40'
png gray1 0 xc:'#404040' -fill '#d0d0d0' -draw 'rectangle 8,8 30,30' -fill '#808080' -draw 'circle 48,24 56,30'
png gray2 0 xc:'#404040' -fill '#d0d0d0' -draw 'rectangle 12,8 34,30'
png graya1 4 xc:'#40404000' -fill '#d0d0d0' -draw 'rectangle 8,8 30,30'
png graya2 4 xc:'#404040' -fill '#d0d0d07f' -draw 'rectangle 12,8 34,30'
png index1 3 xc:'#c03030' -fill '#2040e0' -draw 'rectangle 8,8 30,30' -fill '#f0f020' -draw 'circle 48,24 56,30'
png index2 3 xc:'#c03030' -fill '#2040e0' -draw 'rectangle 12,8 34,30'
png tindex1 3 xc:none -fill '#2040e0' -draw 'rectangle 8,8 30,30' -fill '#f0f020' -draw 'circle 48,24 56,30'
png tindex2 3 xc:'#c03030' -fill none -draw 'rectangle 12,8 34,30' -fill '#2040e0' -draw 'rectangle 40,8 50,30'
# 16 bits a channel: GIMP opens it at high precision and hands the bridge 8 bits.
convert -size 64x48 gradient:'#102030-#f0e0d0' -depth 16 -define png:color-type=2 images/deep1.png
convert -size 64x48 gradient:'#302010-#d0e0f0' -depth 16 -define png:color-type=2 images/deep2.png
convert -size 20x16 xc:'#20e040' -fill '#000000' -draw 'rectangle 4,4 12,10' -define png:color-type=2 images/small.png

mkdir -p "$GIMP2_DIRECTORY/environ"
echo "AGIF_STATE_DIR=$work/state" >"$GIMP2_DIRECTORY/environ/agif.env"

still() {  # image file frames cycle loops delay palette tidx remap skip maxc w h cellc gifc
  echo "(plug-in-agif-add-still RUN-NONINTERACTIVE $1 (car (gimp-image-get-active-drawable $1))" \
    "$(q "$2") $(q "$3") $4 $(q "$5") $(q "$6") $(q "$7") $(q "$8") $9 ${10} $(q "${11}") $(q "${12}") $(q "${13}")" \
    "$(q "${14}") $(q "${15}"))"
}
motion() {  # image x y autocrop expand delay maxc dispose comment
  echo "(plug-in-agif-add-motion RUN-NONINTERACTIVE $1 (car (gimp-image-get-active-drawable $1))" \
    "$(q "$2") $(q "$3") $4 $5 $(q "$6") $(q "$7") $8 $(q "$9"))"
}
load() { echo "(car (gimp-file-load RUN-NONINTERACTIVE $(q "$work/images/$1.png") $(q "$work/images/$1.png")))"; }

# Each case: frame 1 through Add Still with default fields, frame 2 through
# Add Motion with default fields, as `agif build` does it.
kinds=(rgb rgba gray graya index tindex deep)
types=(RGB-IMAGE RGBA-IMAGE GRAY-IMAGE GRAYA-IMAGE INDEXED-IMAGE INDEXEDA-IMAGE RGB-IMAGE)  # as GIMP opens them
expr="(begin"
for i in "${!kinds[@]}"; do
  k=${kinds[$i]}
  expr+=" (let* ((a $(load ${k}1)) (b $(load ${k}2)))"
  expr+=" (if (not (= (car (gimp-drawable-type (car (gimp-image-get-active-drawable a)))) ${types[$i]}))"
  expr+=" (error \"$k: GIMP opened frame 1 as another kind of image\"))"
  expr+=" $(still a "$k.gif" "2" -1 "" "" "" "" -1 -1 "" "" "" "" "")"
  expr+=" $(motion b "" "" -1 -1 "" "" -1 "")"
  expr+=")"
done
# A moved layer: a small layer at (10, 5) over frame 1's image is the next
# cell. (Before the fields case: the dialogs remember what it typed.)
expr+=" (let* ((a $(load rgb1)) (l (car (gimp-file-load-layer RUN-NONINTERACTIVE a $(q "$work/images/small.png")))))"
expr+=" $(still a moved.gif 2 -1 "" "" "" "" -1 -1 "" "" "" "" "")"
expr+=" (gimp-image-insert-layer a l 0 -1) (gimp-layer-set-offsets l 10 5) (gimp-image-set-active-layer a l)"
expr+=" $(motion a "" "" 0 -1 "" "" -1 ""))"
# Fields: every field of both dialogs given, the way agif types them.
expr+=" (let* ((a $(load rgb1)) (b $(load rgb2)) (c $(load rgba2)))"
expr+=" $(still a fields.gif 3 0 "" 250 "" "" 1 0 16 "" "" "first cell" "the gif")"
expr+=" $(motion b 5 7 0 1 120 8 2 "second")"
expr+=" $(motion c -6 -3 1 0 30 "" 3 "third"))"
# An animation left in progress: its state file must be in the state folder.
expr+=" (let* ((a $(load rgb1))) $(still a open.gif 2 -1 "" "" "" "" -1 -1 "" "" "" "" ""))"
expr+=")"
(cd start && gimp_batch "$expr" "$work/gimp.log")
grep -q '^batch command executed successfully' gimp.log || { cat gimp.log >&2; fail "the batch failed"; }
# Both entries under Filters > Animation, labelled as the plug-ins register.
for label in "KV+T AGIF-1 Add Still..." "KV+T AGIF-2 Add Motion..."; do
  grep -A8 -F "\"$label\"" "$GIMP2_DIRECTORY/pluginrc" | grep -qF '(menu-path "<Image>/Filters/Animation")' ||
    fail "no menu entry \"$label\" under Filters > Animation"
done
[ ! -e start/KVTAGIF1.DAT ] || fail "the state file is in GIMP's start folder"
[ -f state/KVTAGIF1.DAT ] || fail "the animation in progress has no state file in the folder environ/ names"

# The same pixels through agif, each in a folder of its own; GIMP wrote each
# GIF named without a folder into its image's folder.
compare() {  # name agif-args...
  local name=$1
  shift
  mkdir -p "agif-$name"
  (cd "agif-$name" && agif "$@" 2>"$work/agif.log") || { cat "$work/agif.log" >&2; fail "$name: agif failed"; }
  [ -f "images/$name.gif" ] || fail "$name: GIMP wrote no GIF"
  cmp "images/$name.gif" "agif-$name/$name.gif" || fail "$name: the GIFs differ"
  echo "ok: $name"
}
for k in "${kinds[@]}"; do compare "$k" build --plain -o "$k.gif" "../images/${k}1.png" "../images/${k}2.png"; done
mkdir -p agif-fields
(cd agif-fields &&
  agif still ../images/rgb1.png -o fields.gif -n 3 --no-cycle --delay 250 --remap --no-skip-similar-locals \
    --max-colors 16 --cell-comment "first cell" --gif-comment "the gif" &&
  agif motion ../images/rgb2.png --x 5 --y 7 --no-auto-crop --expand --delay 120 --max-colors 8 \
    --dispose background --comment second &&
  agif motion ../images/rgba2.png --x=-6 --y=-3 --auto-crop --delay 30 --dispose previous --comment third) 2>/dev/null ||
  fail "fields: agif failed"
cmp images/fields.gif agif-fields/fields.gif || fail "fields: the GIFs differ"
echo "ok: fields"
# The layer's top-left corner at (10, 5) of a 48-row picture.
mkdir -p agif-moved
(cd agif-moved && agif still ../images/rgb1.png -o moved.gif -n 2 &&
  agif motion ../images/small.png --no-auto-crop --offset 10,$((48 - 5 - 16 - 1)) --base-height 48) 2>/dev/null ||
  fail "moved: agif failed"
cmp images/moved.gif agif-moved/moved.gif || fail "moved: the GIFs differ"
gifsicle --info images/moved.gif | grep -q 'image #1 20x16 at 10,5' || fail "moved: frame 2 is not at the layer's place"
echo "ok: moved"

# A GIF named by a descriptor: GIMP hands the bridge only its own pipes, so no
# number means a file to write. Each Add Still refuses the name, nothing is
# written to any of them, and GIMP carries on.
mkdir state-fd
echo "AGIF_STATE_DIR=$work/state-fd" >"$GIMP2_DIRECTORY/environ/agif.env"
batch=()
for n in 0 1 2 3 4 5 6 7 8 9 10 11 12; do
  batch+=(-b "(let* ((a $(load rgb1)) (b $(load rgb2))) $(still a "/dev/fd/$n" 2 -1 "" "" "" "" -1 -1 "" "" "" "" "")
              $(motion b "" "" -1 -1 "" "" -1 ""))")
done
(cd start && timeout 300 gimp-console-2.10 -i -d -f "${batch[@]}" -b '(gimp-quit 0)' >"$work/fd.log" 2>&1) ||
  { cat "$work/fd.log" >&2; fail "descriptors: GIMP did not finish"; }
[ "$(grep -c 'GIF File name invalid.' "$work/fd.log")" -ge 13 ] ||
  { cat "$work/fd.log" >&2; fail "descriptors: not every name was refused"; }
grep -q 'batch command executed successfully' "$work/fd.log" && { cat "$work/fd.log" >&2; fail "descriptors: a GIF was written"; }
[ ! -e state-fd/KVTAGIF1.DAT ] || fail "descriptors: an animation was started"
echo "ok: descriptors"
