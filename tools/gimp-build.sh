#!/usr/bin/env bash
# agif build through GIMP: opens the images in a headless GIMP (its own
# temporary GIMP2_DIRECTORY with the bridge installed) and makes the GIF
# there, with the same bytes as agif build for PNG, PGM and PPM images (GIMP
# decodes JPEG its own way).
#   tools/gimp-build.sh [agif build's options] IMAGE|FOLDER...
# agif takes the command line, as agif build takes it: the same options, the
# same refusals, --help and --version; -o - (or /dev/stdout, /dev/fd/N) puts
# the GIF on that descriptor. A plain build of the dialogs' fields runs Add
# Still on the first image and Add Motion on each further one through the two
# procedures; every other build (the GIF maker, and whatever agif build does
# to the images itself: --quality, --resize, ...) runs agif build's own stages
# in the bridge on the images GIMP opened (plug-in-agif-build).
# -v shows the GIF writer's trace line, as agif's -v does.
# Exits 0 when the GIF is written, 1 with the plug-in's message when a call
# fails, 2 on a bad command line. AGIF_BUILD_DIR names the build (default:
# build beside this script's folder).
set -uo pipefail
# What the caller handed this script, before it opens anything: a GIF named
# by a descriptor means one of these, as it does for agif.
# (A stat of each, as listing the folder would open a descriptor of its own;
# 255 is bash's, holding this script.)
handed=" "
for ((n = 0; n < 1024; n++)); do
  if [ $n -ne 255 ] && [ -e "/proc/$$/fd/$n" ]; then handed+="$n "; fi
done
here=$(cd "$(dirname "$0")/.." && pwd)
build=${AGIF_BUILD_DIR:-$here/build}

usage() {
  echo "gimp-build: $1" >&2
  echo "usage: tools/gimp-build.sh -o OUT.gif [agif build's options] IMAGE|FOLDER..." >&2
  exit 2
}

for f in agif agif-gimp agstill.so agmotion.so libpm.so; do
  [ -f "$build/bin/$f" ] || usage "$build/bin/$f is missing; bash tools/install-gimp.sh builds it (and installs the plug-in)"
done

# The plan: NUL-terminated NAME=VALUE entries (host/cli/BuildPlan.h), read a byte
# at a time, as names need not be UTF-8.
declare -A field=()
options=()
images=()
still_params=()
motion_params=()
read_plan() {
  local LC_ALL=C entry
  while IFS= read -r -d '' entry; do
    case ${entry%%=*} in
      image) images+=("${entry#*=}") ;;
      option) options+=("${entry#*=}") ;;
      still-param) still_params+=("${entry#*=}") ;;
      motion-param) motion_params+=("${entry#*=}") ;;
      *) field[${entry%%=*}]=${entry#*=} ;;
    esac
  done
}
# agif writes the plan on descriptor 3; its standard output stays this
# script's, as -o - names it.
exec 4>&1
read_plan < <("$build/bin/agif" --plan-to=/dev/fd/3 build "$@" 3>&1 >&4 4>&-; printf 'status=%d\0' $?)
exec 4>&-
[ "${field[status]:-1}" = 0 ] || exit "${field[status]:-1}"
# No plan after status 0: agif was asked for its help or version, which it prints.
[ -n "${field[file]+set}" ] || exec "$build/bin/agif" build "$@"

# The plug-in procedures take the dialogs' fields only; agif build's own
# stages run in the bridge for the rest.
through_bridge=${field[maker]:-0}
for opt in "${options[@]}"; do
  case $opt in
    --quality|--dither|--shared-palette|--fps|--resize|--scale|--transparent-color|--offset|--base-height)
      through_bridge=1 ;;
    --interactive)
      usage "-i fills the plug-ins' dialogs at a terminal; through GIMP give the fields as options" ;;
  esac
done
[ -z "${field[note]:-}" ] || printf '%s\n' "${field[note]}" >&2

utf8() { printf '%s' "$1" | iconv -f UTF-8 -t UTF-8 >/dev/null 2>&1; }

# An empty text leaves the dialog's field as it is, and Script-Fu passes on
# UTF-8 text only; the names of files (the GIF, the palette) go as any bytes.
for name in file loops delay palette transparent-index max-colors size-w size-h cell-comment gif-comment x y comment; do
  [ "$through_bridge" = 0 ] || break
  [ -n "${field[$name]+set}" ] || continue
  [ -n "${field[$name]}" ] || usage "--$name needs a value (an empty text cannot be typed through GIMP)"
  case $name in
    file|palette) ;;
    *) utf8 "${field[$name]}" || usage "--$name is not UTF-8 text, which GIMP cannot pass on" ;;
  esac
