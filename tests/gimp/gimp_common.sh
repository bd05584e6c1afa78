# Shared by the GIMP tests: a fresh temporary folder with its own
# GIMP2_DIRECTORY (the bridge installed in it), and a headless GIMP run under
# timeout. Sourced with AGIF_BUILD_DIR and AGIF_SOURCE_DIR set.
set -euo pipefail

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Makes $work (removed at exit) and $GIMP2_DIRECTORY inside it.
fresh_gimp() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/agif-gimp-test-XXXXXX")
  [ -n "${AGIF_KEEP_WORK:-}" ] || trap 'rm -rf "$work"' EXIT
  export GIMP2_DIRECTORY="$work/gimp"
  mkdir -p "$GIMP2_DIRECTORY/gradients" "$work/home"
  # GTK keeps a list of recent files in the home folder: a home of the test's own.
  export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
  bash "$AGIF_SOURCE_DIR/tools/install-gimp.sh" "$AGIF_BUILD_DIR" >/dev/null
}

# gimp_batch EXPR LOG: one Script-Fu expression, then quit; all output to LOG.
gimp_batch() {
  timeout 300 gimp-console-2.10 -i -d -f -b "$1" -b '(gimp-quit 0)' >"$2" 2>&1 || {
    cat "$2" >&2
    fail "gimp-console did not finish"
  }
}

# A Scheme string literal.
q() {
  local s=${1//\\/\\\\}
  s=${s//\"/\\\"}
  printf '"%s"' "$s"
}

# A sanitizer report of agif's goes to a file of its own, with an exit status
# of its own (1 would read as a refusal), and fails the test.
agif() {
  local status=0 log="${work:-${TMPDIR:-/tmp}}/agif-sanitizer"
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}exitcode=86:log_path=$log" \
    UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}exitcode=86:log_path=$log" \
    "$AGIF_BUILD_DIR/bin/agif" "$@" || status=$?
  if compgen -G "$log.*" >/dev/null; then
    cat "$log".* >&2
    rm -f "$log".*
    fail "agif $* made a sanitizer report"
  fi
  return "$status"
}
