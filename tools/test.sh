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
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan -j "$jobs" --output-on-failure

if [ -x tools/fuzz.sh ]; then
  bash tools/fuzz.sh "${AGIF_FUZZ_SECONDS:-30}"
fi
