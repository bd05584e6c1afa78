#!/usr/bin/env bash
# agif build through GIMP: opens the images in a headless GIMP (its own
# temporary GIMP2_DIRECTORY with the bridge installed), runs Add Still on the
# first and Add Motion on each further one through the two procedures, and
# writes the same bytes as `agif build` with the same options for PNG, PGM
# and PPM images (GIMP decodes JPEG its own way).
#   tools/gimp-build.sh [-v] -o OUT.gif [field options of agif build] IMAGE...
# -v shows the GIF writer's trace line, as agif's -v does.
# Exits 0 when the GIF is written, 1 with the plug-in's message when a call
# fails, 2 on a bad command line. AGIF_BUILD_DIR names the build (default:
# build beside this script's folder).
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${AGIF_BUILD_DIR:-$here/build}

usage() {
  echo "gimp-build: $1" >&2
  echo "usage: tools/gimp-build.sh [-v] -o OUT.gif [field options of agif build] IMAGE..." >&2
  exit 2
}

# Every field starts unset: an empty text and -1 leave the dialog's field as it is.
declare -A text=([file]="" [loops]="" [delay]="" [palette]="" [tidx]="" [maxc]="" [sizew]="" [sizeh]=""
                 [cellc]="" [gifc]="" [x]="" [y]="" [comment]="")
declare -A box=([cycle]=-1 [remap]=-1 [skip]=-1 [expand]=-1 [dispose]=-1)
autocrop=1
verbose=0
images=()

set_text() {
  [ -n "$2" ] || usage "$1 needs a value (an empty text cannot be typed through GIMP)"
  text[$1]=$2
}

args=("$@")
n=${#args[@]}
i=0
while [ $i -lt $n ]; do
  opt=${args[$i]}
  i=$((i + 1))
  inline=0
  if [[ $opt == --*=* ]]; then
    value=${opt#*=}
    opt=${opt%%=*}
    inline=1
  fi
  case "$opt" in
    -o|--file|--loops|--delay|--palette|--transparent-index|--max-colors|--size-w|--size-h|--cell-comment|\
    --gif-comment|--x|--y|--comment|--dispose)
      if [ $inline -eq 0 ]; then
        [ $i -lt $n ] || usage "$opt needs a value"
        value=${args[$i]}
        i=$((i + 1))
      fi ;;
  esac
  case "$opt" in
    -o|--file) set_text file "$value" ;;
    --loops) set_text loops "$value" ;;
    --delay) set_text delay "$value" ;;
    --palette) set_text palette "$value" ;;
    --transparent-index) set_text tidx "$value" ;;
    --max-colors) set_text maxc "$value" ;;
    --size-w) set_text sizew "$value" ;;
    --size-h) set_text sizeh "$value" ;;
    --cell-comment) set_text cellc "$value" ;;
    --gif-comment) set_text gifc "$value" ;;
    --x) set_text x "$value" ;;
    --y) set_text y "$value" ;;
    --comment) set_text comment "$value" ;;
    --dispose)
      case "$value" in
        unspecified) box[dispose]=0 ;;
        none) box[dispose]=1 ;;
        background) box[dispose]=2 ;;
        previous) box[dispose]=3 ;;
        *) usage "--dispose takes unspecified, none, background or previous" ;;
      esac ;;
    --cycle) box[cycle]=1 ;;
    --no-cycle) box[cycle]=0 ;;
    --remap) box[remap]=1 ;;
    --skip-similar-locals) box[skip]=1 ;;
    --no-skip-similar-locals) box[skip]=0 ;;
    --expand) box[expand]=1 ;;
    --auto-crop) autocrop=1 ;;
    --no-auto-crop) autocrop=0 ;;
    -v|--verbose) verbose=1 ;;
    -q|--quiet) ;;  # there is no progress bar
    -*) usage "unknown option $opt" ;;
    *) images+=("$opt") ;;
  esac
done