done
case ${field[dispose]:-} in
  unspecified) dispose=0 ;;
  none) dispose=1 ;;
  background) dispose=2 ;;
  previous) dispose=3 ;;
  *) dispose=-1 ;;  # as the dialog shows it
esac
count=${#images[@]}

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
# GIMP takes a relative GIMP2_DIRECTORY from the home folder, and the bridge
# wants the state folder's full path.
[[ $work == /* ]] || work=$PWD/$work
# GIMP saves a gradient in gradients/ at exit.
mkdir -p "$work/gimp/gradients" "$work/gimp/environ" "$work/state" "$work/images"
GIMP2_DIRECTORY="$work/gimp" bash "$here/tools/install-gimp.sh" "$build" >/dev/null || exit 1
# The bridge takes a name as ISO-8859-1 text, a character a byte, so that
# every name has a spelling in UTF-8 (scheme_text).
echo "G_FILENAME_ENCODING=ISO-8859-1" >"$work/gimp/environ/agif-gimp-build.env"

bytes() {
  local LC_ALL=C
  echo "${#1}"
}

# A Scheme string literal in plain ASCII: Script-Fu reads \xHH back as that
# byte. With `name`, a byte above 127 is first spelled as its ISO-8859-1
# character (two bytes of UTF-8), for the bridge to turn back into the byte.
scheme_text() {  # TEXT [name]
  local LC_ALL=C text=$1 out='"' c code i
  for ((i = 0; i < ${#text}; i++)); do
    c=${text:i:1}
    case $c in
      [\"\\]) out+="\\$c" ;;
      [\ -~]) out+=$c ;;
      *)
        printf -v code '%d' "'$c"
        if [ "${2:-}" = name ] && [ "$code" -gt 127 ]; then
          printf -v c '\\x%02x\\x%02x' $((0xc0 | code >> 6)) $((0x80 | (code & 0x3f)))
        else
          printf -v c '\\x%02x' "$code"
        fi
        out+=$c ;;
    esac
  done
  printf '%s"' "$out"
}
text() { scheme_text "${field[$1]:-}" "${2:-}"; }  # a field's text, "" when not given

# The descriptor a GIF name stands for (/dev/stdout, /dev/fd/N, a link to
# one ...), or nothing.
descriptor_of() {
  local name=$1 hop
  for hop in 1 2 3 4 5 6 7 8 9 10; do
    case $name in
      /dev/stdin) echo 0; return ;;
      /dev/stdout) echo 1; return ;;
      /dev/stderr) echo 2; return ;;
      /dev/fd/* | /proc/self/fd/* | "/proc/$$/fd/"*)
        [[ ${name##*/} =~ ^[0-9]+$ ]] && echo "${name##*/}"
        return ;;
    esac
    [ -L "$name" ] || return
    local link
    link=$(readlink -- "$name") || return
    [[ $link == /* ]] || link=$(dirname -- "$name")/$link
    name=$link
  done
}
# A descriptor name would be one of GIMP's own: the GIF is written into the
# private folder and copied out through the descriptor at the end (at its
# offset, so `-o /dev/stdout >>log` appends). One the caller did not hand the
# script is refused as agif refuses it.
gif=${field[file]}
fd=$(descriptor_of "$gif")
if [ -n "$fd" ]; then
  # As Add Still tells a descriptor it was not given, or not for writing.
  flags=$(sed -n 's/^flags:[[:space:]]*//p' "/proc/$$/fdinfo/$fd" 2>/dev/null)
  if [[ $handed != *" $fd "* ]]; then
    echo "GIF File name invalid." >&2
    echo "agif: note: -o $gif means descriptor $fd of the call that writes the GIF, and this call was given none; repeat it with the descriptor open ($fd>FILE)" >&2
    exit 1
  elif [ -z "$flags" ] || [ $((8#$flags & 3)) -eq 0 ]; then
    echo "GIF File name invalid." >&2
    echo "agif: note: -o $gif: descriptor $fd was given, but not for writing ($fd>FILE)" >&2
    exit 1
  fi
  gif=$work/descriptor.gif
fi
# In GIMP a name without a folder means the image's folder; agif build's
# means the current one, which is GIMP's start folder here.
[[ $gif == */* ]] || gif=./$gif
if [ "$(bytes "$gif")" -gt 254 ]; then
  echo "gimp-build: $gif is too long a name for the File Name field; set TMPDIR to a folder of a shorter name" >&2
  exit 1
fi

# An image whose full name Script-Fu cannot pass on (not UTF-8) is opened
# through a link of a plain name; its extension stays, for GIMP to choose by.
extension() {
  local LC_ALL=C
  [[ $1 =~ \.[A-Za-z0-9]+$ ]] && printf '%s' "${BASH_REMATCH[0]}"
}
expr="(let* ("
for i in "${!images[@]}"; do
  IFS= read -r -d '' path < <(realpath -z -- "${images[$i]}")
  if ! utf8 "$path"; then
    utf8 "$work" || { echo "gimp-build: $work is not UTF-8 text, which GIMP cannot open an image by; set TMPDIR to another folder" >&2; exit 1; }
    ln -s -- "$path" "$work/images/$i$(extension "${images[$i]}")" || exit 1
    path=$work/images/$i$(extension "${images[$i]}")
  fi
  path=$(scheme_text "$path")
  # An image GIMP cannot open is named in the log by this marker and its number.
  load="(gimp-file-load RUN-NONINTERACTIVE $path $path)"
  expr+="(i$i (car (catch (error \"agif-gimp-build cannot open\" $i) $load))) (d$i (car (gimp-image-get-active-drawable i$i))) "
done
# The procedures' fields, in the order agif's plan lists them: the GIF name
# (perhaps the private file), the frame count and, for Add Motion, Auto-Crop
# are this script's; every other field is what the command line gave.
param() {  # NAME:KIND
  local name=${1%%:*} kind=${1#*:}
  case $name in
    file) scheme_text "$gif" name ;;
    frames) printf '"%s"' "$count" ;;
    auto-crop) printf '\001' ;;  # set per call; no text holds it (scheme_text writes it as \x01)
    *)
      case $kind in
        box) printf '%s' "${field[$name]:--1}" ;;
        dispose) printf '%s' "$dispose" ;;
        name) text "$name" name ;;
        *) text "$name" ;;
      esac ;;
  esac
}
# agif build's command line as one text, each word in single quotes, for the
# bridge to split as a shell would (nothing in it is run).
shell_words() {
  local out="" word q="'"
  for word in "$@"; do out+=" '${word//$q/$q\\$q$q}'"; done
  printf '%s' "${out# }"
}
if [ "$through_bridge" = 1 ]; then
  list=""
  for i in "${!images[@]}"; do list+=" i$i"; done
  expr+=") (plug-in-agif-build RUN-NONINTERACTIVE $(scheme_text "$gif" name) $(scheme_text "$(shell_words "$@")" name)"
  expr+=" $count (vector$list)))"
else
  still_args=""
  for p in "${still_params[@]}"; do still_args+=" $(param "$p")"; done
  motion_args=""
  for p in "${motion_params[@]}"; do motion_args+=" $(param "$p")"; done
  expr+=") (plug-in-agif-add-still RUN-NONINTERACTIVE i0 d0$still_args) "
  motion() {  # image index, auto-crop
    echo "(plug-in-agif-add-motion RUN-NONINTERACTIVE i$1 d$1${motion_args/$'\001'/$2})"
  }
  for ((i = 1; i < count; i++)); do
    if [ "${field[auto-crop]:-1}" -eq 1 ]; then
      # A frame that shows nothing new against frame 1 is added again with
      # Auto-Crop off, so every frame keeps its place and timing (as agif build does).
      expr+="(if (catch #f $(motion $i 1) #t) #t $(motion $i 0)) "
    else
      expr+="$(motion $i 0) "
    fi
  done
  expr+=")"
fi

log="$work/gimp.log"
# In the background, so that a signal reaches the traps while GIMP runs.
GIMP2_DIRECTORY="$work/gimp" AGIF_STATE_DIR="$work/state" AGIF_VERBOSE="${field[verbose]:-0}" timeout "${AGIF_GIMP_TIMEOUT:-300}" \
  gimp-console-2.10 -i -d -f -b "$expr" -b '(gimp-quit 0)' >"$log" 2>&1 &
gimp_pid=$!
wait "$gimp_pid"
status=$?
gimp_pid=""
# Through the procedures, the writer's trace when asked.
[ "$through_bridge" = 1 ] || [ "${field[verbose]:-0}" -eq 0 ] || grep '^WrGIF' "$log" >&2
unopened=$(sed -n 's/^Error: agif-gimp-build cannot open \([0-9][0-9]*\).*$/\1/p' "$log" | head -1)
if [ -n "$unopened" ]; then
  reason=$(awk '/^GIMP-Error: .* procedure .gimp-file-load.:$/ {getline; print; exit}' "$log")
  printf 'gimp-build: GIMP could not open %s%s\n' "${images[$unopened]}" "${reason:+ ($reason)}" >&2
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
# What agif build said in the bridge: its notes, and with -v the writer's trace.
[ "$through_bridge" = 0 ] || grep -E '^(agif: |WrGIF)' "$log" >&2
if [ -n "$fd" ]; then
  cat -- "$gif" >&"$fd" || { echo "gimp-build: the GIF could not be written to ${field[file]}" >&2; exit 1; }
fi
exit 0
