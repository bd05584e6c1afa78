#!/usr/bin/env bash
# tools/gimp-build.sh against agif build: the same options give the same
# bytes (a frame with nothing new is added again with Auto-Crop off, as agif
# build does), and a refused call makes it exit 1 with the plug-in's message.
source "$(dirname "$0")/gimp_common.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/agif-gimp-build-test-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
convert -size 48x36 xc:'#c03030' -fill '#2040e0' -draw 'rectangle 4,4 20,20' -define png:color-type=2 a.png
convert -size 48x36 xc:'#c03030' -fill '#2040e0' -draw 'rectangle 10,8 26,24' -define png:color-type=6 b.png
cp a.png c.png  # shows nothing new against frame 1
gimp_build() { AGIF_BUILD_DIR="$AGIF_BUILD_DIR" bash "$AGIF_SOURCE_DIR/tools/gimp-build.sh" "$@"; }

# options | images
cases=(
  "|a.png b.png c.png"
  "--delay 250 --loops 3 --max-colors 16 --comment frame --gif-comment 'the gif'|a.png b.png"
  "--no-auto-crop --dispose previous --x 3 --y 2 --no-cycle|b.png a.png c.png"
)
for c in "${cases[@]}"; do
  eval "options=(${c%%|*})"
  read -r -a images <<<"${c#*|}"
  rm -f gimp.gif agif.gif
  gimp_build -o gimp.gif "${options[@]}" "${images[@]}" 2>gimp.err || { cat gimp.err >&2; fail "gimp-build failed: $c"; }
  agif build -o agif.gif "${options[@]}" "${images[@]}" 2>/dev/null || fail "agif build failed: $c"
  cmp gimp.gif agif.gif || fail "the GIFs differ: $c"
  echo "ok: ${c}"
done

# A refusal: exit 1, the plug-in's message, no GIF.
set +e
gimp_build -o out.gif --delay abc a.png b.png 2>refused.err
status=$?
set -e
[ $status -eq 1 ] || fail "a refused call exited $status"
grep -qx 'Delay value is invalid;' refused.err || { cat refused.err >&2; fail "the plug-in's message is not shown"; }
[ ! -e out.gif ] || fail "a GIF was written after a refusal"
echo "ok: refusal"