[ -n "${text[file]}" ] || usage "the GIF file to write is needed: -o OUT.gif"
count=${#images[@]}
{ [ "$count" -ge 2 ] && [ "$count" -le 99 ]; } || usage "2 to 99 images are needed, one for each frame; $count given"
for f in "${images[@]}"; do
  [ -r "$f" ] || usage "$f: cannot be read"
done
for f in agif-gimp agstill.so agmotion.so libpm.so; do
  [ -f "$build/bin/$f" ] || usage "$build/bin/$f is missing; build first"
done

# A private folder for GIMP's settings, and one for the state file (as agif
# build keeps its own); GIMP runs in the caller's folder, so GIF and palette
# names mean what they mean to agif build.
# Ended by a signal, GIMP is stopped and the folder removed all the same.
work=""
gimp_pid=""
cleanup() {
  if [ -n "$gimp_pid" ]; then
    kill -TERM "$gimp_pid" 2>/dev/null  # timeout passes it on to GIMP
    wait "$gimp_pid" 2>/dev/null
  fi
  [ -z "$work" ] || rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP
work=$(mktemp -d "${TMPDIR:-/tmp}/agif-gimp-build-XXXXXX") || exit 1
mkdir -p "$work/gimp/gradients" "$work/state"  # GIMP saves a gradient there at exit
GIMP2_DIRECTORY="$work/gimp" bash "$here/tools/install-gimp.sh" "$build" >/dev/null || exit 1

q() {  # a Scheme string literal
  local s=${1//\\/\\\\}
  s=${s//\"/\\\"}
  printf '"%s"' "$s"
}

expr="(let* ("
for i in "${!images[@]}"; do
  path=$(realpath "${images[$i]}")
  # An image GIMP cannot open is named in the log by this marker.
  load="(gimp-file-load RUN-NONINTERACTIVE $(q "$path") $(q "$path"))"
  expr+="(i$i (car (catch (error \"agif-gimp-build cannot open\" $(q "${images[$i]}")) $load))) (d$i (car (gimp-image-get-active-drawable i$i))) "
done
expr+=") (plug-in-agif-add-still RUN-NONINTERACTIVE i0 d0 $(q "${text[file]}") $(q "$count") ${box[cycle]} $(q "${text[loops]}") $(q "${text[delay]}") $(q "${text[palette]}") $(q "${text[tidx]}") ${box[remap]} ${box[skip]} $(q "${text[maxc]}") $(q "${text[sizew]}") $(q "${text[sizeh]}") $(q "${text[cellc]}") $(q "${text[gifc]}")) "
motion() {  # image index, auto-crop
  echo "(plug-in-agif-add-motion RUN-NONINTERACTIVE i$1 d$1 $(q "${text[x]}") $(q "${text[y]}") $2 ${box[expand]} $(q "${text[delay]}") $(q "${text[maxc]}") ${box[dispose]} $(q "${text[comment]}"))"
}
for ((i = 1; i < count; i++)); do
  if [ $autocrop -eq 1 ]; then
    # A frame that shows nothing new against frame 1 is added again with
    # Auto-Crop off, so every frame keeps its place and timing (as agif build does).
    expr+="(if (catch #f $(motion $i 1) #t) #t $(motion $i 0)) "
  else
    expr+="$(motion $i 0) "
  fi
done
expr+=")"

log="$work/gimp.log"
# In the background, so that a signal reaches the traps while GIMP runs.
GIMP2_DIRECTORY="$work/gimp" AGIF_STATE_DIR="$work/state" timeout "${AGIF_GIMP_TIMEOUT:-300}" \
  gimp-console-2.10 -i -d -f -b "$expr" -b '(gimp-quit 0)' >"$log" 2>&1 &
gimp_pid=$!
wait "$gimp_pid"
status=$?
gimp_pid=""
[ $verbose -eq 0 ] || grep '^WrGIF' "$log" >&2
unopened=$(sed -n 's/^Error: agif-gimp-build cannot open "\(.*\)" *$/\1/p' "$log" | head -1)
if [ -n "$unopened" ]; then
  reason=$(awk '/^GIMP-Error: .* procedure .gimp-file-load.:$/ {getline; print; exit}' "$log")
  echo "gimp-build: GIMP could not open $unopened${reason:+ ($reason)}" >&2
  exit 1
fi
if [ $status -ne 0 ] || ! grep -q "^batch command executed successfully" "$log"; then
  # The message of the call that failed: the last error GIMP reported for a
  # procedure of the bridge.
  message=$(awk '/^GIMP-Error: .* for procedure .plug-in-agif-/ {m=""; grab=1; next}
                 grab && /^$/ {grab=0; last=m; next}
                 grab {m = m (m == "" ? "" : "\n") $0}
                 END {print (grab ? m : last)}' "$log")
  if [ -n "$message" ]; then
    printf '%s\n' "$message" >&2
  else
    echo "gimp-build: GIMP did not finish the animation (status $status):" >&2
    grep -v '^$' "$log" | tail -5 >&2
  fi
  exit 1
fi
exit 0
