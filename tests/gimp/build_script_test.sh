#!/usr/bin/env bash
# tools/gimp-build.sh against agif build: the same options give the same
# bytes (a frame with nothing new is added again with Auto-Crop off, as agif
# build does) in the same place, a command line agif build refuses is refused
# in its words, and a refused call makes it exit 1 with the plug-in's message.
# The writer's trace only with -v; an image GIMP cannot open is named; a
# signal leaves no private folder behind.
source "$(dirname "$0")/gimp_common.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/agif-gimp-build-test-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
convert -size 48x36 xc:'#c03030' -fill '#2040e0' -draw 'rectangle 4,4 20,20' -define png:color-type=2 a.png
convert -size 48x36 xc:'#c03030' -fill '#2040e0' -draw 'rectangle 10,8 26,24' -define png:color-type=6 b.png
cp a.png c.png  # shows nothing new against frame 1
gimp_build() { AGIF_BUILD_DIR="$AGIF_BUILD_DIR" bash "$AGIF_SOURCE_DIR/tools/gimp-build.sh" --plain "$@"; }

# options | images
cases=(
  "|a.png b.png c.png"
  "--delay 250 --loops 3 --max-colors 16 --comment frame --gif-comment 'the gif'|a.png b.png"
  "--no-auto-crop --dispose previous --x 3 --y 2 --no-cycle|b.png a.png c.png"
)
# same_as_agif BUILD FLAG WORDS CASE...: each "options|images" case built by
# BUILD and by agif build FLAG (empty for none) gives the same GIF, and with
# WORDS set the same standard error.
same_as_agif() {
  local build=$1 flag=$2 words=$3 c
  shift 3
  for c in "$@"; do
    eval "options=(${c%%|*})"
    read -r -a images <<<"${c#*|}"
    rm -f gimp.gif agif.gif
    "$build" -o gimp.gif "${options[@]}" "${images[@]}" 2>gimp.err || { cat gimp.err >&2; fail "gimp-build failed: $c"; }
    agif build ${flag:+"$flag"} -o agif.gif "${options[@]}" "${images[@]}" 2>agif.err || fail "agif build failed: $c"
    cmp gimp.gif agif.gif || fail "the GIFs differ: $c"
    if [ -n "$words" ]; then
      cmp gimp.err agif.err || { diff agif.err gimp.err >&2; fail "not agif build's words: $c"; }
      echo "ok: agif build's own: ${c}"
    else
      echo "ok: ${c}"
    fi
  done
}
same_as_agif gimp_build --plain "" "${cases[@]}"

# Without --plain, and with what agif build does to the images itself, the
# build is agif build's own stages, run in the bridge on the images GIMP
# opened: the same bytes, and the same words on standard error (its notes).
maker_build() { AGIF_BUILD_DIR="$AGIF_BUILD_DIR" bash "$AGIF_SOURCE_DIR/tools/gimp-build.sh" "$@"; }
mkdir made
cp a.png made/1.png
cp b.png made/2.png
cp c.png made/3.png
convert a.png a.ppm
convert b.png -colorspace Gray b.pgm
made=(
  "--fps 10 --optimize|made/"
  "--loops 0 --fps 12 --max-colors 16 --comment 'it'\''s \$x'|a.png b.png c.png"
  "--quality --resize 24x --shared-palette|a.png b.png"
  "--plain --quality --dither 0.5|b.png a.png"
  "--expand|a.png b.png"
  "--fps 8|a.ppm b.pgm a.png"
)
same_as_agif maker_build "" words "${made[@]}"
maker_build -o - a.png b.png >gimp.out 2>/dev/null || fail "gimp-build -o - failed"
agif build -o - a.png b.png >agif.out 2>/dev/null
cmp gimp.out agif.out || fail "not agif build's GIF on standard output"
for asked in --help --version; do
  maker_build "$asked" >gimp.out 2>&1 || fail "gimp-build $asked failed"
  agif build "$asked" >agif.out 2>&1
  cmp gimp.out agif.out || fail "gimp-build $asked is not agif build's"
done
rm -f gimp.out agif.out gimp.gif agif.gif gimp.err agif.err
echo "ok: -o -, --help and --version as agif build"

