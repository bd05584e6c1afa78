#!/usr/bin/env bash
# One run through GIMP's own windows (under the Xvfb that xvfb-run gives):
# with another animation in progress, open an image, pick "KV+T AGIF-1 Add
# Still..." by GIMP's action search, answer its question No (nothing changes),
# pick it again and answer Yes, type into the dialog, press Enter; flip the image, pick Add Motion and choose a
# disposal by its mnemonic; edit again and repeat the last call with
# Filters > Repeat (RUN-WITH-LAST-VALS). The GIF must be what agif makes of the
# same pixels. Then, in a second session, an image of two layers through
# Filters > Animation > Animated GIF from Layers: its dialog, OK, and Repeat
# with the entries it remembers; the GIF is agif build's of the same frames.
# openbox gives the windows their title bars; screenshots of the three
# dialogs, each beside the canvas it works on, are kept in AGIF_ARTEFACT_DIR
# (and copied to docs/ with AGIF_UPDATE_DOCS=1).
source "$(dirname "$0")/gimp_common.sh"
[ -n "${DISPLAY:-}" ] || fail "no display: run under xvfb-run -a"
fresh_gimp
cd "$work"
mkdir state
export AGIF_STATE_DIR="$work/state"
artefacts=${AGIF_ARTEFACT_DIR:-$work/artefacts}
mkdir -p "$artefacts"
# A frame as a person would draw one: sky, sun, hill and a house.
convert -size 320x240 gradient:'#6fa8dc'-'#d9ead3' -fill '#f1c232' -draw 'circle 250,60 278,60' \
  -fill '#6aa84f' -draw 'ellipse 160,250 230,80 180,360' -fill '#c02020' -draw 'rectangle 40,130 110,190' \
  -fill '#ffffff' -draw 'rectangle 58,150 76,190' -depth 8 -define png:color-type=2 frame.png

gimp_pid=""
wm_pid=""
cleanup_gimp() {
  if [ -n "$gimp_pid" ]; then kill "$gimp_pid" 2>/dev/null || true; wait "$gimp_pid" 2>/dev/null || true; fi
}
trap 'cleanup_gimp; [ -z "$wm_pid" ] || kill "$wm_pid" 2>/dev/null; rm -rf "$work"' EXIT
openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!

find_window() {  # title regex -> window id, waiting up to 60 s
  local id=""
  for _ in $(seq 1 300); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.2
  done
  return 1
}
gone() {  # title regex: wait until no window of it shows
  for _ in $(seq 1 300); do
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
    sleep 0.2
  done
  return 1
}
focus() { xdotool windowactivate --sync "$1" 2>/dev/null || true; xdotool windowfocus --sync "$1"; sleep 0.3; }
shot() { import -window root "$artefacts/$1"; }
# A dialog beside GIMP's canvas (the window at 0,0), and the screenshot of both.
beside() {  # dialog file
  xdotool windowmove --sync "$1" 620 150 2>/dev/null || xdotool windowmove "$1" 620 150
  sleep 0.7
  local X Y WIDTH HEIGHT WINDOW SCREEN
  eval "$(xdotool getwindowgeometry --shell "$1")"
  local right=$((X + WIDTH + 12)) bottom=$((Y + HEIGHT + 12))
  ((right > 1030)) || right=1030
  ((bottom > 800)) || bottom=800
  import -window root -crop "${right}x${bottom}+0+0" +repage "$artefacts/$2"
}
# GIMP's window at the screen's top left, at its own size.
place_gimp() { xdotool windowmove "$1" 0 0; sleep 0.5; }
# Runs a GIMP action by its menu label through the action search (the "/" key).
action() {
  focus "$image_window"
  xdotool key --clearmodifiers slash
  local search
  search=$(find_window '^Search Actions$') || fail "the action search did not open"
  focus "$search"
  xdotool type --delay 30 "$1"
  sleep 1
  xdotool key Return
}

timeout 600 gimp-2.10 --no-splash --no-fonts "$work/frame.png" >"$work/gimp.log" 2>&1 &
gimp_pid=$!
image_window=$(find_window 'frame.*GIMP') || { cat gimp.log >&2; fail "GIMP's image window did not show"; }
sleep 2
place_gimp "$image_window"

# An animation in progress: Add Still asks before it replaces it. No leaves
# it as it was and opens no dialog; Yes goes on to the dialog.
agif still frame.png -o old.gif -n 5 2>/dev/null || fail "agif could not start the old animation"
cp state/KVTAGIF1.DAT old.dat
question='^KV\+T AGIF-1 Add Still\.\.\.$'
action "KV+T AGIF-1 Add Still"
ask=$(find_window "$question") || { shot failed-question.png; fail "Add Still did not ask about the animation in progress"; }
focus "$ask"
xdotool key Escape
gone "$question" || fail "the question stayed open"
sleep 1
! xdotool search --onlyvisible --name '^KV\+T Animated GIF \(1\)' >/dev/null 2>&1 || fail "No opened the dialog"
cmp old.dat state/KVTAGIF1.DAT || fail "No changed the animation in progress"
action "KV+T AGIF-1 Add Still"
ask=$(find_window "$question") || fail "Add Still did not ask again"
focus "$ask"
xdotool key alt+y

