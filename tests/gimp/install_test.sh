#!/usr/bin/env bash
# The one install command in a fresh clone (which has no build): it builds
# what the bridge needs, installs into GIMP's own folder (made as needed), and
# GIMP then lists the two procedures. A second run builds nothing. The clone
# is of the committed tree; ccache keeps the build short after the first run.
source "$(dirname "$0")/gimp_common.sh"
fresh_gimp
rm -rf "$GIMP2_DIRECTORY"
unset GIMP2_DIRECTORY
cd "$work"
git clone -q "$AGIF_SOURCE_DIR" agif
[ ! -e agif/build ] || fail "the clone has a build already"
# Paths relative to the work folder hash alike from run to run.
export CCACHE_BASEDIR=$work CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
(cd agif && bash tools/install-gimp.sh) >install.out 2>install.err || { cat install.err >&2; fail "the install failed"; }
gimpdir=$XDG_CONFIG_HOME/GIMP/2.10
[ "$(cat install.out)" = "$gimpdir/plug-ins/agif-gimp" ] || fail "installed into $(cat install.out), not GIMP's own folder"
for f in agif-gimp agstill.so agmotion.so libpm.so; do
  cmp "agif/build/bin/$f" "$gimpdir/plug-ins/agif-gimp/$f" || fail "$f is not what was built"
done
echo "ok: built and installed from a fresh clone"

# GIMP, with its folder left to its own default, lists the procedures.
gimp_batch "(gimp-message \"started\")" "$work/gimp.log"
for label in "KV+T AGIF-1 Add Still..." "KV+T AGIF-2 Add Motion..."; do
  grep -qF "\"$label\"" "$gimpdir/pluginrc" || { cat gimp.log >&2; fail "GIMP does not list \"$label\""; }
done
echo "ok: GIMP lists both procedures"

before=$(stat -c %Y.%N agif/build/bin/agif-gimp agif/build/bin/agstill.so)
(cd agif && bash tools/install-gimp.sh) >/dev/null 2>again.err || { cat again.err >&2; fail "the second install failed"; }
[ "$(stat -c %Y.%N agif/build/bin/agif-gimp agif/build/bin/agstill.so)" = "$before" ] || fail "the second run rebuilt"
echo "ok: a second run builds nothing"
