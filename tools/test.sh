#!/usr/bin/env bash
# Sets a machine up, builds everything twice (plain, and with AddressSanitizer
# and UBSan) and runs the whole test suite in both builds.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
jobs=$(nproc)
# A runaway test must not fill the disk: no file it writes may pass 2 GiB.
ulimit -f $((2 * 1024 * 1024))

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build -j "$jobs" --output-on-failure

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DAGIF_SANITIZE=ON >/dev/null
cmake --build build-asan -j "$jobs"
# Every sanitizer report goes to a file of its own and ends the process with a
# status of its own: exit status 1 would read as a refusal of agif's. The tests
# that run agif look for their own reports; whatever else is left here fails
# the run too.
reports=$(mktemp -d "${TMPDIR:-/tmp}/agif-sanitizer-XXXXXX")
status=0
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:exitcode=86:log_path=$reports/asan \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:exitcode=86:log_path=$reports/ubsan \
  ctest --test-dir build-asan -j "$jobs" --output-on-failure || status=$?
if compgen -G "$reports/*" >/dev/null; then
  echo "Sanitizer reports:" >&2
  for report in "$reports"/*; do
    echo "--- $report" >&2
    cat "$report" >&2
  done
  status=1
fi
rm -rf "$reports"
[ "$status" -eq 0 ] || exit "$status"

if [ -x tools/fuzz.sh ]; then
  bash tools/fuzz.sh "${AGIF_FUZZ_SECONDS:-30}"
fi
