#!/usr/bin/env bash
# Writes the frame sets of bench/peers.sh that come from material Debian ships:
#
#   video       20 frames 480x270 of ffmpeg's testsrc2 pattern (moving, gradients)
#   mandelbrot  20 frames 480x270 of ffmpeg's mandelbrot zoom
#   slideshow   8 slides 640x400: GIMP's splash and Wilber, ImageMagick's built-in
#               pictures (rose, wizard, logo, granite, netscape), SMPTE bars
#   sprite      10 frames 320x240: a 30x30 red square moving over ImageMagick's
#               plasma:fractal (seeded), a background of many colours
#   hd          99 frames 1280x720 of ffmpeg's mandelbrot zoom
#   terminal    25 frames 640x384: a terminal typing out the GPL's first lines in
#               DejaVu Sans Mono, the cursor after the text; some frames repeat
#
#   bash bench/make_sets.sh OUT_DIR [SET...]
set -euo pipefail
OUT=$1
shift
SETS=("$@")
[ ${#SETS[@]} -gt 0 ] || SETS=(video mandelbrot slideshow terminal)
CONVERT=/usr/bin/convert

for set in "${SETS[@]}"; do
  dir=$OUT/$set
  [ -f "$dir/.done" ] && continue
  rm -rf "$dir" && mkdir -p "$dir"
  case $set in
    video)
      ffmpeg -v error -f lavfi -i testsrc2=size=480x270:rate=10 -frames:v 20 "$dir/frame%02d.png" ;;
    mandelbrot)
      ffmpeg -v error -f lavfi -i mandelbrot=size=480x270:rate=10 -frames:v 20 "$dir/frame%02d.png" ;;
    sprite)
      "$CONVERT" -seed 7 -size 320x240 plasma:fractal -depth 8 "PNG24:$dir/background.png"
      for i in $(seq 1 10); do
        x=$((10 + (i - 1) * 25))
        "$CONVERT" "$dir/background.png" -fill red -draw "rectangle $x,100 $((x + 29)),129" -depth 8 \
          "PNG24:$(printf "%s/frame%02d.png" "$dir" "$i")"
      done
      rm "$dir/background.png" ;;
    hd)
      ffmpeg -v error -f lavfi -i mandelbrot=size=1280x720:rate=10 -frames:v 99 "$dir/frame%02d.png" ;;
    slideshow)
      i=1
      for source in /usr/share/gimp/2.0/images/gimp-splash.png /usr/share/gimp/2.0/images/wilber.png \
        rose: wizard: logo: granite: netscape:; do
        "$CONVERT" "$source" -background '#202020' -alpha remove -alpha off -resize 640x400 -gravity center \
          -extent 640x400 -depth 8 "PNG24:$(printf "%s/frame%02d.png" "$dir" $i)"
        i=$((i + 1))
      done
      ffmpeg -v error -f lavfi -i smptebars=size=640x400 -frames:v 1 "$(printf "%s/frame%02d.png" "$dir" $i)" ;;
    terminal)
      text=$(head -20 /usr/share/common-licenses/GPL-3)
      for i in $(seq 1 25); do
        lines=$(( i <= 20 ? i : 20 ))  # the last five frames show the same screen
        shown=$(printf "%s\n" "$text" | head -$lines)
        "$CONVERT" -size 640x384 xc:'#1d1f21' -font DejaVu-Sans-Mono -pointsize 13 -fill '#c5c8c6' \
          -annotate +6+16 "\$ less GPL-3
$shown" -fill '#c5c8c6' -draw "rectangle 6,$((6 + 18 * (lines + 1))) 13,$((20 + 18 * (lines + 1)))" \
          -depth 8 "PNG24:$(printf "%s/frame%02d.png" "$dir" "$i")"
      done ;;
    *) echo "make_sets.sh: no set $set" >&2; exit 2 ;;
  esac
  touch "$dir/.done"
done
