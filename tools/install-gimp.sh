#!/usr/bin/env bash
# Puts agif-gimp, agstill.so, agmotion.so and libpm.so into a user's own GIMP
# folder: $GIMP2_DIRECTORY/plug-ins/agif-gimp (GIMP2_DIRECTORY defaults to
# ~/.config/GIMP/2.10). GIMP finds the two menu entries under
# Filters > Animation at its next start.
#   tools/install-gimp.sh [BUILD_DIR]   (default: build beside this script's folder)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
bin="$build/bin"
for f in agif-gimp agstill.so agmotion.so libpm.so; do
  if [ ! -f "$bin/$f" ]; then
    echo "install-gimp: $bin/$f is missing; build first (cmake --build $build)" >&2
    exit 2
  fi
done
gimpdir=${GIMP2_DIRECTORY:-$HOME/.config/GIMP/2.10}
dest="$gimpdir/plug-ins/agif-gimp"
mkdir -p "$dest"
# Installed side by side: the bridge and the plug-ins find libpm.so and each
# other through $ORIGIN.
install -m 0755 "$bin/agif-gimp" "$dest/agif-gimp"
install -m 0644 "$bin/agstill.so" "$bin/agmotion.so" "$bin/libpm.so" "$dest/"
echo "$dest"