# The command line is agif build's: what it refuses, the script refuses with
# the same words and exit status, and writes nothing.
nl=$'\n'
long=$(printf 'x%.0s' {1..270}).gif
cp a.png a.keep
refusals=(
  '-o "$long" a.png b.png'           # longer than the File Name field
  '-o out.gif a.png "c.png$nl"'      # no such image, though c.png is there
  '-o a.png a.png b.png'             # the GIF would destroy an image
  '-o out.gif --dely 3 a.png b.png'  # a slip, and what was meant
)
for c in "${refusals[@]}"; do
  eval "args=($c)"
  set +e
  agif build "${args[@]}" >/dev/null 2>agif.err
  want=$?
  gimp_build "${args[@]}" >/dev/null 2>gimp.err
  status=$?
  set -e
  [ $want -eq 2 ] || fail "agif build exited $want: $c"
  [ $status -eq 2 ] || { cat gimp.err >&2; fail "gimp-build exited $status: $c"; }
  cmp -s gimp.err agif.err || { diff agif.err gimp.err >&2; fail "not agif build's words: $c"; }
  [ ! -e out.gif ] && [ ! -e "$long" ] && cmp -s a.png a.keep || fail "a refused call wrote: $c"
  echo "ok: refused as agif build refuses: $c"
done

# Where the GIF goes is where agif build puts it, with agif build's bytes:
# standard output for - and /dev/stdout (no file named -, nothing in GIMP's
# log), a name that is not UTF-8, an image whose name ends in a newline (not
# the image without it), a folder of images; TMPDIR may be a relative name.
# TMPDIR | where | options and images
fe=$'\xfe'
cp b.png "d.png$nl"
cp a.png d.png
mkdir frames rel
cp a.png frames/f1.png
cp b.png frames/f2.png
outputs=(
  '"" stdout -o - a.png b.png'
  '"" stdout -o /dev/stdout b.png a.png'
  '"" stdout -o /dev/fd/1 a.png b.png'
  '"" stdout -o /proc/self/fd/1 b.png a.png'
  '"" "$fe.gif" -o "$fe.gif" a.png b.png'
  '"" out.gif -o out.gif a.png "d.png$nl"'
  '"" out.gif -o out.gif frames'
  'rel out.gif -o out.gif a.png b.png'
)
with_tmpdir() {  # TMPDIR command...: the caller's TMPDIR when it is ""
  local dir=$1
  shift
  if [ -n "$dir" ]; then TMPDIR=$dir "$@"; else "$@"; fi
}
for c in "${outputs[@]}"; do
  eval "row=($c)"
  dir=${row[0]} where=${row[1]} args=("${row[@]:2}")
  rm -f -- agif.out gimp.out agif.gif out.gif -
  with_tmpdir "$dir" agif build --plain "${args[@]}" >agif.out 2>/dev/null || fail "agif build failed: $c"
  [ "$where" = stdout ] || mv -- "$where" agif.gif
  with_tmpdir "$dir" gimp_build "${args[@]}" >gimp.out 2>gimp.err || { cat gimp.err >&2; fail "gimp-build failed: $c"; }
  if [ "$where" = stdout ]; then
    [ -s agif.out ] || fail "agif build wrote nothing on standard output: $c"
    cmp gimp.out agif.out || fail "not agif build's GIF on standard output: $c"
    [ ! -e - ] || fail "a file named - was written: $c"
  else
    [ ! -s gimp.out ] || fail "gimp-build wrote on standard output: $c"
    cmp -- "$where" agif.gif || fail "the GIFs differ: $c"
  fi
  [ -z "$(ls -A rel)" ] || fail "left in the relative TMPDIR: $(ls rel)"
  echo "ok: written where agif build writes: $c"
done
rm -f -- agif.gif out.gif "$fe.gif"

# Any descriptor the caller handed, at its offset; one it did not is refused
# as agif build refuses it.
printf KEEP >agif.log
agif build --plain -o /dev/fd/7 a.png b.png 7>>agif.log 2>/dev/null || fail "agif build to /dev/fd/7 failed"
printf KEEP >gimp.log
gimp_build -o /dev/fd/7 a.png b.png 7>>gimp.log 2>gimp.err || { cat gimp.err >&2; fail "gimp-build to /dev/fd/7 failed"; }
cmp gimp.log agif.log || fail "not agif build's bytes after what /dev/fd/7 held"
set +e
agif build -o /dev/fd/7 a.png b.png 2>agif.err
agif_status=$?
gimp_build -o /dev/fd/7 a.png b.png 2>gimp.err
gimp_status=$?
set -e
[ $gimp_status -eq $agif_status ] || fail "a descriptor not handed: exit $gimp_status, agif build's $agif_status"
cmp gimp.err agif.err || { cat gimp.err >&2; fail "a descriptor not handed is told otherwise than by agif build"; }
rm -f agif.log gimp.log agif.err gimp.err
echo "ok: descriptors"

