# Sourced by the GIMP benches: the source and build folders, the runs, a work
# folder removed at exit, a GIMP profile of its own with agif installed.
#   source session.sh NAME [BUILD_DIR] [RUNS]   (sets here, build, runs, work)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(cd "${2:-$here/build}" && pwd)
runs=${3:-5}
work=$(mktemp -d "${TMPDIR:-/tmp}/$1-XXXXXX")
trap 'rm -rf "$work"' EXIT
export GIMP2_DIRECTORY="$work/gimp"
mkdir -p "$GIMP2_DIRECTORY/gradients"
bash "$here/tools/install-gimp.sh" "$build" >/dev/null
