#!/usr/bin/env bash
# Refusals through the batch route: each call fails with the plug-in's own
# message as GIMP's error text, and the animation's state file is left as it
# was. The state folder comes from AGIF_STATE_DIR in GIMP's environment.
source "$(dirname "$0")/gimp_common.sh"
fresh_gimp
cd "$work"
mkdir state start
convert -size 40x30 xc:'#c03030' -fill '#2040e0' -draw 'rectangle 4,4 20,20' -define png:color-type=2 frame.png
export AGIF_STATE_DIR="$work/state"
load="(car (gimp-file-load RUN-NONINTERACTIVE $(q "$work/frame.png") $(q "$work/frame.png")))"
drawable="(car (gimp-image-get-active-drawable a))"
still() {  # file delay palette
  echo "(plug-in-agif-add-still RUN-NONINTERACTIVE a $drawable $(q "$1") \"3\" -1 \"\" $(q "$2") $(q "$3") \"\" -1 -1 \"\" \"\" \"\" \"\" \"\")"
}
motion() {  # x delay
  echo "(plug-in-agif-add-motion RUN-NONINTERACTIVE a $drawable $(q "$1") \"\" -1 -1 $(q "$2") \"\" -1 \"\")"
}
tried() { echo "(catch #f $1)"; }

# Add Motion before any Add Still, then the animation that the rest leaves alone.
(cd start && gimp_batch "(let* ((a $load)) $(tried "$(motion "" "")") $(still anim.gif "" ""))" "$work/first.log")
grep -q '^batch command executed successfully' first.log || { cat first.log >&2; fail "Add Still did not go through"; }
[ -f state/KVTAGIF1.DAT ] || fail "Add Still left no state file"
cp state/KVTAGIF1.DAT before.dat

# message | call
cases=(
  $'You have not defined the GIF image;\nUse "KV+T AGIF-1 Add Still..." first.|first'
  $'GIF File name invalid.|'"$(still no-such-folder/anim.gif "" "")"
  $'Palette not found;\nEnter a valid palette name.|'"$(still anim.gif "" ../../etc)"
  $'Delay value is invalid;\nEnter 0..655350 milliseconds.\n(saved in 10 ms increments)|'"$(still anim.gif abc "")"
  $'Delay value is invalid;\nEnter 0..655350 milliseconds.\n(saved in 10 ms increments)|'"$(motion "" 9999999)"
  $'Subimage position value(s) are invalid;\nEnter valid numbers or 0.\n(Values will be cropped at image edges)|'"$(motion "x" "")"
)
expr="(let* ((a $load))"
for c in "${cases[@]}"; do
  call=${c#*|}
  [ "$call" = first ] || expr+=" $(tried "$call")"
done
expr+=")"
(cd start && gimp_batch "$expr" "$work/refusals.log")
cat first.log refusals.log >all.log
for c in "${cases[@]}"; do
  message=${c%%|*}
  # GIMP prints a failed call's error text as its own paragraph.
  awk -v want="$message" 'BEGIN {RS=""} index($0, "for procedure") && index($0, want) {found=1} END {exit !found}' \
    all.log || { cat all.log >&2; fail "no error text: $message"; }
  echo "ok: ${message%%$'\n'*}"
done
cmp before.dat state/KVTAGIF1.DAT || fail "a refused call changed the state file"
[ -z "$(ls start)" ] || fail "files were left in GIMP's start folder: $(ls start)"
[ "$(ls state)" = KVTAGIF1.DAT ] || fail "the state folder holds more than the state file: $(ls state)"
echo "ok: the state file is as it was"

# Without a display the dialog cannot open: the call says so instead of
# crashing. A state folder that cannot be entered is named.
interactive="(plug-in-agif-add-still RUN-INTERACTIVE a $drawable \"\" \"\" -1 \"\" \"\" \"\" \"\" -1 -1 \"\" \"\" \"\" \"\" \"\")"
(cd start && unset DISPLAY WAYLAND_DISPLAY && export AGIF_STATE_DIR="$work/no-such-folder" &&
  gimp_batch "(let* ((a $load)) $(tried "$interactive") $(tried "$(still anim.gif "" "")"))" "$work/setup.log")
for message in "agif-gimp: there is no display to show the dialog on; run the procedure non-interactively" \
  "AGIF_STATE_DIR names $work/no-such-folder, which cannot be used (No such file or directory)"; do
  grep -qxF "$message" setup.log || { cat setup.log >&2; fail "no error text: $message"; }
  echo "ok: $message"
done
cmp before.dat state/KVTAGIF1.DAT || fail "a refused call changed the state file"