# A refusal: exit 1, the plug-in's message, no GIF.
set +e
gimp_build -o out.gif --delay abc a.png b.png 2>refused.err
status=$?
set -e
[ $status -eq 1 ] || fail "a refused call exited $status"
grep -qx 'Delay value is invalid;' refused.err || { cat refused.err >&2; fail "the plug-in's message is not shown"; }
[ ! -e out.gif ] || fail "a GIF was written after a refusal"
echo "ok: refusal"

# The writer's trace line only with -v, as agif shows it.
gimp_build -o quiet.gif a.png b.png 2>quiet.err || { cat quiet.err >&2; fail "gimp-build failed"; }
! grep -q '^WrGIF' quiet.err || fail "the writer's trace is shown without -v"
gimp_build -v -o verbose.gif a.png b.png 2>verbose.err || { cat verbose.err >&2; fail "gimp-build -v failed"; }
grep -q '^WrGIF: pic=0' verbose.err || { cat verbose.err >&2; fail "-v does not show the writer's trace"; }
echo "ok: -v"

# Files GIMP cannot open: named, exit 1.
printf 'not an image\n' >text.png
printf 'plain words\n' >notes.txt
for f in text.png notes.txt; do
  set +e
  gimp_build -o out.gif a.png "$f" 2>unopened.err
  status=$?
  set -e
  [ $status -eq 1 ] || fail "an image GIMP cannot open exited $status"
  grep -q "^gimp-build: GIMP could not open $f" unopened.err || { cat unopened.err >&2; fail "$f is not named"; }
done
echo "ok: unopened images"

# A signal while GIMP runs: GIMP is stopped and the private folder removed.
mkdir tmp
for sig in INT TERM HUP; do
  # With job control on, the background job does not start with SIGINT
  # ignored, as it would in a script (and as it is not at a terminal).
  set -m
  TMPDIR="$work/tmp" AGIF_BUILD_DIR="$AGIF_BUILD_DIR" bash "$AGIF_SOURCE_DIR/tools/gimp-build.sh" \
    -o signalled.gif a.png b.png 2>/dev/null &
  pid=$!
  set +m
  # Until GIMP has started in the private folder (a bound, not a timing).
  for ((n = 0; n < 600; n++)); do
    compgen -G "$work/tmp/agif-gimp-build-*/gimp.log" >/dev/null && break
    sleep 0.05
  done
  compgen -G "$work/tmp/agif-gimp-build-*/gimp.log" >/dev/null || fail "gimp-build did not start GIMP"
  kill -"$sig" "$pid"
  set +e
  wait "$pid"
  status=$?
  set -e
  [ $status -ne 0 ] || fail "gimp-build ended by SIG$sig exited 0"
  [ -z "$(ls -A "$work/tmp")" ] || { ls -la "$work/tmp" >&2; fail "SIG$sig left $(ls "$work/tmp")"; }
done
echo "ok: signals"

# install-gimp.sh from another folder finds the build beside its own folder,
# and takes a build folder named as an argument.
(cd / && GIMP2_DIRECTORY="$work/from-elsewhere" bash "$AGIF_SOURCE_DIR/tools/install-gimp.sh" "$AGIF_BUILD_DIR") >/dev/null
[ -x "$work/from-elsewhere/plug-ins/agif-gimp/agif-gimp" ] || fail "install-gimp.sh BUILD_DIR from another folder"
set +e
default=$(cd / && GIMP2_DIRECTORY="$work/default" bash "$AGIF_SOURCE_DIR/tools/install-gimp.sh" 2>&1)
status=$?
set -e
if [ $status -eq 0 ]; then
  [ -x "$work/default/plug-ins/agif-gimp/agif-gimp" ] || fail "install-gimp.sh without a build folder"
else
  grep -q -F "$AGIF_SOURCE_DIR/build/bin/" <<<"$default" || fail "install-gimp.sh looked elsewhere: $default"
fi
echo "ok: install-gimp.sh from another folder"
