#!/usr/bin/env bash
# Puts agif-gimp, agstill.so, agmotion.so and libpm.so into a user's own GIMP
# folder: $GIMP2_DIRECTORY/plug-ins/agif-gimp (GIMP2_DIRECTORY defaults to
# GIMP's own, ~/.config/GIMP/2.10, and is made when missing). GIMP finds the
# two menu entries under Filters > Animation at its next start.
#   tools/install-gimp.sh              builds what is missing or out of date
#                                      into build/ beside tools/, then installs
#   tools/install-gimp.sh BUILD_DIR    installs what BUILD_DIR holds
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
# agif too, which tools/gimp-build.sh needs.
targets=(agif-gimp agstill agmotion pm agif)
if [ $# -eq 0 ]; then
  build=$here/build
  if [ ! -f "$build/CMakeCache.txt" ]; then
    generator=()
    ! command -v ninja >/dev/null || generator=(-G Ninja)
    echo "install-gimp: configuring $build (without the tests; -DAGIF_TESTS=ON adds them)" >&2
    cmake -S "$here" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DAGIF_TESTS=OFF >&2
  fi
  # The build tool rebuilds only what is out of date.
  cmake --build "$build" --target "${targets[@]}" >&2
else
  build=$1
fi
bin="$build/bin"
for f in agif-gimp agstill.so agmotion.so libpm.so; do
  if [ ! -f "$bin/$f" ]; then
    echo "install-gimp: $bin/$f is missing; build first (cmake --build $build --target ${targets[*]})" >&2
    exit 2
  fi
done
gimpdir=${GIMP2_DIRECTORY:-${XDG_CONFIG_HOME:-$HOME/.config}/GIMP/2.10}
dest="$gimpdir/plug-ins/agif-gimp"
mkdir -p "$dest"
# Installed side by side: the bridge and the plug-ins find libpm.so and each
# other through $ORIGIN.
install -m 0755 "$bin/agif-gimp" "$dest/agif-gimp"
install -m 0644 "$bin/agstill.so" "$bin/agmotion.so" "$bin/libpm.so" "$dest/"
echo "$dest"
