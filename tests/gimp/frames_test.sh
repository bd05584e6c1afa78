#!/usr/bin/env bash
# What GIMP shows is what the GIF gets, and GIMP says where the animation is.
# One headless session runs a table of cases through the two procedures; each
# GIF must be byte for byte what agif makes of the same pixels and fields,
# and GIMP's messages must tell each call's outcome. Then two sessions started
# in two folders, with no state folder set, make one GIF between them.
source "$(dirname "$0")/gimp_common.sh"
fresh_gimp
cd "$work"
mkdir images start state one two
convert -size 64x48 xc:'#c03030' -fill '#2040e0' -draw 'rectangle 8,8 30,30' -define png:color-type=2 images/back.png
convert -size 20x16 xc:'#20e040' -fill '#000000' -draw 'rectangle 4,4 12,10' -define png:color-type=2 images/small.png
convert -size 20x16 xc:none -define png:color-type=6 images/clear.png
# The canvas that GIMP shows with the small layer at (10, 5) over the back.
convert images/back.png images/small.png -geometry +10+5 -composite -define png:color-type=2 images/canvas.png

mkdir -p "$GIMP2_DIRECTORY/environ"
echo "AGIF_STATE_DIR=$work/state" >"$GIMP2_DIRECTORY/environ/agif.env"

load() { echo "(car (gimp-file-load RUN-NONINTERACTIVE $(q "$work/images/$1.png") $(q "$work/images/$1.png")))"; }
still() {  # image file
  echo "(plug-in-agif-add-still RUN-NONINTERACTIVE $1 (car (gimp-image-get-active-drawable $1)) $(q "$2") \"2\" -1" \
    '"" "" "" "" -1 -1 "" "" "" "" "")'
}
motion() {  # image x y
  echo "(plug-in-agif-add-motion RUN-NONINTERACTIVE $1 (car (gimp-image-get-active-drawable $1)) $(q "$2") $(q "$3")" \
    '0 -1 "" "" -1 "")'
}
# The small layer over the back at X, Y, made active, then FORMS on it.
layered() {  # x y forms...
  local x=$1 y=$2
  shift 2
  echo "(let* ((a $(load back)) (l (car (gimp-file-load-layer RUN-NONINTERACTIVE a $(q "$work/images/small.png")))))" \
    "(gimp-image-insert-layer a l 0 -1) (gimp-layer-set-offsets l $x $y) (gimp-image-set-active-layer a l) $* a)"
}

# name | Script-Fu | agif's commands on the same pixels (in a folder of their own) | gifsicle --info line
cases=(
  "above|(let* ((b $(load back)) (a $(layered 50 -10))) $(still b above.gif) $(motion a "" ""))|still ../images/back.png -o above.gif -n 2; motion ../images/small.png --no-auto-crop --x 50 --y=-10|image #1 14x6 at 50,0"
  "canvas|(let* ((a $(layered 10 5)) (b $(load back))) $(still a canvas.gif) $(motion b "" ""))|still ../images/canvas.png -o canvas.gif -n 2; motion ../images/back.png --no-auto-crop|logical screen 64x48"
  "opacity|(let* ((b $(load back)) (a $(layered 10 5 "(gimp-layer-set-opacity l 40)"))) $(still b opacity.gif) $(motion a "" ""))|still ../images/back.png -o opacity.gif -n 2; motion ../images/clear.png --no-auto-crop --x 10 --y 5|image #1 20x16 at 10,5 transparent"
)
expr="(begin"
for c in "${cases[@]}"; do
  IFS='|' read -r _ call _ _ <<<"$c"
  expr+=" $call"
done
# Add Still over an animation in progress; Add Motion on a hidden layer and
# on one off the canvas.
expr+=" (let* ((a $(load back))) $(still a first.gif) $(still a second.gif))"
expr+=" (let* ((a $(layered 10 5 "(gimp-item-set-visible l FALSE)"))) (catch #f $(motion a "" "")))"
expr+=" (let* ((a $(layered 500 5))) (catch #f $(motion a "" "")))"
expr+=")"
(cd start && gimp_batch "$expr" "$work/gimp.log")
grep -q '^batch command executed successfully' gimp.log || { cat gimp.log >&2; fail "the batch failed"; }

for c in "${cases[@]}"; do
  IFS='|' read -r name _ commands info <<<"$c"
  gif="images/$name.gif"
  [ -f "$gif" ] || { cat gimp.log >&2; fail "$name: no GIF in the image's folder"; }
  mkdir "agif-$name"
  IFS=';' read -ra steps <<<"$commands"
  for step in "${steps[@]}"; do
    read -ra args <<<"$step"
    (cd "agif-$name" && agif "${args[@]}" 2>>"$work/agif.log") || { cat agif.log >&2; fail "$name: agif $step failed"; }
  done
  gifsicle --info "$gif" | grep -qF "$info" || { gifsicle --info "$gif" >&2; fail "$name: not \"$info\""; }
  cmp "$gif" "agif-$name/$name.gif" || fail "$name: the GIFs differ"
  echo "ok: $name"
done

size=$(stat -c %s images/above.gif)
for said in "Frame 1 of 2 stored" "Wrote $work/images/above.gif (2 frames, $size bytes)" \
  "Add Still replaced the animation of 2 frames (1 stored) for $work/images/first.gif with a new one." \
  "Layer \"small.png\" is hidden" \
  "Layer \"small.png\" (20 x 16 pixels at 500, 5) lies outside the GIF's canvas of 64 x 48 pixels"; do
  grep -qF "$said" gimp.log || { cat gimp.log >&2; fail "GIMP was not told: $said"; }
  echo "ok: $said"
done
! grep -q '^WrGIF' gimp.log || fail "the writer's trace is shown without asking"
[ -z "$(ls start)" ] || fail "files were left in GIMP's start folder: $(ls start)"
echo "ok: no trace, nothing in the start folder"

# No state folder set: the state file lives under GIMP's own folder, so a
# GIMP started in another folder goes on with the animation.
rm "$GIMP2_DIRECTORY/environ/agif.env"
(cd one && gimp_batch "(let* ((a $(load back))) $(still a folders.gif))" "$work/one.log")
[ -f "$GIMP2_DIRECTORY/agif/KVTAGIF1.DAT" ] || { cat one.log >&2; fail "folders: no state file under GIMP's folder"; }
(cd two && gimp_batch "(let* ((a $(load canvas))) $(motion a "" ""))" "$work/two.log")
grep -q '^batch command executed successfully' two.log || { cat two.log >&2; fail "folders: Add Motion failed"; }
mkdir agif-folders
(cd agif-folders && agif still ../images/back.png -o folders.gif -n 2 &&
  agif motion ../images/canvas.png --no-auto-crop) 2>/dev/null || fail "folders: agif failed"
cmp images/folders.gif agif-folders/folders.gif || fail "folders: the GIFs differ"
[ -z "$(ls -A one)$(ls -A two)" ] || fail "folders: files in GIMP's start folders: $(ls -A one two)"
echo "ok: one animation from GIMPs started in two folders"