# Add Still: the file name, then Tab to the frame count, Enter for Create.
still=$(find_window '^KV\+T Animated GIF \(1\)') || { shot failed-still.png; fail "the Add Still dialog did not open"; }
focus "$still"
xdotool type --delay 20 "gui.gif"
xdotool key Tab ctrl+a
xdotool type --delay 20 "3"
sleep 0.5
beside "$still" gimp-add-still.png
xdotool key Return
gone '^KV\+T Animated GIF \(1\)' || { shot failed-still.png; fail "the Add Still dialog stayed open"; }
for _ in $(seq 1 100); do cmp -s old.dat state/KVTAGIF1.DAT || break; sleep 0.1; done
[ -f state/KVTAGIF1.DAT ] && ! cmp -s old.dat state/KVTAGIF1.DAT || fail "Add Still stored no animation"

# Edit, then Add Motion with "Restore background" (Alt+B) and Enter for Add.
action "Flip image horizontally"
sleep 2
action "KV+T AGIF-2 Add Motion"
motion=$(find_window '^KV\+T Animated GIF \(2\)') || { shot failed-motion.png; fail "the Add Motion dialog did not open"; }
focus "$motion"
xdotool key alt+b
sleep 0.5
beside "$motion" gimp-add-motion.png
xdotool key Return
gone '^KV\+T Animated GIF \(2\)' || { shot failed-motion.png; fail "the Add Motion dialog stayed open"; }

# Edit again; Filters > Repeat runs Add Motion with the entries it remembers.
action "Flip image vertically"
sleep 2
focus "$image_window"
xdotool key ctrl+f
for _ in $(seq 1 150); do [ -f gui.gif ] && [ ! -f state/KVTAGIF1.DAT ] && break; sleep 0.2; done
shot gimp-after-repeat.png
[ -f gui.gif ] || fail "no GIF after the third frame"
cleanup_gimp
gimp_pid=""

# The same three pictures through agif: frame 2 flipped left to right, frame 3
# upside down as well.
convert frame.png -flop -define png:color-type=2 frame2.png
convert frame2.png -flip -define png:color-type=2 frame3.png
mkdir agif-run
(cd agif-run && agif still ../frame.png -o gui.gif -n 3 && agif motion ../frame2.png --dispose background &&
  agif motion ../frame3.png --dispose background) 2>/dev/null || fail "agif failed"
gifsicle --info gui.gif >&2
cmp gui.gif agif-run/gui.gif || fail "the GIF made in GIMP's windows differs from agif's"
[ "$(gifsicle --info gui.gif | grep -c 'disposal background')" = 2 ] ||
  fail "Repeat did not use the remembered disposal"
echo "ok: the GIF made through GIMP's dialogs is agif's"

# Animated GIF from Layers: the frame, and the frame flipped above it, as the
# two layers of one image (saved as XCF first, by a headless GIMP).
gimp_batch "(let* ((i (car (gimp-file-load RUN-NONINTERACTIVE $(q "$work/frame.png") $(q "$work/frame.png"))))
  (l (car (gimp-file-load-layer RUN-NONINTERACTIVE i $(q "$work/frame2.png")))))
  (gimp-image-insert-layer i l 0 0) (gimp-item-set-name l \"flipped\")
  (gimp-xcf-save 0 i l $(q "$work/walk.xcf") $(q "$work/walk.xcf")))" "$work/xcf.log"
# The first session was stopped, not quit: without its backups GIMP does not
# offer to recover them.
rm -rf "$GIMP2_DIRECTORY/backups"
timeout 600 gimp-2.10 --no-splash --no-fonts "$work/walk.xcf" >"$work/gimp-layers.log" 2>&1 &
gimp_pid=$!
image_window=$(find_window 'walk.*GIMP') || { shot failed-walk.png; cat "$work/gimp-layers.log" >&2; fail "GIMP's window for walk.xcf did not show"; }
sleep 2
place_gimp "$image_window"
action "Animated GIF from Layers"
layers_title='^Animated GIF from Layers$'
dialog=$(find_window "$layers_title") || { shot failed-layers.png; fail "the from-layers dialog did not open"; }
focus "$dialog"
# The file name starts as the image's own with .gif (walk.gif, beside it);
# Loops by its mnemonic, then Enter for OK.
xdotool key alt+l ctrl+a
xdotool type --delay 20 "2"
sleep 0.5
beside "$dialog" gimp-from-layers.png
xdotool key Return
gone "$layers_title" || { shot failed-layers.png; fail "the from-layers dialog stayed open"; }
for _ in $(seq 1 150); do [ -s walk.gif ] && break; sleep 0.2; done
[ -s walk.gif ] || { shot failed-layers.png; cat gimp-layers.log >&2; fail "from-layers wrote no walk.gif beside the image"; }
agif build -q -o agif-walk.gif --loops 2 --delay 100 --max-colors 256 frame.png frame2.png || fail "agif build failed"
cmp walk.gif agif-walk.gif || fail "the GIF from the layers is not agif build's of the same frames"
# Filters > Repeat: the same GIF again, with the entries the dialog kept.
mv walk.gif first-walk.gif
focus "$image_window"
xdotool key ctrl+f
for _ in $(seq 1 150); do [ -s walk.gif ] && break; sleep 0.2; done
cmp walk.gif first-walk.gif || fail "Repeat did not make the same GIF with the remembered entries"
cleanup_gimp
gimp_pid=""
echo "ok: Animated GIF from Layers through its dialog and Repeat"

if [ -n "${AGIF_UPDATE_DOCS:-}" ]; then
  cp "$artefacts/gimp-add-still.png" "$artefacts/gimp-add-motion.png" "$artefacts/gimp-from-layers.png" \
    "$AGIF_SOURCE_DIR/docs/"
fi
echo "ok: screenshots in $artefacts"
