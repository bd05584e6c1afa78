#!/usr/bin/env bash
# `cmake --install` into a temporary prefix: agif, its plug-ins and samples,
# and the GIMP plug-in folder all land under the prefix, and the installed
# agif runs the demo from there on its own.
#   install_test.sh BUILD_DIR
set -uo pipefail
build=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/agif-install-test-XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
fail=0
check() {  # description, command...
  local what=$1
  shift
  if ! "$@"; then
    echo "FAIL: $what" >&2
    fail=1
    return 1
  fi
}

# A GIMP folder named by its full path would be written outside the prefix:
# never from a test.
gimp_dir=$(sed -n 's/^AGIF_GIMP_INSTALL_DIR:[A-Z]*=//p' "$build/CMakeCache.txt")
case "$gimp_dir" in
  /*) echo "FAIL: AGIF_GIMP_INSTALL_DIR is $gimp_dir, outside any prefix; not installing" >&2; exit 1 ;;
esac
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log" >&2; exit 1; }
# Nothing outside the prefix.
check "every installed file is under the prefix" \
  bash -c '! grep -E "^-- (Installing|Up-to-date): " "$1" | grep -v -F -- "$2/"' _ "$work/install.log" "$prefix"
for f in bin/agif lib/agif/agstill.so lib/agif/agmotion.so lib/agif/libpm.so; do
  check "$f installed" test -f "$prefix/$f"
done
check "samples installed" test "$(ls "$prefix"/share/agif/samples/frame*.png 2>/dev/null | wc -l)" -ge 2
if [ -f "$build/bin/agif-gimp" ]; then
  for f in agif-gimp agstill.so agmotion.so libpm.so; do
    check "GIMP plug-in folder has $f" test -f "$prefix/lib/gimp/2.0/plug-ins/agif-gimp/$f"
  done
fi

# The installed agif, away from the build and the sources: the plug-ins and
# the samples it uses are the installed ones.
mkdir -p "$work/run"
out=$(cd "$work/run" && env -u AGIF_PLUGIN_DIR "$prefix/bin/agif" plugins 2>&1)
check "agif plugins loads the installed plug-ins ($out)" test $? -eq 0
path=$(cd "$work/run" && env -u AGIF_PLUGIN_DIR "$prefix/bin/agif" demo -q -o demo.gif 2>"$work/demo.err")
check "agif demo exits 0 ($(cat "$work/demo.err"))" test $? -eq 0
check "agif demo prints the GIF it wrote" test "$path" = "$work/run/demo.gif"
check "the demo GIF starts with a GIF signature" test "$(head -c 6 "$work/run/demo.gif" 2>/dev/null)" = GIF89a
exit $fail
