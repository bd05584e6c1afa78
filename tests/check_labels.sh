#!/usr/bin/env bash
# Every test of the build carries one of the labels that CONTRIBUTING.md
# names, so that `ctest -L fast` and the rest between them cover the suite.
#   check_labels.sh CTEST BUILD_DIR LABEL...
# ctest -N rewrites the log of the ctest that runs this test, so it reads a
# copy of the build's test lists (which include the discovered tests by their
# full paths) in a folder of its own.
set -euo pipefail
ctest=$1
build=$2
shift 2
known=$(IFS='|'; echo "$*")
lists=$(mktemp -d "${TMPDIR:-/tmp}/agif-labels-XXXXXX")
trap 'rm -rf "$lists"' EXIT
(cd "$build" && find . -name CTestTestfile.cmake) | while read -r f; do
  mkdir -p "$lists/$(dirname "$f")"
  cp "$build/$f" "$lists/$f"
done
all=$("$ctest" --test-dir "$lists" -N | sed -n 's/^Total Tests: //p')
unlabelled=$("$ctest" --test-dir "$lists" -N -LE "^($known)\$")
if ! grep -q '^Total Tests: 0$' <<<"$unlabelled"; then
  echo "tests with none of the labels $*:" >&2
  grep 'Test *#' <<<"$unlabelled" >&2
  exit 1
fi
[ "$all" -gt 0 ] || { echo "no tests found in $build" >&2; exit 1; }
echo "all $all tests carry one of: $*"
